#include "UXlsEscher.h"
