#include "UXlsPageBreaks.h"
