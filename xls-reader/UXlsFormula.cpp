#include "UXlsFormula.h"

namespace xls {

TFormulaRecord::TFormulaRecord(quint16 aId, TRecordData aData, quint16 aDataSize)
    : TCellRecord(aId, std::move(aData), aDataSize)
{
    RequireDataSize(22); // cached result, options and the token length
}

} // namespace xls
