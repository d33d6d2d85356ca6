#include "tethering/SheddingListener.h"

#include "tethering/ManagerLinks.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tethering {

void SheddingListener::incomingConnection(qintptr descriptor)
{
    if (admit) {
        sockaddr_storage peer{};
        socklen_t length = sizeof peer;
        const int fd = int(descriptor);
        // A connection already gone has no peer: closed as a refused one.
        const bool known = ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0;
        if (!known || !admit(plainAddress(QHostAddress(reinterpret_cast<const sockaddr*>(&peer))))) {
            ::close(fd);
            return;
        }
    }
    QTcpServer::incomingConnection(descriptor);
}

} // namespace tethering
