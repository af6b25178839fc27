#pragma once

class QPushButton;

namespace wizard {

// The buttons of a page pressed by Enter and by Escape (either may be none).
struct PageButtons {
    QPushButton* defaultButton = nullptr;
    QPushButton* cancelButton = nullptr;
};

}  // namespace wizard
