#pragma once

#include "PointEditing.h"
#include "PointGrid.h"

#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>

namespace quorbit {

// A drop-down list without free typing: its entries and the selected one.
struct ChoiceBox {
    QStringList entries;
    int selected = -1;

    // The selected entry's text; empty when none is selected.
    QString text() const;
    // Selects the entry equal to the text without regard to letter case;
    // none when no entry matches.
    void selectMatching(const QString& text);
};

// The verdict label: "YES" in lime, "NO" in red, "----" in black.
enum class Verdict { Unknown, Passed, Failed };

QString verdictText(Verdict verdict);

// The three series of the calibration chart.
struct CalibrationChart {
    QList<QPointF> points;  // the included points, red squares labelled with their X
    QList<QPointF> line;    // the fitted line or curve, green
    QList<QPointF> reslope; // the reslope line, red
    // Until the first fit draws its own line, the line series shows the
    // linear trend of the points.
    bool lineFollowsTrend = true;
    QString bottomAxisTitle = QStringLiteral("Concentration");
    // Bumped on every change, so that a window redraws only what changed.
    quint64 revision = 0;

    void setPoints(QList<QPointF> newPoints);
    void setLine(QList<QPointF> newLine);
    void setReslope(QList<QPointF> newReslope);
    void clear();
};

inline const QString kCaptionCorrelation = QStringLiteral("Correlation Coefficient");
inline const QString kCaptionCurvature = QStringLiteral("Curvature");

// Everything the calibration viewer's window shows, as plain data.
struct CalibrationDisplay {
    CalibrationDisplay();

    PointGrid grid;
    int currentRow = kFirstPointRow;
    PointButtons buttons;

    ChoiceBox history;
    quint64 historyRevision = 0;
    ChoiceBox unitBox;
    ChoiceBox modeBox;
    ChoiceBox fitBox;

    QString slopeText;
    QString interceptText;
    QString correlationText;
    QString correlationCaption = kCaptionCorrelation;
    QString reslopeText;

    Verdict verdict = Verdict::Unknown;
    QString indexText = QStringLiteral("----");

    CalibrationChart chart;
};

} // namespace quorbit
