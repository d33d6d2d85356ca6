#pragma once

#include "tethering/TetheringInfo.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <functional>

// What a receipt row needs of a resource's value.
enum class TResourceForm {
    Text,   // a string, or a stream read as UTF-8 text
    Stream, // a stream only: tables, charts and files
};

// The receipt table: the action for each resource name the server sends.
// Names are compared exactly. A resource whose value cannot be used (a string
// where a stream is needed, a stream that is no UTF-8 text, a chart that does
// not parse) is dropped with a log line saying what and why; the handlers
// refuse such a value by throwing platform::Exception.
class TResourceReceipt {
public:
    using Handler = std::function<void(const tethering::TRemoteResource&)>;
    using LogLine = std::function<void(const QString&)>;

    explicit TResourceReceipt(LogLine log)
        : log_(std::move(log))
    {
    }

    // Sets the action for a name (replacing an earlier one).
    void on(const QString& name, TResourceForm form, Handler handler);
    bool handles(const QString& name) const { return rows_.contains(name); }

    // Acts on a received resource by its name; other names do nothing. A
    // refused value is logged as dropped; other failures go to the caller.
    void receive(const tethering::TRemoteResource& resource) const;

private:
    struct Row {
        TResourceForm form;
        Handler handler;
    };
    QHash<QString, Row> rows_;
    LogLine log_;
};

// The value read as text: a string unchanged, a stream decoded as UTF-8 (an
// empty stream is an empty text). A stream that is not UTF-8 is refused.
QString resourceText(const tethering::TRemoteResource& resource);
