#include "UXlsXF.h"
