#pragma once

// External reference records: EXTERNSHEET, EXTERNNAME and SUPBOOK.

#include "UXlsBaseRecords.h"

#include <memory>

namespace xls {

XLS_RECORD_CLASS(TExternSheetRecord);
XLS_RECORD_CLASS(TExternNameRecord);
XLS_RECORD_CLASS(TSupBookRecord);

} // namespace xls
