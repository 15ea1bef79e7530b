#pragma once
// Wildcard masks with "*", "?" and sets such as "[a-c]" or "[!0-9]",
// compared without regard to letter case. Pure: any thread.

#include <QtCore/QString>

namespace tb {

enum TWildcardResult {
    wmValid = 1,  // the text matches
    wmPatternEnd = 2,  // the pattern ended while text was left
    wmTextEnd = 3,  // the text ended while pattern was left; every failure after "*"
    wmRangeMismatch = 4,  // a character failed a set
    wmLiteralMismatch = 5,  // a character differed from the pattern's
    wmBadPattern = 6,  // a malformed set
};

bool IsWildcardMatch(const QString& pattern, const QString& text);
TWildcardResult MatchWildcard(const QString& pattern, const QString& text);
// The pattern starting at a "*".
TWildcardResult MatchAfterStar(const QString& pattern, const QString& text);

}  // namespace tb
