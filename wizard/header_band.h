#pragma once

#include <QWidget>

namespace wizard {

// The band at the top of page 1 and the field page: picture, bold title,
// what the program is for, and a separator line under it.
class HeaderBand : public QWidget {
    Q_OBJECT
public:
    explicit HeaderBand(QWidget* parent = nullptr);
};

// A horizontal separator line.
QWidget* NewSeparator(QWidget* parent);

}  // namespace wizard
