/*
 * Makes the font and tool buttons of the window's design. Both button kinds take a standard style
 * icon and give it its own disabled look at the one size they show. Both are auto-raised, so they
 * draw flat until hovered.
 */
#include "DesignControls.h"

#include "ButtonIcons.h"

#include <QApplication>
#include <QToolButton>

QFont verdana(int pixelSize, bool bold)
{
    QFont font(QStringLiteral("Verdana"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

QToolButton* largeButton(const QString& objectName, const QString& caption, QStyle::StandardPixmap image)
{
    auto* button = new QToolButton;
    button->setObjectName(objectName);
    button->setText(caption);
    button->setToolTip(caption);
    button->setAccessibleName(caption);
    // The disabled look is built only for 32 x 32, at 1x and 2x, matching the icon size set next.
    button->setIcon(withDisabledLook(QApplication::style()->standardIcon(image), {QSize(32, 32)}));
    button->setIconSize(QSize(32, 32));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(true);
    return button;
}

QToolButton* smallButton(const QString& objectName, const QString& hint, QStyle::StandardPixmap image)
{
    auto* button = new QToolButton;
    button->setObjectName(objectName);
    button->setToolTip(hint);
    // An image without a caption: its role is its name.
    button->setAccessibleName(hint);
    button->setIcon(withDisabledLook(QApplication::style()->standardIcon(image), {QSize(18, 18)}));
    button->setIconSize(QSize(18, 18));
    button->setAutoRaise(true);
    return button;
}
