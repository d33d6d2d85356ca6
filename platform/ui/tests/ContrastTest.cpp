// Legibility of text on a background: contrast ratios and the colours
// chosen to stay legible.
#include "ui/Contrast.h"

#include <gtest/gtest.h>

using platform::blackOrWhiteOn;
using platform::contrastRatio;
using platform::legibleOn;
using platform::MinTextContrast;

TEST(Contrast, RelativeLuminanceAndRatio)
{
    struct Case {
        QColor a, b;
        double ratio;
    };
    const Case cases[] = {
        {Qt::black, Qt::white, 21.0},
        {Qt::white, Qt::white, 1.0},
        {QColor(0x76, 0x76, 0x76), Qt::white, 4.54}, // the lightest grey that passes on white
        {Qt::blue, QColor(0x2a, 0x2a, 0x2a), 1.67},
        {QColor(0x00, 0x7a, 0xcc), Qt::white, 4.51},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(contrastRatio(c.a, c.b), c.ratio, 0.01)
            << c.a.name().toStdString() << " " << c.b.name().toStdString();
        EXPECT_NEAR(contrastRatio(c.b, c.a), c.ratio, 0.01);
    }
    // Blue stays blue where it is legible and is lightened where it is not.
    EXPECT_EQ(legibleOn(Qt::blue, Qt::white), QColor(Qt::blue));
    const QColor onDark = legibleOn(Qt::blue, QColor(0x2a, 0x2a, 0x2a));
    EXPECT_GE(contrastRatio(onDark, QColor(0x2a, 0x2a, 0x2a)), MinTextContrast);
    EXPECT_GT(onDark.blue(), onDark.red());
    for (const QColor grey : {QColor(0x75, 0x75, 0x75), QColor(0x76, 0x76, 0x76), QColor(0x80, 0x80, 0x80)})
        EXPECT_GE(contrastRatio(legibleOn(grey, grey), grey), MinTextContrast);
    EXPECT_EQ(blackOrWhiteOn(Qt::white), QColor(Qt::black));
    EXPECT_EQ(blackOrWhiteOn(QColor(0x2a, 0x2a, 0x2a)), QColor(Qt::white));
}
