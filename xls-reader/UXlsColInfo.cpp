#include "UXlsColInfo.h"
