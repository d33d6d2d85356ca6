#include "SystemColors.h"

#include <QGuiApplication>
#include <QPalette>

QColor clHighlight() { return QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight); }

QColor clActiveCaption()
{
    // The title bar colour of an active window in the classic light theme.
    return QColor(0x99, 0xB4, 0xD1);
}
