#pragma once

// The NOTE record of a cell comment.

#include "records/UXlsBaseRecords.h"

#include <memory>

namespace xls {

class TNoteRecord : public TBaseRowColRecord {
public:
    using TBaseRowColRecord::TBaseRowColRecord;
};

} // namespace xls
