// The system locale as the older edit models see it: the Windows locale
// identifier of the usual locales (the Chinese ones above all, which change
// how non-breaking spaces are written), the language name and its first word.

#include "foundation/OperatingSystemInfo.h"

#include <gtest/gtest.h>

namespace tb {

// Builds locale information from fixed locale names and checks the identifier, the names and the
// matching against identifier lists. Fixed names keep the results independent of the machine; only
// the last test reads the system locale, and it compares two readings of it.
TEST(OperatingSystemInfo, LocaleIdentifierAndNames)
{
    struct Case {
        const char* locale;
        quint32 id;
        const char* fullName;
        const char* firstWord;
    };
    // The first word is the full name up to the space, so "Chinese (Hong Kong)" gives "Chinese". A
    // locale outside the table gets identifier 0 but keeps its names.
    for (const Case& c : {
             Case{"en_US", 0x0409, "English (United States)", "English"},
             Case{"de_AT", 0x0C07, "German (Austria)", "German"},
             Case{"zh_CN", 0x0804, "Chinese (China)", "Chinese"},
             Case{"zh_TW", 0x0404, "Chinese (Taiwan)", "Chinese"},
             Case{"zh_HK", 0x0C04, "Chinese (Hong Kong)", "Chinese"},
             Case{"C", 0x007F, "Invariant Language (Invariant Country)", "Invariant"},
             Case{"yo_NG", 0, "Yoruba (Nigeria)", "Yoruba"},  // outside the table
         }) {
        const TOperatingSystemInfo info{QLocale(QString::fromLatin1(c.locale))};
        EXPECT_EQ(info.LocaleID(), c.id) << c.locale;
        EXPECT_EQ(info.FullLocale(), QString::fromLatin1(c.fullName)) << c.locale;
        EXPECT_EQ(info.Locale(), QString::fromLatin1(c.firstWord)) << c.locale;
    }
}

TEST(OperatingSystemInfo, ChineseLocalesAreTold)
{
    // Matching compares whole identifiers, so each Chinese region has to be listed; 0x804 alone
    // would not cover zh_TW, which is 0x404.
    const std::initializer_list<quint32> chinese = {0x804, 0xC04, 0x1404, 0x1004, 0x404};
    for (const char* name : {"zh_CN", "zh_TW", "zh_HK", "zh_SG", "zh_MO"})
        EXPECT_TRUE(TOperatingSystemInfo(QLocale(QString::fromLatin1(name))).LCIDIn(chinese))
            << name;
    for (const char* name : {"en_US", "ja_JP", "C", "yo_NG"})
        EXPECT_FALSE(TOperatingSystemInfo(QLocale(QString::fromLatin1(name))).LCIDIn(chinese))
            << name;
    EXPECT_FALSE(TOperatingSystemInfo(QLocale(QStringLiteral("en_US"))).LCIDIn({}));
    // Identifier 0 means unknown here, and an empty list must not match it by accident.
    EXPECT_FALSE(TOperatingSystemInfo(QLocale(QStringLiteral("yo_NG"))).LCIDIn(QList<quint32>{}))
        << "an unknown locale's 0 is in no empty list";
    // The match is the second element, so the search has to go past the first.
    EXPECT_TRUE(
        TOperatingSystemInfo(QLocale(QStringLiteral("ru_RU"))).LCIDIn(QList<quint32>{1, 0x0419}));
}

TEST(OperatingSystemInfo, TheProcessInstanceIsTheSystemLocale)
{
    const TOperatingSystemInfo expected{QLocale::system()};
    EXPECT_EQ(OperatingSystemInfo().LocaleID(), expected.LocaleID());
    EXPECT_EQ(OperatingSystemInfo().FullLocale(), expected.FullLocale());
    // Comparing addresses shows that both calls return the same instance, not equal copies.
    EXPECT_EQ(&OperatingSystemInfo(), &OperatingSystemInfo());
}

}  // namespace tb
