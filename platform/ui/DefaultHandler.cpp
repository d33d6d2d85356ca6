/*
 * Runs a handler and turns a platform Exception or std::exception it throws into an error box from
 * the current dialog service.
 */
#include "ui/DefaultHandler.h"
#include "ui/DialogService.h"
#include "core/Exception.h"

namespace platform {

void runGuarded(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const Exception& e) {
        DialogService::current().error(e.message());
    } catch (const std::exception& e) {
        DialogService::current().error(QString::fromLocal8Bit(e.what()));
    }
}

} // namespace platform
