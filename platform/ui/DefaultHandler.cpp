#include "ui/DefaultHandler.h"
#include "ui/DialogService.h"
#include "core/Exception.h"

#include <QDebug>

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

void runSilently(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const std::exception& e) {
        qDebug() << "handler failure dropped:" << e.what();
    }
}

} // namespace platform
