#pragma once

// Conditional format records: CONDFMT and its CF rules.

#include "records/UXlsBaseRecords.h"

#include <memory>

namespace xls {

XLS_RECORD_CLASS(TCondFmtRecord);
XLS_RECORD_CLASS(TCFRecord);

} // namespace xls
