// Opens workbooks with 100 to 3200 pictures (and as many comments), written
// in memory, and reads every picture's bytes and anchor and every comment's
// text: the time should grow with the number of objects, not faster.
#include "DrawingFixtures.h"
#include "WorkbookFixtures.h"
#include "workbook/UXlsFile.h"

#include <QElapsedTimer>
#include <cstdio>

using namespace xls_drawing;

namespace {

QByteArray workbookWith(int pictures)
{
    // Every picture shares one blip: an 8-byte PNG signature followed by 2000 filler bytes.
    const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(2000, 'p');
    QByteArray shapes;
    QByteArray records;
    for (int i = 0; i < pictures; ++i) {
        // The row 2*i gives each picture rows of its own.
        const quint16 row = quint16(2 * i);
        const QByteArray shape
            = pictureShape(quint32(2000 + i), 1, anchorBody(1, 0, row, 0, 3, 0, quint16(row + 1), 0));
        shapes += shape;
        // Picture objects are numbered 1..pictures and comment objects pictures+1 upwards, so no
        // two objects share a number.
        records += msoDrawing(shape) + objRecord(8, quint16(i + 1));
    }
    for (int i = 0; i < pictures; ++i)
        records += commentRecords(quint32(9000 + i), quint16(pictures + i + 1), QString("comment %1").arg(i));
    // The sheet's drawing container declares the size of everything it holds: the picture shapes
    // plus one comment shape per comment.
    const quint32 length = quint32(shapes.size()) + quint32(pictures) * commentShapeSize();
    QByteArray notes;
    for (int i = 0; i < pictures; ++i)
        notes += noteRecord(quint16(2 * i), 4, quint16(pictures + i + 1));
    return xls_fixture::globals({"Sheet1"}, {}, msoDrawingGroup(drawingGroup({bse(6, png)})))
        + xls_fixture::sheet(xls_fixture::numberRecord(quint16(2 * pictures), 0, 1)
            + msoDrawing(sheetDrawingStart(length)) + records + notes);
}

} // namespace

int main()
{
    std::printf("pictures  bytes      open+read ms  us per picture\n");
    for (int n : {100, 400, 1600, 3200}) {
        const QByteArray stream = workbookWith(n);
        QElapsedTimer timer;
        timer.start();
        // The timer covers opening as well as reading, so parsing time is part of each figure.
        auto file = xls_fixture::openStream(stream);
        file->SetActiveSheet(1);
        qint64 bytes = 0;
        for (int k = 0; k < file->GetPicturesCount(-1); ++k) {
            QByteArray picture;
            xls::TXlsImgTypes kind;
            xls::TClientAnchor anchor;
            file->GetPicture(-1, k, &picture, kind, anchor);
            bytes += picture.size();
        }
        int comments = 0;
        for (int r = 1; r <= file->MaxRow(); ++r)
            for (int k = 0; k < file->GetCommentsCount(r); ++k)
                comments += !file->GetCommentText(r, k).isEmpty();
        // Microseconds per picture are 1000*ms/n; a figure that stays level as n grows means the
        // time grows in step with the number of objects.
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        std::printf("%8d  %9lld  %12.1f  %14.1f   (%d comments, %lld picture bytes)\n", n,
            static_cast<long long>(stream.size()), ms, 1000 * ms / n, comments, static_cast<long long>(bytes));
    }
    return 0;
}
