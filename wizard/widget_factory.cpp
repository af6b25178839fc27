/*
 * Builds the wizard's buttons, labels and icons from UTF-8 captions and Latin-1 object names, each
 * new widget owned by the parent it is given.
 */
#include "wizard/widget_factory.h"

#include <QIcon>
#include <QLabel>
#include <QPushButton>

namespace wizard {

QPushButton* NewButton(const char* caption, const char* name, QWidget* parent) {
    auto* button = new QPushButton(QString::fromUtf8(caption), parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(true);
    return button;
}

// The build option chooses the resource format; the name is used as given, so it must match a file
// in the resource folder.
QIcon Picture(const char* name) {
#ifdef SI_PNG_PICTURES
    // Rendered when the program was built, beside a twice-as-large copy.
    return QIcon(QStringLiteral(":/wizard/images/%1.png").arg(QLatin1String(name)));
#else
    return QIcon(QStringLiteral(":/wizard/images/%1.svg").arg(QLatin1String(name)));
#endif
}

QLabel* NewLabel(const char* caption, const char* name, QWidget* parent) {
    auto* label = new QLabel(QString::fromUtf8(caption), parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

// Goes through NewLabel so the caption and object name are set the same way; only the point size
// of the inherited font changes, keeping its family.
QLabel* NewWrappedLabel(const char* caption, const char* name, int pointSize, QWidget* parent) {
    QLabel* label = NewLabel(caption, name, parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont font = label->font();
    font.setPointSize(pointSize);
    label->setFont(font);
    return label;
}

}  // namespace wizard
