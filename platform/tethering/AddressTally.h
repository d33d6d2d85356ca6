#pragma once

#include <QHash>
#include <QHostAddress>

namespace tethering {

// How many of some links each address holds, kept by the owner of the links
// as it takes and lets go of them, so that the count for one address costs
// the same however many links are open.
class AddressTally {
public:
    int count(const QHostAddress& address) const { return counts_.value(address); }
    void add(const QHostAddress& address) { ++counts_[address]; }
    void remove(const QHostAddress& address)
    {
        const auto it = counts_.find(address);
        if (it != counts_.end() && --*it <= 0)
            counts_.erase(it);
    }
    void clear() { counts_.clear(); }

private:
    QHash<QHostAddress, int> counts_;
};

} // namespace tethering
