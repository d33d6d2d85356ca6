#pragma once

// Hyperlink records: HLINK and the tooltip record that follows it.

#include "records/UXlsBaseRecords.h"

#include <memory>

namespace xls {

XLS_RECORD_CLASS(TScreenTipRecord);

class THLinkRecord : public TBaseRecord {
public:
    using TBaseRecord::TBaseRecord;
    TScreenTipRecord* ToolTip() const { return FToolTip.get(); }
    // The HLINKTOOLTIP record that directly follows the hyperlink.
    void AddToolTip(std::unique_ptr<TScreenTipRecord> aToolTip) { FToolTip = std::move(aToolTip); }

private:
    std::unique_ptr<TScreenTipRecord> FToolTip;
};

} // namespace xls
