#include "UXlsProtect.h"
