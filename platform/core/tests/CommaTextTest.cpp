/*
 * Checks comma text both ways. Writing quotes only values that hold blanks, commas, quotes or
 * tabs, or a lone empty value, and it doubles inner quotes. Reading splits on commas or blanks and
 * accepts quoted fields. A round trip restores empty and awkward values.
 */
#include "core/CommaText.h"

#include <gtest/gtest.h>

using platform::fromCommaText;
using platform::fromCommaTextForGrid;
using platform::toCommaText;

TEST(CommaText, WritesQuotingOnlyWhatNeedsIt)
{
    struct Case {
        QStringList values;
        QString text;
    };
    // An empty list writes nothing, but a list holding one empty value writes "\"\"" so that it
    // reads back as one value. Trailing empty values after a non-empty one need no quotes.
    const Case cases[] = {
        {{"a", "b", "c"}, "a,b,c"},
        {{"a b", "c"}, "\"a b\",c"},
        {{"1,5", "x"}, "\"1,5\",x"},
        {{"say \"hi\""}, "\"say \"\"hi\"\"\""},
        {{"tab\there"}, "\"tab\there\""},
        {{"a", "", ""}, "a,,"},
        {{""}, "\"\""},
        {{}, ""},
        {{"µg m-³", "ok"}, "\"µg m-³\",ok"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(toCommaText(c.values), c.text) << c.text.toStdString();
}

TEST(CommaText, ReadsBlanksCommasAndQuotes)
{
    struct Case {
        QString text;
        QStringList values;
    };
    // Blanks separate like commas, and a run of them counts once, while adjacent commas make empty
    // values. An unclosed quote runs to the end of the text, and text right after a closing quote
    // starts a new value.
    const Case cases[] = {
        {"a,b,c", {"a", "b", "c"}},
        {"a b c", {"a", "b", "c"}},
        {"  a , b", {"a", "b"}},
        {"a,,b", {"a", "", "b"}},
        {"a,", {"a", ""}},
        {",a", {"", "a"}},
        {"\"a b\",c", {"a b", "c"}},
        {"\"say \"\"hi\"\"\",x", {"say \"hi\"", "x"}},
        {"\"open", {"open"}},
        {"\"ab\"cd,e", {"ab", "cd", "e"}},
        {"", {}},
        {"   ", {}},
        {"1,0.05,1234.5,0.000,yes,,,25.0,\"1.0\",\"01/02/2024 10:00\"",
            {"1", "0.05", "1234.5", "0.000", "yes", "", "", "25.0", "1.0", "01/02/2024 10:00"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fromCommaText(c.text), c.values) << c.text.toStdString();
}

TEST(CommaText, RoundTripsAwkwardValues)
{
    const QStringList values = {"", "plain", "with space", "with,comma", "\"quoted\"", "line\nbreak", "", ""};
    EXPECT_EQ(fromCommaText(toCommaText(values)), values);
}

TEST(CommaText, GridCellsHoldOneBlankForEmptyValues)
{
    // Each empty cell becomes one blank, including the one after the trailing comma.
    EXPECT_EQ(fromCommaTextForGrid(u"1,,x,"), (QStringList{"1", " ", "x", " "}));
}
