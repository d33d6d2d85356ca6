/*
 * Queues raise() to run later on the receiver's thread through a queued invocation. Any exception
 * it throws is caught and logged with the event's name.
 */
#include "tethering/EventPosting.h"
#include "tethering/TetheringLog.h"

namespace tethering {

void postEvent(QObject* receiver, const char* event, std::function<void()> raise)
{
    QMetaObject::invokeMethod(
        receiver,
        [event, raise = std::move(raise)] {
            try {
                raise();
            } catch (const std::exception& e) {
                qCWarning(lcTethering) << "Handler of" << event << "failed:" << e.what();
            } catch (...) {
                qCWarning(lcTethering) << "Handler of" << event << "failed";
            }
        },
        Qt::QueuedConnection);
}

} // namespace tethering
