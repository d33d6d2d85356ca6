#include "drawing/UXlsNotes.h"
