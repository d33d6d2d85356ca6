#pragma once

// Page break records.

#include "records/UXlsBaseRecords.h"

#include <memory>

namespace xls {

XLS_RECORD_CLASS(THPageBreakRecord);
XLS_RECORD_CLASS(TVPageBreakRecord);

} // namespace xls
