#include "records/UXlsPageBreaks.h"
