#pragma once
// File-name rules: names made safe for every file system we write to,
// long-path prefixes and %VAR% expansion (kept as text rules so that names
// written for or by the Windows program keep their form). Any thread.

#include "foundation/Exception.h"

#include <QtCore/QString>

namespace tb {

// A file operation that failed; carries the system's message.
class EInOutError : public Exception {
public:
    using Exception::Exception;
};

// The characters no file name of ours may hold: \ / * : ? < > | " # ' , % @
const QString& InvalidFileNameChars();

// Every invalid character becomes "_", then runs of "_" collapse to one.
QString MakeValidFileName(const QString& name);
// False when the name part (after the last "/") is blank or holds an
// invalid character.
bool IsValidFileName(const QString& path);

// The "\\?\" prefix, added to paths of 260 characters or more.
inline constexpr int MaxPathLength = 260;
QString LongPathName(const QString& path);

// %NAME% replaced by the environment value of NAME (every occurrence, any
// letter case); names without a value and "%%" stay as they are.
QString ExpandEnvVars(const QString& text);

class TFileName {
public:
    TFileName() = default;
    TFileName(const QString& path)  // NOLINT: used like the string it wraps
        : m_path(path)
    {
    }
    const QString& path() const { return m_path; }
    operator const QString&() const { return m_path; }  // NOLINT

    // The text with the "\\?\" prefix when 260 characters or longer and not
    // prefixed yet. A text rule only: the file operations below use the
    // path as it is, since Linux paths need no prefix.
    QString LongPath() const;
    bool Exists(bool followLink = true) const;
    // False when there is no modification time; fractional days count.
    bool ModifiedWithinDays(double days) const;
    // %VAR% expanded, then made absolute and clean.
    QString Expand() const;
    bool Delete() const;
    // Throws EInOutError with the system's message when the copy fails.
    void CopyTo(const QString& destination, bool overwrite) const;

private:
    QString m_path;
};

// A file extension with its leading dot.
class TFileExtension {
public:
    TFileExtension() = default;
    TFileExtension(const QString& ext)  // NOLINT
        : m_ext(ext)
    {
    }
    const QString& text() const { return m_ext; }
    // Trimmed, lower case, with a leading ".".
    QString Normalized() const;
    // "*" and the extension: a file mask.
    QString ToMask() const;
    QString WithoutDot() const;

private:
    QString m_ext;
};

}  // namespace tb
