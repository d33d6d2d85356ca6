/*
 * Decodes a CF rule's type, operator and two formula lengths, each only when the body is long
 * enough to hold it.
 */
#include "records/UXlsCondFmt.h"

#include "base/XlsBytes.h"

namespace xls {

TCFRecord::TCFRecord(quint16 aId, TRecordData aData, quint16 aDataSize)
    : TBaseRecord(aId, std::move(aData), aDataSize)
{
    const TByteSpan d = Body();
    const int size = DataSize();
    if (size >= 1)
        CfType = d[0];
    if (size >= 2)
        Op = d[1];
    // A 5-byte body sets CfType, Op and Cce1, and leaves Cce2 at 0.
    if (size >= 4)
        Cce1 = GetWord(d, 2);
    if (size >= 6)
        Cce2 = GetWord(d, 4);
}

} // namespace xls
