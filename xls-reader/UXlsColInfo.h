#pragma once

// The COLINFO record describing a run of columns.

#include "UXlsBaseRecords.h"

#include <memory>

namespace xls {

XLS_RECORD_CLASS(TColInfoRecord);

} // namespace xls
