#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

namespace tethering {

// The bytes that all incoming links of one manager may read in one turn of
// the event loop (or the commands they may hand on). A link asks before it
// reads; once the turn's allowance is spent it gets nothing and is called
// back on a later turn, the links in the order they asked, so that many busy
// links cannot hold the loop together.
class ReadPacer : public QObject {
    Q_OBJECT
public:
    explicit ReadPacer(qint64 bytesPerTurn, QObject* parent = nullptr);

    // Up to `wanted` bytes may be read now. 0 when this turn's allowance is
    // spent: `resume` then runs on a later turn, unless `link` is gone.
    qint64 grant(qint64 wanted, QObject* link, std::function<void()> resume);
    // True when this turn's allowance is spent: `resume` then runs on a
    // later turn, unless `link` is gone. Nothing is taken.
    bool spent(QObject* link, std::function<void()> resume);
    qint64 leftThisTurn() const { return left_; }

private:
    struct Waiting {
        QPointer<QObject> link;
        std::function<void()> resume;
    };
    void nextTurn();

    qint64 perTurn_;
    qint64 left_;
    bool turnEndQueued_ = false;
    QList<Waiting> waiting_;
};

} // namespace tethering
