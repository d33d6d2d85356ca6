#pragma once

#include <QHostAddress>
#include <QTcpServer>
#include <functional>

namespace tethering {

// A TCP listener that takes each connection from the system's queue as it
// comes and asks `admit` before making a socket of it: a connection refused
// is closed on its bare descriptor, so that shedding a flood of links costs
// no socket object and no registration with the event loop.
class SheddingListener : public QTcpServer {
    Q_OBJECT
public:
    explicit SheddingListener(QObject* parent = nullptr)
        : QTcpServer(parent)
    {
    }

    // Told the peer's address (a plain IPv4 address where it is one); false
    // refuses the connection. Unset: every connection is taken.
    std::function<bool(const QHostAddress& peer)> admit;

protected:
    void incomingConnection(qintptr descriptor) override;
};

} // namespace tethering
