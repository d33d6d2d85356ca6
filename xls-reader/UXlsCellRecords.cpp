#include "UXlsCellRecords.h"

namespace xls {

TNumberRecord::TNumberRecord(quint16 aId, TRecordData aData, quint16 aDataSize)
    : TCellRecord(aId, std::move(aData), aDataSize)
{
    RequireDataSize(14); // the double follows the cell position
}

TBoolErrRecord::TBoolErrRecord(quint16 aId, TRecordData aData, quint16 aDataSize)
    : TCellRecord(aId, std::move(aData), aDataSize)
{
    RequireDataSize(8); // value byte and error flag
}

TRKRecord::TRKRecord(quint16 aId, TRecordData aData, quint16 aDataSize)
    : TCellRecord(aId, std::move(aData), aDataSize)
{
    RequireDataSize(10); // the RK value
}

} // namespace xls
