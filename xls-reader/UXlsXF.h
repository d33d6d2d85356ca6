#pragma once

// Cell format records: XF, FONT, FORMAT and STYLE. Their fields are read by
// the cell format layer.

#include "UXlsBaseRecords.h"

#include <memory>

namespace xls {

XLS_RECORD_CLASS(TXFRecord);
XLS_RECORD_CLASS(TFontRecord);
XLS_RECORD_CLASS(TFormatRecord);
XLS_RECORD_CLASS(TStyleRecord);

} // namespace xls
