#pragma once
// The text encodings a file is read or written in, shared by the script
// reader of the backup engine and the CSV writer of the exports.
// Any thread.

namespace tb {

// fcsAuto follows the byte-order mark when reading and writes UTF-8.
enum TFileCharset {
    fcsAuto = 0,
    fcsAnsi = 1,
    fcsUnicode = 2,  // UTF-16 little-endian
    fcsUnicodeSwapped = 3,  // UTF-16 big-endian
    fcsUtf8 = 4,
    fcsUtf7 = 5,
};

}  // namespace tb
