#pragma once
// A four-part version number compared part by part. Value type: any thread.

#include <QtCore/QString>

#include <compare>

namespace tb {

struct TVersion {
    qint32 Major = 0;
    qint32 Minor = 0;
    qint32 Release = 0;
    qint32 Build = 0;

    constexpr TVersion() = default;
    constexpr TVersion(qint32 major, qint32 minor, qint32 release, qint32 build)
        : Major(major), Minor(minor), Release(release), Build(build)
    {
    }

    static constexpr TVersion Empty() { return TVersion(); }
    constexpr bool IsEmpty() const
    {
        return Major == 0 && Minor == 0 && Release == 0 && Build == 0;
    }

    // -1, 0 or 1; the first differing part decides.
    static int Compare(const TVersion& l, const TVersion& r);

    // Text split at "." and ","; each of the first four parts keeps only its
    // digits ("v2.9b" gives 2.9.0.0); missing or empty parts are 0.
    static TVersion FromString(const QString& text);
    // The number written by the invariant converter, then read as text.
    static TVersion FromFloat(double value);

    // "1.0.0.5", "1.2.3", "1.2": trailing zero parts after the second dropped.
    QString ToString() const;

    // ELF files carry no version resource: our own program answers the
    // version of this build, every other file the empty version.
    static TVersion OfFile(const QString& fileName);
    static TVersion OfApp();
    // The version this build was made as.
    static TVersion OfBuild();

    friend bool operator==(const TVersion& l, const TVersion& r) { return Compare(l, r) == 0; }
    friend std::strong_ordering operator<=>(const TVersion& l, const TVersion& r)
    {
        return Compare(l, r) <=> 0;
    }
};

}  // namespace tb
