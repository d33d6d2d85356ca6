#include "UXlsChart.h"
