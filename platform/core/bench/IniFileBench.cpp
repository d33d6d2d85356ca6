// Times the INI parser on calibration-library-like files of growing size: a
// parse that stays linear costs the same per megabyte at every size.
#include "core/IniFile.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <cstdio>

namespace {

// Builds roughly `bytes` of calibration-library-shaped text: sections "[Run n]", each with keys
// 0..11 holding the same comma list, with CR LF line ends. A section is about 680 bytes. The loop
// stops after the section that crosses the size, so the overshoot fits in the extra 1024 reserved.
QByteArray libraryText(qsizetype bytes)
{
    QByteArray text;
    text.reserve(bytes + 1024);
    int section = 0;
    while (text.size() < bytes) {
        text += "[Run " + QByteArray::number(section++) + "]\r\n";
        for (int k = 0; k < 12; ++k)
            text += QByteArray::number(k) + "=1,0.05,1234.5,0.000,yes,,,25.0,1.0,01/02/2024 10:00\r\n";
    }
    return text;
}

} // namespace

int main()
{
    constexpr int Rounds = 3;
    // The sizes double each step. A linear parse then shows the same ms per MB on every row, while
    // one that rescans would double it.
    for (const int megabytes : {3, 6, 12, 24}) {
        const QByteArray text = libraryText(qsizetype(megabytes) * 1024 * 1024);
        qint64 best = -1;
        qsizetype sections = 0;
        // Keeps the best of three rounds, since the fastest run is the one least disturbed by
        // other load.
        for (int round = 0; round < Rounds; ++round) {
            QElapsedTimer timer;
            timer.start();
            const platform::IniFile ini = platform::IniFile::parse(text);
            const qint64 ns = timer.nsecsElapsed();
            // Reading the section count uses the parse's result and shows that the parse found
            // every section.
            sections = ini.sectionNames().size();
            if (best < 0 || ns < best)
                best = ns;
        }
        const double ms = double(best) / 1e6;
        std::printf("INI parse of %2d MB (%lld sections): %8.1f ms, %6.1f ms per MB\n", megabytes,
            static_cast<long long>(sections), ms, ms / megabytes);
    }
    return 0;
}
