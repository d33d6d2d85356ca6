/*
 * Shows the caption and bar of a main-thread load in the window's status bar and keeps the window
 * responsive. Begin shows them and sets the wait cursor, Step moves the bar and handles pending
 * events, and End hides and resets them and restores the cursor.
 */
#include "LoadProgress.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QStatusBar>

namespace tabrix {

namespace {
constexpr qint64 kEventInterval = 50; // milliseconds between event rounds
constexpr int kBarSteps = 1000;
} // namespace

TLoadProgress::TLoadProgress(QMainWindow& window)
{
    Caption = new QLabel(&window);
    Caption->setObjectName(QStringLiteral("loadCaption"));
    Bar = new QProgressBar(&window);
    Bar->setObjectName(QStringLiteral("loadProgress"));
    Bar->setRange(0, kBarSteps);
    Bar->setMaximumWidth(240);
    window.statusBar()->addWidget(Caption);
    window.statusBar()->addWidget(Bar);
    Caption->hide();
    Bar->hide();
}

void TLoadProgress::Begin(const QString& fileName)
{
    active_ = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Caption->setText(QStringLiteral("Loading %1").arg(QFileInfo(fileName).fileName()));
    Bar->setValue(0);
    Caption->show();
    Bar->show();
    // Left invalid, so the first Step handles events at once.
    sinceEvents_.invalidate();
}

void TLoadProgress::Step(qint64 done, qint64 total)
{
    if (!active_)
        return;
    if (total > 0)
        Bar->setValue(int(qBound(qint64(0), done * kBarSteps / total, qint64(kBarSteps))));
    if (!sinceEvents_.isValid() || sinceEvents_.elapsed() >= kEventInterval) {
        QApplication::processEvents();
        sinceEvents_.start();
    }
}

void TLoadProgress::End()
{
    // Keeps End without a matching Begin, or a second End, from restoring a cursor override that
    // Begin did not set.
    if (!active_)
        return;
    active_ = false;
    // Hidden, the caption would still tell a screen reader what loaded last.
    Caption->hide();
    Caption->clear();
    Bar->hide();
    Bar->reset();
    QApplication::restoreOverrideCursor();
}

} // namespace tabrix
