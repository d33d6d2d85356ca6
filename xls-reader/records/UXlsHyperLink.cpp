#include "records/UXlsHyperLink.h"
