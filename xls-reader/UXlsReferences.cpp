#include "UXlsReferences.h"
