/*
 * Turns the command line into ServerOptions in two passes. The first pass looks only for
 * --settings, so that the INI file can be loaded and its tethering settings and exchange constants
 * read first. The second pass applies each option on top of those values, so the command line
 * overrides the file. An unknown option or a bad value goes through bad, which throws with the
 * usage text appended.
 */
#include "sim/ServerOptions.h"

#include "core/Exception.h"
#include "core/IniFile.h"

#include <QRegularExpression>

namespace sim {

namespace {

// Every error message gets the usage text after a blank line.
[[noreturn]] void bad(const QString& what) { throw platform::Exception(what + QStringLiteral("\n\n") + serverUsage()); }

// Advances i past the value so that the caller's loop goes on after it; a flag at the end of the
// list with no value is an error.
QString valueOf(const QStringList& args, qsizetype& i)
{
    if (i + 1 >= args.size())
        bad(QStringLiteral("Missing value after %1").arg(args.at(i)));
    return args.at(++i);
}

std::pair<quint16, quint16> portRange(const QString& option, const QString& text)
{
    // Each number has up to five digits; the numeric bounds are checked after the match.
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,5})-(\\d{1,5})$"));
    const auto m = pattern.match(text);
    const uint first = m.captured(1).toUInt();
    const uint last = m.captured(2).toUInt();
    // Port 0 is refused, as is a last port above 65535 or below the first, and so is text that
    // does not match; 2020-2020 is a valid one-port range.
    if (!m.hasMatch() || first == 0 || last > 65535 || last < first)
        bad(QStringLiteral("%1 takes FIRST-LAST, for example 2020-2039").arg(option));
    return {quint16(first), quint16(last)};
}

} // namespace

QString serverUsage()
{
    return QStringLiteral(
        "Usage: instrument-server [options]\n"
        "  --manager-ports FIRST-LAST  manager ports (UDP and TCP), default 2020-2039\n"
        "  --profile-ports FIRST-LAST  profile ports (TCP), default 2040-2110\n"
        "  --listen ADDRESS            address to listen on, default every interface\n"
        "  --targets LIST              discovery and announcement targets, default 127.0.0.1\n"
        "  --text TEXT                 the server's text, shown in the client's list\n"
        "  --instruments TYPES         one or two of itVantor, itOrvex, itLumet joined by '>'\n"
        "  --one-client                allow one client only\n"
        "  --no-password               pair without the pass phrase\n"
        "  --tick SECONDS              send the date and time this often (0: never), default 60\n"
        "  --settings FILE             tethering settings file, default Tethering.ini beside the program\n"
        "Control lines on standard input: help, status, one-client on|off, reset, unpair,\n"
        "alarm, shutdown, start, quit.\n");
}

ServerOptions parseServerOptions(const QStringList& args)
{
    ServerOptions o;
    // If --settings appears more than once, the last one wins.
    QString settingsFile = tethering::settingsFilePath();
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--settings"))
            settingsFile = valueOf(args, i);
    }
    const platform::IniFile ini = platform::IniFile::load(settingsFile);
    o.tethering = tethering::TetheringSettings::load(ini);
    o.exchange = tethering::ExchangeConstants::load(ini);

    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString arg = args.at(i);
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            o.helpRequested = true;
        } else if (arg == QLatin1String("--settings")) {
            // The file was already read in the first pass, so here the value is only skipped.
            ++i;
        } else if (arg == QLatin1String("--manager-ports")) {
            const auto [first, last] = portRange(arg, valueOf(args, i));
            o.tethering.managerPortFirst = first;
            o.tethering.managerPortLast = last;
        } else if (arg == QLatin1String("--profile-ports")) {
            const auto [first, last] = portRange(arg, valueOf(args, i));
            o.tethering.profilePortFirst = first;
            o.tethering.profilePortLast = last;
        } else if (arg == QLatin1String("--listen")) {
            o.tethering.listenAddress = valueOf(args, i);
        } else if (arg == QLatin1String("--targets")) {
            o.tethering.discoveryTargets = valueOf(args, i);
        } else if (arg == QLatin1String("--text")) {
            o.managerText = valueOf(args, i);
        } else if (arg == QLatin1String("--instruments")) {
            // itVantor>itOrvex splits into two types. An empty value splits into one empty entry,
            // which is not known and so is refused, as is a list of three or more.
            o.instrumentTypes = valueOf(args, i).split(QLatin1Char('>'));
            static const QStringList known{"itVantor", "itOrvex", "itLumet", "itNone"};
            if (o.instrumentTypes.size() > 2
                || std::any_of(o.instrumentTypes.cbegin(), o.instrumentTypes.cend(),
                    [](const QString& t) { return !known.contains(t); }))
                bad(QStringLiteral("--instruments takes one or two of itVantor, itOrvex, itLumet joined by '>'"));
        } else if (arg == QLatin1String("--one-client")) {
            o.oneClient = true;
        } else if (arg == QLatin1String("--no-password")) {
            o.askPassword = false;
        } else if (arg == QLatin1String("--tick")) {
            bool ok = false;
            // Non-numeric or negative values are refused; 0 is kept, and the field treats it as
            // never.
            o.tickSeconds = valueOf(args, i).toInt(&ok);
            if (!ok || o.tickSeconds < 0)
                bad(QStringLiteral("--tick takes a number of seconds"));
        } else {
            bad(QStringLiteral("Unknown argument: %1").arg(arg));
        }
    }
    return o;
}

} // namespace sim
