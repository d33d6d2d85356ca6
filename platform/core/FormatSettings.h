#pragma once

#include <QLocale>
#include <QString>
#include <array>

namespace platform {

// The user's locale settings, gathered once, and passed to every routine that
// formats or parses numbers and dates. Date and time formats use the
// classic picture letters: d, m (month, or minutes after h), y, h, n
// (minutes), s, z, and "ampm" for the designator.
struct FormatSettings {
    QChar decimalSeparator = u'.';
    QChar thousandSeparator = u',';
    QChar dateSeparator = u'/';
    QChar timeSeparator = u':';
    QString shortDateFormat = QStringLiteral("m/d/yyyy");
    QString longDateFormat = QStringLiteral("dddd, mmmm d, yyyy");
    QString shortTimeFormat = QStringLiteral("h:nn AMPM");
    QString longTimeFormat = QStringLiteral("h:nn:ss AMPM");
    QString timeAMString = QStringLiteral("AM");
    QString timePMString = QStringLiteral("PM");
    std::array<QString, 12> shortMonthNames;
    std::array<QString, 12> longMonthNames;
    std::array<QString, 7> shortDayNames; // Sunday first
    std::array<QString, 7> longDayNames;  // Sunday first

    // Settings of a Qt locale, such as QLocale("de_DE").
    static FormatSettings fromLocale(const QLocale& locale);
    // The user's settings, taken from QLocale::system().
    static FormatSettings system();
    // English (United States).
    static FormatSettings englishUS();
};

// Converts a Qt date or time pattern to the picture letters used here.
QString pictureFromQtPattern(const QString& qtPattern);

} // namespace platform
