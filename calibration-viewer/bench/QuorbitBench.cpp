// Times one refit of a quadratic calibration whose largest concentration is
// 1000, which draws about 100,000 curve points (and as many for its reslope
// curve): the fit alone, the viewer's refit (fit, residuals, reslope curve),
// and the same refit in the window with the chart updated and repainted.
#include "CalibrationFit.h"
#include "CalibrationViewer.h"
#include "MainQuorbiter.h"
#include "core/FormatSettings.h"
#include "ui/DialogService.h"

#include <QApplication>
#include <QChartView>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// A calibration library in the INI form the viewer loads, with CRLF line ends, one section of fit
// settings and five points, P1 to P5.
const char* kLibrary = "[Quadratic to 1000]\r\n"
                       "Unit=pg\r\nMode=Height\r\nFitType=Quadratic\r\nReslope%=5\r\nPassed=1\r\nIndex=1\r\n"
                       "P1=1,10,1.05,0.5,yes,,,25,1,\"01/02/2024 10:00\"\r\n"
                       "P2=2,100,9.8,5.1,yes,,,25,1,\"01/02/2024 10:05\"\r\n"
                       "P3=3,250,26.1,12.2,yes,,,25,1,\"01/02/2024 10:10\"\r\n"
                       "P4=4,500,49.0,24.8,yes,,,25,1,\"01/02/2024 10:15\"\r\n"
                       "P5=5,1000,101.5,50.3,yes,,,25,1,\"01/02/2024 10:20\"\r\n";

// An odd count, so the median is one actual sample: the 11th of the 21 sorted samples.
constexpr int kRuns = 21;
// The fit-type combo index passed to both the viewer and the window to switch to the quadratic
// fit.
constexpr int kQuadratic = 2;

// Each run is timed in nanoseconds and converted to milliseconds. The sorted middle sample is
// returned, so one slow run does not move the result.
template <typename Step> double medianMs(Step step)
{
    std::vector<double> samples;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer timer;
        timer.start();
        step();
        samples.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    // Unless a platform is already chosen, the offscreen platform lets the bench run without a
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const platform::FormatSettings settings = platform::FormatSettings::englishUS();
    // Dialogs are scripted instead of shown, so each question takes the answer queued for it.
    platform::ScopedScriptedDialogs dialogs;

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Bench.lib"));
    QFile file(path);
    // The bench gives up with 1 when the temporary folder or the library file cannot be made.
    if (!folder.isValid() || !file.open(QIODevice::WriteOnly))
        return 1;
    file.write(kLibrary);
    file.close();
    const QStringList arguments{QStringLiteral("itVantor"), path};

    quorbit::CalibrationViewer viewer(settings);
    viewer.FormCreate(arguments, folder.path() + u'/');
    viewer.FormShow();
    // Choosing entry 0 loads the library written above, so the chart holds the curve before the
    // point counts are printed.
    viewer.cbxCalLibraryChange(0);
    const quorbit::CalibrationDisplay& shown = viewer.display();
    std::printf("curve points: %lld, reslope curve points: %lld\n", static_cast<long long>(shown.chart.line.size()),
        static_cast<long long>(shown.chart.reslope.size()));

    const double fitMs = medianMs([&] { quorbit::calibrate(shown.grid, "Height", "Quadratic", settings); });
    std::printf("quadratic fit alone:                  %8.2f ms\n", fitMs);

    // A fit switch answered Yes refits: fit, residuals, reslope curve.
    const double refitMs = medianMs([&] {
        // The fit switch asks a question, so each run queues its Yes before switching. Every run
        // switches to the quadratic fit again and refits.
        dialogs->answerNext(platform::DialogAnswer::Yes);
        viewer.cbxFitTypeChange(kQuadratic);
    });
    std::printf("refit with reslope curve:             %8.2f ms\n", refitMs);

    quorbit::TfrmQuorbiter window(arguments, folder.path() + u'/', settings);
    window.show();
    // Events are processed so that showing and loading finish before anything is timed.
    QApplication::processEvents();
    window.cbxCalLibrary->setCurrentIndex(0);
    // setCurrentIndex does not emit activated, so the signal a user's choice would send is emitted
    // by hand.
    emit window.cbxCalLibrary->activated(0);
    QApplication::processEvents();
    const double windowMs = medianMs([&] {
        dialogs->answerNext(platform::DialogAnswer::Yes);
        window.cbxFitType->setCurrentIndex(kQuadratic);
        emit window.cbxFitType->activated(kQuadratic);
        // A synchronous repaint keeps the chart's painting inside the timed step.
        window.ChartCalHistory->viewport()->repaint();
    });
    std::printf("refit in the window, chart repainted: %8.2f ms\n", windowMs);
    std::printf("(medians of %d runs)\n", kRuns);
    return 0;
}
