#pragma once

// Helpers shared by the .xlsx reader tests.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>

#include "common/zip_package.h"
#include "sheet/workbook.h"
#include "support/error.h"

namespace xlsxtest {

// A test with its own temporary folder.
class TempDirTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
};

// Replaces the member of that name (or adds it).
inline void SetMember(QList<test::ZipMember>& members, const QString& name,
                      const QByteArray& data) {
    for (test::ZipMember& member : members) {
        if (member.first == name) {
            member.second = data;
            return;
        }
    }
    members.append({name, data});
}

inline QByteArray Member(const QList<test::ZipMember>& members, const QString& name) {
    for (const test::ZipMember& member : members) {
        if (member.first == name) return member.second;
    }
    return {};
}

// Text of a cell, or "<error: message>" when reading it throws.
inline std::string TextOrError(sheet::Workbook& book, int row, int column) {
    try {
        return book.cellText(row, column).toStdString();
    } catch (const AppError& e) {
        return std::string("<error: ") + e.what() + ">";
    }
}

// The message OpenWorkbook fails with, or "" when it opens.
inline std::string OpenError(const QString& file) {
    try {
        sheet::OpenWorkbook(file);
        return "";
    } catch (const SheetError& e) {
        return e.what();
    }
}

}  // namespace xlsxtest
