// Times one refit of a quadratic calibration whose largest concentration is
// 1000, which draws about 100,000 curve points: the fit alone, the fit with
// its reslope curve, and the whole window path (fit, chart update, repaint).
#include "CalibrationFit.h"
#include "MainQuorbiter.h"
#include "core/FormatSettings.h"
#include "ui/DialogService.h"

#include <QApplication>
#include <QChartView>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const char* kLibrary =
    "[Quadratic to 1000]\r\n"
    "Unit=pg\r\nMode=Height\r\nFitType=Quadratic\r\nReslope%=5\r\nPassed=1\r\nIndex=1\r\n"
    "P1=1,10,1.05,0.5,yes,,,25,1,\"01/02/2024 10:00\"\r\n"
    "P2=2,100,9.8,5.1,yes,,,25,1,\"01/02/2024 10:05\"\r\n"
    "P3=3,250,26.1,12.2,yes,,,25,1,\"01/02/2024 10:10\"\r\n"
    "P4=4,500,49.0,24.8,yes,,,25,1,\"01/02/2024 10:15\"\r\n"
    "P5=5,1000,101.5,50.3,yes,,,25,1,\"01/02/2024 10:20\"\r\n";

double medianMs(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

template <typename Step>
double timeIt(int runs, Step step)
{
    std::vector<double> samples;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        step();
        samples.push_back(timer.nsecsElapsed() / 1e6);
    }
    return medianMs(samples);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const platform::FormatSettings settings = platform::FormatSettings::englishUS();
    platform::ScopedScriptedDialogs dialogs;
    const int runs = 15;

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Bench.lib"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write(kLibrary);
    file.close();

    quorbit::TfrmQuorbiter window({QStringLiteral("itVantor"), path}, folder.path() + u'/', settings);
    window.show();
    QApplication::processEvents();
    window.cbxCalLibrary->setCurrentIndex(0);
    emit window.cbxCalLibrary->activated(0);
    QApplication::processEvents();

    const quorbit::PointGrid& grid = window.viewer().display().grid;
    quorbit::FitResult fit;
    const double fitMs = timeIt(runs, [&] { fit = quorbit::calibrate(grid, "Height", "Quadratic", settings); });
    std::printf("curve points: %lld, reslope points: %lld\n", static_cast<long long>(fit.line.size()),
                static_cast<long long>(window.viewer().display().chart.reslope.size()));
    std::printf("quadratic fit alone:                         %8.2f ms (median of %d)\n", fitMs, runs);

    // A fit switch answered Yes refits and redraws the reslope curve; the
    // window then replaces the three series and repaints the chart.
    int index = 2;
    const double windowMs = timeIt(runs, [&] {
        index = index == 2 ? 0 : 2;
        dialogs->answerNext(platform::DialogAnswer::Yes);
        window.cbxFitType->setCurrentIndex(index);
        emit window.cbxFitType->activated(index);
        window.ChartCalHistory->viewport()->repaint();
    });
    std::printf("window refit, least squares <-> quadratic:   %8.2f ms (median of %d, both directions)\n", windowMs,
                runs);

    const double quadraticMs = timeIt(runs, [&] {
        dialogs->answerNext(platform::DialogAnswer::Yes);
        window.cbxFitType->setCurrentIndex(2);
        emit window.cbxFitType->activated(2);
        window.ChartCalHistory->viewport()->repaint();
    });
    std::printf("window refit, quadratic to quadratic:        %8.2f ms (median of %d)\n", quadraticMs, runs);
    return 0;
}
