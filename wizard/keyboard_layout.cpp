#include "wizard/keyboard_layout.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace wizard {

#ifdef Q_OS_WIN
RussianKeyboardLayout::RussianKeyboardLayout() {
    saved_ = GetKeyboardLayout(0);
    // The results of both switches are not checked: a system without the
    // Russian language simply keeps its layout.
    LoadKeyboardLayoutW(L"00000419", KLF_ACTIVATE);
}

RussianKeyboardLayout::~RussianKeyboardLayout() {
    ActivateKeyboardLayout(static_cast<HKL>(saved_), 0);
}
#else
RussianKeyboardLayout::RussianKeyboardLayout() = default;
RussianKeyboardLayout::~RussianKeyboardLayout() = default;
#endif

}  // namespace wizard
