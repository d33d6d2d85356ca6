#include "UXlsNotes.h"
