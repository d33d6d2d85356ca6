#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>

namespace tethering {

// Where discovery requests and announcements go, from the targets setting:
// entries separated by ";"; a dotted IPv4 address ending in ".0" stands for
// the hosts .1 to .254 of its /24; another dotted address is one host;
// "broadcast" (or "255.255.255.255") is each interface's directed broadcast
// address, sent with that interface's address in the field; anything else is
// a host name, looked up when sending (skipped when it does not resolve).
struct DiscoveryTargets {
    struct Target {
        QHostAddress address;
        QHostAddress fieldAddress; // set for broadcasts: the interface's own address
    };
    QList<Target> addresses;
    QStringList hostNames;
};

DiscoveryTargets parseDiscoveryTargets(const QString& setting);

} // namespace tethering
