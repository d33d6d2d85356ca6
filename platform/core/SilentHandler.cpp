/*
 * Calls the handler and swallows any std::exception it throws, logging the message through qDebug.
 * Exceptions of other types are not caught here.
 */
#include "core/SilentHandler.h"

#include <QDebug>

#include <exception>

namespace platform {

void runSilently(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const std::exception& e) {
        qDebug() << "handler failure dropped:" << e.what();
    }
}

} // namespace platform
