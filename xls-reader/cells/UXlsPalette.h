#pragma once

// Colours: the PALETTE record and the standard 56-colour palette. Colours
// are 0x00BBGGRR values.

#include "records/UXlsBaseRecords.h"

#include <memory>

namespace xls {

class TPaletteRecord : public TBaseRecord {
public:
    TPaletteRecord(quint16 aId, TRecordData aData, quint16 aDataSize);
    // Colours the record holds (its stated count, bounded by its data).
    int GetCount() const;
    // The Index-th colour (from 0); out of range raises the index message.
    quint32 GetColor(int Index) const;
};

inline constexpr int StandardPaletteSize = 56;

// Entry Index (from 0) of the standard palette.
quint32 StandardPaletteColor(int Index);

} // namespace xls
