#include "records/UXlsCondFmt.h"
