/*
 * Keeps one CalibrationDisplay as the state the window mirrors, and changes it through the
 * handlers here. FormCreate reads the arguments and picks a library file, FormShow lists that
 * file's run titles last first, and picking a title loads its section, remembers the mode and fit,
 * and refits. The unit, mode and fit boxes and the point buttons each ask before they change
 * anything, put the box back on No, and refit on Yes. Revision counters in the display let the
 * window skip reloading the history list or redrawing the chart when neither has changed.
 */
#include "CalibrationViewer.h"

#include "CalibrationFit.h"
#include "CalibrationLibrary.h"
#include "CalibrationUnits.h"
#include "MassUnitSwitch.h"
#include "ReslopeLine.h"
#include "SinglePrecision.h"
#include "core/CommaText.h"
#include "core/Exception.h"
#include "core/ProgramFolder.h"
#include "ui/DialogService.h"

#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>
#include <exception>

namespace quorbit {

CalibrationViewer::CalibrationViewer(platform::FormatSettings settings)
    : settings_(std::move(settings))
{
}

// Resets the fields a second call would otherwise keep; lastUnitIndex -1 makes the first
// SetCalibrationUnit fill the unit box.
void CalibrationViewer::FormCreate(const QStringList& arguments, const QString& programFolder)
{
    fileToOpen.clear();
    lastUnitIndex = -1;
    LibraryPath = programFolder;
    // The trailing '/' lets kDefaultLibrary be appended directly; an empty folder stays empty, so
    // the default library is then looked up relative to the working folder.
    if (!LibraryPath.isEmpty() && !LibraryPath.endsWith(u'/'))
        LibraryPath += u'/';
    instType = kInstrumentNone;

    bool pathGiven = false;
    // Each argument is sorted on its own: "open" in any case only beeps, a drive-letter path
    // becomes the file, and anything else becomes the instrument type. When several paths or types
    // are given, the last one wins.
    for (const QString& argument : arguments) {
        if (argument.compare(QLatin1String("open"), Qt::CaseInsensitive) == 0) {
            platform::DialogService::current().beep();
        } else if (platform::isDriveLetterPath(argument)) {
            fileToOpen = argument;
            pathGiven = true;
        } else {
            instType = argument;
        }
    }
    // The default library is used only when it exists as a file; otherwise fileToOpen stays empty
    // and FormShow lists nothing.
    if (!pathGiven) {
        const QString defaultLibrary = LibraryPath + kDefaultLibrary;
        if (QFileInfo(defaultLibrary).isFile())
            fileToOpen = defaultLibrary;
    }
    display_.grid.writeTitles(QStringLiteral("Mass"));
}

void CalibrationViewer::FormShow()
{
    // With no file the history stays empty and no run can be chosen.
    if (fileToOpen.isEmpty())
        return;
    display_.history.entries = readRunTitles(fileToOpen);
    // -1 means no run is chosen, so runChosen() is false and the unit, mode and fit boxes change
    // nothing until a title is picked.
    display_.history.selected = -1;
    SortHistoryList();
}

void CalibrationViewer::SortHistoryList()
{
    // Only reverses the titles read in file order, so the last section comes first; the revision
    // bump tells the window to reload its history model.
    std::reverse(display_.history.entries.begin(), display_.history.entries.end());
    ++display_.historyRevision;
}

void CalibrationViewer::cbxCalLibraryChange(int index)
{
    // The history is reversed, so the section position is counted from the end: with 5 titles,
    // index 0 loads section 4 and index 4 loads section 0.
    display_.history.selected = index;
    // A load failure is held back so that the mode, fit, captions and fit below still follow
    // whatever was loaded before the failure; it is raised again only at the end.
    std::exception_ptr loadFailure;
    try {
        // The history lists the sections last first.
        LoadCalFromLib(display_.history.text(), display_.history.entries.size() - 1 - index);
    } catch (...) {
        loadFailure = std::current_exception();
    }
    // Remembered so that a declined mode or fit change can put the box back on these values.
    measureMode = display_.modeBox.text();
    fitType = display_.fitBox.text();
    applyConcentrationTitles();
    applyCorrelationCaption();
    refit();
    // The buttons follow the row that is current in the newly loaded run.
    display_.buttons = pointButtonsFor(display_.grid, display_.currentRow);
    // Raised only after the display is complete, so the window shows the display first and then
    // reports the failure.
    if (loadFailure)
        std::rethrow_exception(loadFailure);
}

void CalibrationViewer::LoadCalFromLib(const QString& calTitle, qsizetype sectionPosition)
{
    // The section is read before anything is cleared, so a read that throws leaves the previous
    // run on display.
    const LibrarySection section = readRun(fileToOpen, calTitle, sectionPosition);
    ClearCalibration();
    display_.indexText = QStringLiteral("----");

    LibraryLayout layout = section.initialLayout();
    const bool passedKnown = section.mentionsPassed();
    // A section without a passed key shows Unknown; one with such a key keeps the current verdict
    // unless its value is exactly "0" or "1".
    if (!passedKnown)
        display_.verdict = Verdict::Unknown;

    // Point rows are filled in the order their keys appear in the section, starting at
    // kFirstPointRow.
    int nextRow = kFirstPointRow;
    for (const platform::IniFile::Entry& entry : section.entries) {
        const QString& key = entry.key;
        const QString& value = entry.value;
        if (isPointRowKey(key)) {
            // Points beyond the twelfth have no row: not shown, fitted or printed.
            if (nextRow <= kLastPointRow) {
                display_.grid.fillRow(nextRow, platform::fromCommaTextForGrid(value));
                if (layout == LibraryLayout::Old)
                    display_.grid.insertMissingPeakArea(nextRow);
            }
            ++nextRow;
        } else if (key == kKeyUnit) {
            // An exact match keeps the library's text; anything else gets the default for the
            // instrument type current at this point, which may come from the command line or from
            // the unit of an earlier run.
            SetCalibrationUnit(isKnownUnit(value) ? value : defaultUnitFor(instType));
        } else if (key == kKeyMode) {
            display_.modeBox.selectMatching(value);
        } else if (key == kKeyFitType) {
            display_.fitBox.selectMatching(value);
            // A fit-type key marks the section as the current layout, wherever in the section it
            // appears.
            layout = LibraryLayout::Current;
        } else if (key == kKeyReslope) {
            display_.reslopeText = value;
        } else if (key == kKeyPassed) {
            if (value == QLatin1String("0"))
                display_.verdict = Verdict::Failed;
            else if (value == QLatin1String("1"))
                display_.verdict = Verdict::Passed;
        } else if (key == kKeyIndex) {
            display_.indexText = value;
        }
    }
    // Applied after the loop because the layout is known only once every key has been seen: old
    // sections are read as heights, and every section that is not current gets the least-squares
    // fit.
    if (layout == LibraryLayout::Old)
        display_.modeBox.selectMatching(QStringLiteral("Height"));
    if (layout != LibraryLayout::Current)
        display_.fitBox.selectMatching(QStringLiteral("Least Squares"));
}

void CalibrationViewer::SetCalibrationUnit(const QString& unitText)
{
    // Matched without regard to case, so "NG" selects the ng row, while CalUnit keeps "NG" exactly
    // as given.
    const int index = unitIndex(unitText);
    // The entries and the instrument type are replaced only when the row changes. An unknown text
    // (-1) keeps the previous entries and type but clears the selection.
    if (index != lastUnitIndex) {
        lastUnitIndex = index;
        if (index >= 0) {
            const CalibrationUnit& unit = unitsTable()[std::size_t(index)];
            display_.unitBox.entries = unit.boxEntries;
            instType = unit.instrumentType;
        }
    }
    CalUnit = unitText;
    display_.unitBox.selected = index >= 0 ? unitsTable()[std::size_t(index)].selectedEntry : -1;
}

void CalibrationViewer::ClearCalibration()
{
    // Clears the grid, the fit values, the reslope text and the chart; the verdict, index text and
    // box selections are left for the loader to set.
    ClearGrid(display_.grid);
    display_.slopeText.clear();
    display_.interceptText.clear();
    display_.correlationText.clear();
    display_.reslopeText.clear();
    display_.chart.clear();
}

void CalibrationViewer::Calibrate()
{
    FitResult fit = calibrate(display_.grid, display_.modeBox.text(), display_.fitBox.text(), settings_);
    CalibrationChart& chart = display_.chart;
    switch (fit.outcome) {
    // Too few points leave the chart, values and grid exactly as they were.
    case FitResult::Outcome::TooFewPoints: return;
    case FitResult::Outcome::IllegalData:
        chart.setPoints({});
        if (!chart.lineFollowsTrend)
            chart.setLine({});
        // The window is redrawn before the notice so the user sees the emptied chart of the run
        // just picked behind it.
        if (displayRefresh_)
            displayRefresh_();
        platform::DialogService::current().information(kIllegalCalibrationData);
        return;
    case FitResult::Outcome::Fitted: break;
    }
    // A freshly computed line ends the trend-following state, so the old line is dropped before
    // the new one is set.
    if (fit.lineComputed)
        chart.lineFollowsTrend = false;
    if (!chart.lineFollowsTrend)
        chart.line.clear();
    chart.setPoints(std::move(fit.points));
    if (fit.lineComputed)
        chart.setLine(std::move(fit.line));

    display_.slopeText = fit.slopeText;
    display_.interceptText = fit.interceptText;
    // Each residual is written into the grid row it belongs to; rows without a residual keep their
    // cells.
    for (const ResidualCells& cells : fit.residuals) {
        display_.grid.setCell(cells.row, ColResidualPercent, cells.percent);
        display_.grid.setCell(cells.row, ColResidualConc, cells.concentration);
    }
    // Without a correlation text the cleared or previous text remains.
    if (fit.correlationText)
        display_.correlationText = *fit.correlationText;
}

void CalibrationViewer::DrawReslope(float reslopePercent)
{
    // A zero percentage keeps the reslope text as loaded; any other value rewrites it in the
    // format settings' style.
    if (reslopePercent != 0)
        display_.reslopeText = reslopeText(reslopePercent, settings_);
    // The reslope line is built from the fit just shown, so DrawReslope must follow Calibrate.
    const ReslopeInput input{display_.grid, display_.fitBox.text(), display_.chart.line, display_.slopeText,
        display_.interceptText, display_.correlationText};
    display_.chart.setReslope(reslopeLine(input, reslopePercent, settings_));
}

void CalibrationViewer::refit()
{
    if (busyIndicator_)
        busyIndicator_(true);
    // The guard switches the indicator off even when Calibrate or DrawReslope throws.
    const auto idle = qScopeGuard([this] {
        if (busyIndicator_)
            busyIndicator_(false);
    });
    Calibrate();
    const float reslope = parseSingleOrZero(display_.reslopeText, settings_);
    // A zero result, whatever the reslope box holds, draws no reslope line.
    if (reslope != 0)
        DrawReslope(reslope);
}

void CalibrationViewer::applyConcentrationTitles()
{
    // Only the Vantor type counts as mass; every other type, including none, gets the
    // concentration titles.
    const bool mass = instType == kInstrumentVantor;
    display_.chart.bottomAxisTitle = mass ? QStringLiteral("Mass") : QStringLiteral("Concentration");
    display_.grid.setCell(0, ColConcentration, mass ? QStringLiteral("Mass") : QStringLiteral("Conc."));
    // The bump makes the window redraw the chart with the new axis title.
    ++display_.chart.revision;
}

void CalibrationViewer::applyCorrelationCaption()
{
    // Entries 0 and 1 get the correlation caption and entry 2 the curvature caption; any other
    // selection, including -1, keeps the caption as it was.
    switch (display_.fitBox.selected) {
    case 0:
    case 1: display_.correlationCaption = kCaptionCorrelation; break;
    case 2: display_.correlationCaption = kCaptionCurvature; break;
    default: break;
    }
}

void CalibrationViewer::cbxCalUnitChange(int index)
{
    display_.unitBox.selected = index;
    // Only the mass instrument's runs switch between pg and ng; for the others
    // the entry just changes.
    if (!runChosen() || instType != kInstrumentVantor)
        return;
    // On No the box goes back to the entry for the current unit; if CalUnit is neither pg nor ng,
    // the user's pick stays selected.
    if (!platform::DialogService::current().question(kQuestionProceed)) {
        if (CalUnit == kPicogram)
            display_.unitBox.selected = 0;
        else if (CalUnit == kNanogram)
            display_.unitBox.selected = 1;
        return;
    }
    try {
        // Converts only when the unit actually changes: choosing pg while CalUnit is already pg
        // just refits.
        if (index == 0 && CalUnit != kPicogram) {
            CalUnit = kPicogram;
            convertMasses(display_.grid, MassConversion::NanogramToPicogram, settings_);
        } else if (index == 1 && CalUnit != kNanogram) {
            CalUnit = kNanogram;
            convertMasses(display_.grid, MassConversion::PicogramToNanogram, settings_);
        }
        refit();
    } catch (const std::exception&) {
        throw platform::Exception(kInvalidCalibrationData);
    }
}

void CalibrationViewer::cbxMeasureModeChange(int index)
{
    display_.modeBox.selected = index;
    if (!runChosen())
        return;
    if (!platform::DialogService::current().question(kQuestionProceed)) {
        display_.modeBox.selectMatching(measureMode);
        return;
    }
    // Entry 0 is taken as Height and every other index as Area.
    measureMode = index == 0 ? QStringLiteral("Height") : QStringLiteral("Area");
    refit();
}

void CalibrationViewer::cbxFitTypeChange(int index)
{
    display_.fitBox.selected = index;
    if (!runChosen())
        return;
    if (!platform::DialogService::current().question(kQuestionProceed)) {
        display_.fitBox.selectMatching(fitType);
        return;
    }
    // Taken from the box text, not the index, so a declined change later can select it again by
    // text.
    fitType = display_.fitBox.text();
    applyCorrelationCaption();
    refit();
}

void CalibrationViewer::StringGridCalibration0SelectCell(int /*column*/, int row)
{
    // The grid row counts the titles as row 0, so the first point row is 1.
    display_.currentRow = row;
    display_.buttons = pointButtonsFor(display_.grid, row);
}

void CalibrationViewer::btnIgnorePntClick(PointEdit edit)
{
    if (!platform::DialogService::current().question(kQuestionPointEdit))
        return;
    // The edit returns the row that is current afterwards, so the buttons follow that row.
    display_.currentRow = applyPointEdit(display_.grid, display_.currentRow, edit);
    display_.buttons = pointButtonsFor(display_.grid, display_.currentRow);
    refit();
}

} // namespace quorbit
