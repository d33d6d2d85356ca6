#include "storage/UXlsProtect.h"
