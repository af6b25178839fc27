/*
 * Stacks a page from top to bottom: the optional header band, the caller's content, a separator,
 * then a button row split by a stretch.
 */
#include "wizard/page_frame.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "wizard/header_band.h"

namespace wizard {

void LayOutPage(QWidget* page, const PageFrame& frame,
                const std::function<void(QVBoxLayout* layout)>& addContent) {
    // Constructed with the page as its argument, so it becomes the page's layout.
    auto* layout = new QVBoxLayout(page);
    if (frame.header) layout->addWidget(new HeaderBand(page));
    addContent(layout);
    layout->addWidget(NewSeparator(page));

    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : frame.leftButtons) buttons->addWidget(button);
    buttons->addStretch(1);
    for (QPushButton* button : frame.rightButtons) buttons->addWidget(button);
    layout->addLayout(buttons);
}

}  // namespace wizard
