// The simulated instrument server: serves the client over app tethering and
// takes control lines on standard input (see --help).
#include "sim/InstrumentServer.h"
#include "sim/ServerOptions.h"

#include "core/Exception.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTextStream>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Filled by socketpair in main: the signal handler writes to index 1 and the notifier reads index
// 0.
int signalPipe[2] = {-1, -1};

// Only writes one byte, since writing to a descriptor is permitted inside a signal handler while
// calling into Qt is not; the event loop sees the byte and quits. The write's result is
// deliberately ignored.
void onTerminationSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

// A single stream on standard output, created on first use and shared by every printed line.
QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

// Qt::endl flushes after each line, so log lines reach a pipe or terminal as they happen.
void print(const QString& line) { out() << line << Qt::endl; }

// One control line from standard input.
void control(sim::InstrumentServer& server, const QString& line)
{
    // Runs of white space collapse, so "  status  " works like "status", and a blank line does
    // nothing.
    const QStringList words = line.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return;
    const QString command = words.first().toLower();
    // Only the command word is lowered; "one-client" with no second word, or any word but "off",
    // turns the limit on.
    try {
        if (command == QLatin1String("help"))
            print(sim::serverUsage());
        else if (command == QLatin1String("status"))
            print(server.statusText());
        else if (command == QLatin1String("one-client"))
            server.setOneClient(words.value(1).toLower() != QLatin1String("off"));
        else if (command == QLatin1String("reset"))
            server.resetClients();
        else if (command == QLatin1String("unpair"))
            server.unpairClients();
        else if (command == QLatin1String("alarm"))
            server.raiseAlarm();
        else if (command == QLatin1String("shutdown"))
            server.shutdown();
        else if (command == QLatin1String("start"))
            server.start();
        else if (command == QLatin1String("quit"))
            QCoreApplication::quit();
        else
            print(QStringLiteral("Unknown command \"%1\" (help lists them)").arg(command));
    } catch (const platform::Exception& e) {
        // A failing command prints its message and the program carries on reading.
        print(e.message());
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("instrument-server"));

    sim::ServerOptions options;
    try {
        // The program name is dropped before parsing; a bad option exits with 2, a failed start
        // with 1.
        options = sim::parseServerOptions(app.arguments().mid(1));
    } catch (const platform::Exception& e) {
        QTextStream(stderr) << e.message() << Qt::endl;
        return 2;
    }
    if (options.helpRequested) {
        print(sim::serverUsage());
        return 0;
    }

    sim::InstrumentServer server(options);
    // Every server log line is printed through print.
    QObject::connect(&server, &sim::InstrumentServer::logLine, &server, &print);
    try {
        server.start();
    } catch (const platform::Exception& e) {
        QTextStream(stderr) << e.message() << Qt::endl;
        return 1;
    }

    // Control lines; at the end of the input the server keeps running.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    // Holds any partial line between reads; a line runs only once its newline has arrived, so
    // trailing text without one is never run.
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, &server, [&] {
        char chunk[4096];
        const ssize_t count = ::read(STDIN_FILENO, chunk, sizeof chunk);
        // At end of input or on a read error the notifier is switched off, which stops the reads
        // but leaves the server running.
        if (count <= 0) {
            input.setEnabled(false);
            return;
        }
        pending.append(chunk, count);
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            const QString line = QString::fromUtf8(pending.left(end));
            // The line and its newline leave the buffer before the command runs, so the search
            // restarts on what remains.
            pending.remove(0, end + 1);
            control(server, line);
        }
    });

    // Ctrl+C and termination end the program in order, announcing the shutdown.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) == 0) {
        std::signal(SIGINT, onTerminationSignal);
        std::signal(SIGTERM, onTerminationSignal);
    }
    QSocketNotifier terminate(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&terminate, &QSocketNotifier::activated, &app, [] { QCoreApplication::quit(); });

    const int result = app.exec();
    // Reached however the loop ended (quit command or signal), so the manager is always disabled
    // and the shutdown logged.
    server.shutdown();
    return result;
}
