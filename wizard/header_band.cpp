/*
 * Builds the top band: a fixed-size picture rendered from an SVG resource, a bold title and a
 * wrapped description beside it, and a sunken separator line under both. The outer layout has zero
 * margins, so the band sits flush inside whatever layout holds it.
 */
#include "wizard/header_band.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QVBoxLayout>

#include "wizard/widget_factory.h"

namespace wizard {

namespace {

// Picture size in pixels; the SVG is rendered at exactly this size, so it is never stretched.
constexpr int kPictureWidth = 113;
constexpr int kPictureHeight = 80;
constexpr int kDescriptionPointSize = 10;

const QString kTitle = QStringLiteral("Первичное наполнение картотеки сотрудников");
const char* const kDescription =
    "Программа предназначена для первичного наполнения данными картотеки сотрудников и "
    "сопутствующих справочников в базе данных для программы \"Вельмор 3.75\" из файлов типа "
    "*.XLS(Электронные таблицы Microsoft Excel).";

}  // namespace

HeaderBand::HeaderBand(QWidget* parent) : QWidget(parent) {
    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("imHeader"));
    picture->setFixedSize(kPictureWidth, kPictureHeight);
    picture->setPixmap(QIcon(QStringLiteral(":/wizard/images/header.svg"))
                           .pixmap(QSize(kPictureWidth, kPictureHeight)));

    auto* title = new QLabel(kTitle, this);
    title->setObjectName(QStringLiteral("laTitle"));
    // Starts from the label's inherited font, so only the weight changes and the family and size
    // stay.
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);

    QLabel* description =
        NewWrappedLabel(kDescription, "laDescription", kDescriptionPointSize, this);

    auto* texts = new QVBoxLayout;
    texts->addWidget(title);
    // Stretch 1 lets the description take the height left under the title.
    texts->addWidget(description, 1);

    auto* band = new QHBoxLayout;
    // Top alignment keeps the picture up when the wrapped text makes the band taller than it.
    band->addWidget(picture, 0, Qt::AlignTop);
    band->addLayout(texts, 1);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addLayout(band);
    outer->addWidget(NewSeparator(this));
}

// The caller's parent owns the returned frame.
QWidget* NewSeparator(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

}  // namespace wizard
