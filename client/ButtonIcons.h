#pragma once

#include <QIcon>
#include <QList>
#include <QSize>

// The icon with a disabled rendering of its own at the given sizes: grey and
// faded to a third, so that a disabled button reads as disabled in every
// look (a style's own greying leaves an icon that is already dark and grey,
// such as the report's, looking as it does when enabled).
QIcon withDisabledLook(const QIcon& icon, const QList<QSize>& sizes);
