#include "UXlsHyperLink.h"
