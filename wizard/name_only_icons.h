#pragma once

#include <QFileIconProvider>

namespace wizard {

// Icons and type names for the file dialogs from the file's name alone. The
// default provider reads the start of every file it lists to guess its type;
// opening and closing the host database's file that way drops the locks its
// connection holds on it (POSIX locks belong to the process, and closing any
// descriptor of the file releases them all).
class NameOnlyIconProvider : public QFileIconProvider {
public:
    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo& info) const override;
    QString type(const QFileInfo& info) const override;
};

}  // namespace wizard
