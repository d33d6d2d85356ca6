#include "records/UXlsChart.h"
