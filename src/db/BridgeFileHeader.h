#pragma once
// The header with which the bridge answers a request for a generated file
// (an SQL dump, a dump part, a store archive): a status line, an info line
// saying whether the file comes inline or in numbered fragments and whether
// it is compressed, and for fragments the file's name. Plain values: any
// thread.

#include <QtCore/QByteArray>
#include <QtCore/QString>

namespace tb {

struct TRetFileInfoRec {
    bool FragmentedScriptArchive = false;
    bool CompressedAttr = false;
    int CountFragments = 0;
    qint64 FullArchiveSize = 0;
    QString DBCharset;  // lower case; empty when not given
    QString FragmentedArhiveName;
    QString FragmentedHashArhiveName;
    // Where the content of an inline file begins in the reply (bytes).
    qsizetype InlineContentOffset = 0;

    void Init() { *this = TRetFileInfoRec(); }
    // Reads the header at the start of the reply; false with the message
    // for the user in error.
    bool Parse(const QByteArray& reply, QString& error);
};

}  // namespace tb
