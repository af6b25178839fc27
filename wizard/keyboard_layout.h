#pragma once

namespace wizard {

// Makes the Russian input language the active keyboard layout for the
// thread while it lives, and the remembered one active again afterwards, so
// that programs that read the clipboard by the input language take the
// report as Russian text. Where the system has no such switch it does
// nothing.
class RussianKeyboardLayout {
public:
    RussianKeyboardLayout();
    ~RussianKeyboardLayout();
    RussianKeyboardLayout(const RussianKeyboardLayout&) = delete;
    RussianKeyboardLayout& operator=(const RussianKeyboardLayout&) = delete;

private:
    void* saved_ = nullptr;
};

}  // namespace wizard
