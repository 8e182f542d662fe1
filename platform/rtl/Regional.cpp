/*
 * Keeps one settings object for the whole program, built from the system locale the first time
 * current() or set() reaches it, and lets callers read or replace it. ScopedFormatSettings copies
 * the settings in force, installs new ones, and puts the copy back when it is destroyed.
 * fromLocale keeps the struct's defaults for any part the locale leaves empty.
 */
#include "platform/rtl/Regional.h"

namespace rtl {

namespace {

FormatSettings& settingsInForce() {
    // A function-local static, so the system locale is read only once, on the first call.
    static FormatSettings settings = FormatSettings::fromLocale(QLocale::system());
    return settings;
}

} // namespace

const FormatSettings& FormatSettings::current() {
    return settingsInForce();
}

void FormatSettings::set(const FormatSettings& settings) {
    settingsInForce() = settings;
}

FormatSettings FormatSettings::fromLocale(const QLocale& locale) {
    FormatSettings result;
    const QString point = locale.decimalPoint();
    if (!point.isEmpty())
        result.DecimalSeparator = point.at(0);
    const QString dateFormat = locale.dateFormat(QLocale::ShortFormat);
    if (!dateFormat.isEmpty())
        result.ShortDateFormat = dateFormat;
    return result;
}

ScopedFormatSettings::ScopedFormatSettings(const FormatSettings& settings)
    : m_saved(FormatSettings::current()) {
    FormatSettings::set(settings);
}

ScopedFormatSettings::~ScopedFormatSettings() {
    FormatSettings::set(m_saved);
}

} // namespace rtl
