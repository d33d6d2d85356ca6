#pragma once

#include <QStringList>
#include <QtGlobal>

namespace testing_support {

// Keeps the warnings the program logs while it lives (one at a time), and
// hands every message on to the handler before it.
class LoggedWarnings {
public:
    LoggedWarnings()
    {
        lines().clear();
        previous() = qInstallMessageHandler(&LoggedWarnings::handler);
    }
    ~LoggedWarnings() { qInstallMessageHandler(previous()); }
    LoggedWarnings(const LoggedWarnings&) = delete;
    LoggedWarnings& operator=(const LoggedWarnings&) = delete;

    const QStringList& warnings() const { return lines(); }

private:
    static QStringList& lines()
    {
        static QStringList kept;
        return kept;
    }
    static QtMessageHandler& previous()
    {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        if (type == QtWarningMsg)
            lines() << text;
        if (previous())
            previous()(type, context, text);
    }
};

} // namespace testing_support
