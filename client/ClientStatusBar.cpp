/*
 * Lays out the main window's status bar in the order of the Panel enum, so each enum value is the
 * index addPanel returns for its panel. The connection, alarm and countdown widths are design
 * values that setDesignWidths restores, and the status panel takes the width left over. The two
 * instrument selectors start as narrow coloured cells. ShowInstrumentPanels resizes or blanks
 * them, and showViewedInstrument recolours them.
 */
#include "ClientStatusBar.h"

#include "DesignControls.h"
#include "StatusImages.h"
#include "SystemColors.h"

namespace {

constexpr int BarHeight = 31;

} // namespace

TClientStatusBar::TClientStatusBar(QWidget* parent)
    : TStatusBarPro(parent)
{
    setObjectName(QStringLiteral("StatusBarPro1"));
    setFixedHeight(BarHeight);
    setFont(verdana(12, true));
    setImages(statusBarImages());

    TStatusPanel connection;
    connection.Text = QStringLiteral("Offline");
    connection.Width = 101;
    connection.ImageIndex = siWindow;
    connection.Indent = 3;
    addPanel(connection);

    TStatusPanel alarm;
    alarm.Text = QStringLiteral("Global Alarm");
    alarm.Width = 151;
    alarm.ImageIndex = siGreenLamp;
    addPanel(alarm);

    TStatusPanel countdown;
    countdown.Text = QStringLiteral("00:00:00");
    countdown.Width = 101;
    countdown.Alignment = Qt::AlignCenter;
    addPanel(countdown);

    TStatusPanel status;
    status.Text = QStringLiteral("Status");
    status.Width = 531;
    status.AutoSize = true;
    addPanel(status);

    TStatusPanel instrument1;
    instrument1.Text = QStringLiteral("1");
    instrument1.Width = 36;
    instrument1.Alignment = Qt::AlignCenter;
    instrument1.Color = clHighlight();
    instrument1.FontColor = Qt::white;
    instrument1.Hint = QStringLiteral("Status Bar, View instrument 1");
    addPanel(instrument1);

    // Copied from the first selector, so it keeps its width, alignment and white text; only text,
    // colour, bevel and hint differ.
    TStatusPanel instrument2 = instrument1;
    instrument2.Text = QStringLiteral("2");
    instrument2.Color = clActiveCaption();
    instrument2.RaisedBevel = true;
    instrument2.Hint = QStringLiteral("Status Bar, View instrument 2");
    addPanel(instrument2);
}

void TClientStatusBar::setDesignWidths()
{
    setPanelWidth(Connection, 101);
    setPanelWidth(GlobalAlarm, 151);
    setPanelWidth(Countdown, 101);
}

void TClientStatusBar::ShowInstrumentPanels(bool show)
{
    for (const Panel panel : {Instrument1, Instrument2}) {
        if (show) {
            setPanelText(panel, panel == Instrument1 ? QStringLiteral("1") : QStringLiteral("2"));
            // Each visible selector is as wide as the bar is high, 31 pixels at the design height.
            setPanelWidth(panel, height());
            setPanelFontPixelSize(panel, font().pixelSize());
        } else {
            setPanelText(panel, QString());
            setPanelWidth(panel, 0);
        }
    }
}

void TClientStatusBar::showViewedInstrument(int instrument)
{
    const Panel viewed = instrumentPanel(instrument);
    setPanelColor(viewed, clHighlight());
    // The other selector goes back to the caption colour, so only one is highlighted; any
    // instrument number other than 2 counts as 1.
    setPanelColor(viewed == Instrument1 ? Instrument2 : Instrument1, clActiveCaption());
}
