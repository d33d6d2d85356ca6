#pragma once

// Hyperlinks of a worksheet: HLINK records, each with the tooltip record
// that followed it, kept in file order.

#include "records/UXlsBaseRecords.h"

#include <memory>
#include <vector>

namespace xls {

XLS_RECORD_CLASS(TScreenTipRecord);

class THLinkRecord : public TBaseRecord {
public:
    using TBaseRecord::TBaseRecord;
    TScreenTipRecord* ToolTip() const { return FToolTip.get(); }
    // The HLINKTOOLTIP record that directly follows the hyperlink.
    void AddToolTip(std::unique_ptr<TScreenTipRecord> aToolTip) { FToolTip = std::move(aToolTip); }
    // The link's own size and its tooltip's.
    qint64 TotalSize() const override;

private:
    std::unique_ptr<TScreenTipRecord> FToolTip;
};

class THLinkList {
public:
    // Appends and clears Sorted.
    void Add(std::unique_ptr<THLinkRecord> aRecord);
    int Count() const { return int(FList.size()); }
    THLinkRecord* operator[](int Index) const { return FList[size_t(Index)].get(); }
    void Clear() { FList.clear(); }
    bool Sorted = true;

private:
    std::vector<std::unique_ptr<THLinkRecord>> FList;
};

} // namespace xls
