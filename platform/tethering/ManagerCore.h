#pragma once

#include "tethering/TetheringInfo.h"
#include "tethering/TetheringSettings.h"

#include <QList>
#include <QObject>
#include <QString>

namespace tethering {

class TTetheringManager;
class TTetheringAppProfile;

// The working part of a manager (internal): sockets, peers, pairing state
// and profile links.
class ManagerCore : public QObject {
    Q_OBJECT
public:
    explicit ManagerCore(TTetheringManager* owner, const TetheringSettings& settings);
    ~ManagerCore() override;

    TTetheringManager* owner;
    TetheringSettings settings;
    QString identifier;
    QString name;
    QString text;
    QString password;
    bool enabled = false;
    quint16 managerPort = 0;
    QList<TTetheringAppProfile*> profiles;
};

} // namespace tethering
