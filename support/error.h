#pragma once

#include <QString>
#include <exception>
#include <string>

// Errors travel as exceptions carrying a message for the operator; the
// handler of a user action catches them once and shows the text.
class AppError : public std::exception {
public:
    explicit AppError(QString message)
        : message_(std::move(message)), utf8_(message_.toStdString()) {}
    const QString& message() const noexcept { return message_; }
    const char* what() const noexcept override { return utf8_.c_str(); }

private:
    QString message_;
    std::string utf8_;
};

// A statement or the connection failed; the engine's own text is kept.
class DbError : public AppError {
public:
    using AppError::AppError;
};

// The workbook cannot be opened or a cell cannot be read.
class SheetError : public AppError {
public:
    using AppError::AppError;
};

// A cell holds an error value (#N/A, #DIV/0! ...), which has no text.
class CellValueError : public SheetError {
public:
    using SheetError::SheetError;
};
