#pragma once

// What a metafile picture may cost to decode, in proportion to what it can
// show: its bytes once inflated, its records (each one drawn), and the size
// of the drawing made of it. A metafile over a limit is refused as invalid
// ("Wmf file is invalid"), so that the picture is left out as one that
// cannot be decoded is.

#include "text/UXlMessages.h"

#include <QByteArray>

namespace xls {

struct TMetafileLimits {
    // The most records a metafile may have, whatever its size.
    static constexpr qint64 MostRecords = 50000;

    qint64 Bytes;        // the metafile file, inflated
    qint64 Records;      // its records, those inside EMF+ comments counted one by one
    qint64 DrawingBytes; // the vector drawing made of it

    // The limits of a picture shown at Pixels pixels (width times height):
    // a few thousand records and a few MiB at the least, tens of thousands
    // and tens of MiB at the most.
    static TMetafileLimits ForShownPixels(qint64 Pixels);
    // The same with at most Records records.
    TMetafileLimits WithRecordsAtMost(qint64 Most) const;
};

// The records of a metafile file as RebuildMetafile makes it (an EMF, or a
// WMF after its placeable header), counted up to Limit + 1: the walk stops
// once there are more than Limit, at the end record, or where a record's
// size cannot be right.
qint64 CountMetafileRecords(const QByteArray& Metafile, TXlsImgTypes PicType, qint64 Limit);

} // namespace xls
