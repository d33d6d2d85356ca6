#pragma once

#include "CalibrationDisplay.h"
#include "PointEditing.h"
#include "core/FormatSettings.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace quorbit {

inline const QString kQuestionProceed = QStringLiteral("Do you want to proceed with the changes?");
inline const QString kQuestionPointEdit = QStringLiteral("Do you want to proceed with then changes ?");
inline const QString kIllegalCalibrationData = QStringLiteral("Illegal calibration data");
inline const QString kInvalidCalibrationData = QStringLiteral("Invalid calibration data");
inline const QString kDefaultLibrary = QStringLiteral("Calibration/Instrument1.lib");

// The calibration viewer's behaviour behind its main window: the command
// line, library reading, fits, switches and point edits, worked on the
// plain `CalibrationDisplay` that the window mirrors. Questions and notices
// go through the dialog service; failures are raised as platform::Exception
// for the window's guarded handlers to report.
class CalibrationViewer {
public:
    explicit CalibrationViewer(platform::FormatSettings settings = platform::FormatSettings::system());

    const CalibrationDisplay& display() const { return display_; }

    // Told true before and false after each refit, so that the window can
    // show the hourglass while it computes (and not while it asks).
    void setBusyIndicator(std::function<void(bool)> indicator) { busyIndicator_ = std::move(indicator); }
    // Told before a notice is shown in the middle of a handler, so that the
    // window shows the display as it stands first (the run just picked).
    void setDisplayRefresh(std::function<void()> refresh) { displayRefresh_ = std::move(refresh); }
    const platform::FormatSettings& formatSettings() const { return settings_; }

    // Start: the arguments (without the program name) and the program's own
    // folder with its trailing '/'.
    void FormCreate(const QStringList& arguments, const QString& programFolder);
    // First show: lists the runs of the library, last section first.
    void FormShow();
    void SortHistoryList();

    // The user picks a run in the history box.
    void cbxCalLibraryChange(int index);
    // Loads the run of that title at that position among the library's
    // sections in file order (titles may repeat).
    void LoadCalFromLib(const QString& calTitle, qsizetype sectionPosition);
    void SetCalibrationUnit(const QString& unitText);
    void ClearCalibration();
    void Calibrate();
    void DrawReslope(float reslopePercent);

    // The user picks an entry of the unit, mode or fit box.
    void cbxCalUnitChange(int index);
    void cbxMeasureModeChange(int index);
    void cbxFitTypeChange(int index);
    // The user moves to a grid cell; rows count from 0 (the titles).
    void StringGridCalibration0SelectCell(int column, int row);
    // A point button is clicked; the tag selects the edit.
    void btnIgnorePntClick(PointEdit edit);

    // Fields of the main window.
    QString fileToOpen;
    QString LibraryPath;
    QString instType;
    QString CalUnit;
    int lastUnitIndex = -1;
    QString measureMode;
    QString fitType;

private:
    bool runChosen() const { return display_.history.selected >= 0; }
    // Calibrate, then the reslope line when the reslope box holds a
    // percentage other than 0.
    void refit();
    void applyConcentrationTitles();
    void applyCorrelationCaption();

    platform::FormatSettings settings_;
    CalibrationDisplay display_;
    std::function<void(bool)> busyIndicator_;
    std::function<void()> displayRefresh_;
};

} // namespace quorbit
