#pragma once

#include <QList>
#include <functional>

class QPushButton;
class QVBoxLayout;
class QWidget;

namespace wizard {

// What differs in the frame the pages share.
struct PageFrame {
    // The header band on top (page 1 and the field page).
    bool header = false;
    // The button row under the separator: these on the left, a stretch, these
    // on the right.
    QList<QPushButton*> leftButtons;
    QList<QPushButton*> rightButtons;
};

// Lays a page out in the frame every page has: the header band when asked,
// then what addContent puts into the page's layout, a separator line and
// the button row.
void LayOutPage(QWidget* page, const PageFrame& frame,
                const std::function<void(QVBoxLayout* layout)>& addContent);

}  // namespace wizard
