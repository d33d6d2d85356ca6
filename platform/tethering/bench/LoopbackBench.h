#pragma once

// What the benches of a tethering session between processes on this host
// share: settings that keep to loopback, and a loop that runs events until a
// condition holds.
#include "tethering/TetheringSettings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <functional>

namespace tethering_bench {

// Manager ports from `base` to `base + 9`, profile ports up to `base + 29`,
// on loopback only.
inline tethering::TetheringSettings loopbackSettings(quint16 base)
{
    tethering::TetheringSettings s = tethering::TetheringSettings().withPorts(base, base + 9, base + 10, base + 29);
    s.listenAddress = QStringLiteral("127.0.0.1");
    s.discoveryTargets = QStringLiteral("127.0.0.1");
    s.discoveryTimeoutMs = 300;
    return s;
}

// Runs events until the condition holds or `timeoutMs` passed; the condition.
inline bool runUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    return condition();
}

} // namespace tethering_bench
