#include "UXlsPalette.h"
