#pragma once

#include <QColor>

// The two system colours the status bar's instrument panels use.
QColor clHighlight();
QColor clActiveCaption();
