#include "foundation/WildcardMask.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace tb {

TEST(WildcardMask, ResultCodes)
{
    struct Case {
        const char* mask;
        const char* text;
        TWildcardResult expected;
    };
    const Case cases[] = {
        // The ISO date test of the field defaults (written apart: "??-" is a trigraph).
        {"???"
         "?-?"
         "?-?"
         "?*",
            "2022-01-31", wmValid},
        {"???"
         "?-?"
         "?-?"
         "?*",
            "2022-01-31 10:05:00", wmValid},
        {"???"
         "?-?"
         "?-?"
         "?*",
            "abcd-ef-gh", wmValid},
        {"???"
         "?-?"
         "?-?"
         "?*",
            "2022/01/31", wmLiteralMismatch},
        {"???"
         "?-?"
         "?-?"
         "?*",
            "2022-1-5", wmLiteralMismatch},
        {"???"
         "?-?"
         "?-?"
         "?*",
            "2022-01-3", wmTextEnd},
        {"a*c", "abc", wmValid},
        {"a*c", "ac", wmValid},
        {"a*c", "ab", wmTextEnd},
        {"*c", "c", wmValid},
        {"*c", "abc", wmValid},
        {"*c", "abd", wmTextEnd},
        {"*.txt", "FILE.TXT", wmValid},
        {"*.txt", "file.doc", wmTextEnd},
        {"[a-c]x", "bx", wmValid},
        {"[!a-c]x", "dx", wmValid},
        {"[^a-c]x", "dx", wmValid},
        {"[!a-c]x", "bx", wmRangeMismatch},
        {"[c-a]x", "bx", wmRangeMismatch},
        {"[c-a]x", "cx", wmRangeMismatch},
        {"[abc]", "C", wmValid},
        {"[a-c", "b", wmBadPattern},
        {"[]", "a", wmBadPattern},
        {"[!]", "a", wmBadPattern},
        {"[a-]", "a", wmBadPattern},
        {"[a-", "a", wmBadPattern},
        {"abc", "ab", wmTextEnd},
        {"ab", "abc", wmPatternEnd},
        {"ab", "ax", wmLiteralMismatch},
        {"a*", "a", wmValid},
        {"a**", "a", wmTextEnd},
        {"a*?", "a", wmTextEnd},
        {"a**", "ab", wmValid},
        {"*[c]", "abc", wmValid},
        {"*?", "", wmTextEnd},
        {"*", "", wmValid},
        {"", "", wmValid},
        {"", "a", wmPatternEnd},
        {"*b*d", "abcbd", wmValid},
        {"*?x", "x", wmTextEnd},
        {"Ä*", "äpfel", wmValid},
    };
    for (const Case& c : cases) {
        const QString mask = QString::fromUtf8(c.mask);
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(MatchWildcard(mask, text), c.expected) << c.mask << " / " << c.text;
        EXPECT_EQ(IsWildcardMatch(mask, text), c.expected == wmValid) << c.mask << " / " << c.text;
    }
    EXPECT_EQ(MatchAfterStar(QStringLiteral("*?c"), QStringLiteral("abc")), wmValid);
    EXPECT_EQ(MatchAfterStar(QStringLiteral("*??"), QStringLiteral("a")), wmTextEnd);
    EXPECT_EQ(MatchAfterStar(QStringLiteral("**"), QStringLiteral("anything")), wmValid);
}

}  // namespace tb
