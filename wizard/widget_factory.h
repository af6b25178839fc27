#pragma once

// Small helpers that make the window's controls with their component names.

class QIcon;
class QLabel;
class QPushButton;
class QWidget;

namespace wizard {

// A push button that Enter presses while it has the focus.
QPushButton* NewButton(const char* caption, const char* name, QWidget* parent);
QLabel* NewLabel(const char* caption, const char* name, QWidget* parent);
// A label in a larger type that wraps its words.
QLabel* NewWrappedLabel(const char* caption, const char* name, int pointSize, QWidget* parent);
// One of the wizard's pictures by its name in images/ without the extension.
QIcon Picture(const char* name);

}  // namespace wizard
