#include "drawing/UXlsEscher.h"
