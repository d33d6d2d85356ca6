#include "BoundedCall.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace tabrix {

namespace {

constexpr int kPaintSliceMs = 50;
// How long a call that was told to give up may take to do so before it is
// left to finish on its own.
constexpr int kGiveUpMs = 10000;

bool onGuiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

struct CallState {
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::exception_ptr failure;

    // Waits for the end at most `ms`; true when the call has ended.
    bool waitFor(int ms)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return ended.wait_for(lock, std::chrono::milliseconds(ms), [this] { return done; });
    }
};

} // namespace

bool RunBounded(std::function<void()> call, int timeoutMs, const std::function<void()>& onTimeout)
{
    auto state = std::make_shared<CallState>();
    std::thread worker([state, call = std::move(call)] {
        std::exception_ptr failure;
        try {
            call();
        } catch (...) {
            failure = std::current_exception();
        }
        const std::lock_guard<std::mutex> lock(state->mutex);
        state->failure = failure;
        state->done = true;
        state->ended.notify_all();
    });

    const QDeadlineTimer deadline(timeoutMs);
    const bool paint = onGuiThread();
    for (;;) {
        const int slice = int(qMin<qint64>(kPaintSliceMs, qMax<qint64>(0, deadline.remainingTime())));
        if (state->waitFor(slice))
            break;
        if (deadline.hasExpired()) {
            onTimeout();
            if (state->waitFor(kGiveUpMs))
                worker.join();
            else
                worker.detach();
            return false;
        }
        if (paint)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    worker.join();
    if (state->failure)
        std::rethrow_exception(state->failure);
    return true;
}

} // namespace tabrix
