#pragma once

// The PALETTE record; its colours are read by the cell format layer.

#include "UXlsBaseRecords.h"

#include <memory>

namespace xls {

XLS_RECORD_CLASS(TPaletteRecord);

} // namespace xls
