#pragma once

#include "StatusBarPro.h"

// The main window's status bar, its panels named by what they show.
class TClientStatusBar : public TStatusBarPro {
    Q_OBJECT
public:
    enum Panel {
        Connection = 0, // "Offline" or "Online"
        GlobalAlarm,    // a green or a red lamp
        Countdown,      // the method countdown
        Status,         // the instrument's status or method
        Instrument1,    // the selectors of the viewed instrument
        Instrument2,
    };

    explicit TClientStatusBar(QWidget* parent = nullptr);

    // The design widths of the connection, alarm and countdown panels.
    void setDesignWidths();
    // Shows or hides the two instrument selectors (hidden: no text, no
    // width).
    void ShowInstrumentPanels(bool show);
    // Highlights the selector of the viewed instrument (1 or 2).
    void showViewedInstrument(int instrument);
    // The selector panel of an instrument.
    static Panel instrumentPanel(int instrument) { return instrument == 2 ? Instrument2 : Instrument1; }
};
