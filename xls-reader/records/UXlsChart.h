#pragma once

// Chart records that the chart sections keep: BEGIN, END and series links.

#include "records/UXlsBaseRecords.h"

#include <memory>

namespace xls {

XLS_RECORD_CLASS(TBeginRecord);
XLS_RECORD_CLASS(TEndRecord);
XLS_RECORD_CLASS(TChartAIRecord);

} // namespace xls
