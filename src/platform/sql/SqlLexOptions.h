#pragma once
// How MySQL reads quotes in a session: backslash escapes in strings (off
// under NO_BACKSLASH_ESCAPES) and double quotes as identifier quotes (under
// ANSI_QUOTES).

namespace tb {

struct TSqlLexOptions {
    bool backslashEscapes = true;
    bool ansiQuotes = false;
};

}  // namespace tb
