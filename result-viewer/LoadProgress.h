#pragma once

#include <QElapsedTimer>
#include <QString>

class QLabel;
class QMainWindow;
class QProgressBar;

namespace tabrix {

// What a user sees while a file loads: the busy cursor, and in the status
// bar "Loading" with the file's name and a bar of the part read. The load
// runs on the main thread; each step lets the window handle its events (at
// most every 50 ms), so it repaints and its menus answer.
class TLoadProgress {
public:
    explicit TLoadProgress(QMainWindow& window);

    void Begin(const QString& fileName);
    void Step(qint64 done, qint64 total);
    void End();
    bool Active() const { return active_; }

    QLabel* Caption = nullptr;
    QProgressBar* Bar = nullptr;

private:
    QElapsedTimer sinceEvents_;
    bool active_ = false;
};

} // namespace tabrix
