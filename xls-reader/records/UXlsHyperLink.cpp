/*
 * Counts a hyperlink's tooltip record in its stored size, and marks the list unsorted on each
 * append.
 */
#include "records/UXlsHyperLink.h"

namespace xls {

// A record without a tooltip counts just its own header, body and chain.
qint64 THLinkRecord::TotalSize() const { return TBaseRecord::TotalSize() + (FToolTip ? FToolTip->TotalSize() : 0); }

void THLinkList::Add(std::unique_ptr<THLinkRecord> aRecord)
{
    FList.push_back(std::move(aRecord));
    Sorted = false;
}

} // namespace xls
