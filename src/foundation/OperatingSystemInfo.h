#pragma once
// The system's default locale as the older edit models need it: its Windows
// locale identifier (the models treat non-breaking spaces differently under
// the Chinese locales), its language name ("English (United States)") and
// that name's first word. Linux has no such identifier: it is looked up
// from the locale's language and territory in a table of the usual locales.
// Any thread; the process-wide instance is made on first use and never
// changes.

#include <QtCore/QList>
#include <QtCore/QLocale>
#include <QtCore/QString>

#include <initializer_list>

namespace tb {

class TOperatingSystemInfo {
public:
    // The locale the program runs under (LC_ALL, LC_MESSAGES, LANG ...).
    TOperatingSystemInfo();
    explicit TOperatingSystemInfo(const QLocale& ALocale);

    // 0 for a locale outside the table.
    quint32 LocaleID() const { return FLocaleID; }
    QString FullLocale() const { return FFullLocale; }
    // FullLocale up to its first blank; empty when it has none.
    QString Locale() const { return FLocale; }

    // True when the locale identifier is one of AIds (false for none).
    bool LCIDIn(std::initializer_list<quint32> AIds) const;
    bool LCIDIn(const QList<quint32>& AIds) const;

private:
    quint32 FLocaleID = 0;
    QString FFullLocale;
    QString FLocale;
};

// The process-wide instance.
const TOperatingSystemInfo& OperatingSystemInfo();

// The Windows locale identifier of ALocale: 0x0409 for en_US, 0x0804 for
// zh_CN, 0x007F for the C locale; 0 when the table does not hold it.
quint32 WindowsLocaleID(const QLocale& ALocale);

}  // namespace tb
