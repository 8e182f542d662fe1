#pragma once
// Regional settings: the decimal separator and the short date format used
// wherever numbers and dates are turned into text for the user and back.

#include <QChar>
#include <QLocale>
#include <QString>

namespace rtl {

struct FormatSettings {
    QChar DecimalSeparator = QLatin1Char('.');
    QString ShortDateFormat = QStringLiteral("dd.MM.yyyy"); // Qt date format

    // The settings in force; taken from the system locale on first use.
    static const FormatSettings& current();
    // Replaces the settings in force.
    static void set(const FormatSettings& settings);
    // The settings a locale implies (decimal separator, short date format).
    static FormatSettings fromLocale(const QLocale& locale);

    friend bool operator==(const FormatSettings&, const FormatSettings&) = default;
};

// Puts settings in force for the life of the object and restores the
// previous ones on destruction (tests, and code that needs fixed settings).
class ScopedFormatSettings {
public:
    explicit ScopedFormatSettings(const FormatSettings& settings);
    ~ScopedFormatSettings();
    ScopedFormatSettings(const ScopedFormatSettings&) = delete;
    ScopedFormatSettings& operator=(const ScopedFormatSettings&) = delete;

private:
    FormatSettings m_saved;
};

} // namespace rtl
