/*
 * Writes arbitrary bytes to a temporary library file and drives a CalibrationViewer through its
 * handlers, and separately reads the same kind of bytes as point rows and fits them directly. One
 * library path, created on first use, is truncated and rewritten for every input. A scripted
 * dialog service is told to answer Yes before each handler, so questions never wait for a user.
 * The guarded wrapper swallows platform::Exception, the viewer's way of reporting a failure, so
 * any other exception or a crash reaches the fuzzer. The two Fuzz entries only wrap the raw input
 * in a QByteArray for the walks.
 */
#include "LibraryWalk.h"

#include "CalibrationFit.h"
#include "CalibrationViewer.h"
#include "MassUnitSwitch.h"
#include "ReslopeLine.h"
#include "core/CommaText.h"
#include "core/Exception.h"
#include "core/TextCodec.h"
#include "ui/DialogService.h"

#include <QFile>
#include <QTemporaryDir>

#include <initializer_list>

namespace quorbit_fuzz {

using namespace quorbit;

namespace {

// Picks beyond these add little; the runs of a library are alike.
constexpr int kMaxRunsPicked = 8;

// Function-local statics create the temporary folder once and keep it until the program exits, so
// every input reuses the same file path.
const QString& libraryPath()
{
    static const QTemporaryDir folder;
    static const QString path = folder.filePath(QStringLiteral("Fuzz.lib"));
    return path;
}

// Runs one handler of the viewer; a failure it reports with one of its
// messages is what a user would see and is fine.
template <typename Handler> void guarded(Handler handler)
{
    // Only platform::Exception is caught; any other exception propagates to the fuzzer as a
    // finding.
    try {
        handler();
    } catch (const platform::Exception&) {
    }
}

// Each fit, mode and unit loop ends on index 0, so every run is left back on its first choice
// before the point edits. A Yes answer is queued before every handler so that any question it asks
// is answered.
void workRun(CalibrationViewer& viewer, platform::ScriptedDialogService& dialogs)
{
    auto yes = [&dialogs] { dialogs.answerNext(platform::DialogAnswer::Yes); };
    for (int fit : {2, 1, 0}) {
        yes();
        guarded([&] { viewer.cbxFitTypeChange(fit); });
    }
    for (int mode : {1, 0}) {
        yes();
        guarded([&] { viewer.cbxMeasureModeChange(mode); });
    }
    for (int unit : {1, 0}) {
        yes();
        guarded([&] { viewer.cbxCalUnitChange(unit); });
    }
    // The point edits below come after this cell selection.
    viewer.StringGridCalibration0SelectCell(0, 2);
    for (PointEdit edit : {PointEdit::Ignore, PointEdit::Restore, PointEdit::Delete}) {
        yes();
        guarded([&] { viewer.btnIgnorePntClick(edit); });
    }
    // Answers queued but not taken by a handler are cleared here so they do not reach the next
    // run.
    dialogs.clear();
}

} // namespace

// The inner scope closes the file before the viewer reads it. If the file cannot be opened or
// fully written, the input is skipped and 0 is returned.
int WalkLibrary(const QByteArray& bytes)
{
    {
        QFile file(libraryPath());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            return 0;
    }
    platform::ScopedScriptedDialogs dialogs;
    // Fixed US settings make the parsing of numbers independent of the machine's locale.
    CalibrationViewer viewer(platform::FormatSettings::englishUS());
    // The library path is the only argument, and the program folder is left empty.
    viewer.FormCreate({libraryPath()}, QString());
    viewer.FormShow();
    // The run count is capped at kMaxRunsPicked, so a library with 1000 runs walks only its first
    // 8 entries.
    const int runs = int(std::min<qsizetype>(viewer.display().history.entries.size(), kMaxRunsPicked));
    for (int i = 0; i < runs; ++i) {
        // workRun goes ahead even when picking the run failed, so the handlers are also driven
        // after a failed load.
        guarded([&] { viewer.cbxCalLibraryChange(i); });
        workRun(viewer, *dialogs);
    }
    return runs;
}

int WalkPoints(const QByteArray& bytes)
{
    const platform::FormatSettings settings = platform::FormatSettings::englishUS();
    PointGrid grid;
    // Input lines are mapped to grid rows starting at kFirstPointRow. Lines beyond kLastPointRow
    // are dropped.
    const QStringList lines = platform::decodeText(bytes).split(u'\n');
    for (int i = 0; i < lines.size() && kFirstPointRow + i <= kLastPointRow; ++i)
        grid.fillRow(kFirstPointRow + i, platform::fromCommaTextForGrid(lines[i]));

    int fitted = 0;
    // Cubic is not a fit that calibrate draws. It still yields Fitted with no line and no
    // correlation text, so that path is exercised too.
    for (const char* fitText : {"Least Squares", "Equal Weight Slope Average", "Quadratic", "Cubic"}) {
        for (const char* mode : {"Height", "Area"}) {
            const FitResult fit = calibrate(grid, QString::fromLatin1(mode), QString::fromLatin1(fitText), settings);
            // Only fits with at least two readable points go on to the reslope and trend steps.
            if (fit.outcome != FitResult::Outcome::Fitted)
                continue;
            ++fitted;
            // The correlation text is absent for fits that do not produce one, and an empty text
            // is passed in its place.
            const ReslopeInput input{grid, QString::fromLatin1(fitText), fit.line, fit.slopeText, fit.interceptText,
                fit.correlationText.value_or(QString())};
            reslopeLine(input, 12.5f, settings);
            linearTrend(fit.points);
        }
    }
    // Each conversion is followed by a quadratic fit. A reported failure in either step moves on
    // to the next conversion.
    for (MassConversion conversion : {MassConversion::PicogramToNanogram, MassConversion::NanogramToPicogram}) {
        try {
            convertMasses(grid, conversion, settings);
            calibrate(grid, QStringLiteral("Height"), QStringLiteral("Quadratic"), settings);
        } catch (const platform::Exception&) {
        }
    }
    return fitted;
}

void FuzzLibrary(const uint8_t* data, size_t size)
{
    WalkLibrary(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
}

void FuzzFits(const uint8_t* data, size_t size)
{
    WalkPoints(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
}

} // namespace quorbit_fuzz
