#include "UXlsCondFmt.h"
