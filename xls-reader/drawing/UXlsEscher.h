#pragma once

// The drawing records: MSODRAWINGGROUP and MSODRAWING.

#include "records/UXlsBaseRecords.h"

#include <memory>

namespace xls {

XLS_RECORD_CLASS(TDrawingGroupRecord);
XLS_RECORD_CLASS(TDrawingRecord);

} // namespace xls
