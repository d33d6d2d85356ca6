// Real workbooks with pictures, comments, charts and form controls: every
// picture decodes, comments carry their texts to the right cells.
#include "CorpusFiles.h"
#include "drawing/UXlsImage.h"
#include "workbook/UExcelRecords.h"
#include "workbook/UXlsFile.h"

#include <gtest/gtest.h>

using namespace xls;

namespace {

// Opens a corpus workbook with sheet 1 made active. It does not check corpusDir, so every test
// skips on an empty directory before calling it.
std::unique_ptr<TXLSFile> openCorpusFile(const QString& name)
{
    auto file = std::make_unique<TXLSFile>();
    file->Connect();
    file->OpenFile(xls_test::corpusDir() + "/files/" + name);
    file->SetActiveSheet(1);
    return file;
}

} // namespace

TEST(DrawingCorpus, EveryPictureDecodes)
{
    const QString dir = xls_test::corpusDir();
    if (dir.isEmpty())
        GTEST_SKIP() << xls_test::corpusMissing();
    int pictures = 0;
    int metafiles = 0;
    // Only entries whose expectation is "open" are read, so workbooks listed with any other
    // expectation are never opened here.
    for (const xls_test::CorpusExpectation& entry : xls_test::readCorpusExpectations(dir)) {
        if (entry.expectation != "open")
            continue;
        SCOPED_TRACE(entry.name.toStdString());
        auto file = openCorpusFile(entry.name);
        // Sheets are numbered from 1. Each one is made active in turn, and its pictures are taken
        // by index from 0 up to the count the file reports for it.
        for (int s = 1; s <= file->Workbook()->Sheets().Count(); ++s) {
            file->SetActiveSheet(s);
            for (int k = 0; k < file->GetPicturesCount(-1); ++k) {
                QByteArray bytes;
                TXlsImgTypes kind = TXlsImgTypes::xli_Unknown;
                TClientAnchor anchor;
                file->GetPicture(-1, k, &bytes, kind, anchor);
                TXlsPicture picture;
                bool handled = false;
                // Every stored picture kind must be handled by ImageFromBlip and give a non-empty
                // picture. The anchor must not end in a column left of where it starts.
                ImageFromBlip(bytes, kind, picture, handled);
                EXPECT_TRUE(handled);
                EXPECT_FALSE(picture.IsEmpty());
                EXPECT_GE(anchor.Col2, anchor.Col1);
                ++pictures;
                // The bool adds 1 for an EMF or WMF picture and 0 for any other kind.
                metafiles += kind == TXlsImgTypes::xli_Emf || kind == TXlsImgTypes::xli_Wmf;
            }
        }
    }
    // The totals have floors, so a corpus that yields too few pictures or metafiles fails instead
    // of passing on an empty loop.
    EXPECT_GE(pictures, 20);
    EXPECT_GE(metafiles, 10);
}

TEST(DrawingCorpus, PicturesWhereTheSheetPutsThem)
{
    if (xls_test::corpusDir().isEmpty())
        GTEST_SKIP() << xls_test::corpusMissing();
    auto images = openCorpusFile("poi-SimpleWithImages.xls");
    // The four pictures come back in index order as JPEG, PNG, WMF and EMF.
    ASSERT_EQ(images->GetPicturesCount(-1), 4);
    const TXlsImgTypes kinds[]
        = {TXlsImgTypes::xli_Jpeg, TXlsImgTypes::xli_Png, TXlsImgTypes::xli_Wmf, TXlsImgTypes::xli_Emf};
    for (int k = 0; k < 4; ++k) {
        QByteArray bytes;
        TXlsImgTypes kind;
        TClientAnchor anchor;
        images->GetPicture(-1, k, &bytes, kind, anchor);
        EXPECT_EQ(kind, kinds[k]) << k;
    }
    auto wmf = openCorpusFile("poi-29675.xls");
    QByteArray bytes;
    TXlsImgTypes kind;
    TClientAnchor anchor;
    wmf->GetPicture(-1, 0, &bytes, kind, anchor);
    EXPECT_EQ(kind, TXlsImgTypes::xli_Wmf);
    EXPECT_EQ(anchor.Col1, 1);
    EXPECT_EQ(anchor.Row1, 2);
    EXPECT_EQ(anchor.Col2, 4);
    EXPECT_EQ(anchor.Row2, 9);
}

TEST(DrawingCorpus, CommentsOnTheirCells)
{
    if (xls_test::corpusDir().isEmpty())
        GTEST_SKIP() << xls_test::corpusMissing();
    auto simple = openCorpusFile("poi-SimpleWithComments.xls");
    ASSERT_EQ(simple->GetCommentsCount(1), 1);
    EXPECT_EQ(simple->GetCommentColumn(1, 0), 2);
    // The text carries the author, a colon and a line break before the comment's own words.
    EXPECT_EQ(simple->GetCommentText(1, 0), "Yegor Kozlov:\nfirst cell");

    auto stress = openCorpusFile("sheetjs-comments_stress_test.xls");
    int comments = 0;
    // Comments are counted row by row over rows 1 to 100. A comment fails only when its text is
    // empty and its column is below 1 at the same time.
    for (int r = 1; r <= 100; ++r)
        for (int k = 0; k < stress->GetCommentsCount(r); ++k, ++comments)
            EXPECT_FALSE(stress->GetCommentText(r, k).isEmpty() && stress->GetCommentColumn(r, k) < 1);
    EXPECT_EQ(comments, 10);
    EXPECT_TRUE(stress->GetCommentText(1, 0).startsWith("Author:"));

    auto charts = openCorpusFile("poi-florida_data.ashx.xls");
    int linked = 0;
    // Every row up to 65536 is scanned, and only comments with non-empty text are counted.
    for (int r = 1; r <= 65536; ++r)
        for (int k = 0; k < charts->GetCommentsCount(r); ++k)
            linked += !charts->GetCommentText(r, k).isEmpty();
    EXPECT_EQ(linked, 40);
}
