/*
 * Arms a one-shot timer that grabs the top-level window of the given widget into the file named by
 * the environment, prints where it went or why it could not, and may then quit the application.
 */
#include "ui/ScreenshotHook.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace platform {

void installScreenshotHook(QWidget* window)
{
    const QString path = qEnvironmentVariable("SUITE_SCREENSHOT");
    if (path.isEmpty() || !window)
        return;
    bool ok = false;
    // An unset or non-numeric delay falls back to 1500 ms.
    int delay = qEnvironmentVariableIntValue("SUITE_SCREENSHOT_DELAY_MS", &ok);
    if (!ok)
        delay = 1500;
    const bool quit = qEnvironmentVariable("SUITE_SCREENSHOT_QUIT") == QLatin1String("1");
    QPointer<QWidget> target(window);
    QTimer::singleShot(delay, window, [target, path, quit] {
        if (!target)
            return;
        // Creates the target folder first, since saving a pixmap does not.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QPixmap shot = target->window()->grab();
        if (shot.save(path))
            std::printf("Screenshot saved to %s\n", qPrintable(QFileInfo(path).absoluteFilePath()));
        else
            std::fprintf(stderr, "Could not save a screenshot to %s\n", qPrintable(path));
        // Flushed so the printed path reaches a piped reader before the program quits.
        std::fflush(stdout);
        if (quit)
            QApplication::quit();
    });
}

} // namespace platform
