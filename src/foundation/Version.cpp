/*
 * Parses, orders and prints four-part version numbers, and finds the version of a program file.
 * Parsing always fills four numbers, and the comparison operators in the header rest on Compare. A
 * file's version is not read from the file: its path is matched against the running program's, and
 * a match yields the numbers the build defined.
 */
#include "foundation/Version.h"

#include "foundation/DataFolder.h"
#include "foundation/FormatConverter.h"

#include <QtCore/QFileInfo>
#include <QtCore/QStringList>

#include <limits>

#if !defined(TB_VERSION_MAJOR) || !defined(TB_VERSION_MINOR) || !defined(TB_VERSION_PATCH)         \
    || !defined(TB_VERSION_BUILD)
#error "the build defines TB_VERSION_MAJOR, TB_VERSION_MINOR, TB_VERSION_PATCH and TB_VERSION_BUILD"
#endif

namespace tb {

namespace {

qint32 digitsOf(const QString& part)
{
    qint64 value = 0;
    for (const QChar c : part) {
        // Characters other than digits are skipped, not taken as an end, so "1a2" gives 12.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            continue;
        // The value is at most 2147483647 before this step, so ten times it plus a digit still
        // fits 64 bits, and the limit test can safely come afterwards.
        value = value * 10 + (c.unicode() - '0');
        if (value > std::numeric_limits<qint32>::max())
            return std::numeric_limits<qint32>::max();  // saturate rather than wrap
    }
    return static_cast<qint32>(value);
}

int sign(qint32 l, qint32 r)
{
    // Compared rather than subtracted, since the difference of two distant qint32 values could
    // overflow.
    return l < r ? -1 : (l > r ? 1 : 0);
}

}  // namespace

int TVersion::Compare(const TVersion& l, const TVersion& r)
{
    if (int s = sign(l.Major, r.Major))
        return s;
    if (int s = sign(l.Minor, r.Minor))
        return s;
    if (int s = sign(l.Release, r.Release))
        return s;
    return sign(l.Build, r.Build);
}

TVersion TVersion::FromString(const QString& text)
{
    QString unified = text;
    unified.replace(QLatin1Char(','), QLatin1Char('.'));
    const QStringList parts = unified.split(QLatin1Char('.'));
    qint32 v[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4 && i < parts.size(); ++i)
        v[i] = digitsOf(parts.at(i));
    return TVersion(v[0], v[1], v[2], v[3]);
}

TVersion TVersion::FromFloat(double value)
{
    // A double cannot tell 2.10 from 2.1, so both give the same version.
    return FromString(Invariant::FloatToStr(value));
}

QString TVersion::ToString() const
{
    if (Build != 0)
        return QStringLiteral("%1.%2.%3.%4").arg(Major).arg(Minor).arg(Release).arg(Build);
    if (Release != 0)
        return QStringLiteral("%1.%2.%3").arg(Major).arg(Minor).arg(Release);
    return QStringLiteral("%1.%2").arg(Major).arg(Minor);
}

TVersion TVersion::OfBuild()
{
    return TVersion(TB_VERSION_MAJOR, TB_VERSION_MINOR, TB_VERSION_PATCH, TB_VERSION_BUILD);
}

TVersion TVersion::OfFile(const QString& fileName)
{
    const QFileInfo file(fileName);
    if (fileName.isEmpty() || !file.exists())
        return Empty();
    // Canonical paths have links and ".." resolved, so a link to the program counts as the
    // program. Qt gives an empty path for a missing file, hence the test before comparing.
    const QString self = QFileInfo(GetAppExePath()).canonicalFilePath();
    if (!self.isEmpty() && file.canonicalFilePath() == self)
        return OfBuild();
    return Empty();
}

TVersion TVersion::OfApp()
{
    return OfFile(GetAppExePath());
}

}  // namespace tb
