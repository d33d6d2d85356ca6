/*
 * Implements the plain-data parts of the calibration window: choice box lookup, the verdict text,
 * and the chart series setters. Each chart setter bumps `revision`, so a window can compare
 * revisions to see that the chart changed. While `lineFollowsTrend` holds, setting the points also
 * replaces the line with their linear trend.
 */
#include "CalibrationDisplay.h"

#include "CalibrationFit.h"

namespace quorbit {

// Any index outside the entries reads as no selection, including the default -1.
QString ChoiceBox::text() const { return selected >= 0 && selected < entries.size() ? entries[selected] : QString(); }

void ChoiceBox::selectMatching(const QString& text)
{
    // The selection is reset first, so text matching no entry leaves nothing selected. When
    // entries repeat, the first case-insensitive match wins.
    selected = -1;
    for (qsizetype i = 0; i < entries.size(); ++i)
        if (entries[i].compare(text, Qt::CaseInsensitive) == 0) {
            selected = int(i);
            return;
        }
}

QString verdictText(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Passed: return QStringLiteral("YES");
    case Verdict::Failed: return QStringLiteral("NO");
    case Verdict::Unknown: break;
    }
    return QStringLiteral("----");
}

void CalibrationChart::setPoints(QList<QPointF> newPoints)
{
    points = std::move(newPoints);
    if (lineFollowsTrend)
        line = linearTrend(points);
    ++revision;
}

void CalibrationChart::setLine(QList<QPointF> newLine)
{
    line = std::move(newLine);
    ++revision;
}

void CalibrationChart::setReslope(QList<QPointF> newReslope)
{
    reslope = std::move(newReslope);
    ++revision;
}

void CalibrationChart::clear()
{
    points.clear();
    line.clear();
    reslope.clear();
    ++revision;
}

CalibrationDisplay::CalibrationDisplay()
{
    unitBox.entries = {QStringLiteral(u"pg (ng m-\u00B3)"), QStringLiteral(u"ng (\u00B5g m-\u00B3)")};
    modeBox.entries = {QStringLiteral("Height"), QStringLiteral("Area")};
    fitBox.entries
        = {QStringLiteral("Least Squares"), QStringLiteral("Equal Weight Slope Average"), QStringLiteral("Quadratic")};
}

} // namespace quorbit
