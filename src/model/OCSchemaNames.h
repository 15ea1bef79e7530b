#pragma once
// The shop schema dictionary: one text per known OpenCart table, column and
// computed column (OCSchemaNames.def lists them). A table or column reads as
// its exact name (tables without prefix) when the connected shop has it and
// as the empty text when it does not; models take every name from here, which
// is how they adapt to the 1.5, 2.x and 3.x schemas.
// Thread: the thread that owns the connection information.

#include <QtCore/QString>

#include <array>
#include <cstddef>

namespace tb {

// When a table of the list is required (a missing one is reported).
enum TOCRequireRule { ocAlways, ocFrom30000, ocBelow30000 };

enum class TOCName : int {
#define OC_TABLE(p, n, r) p,
#define OC_FIELD(p, n) p,
#define OC_FIELD_SINCE(p, n, v) p,
#define OC_FIELD_RENAMED(p, o, n, v, k) p,
#define OC_COMPUTED(p, n, k) p,
#include "model/OCSchemaNames.def"
#undef OC_TABLE
#undef OC_FIELD
#undef OC_FIELD_SINCE
#undef OC_FIELD_RENAMED
#undef OC_COMPUTED
    Count
};

inline constexpr std::size_t kOCNameCount = static_cast<std::size_t>(TOCName::Count);

class TOCSchemaNames {
public:
    const QString& Name(TOCName AName) const { return FNames[static_cast<std::size_t>(AName)]; }

#define OC_NAME_GETTER(p)                                                                          \
    const QString& p() const                                                                       \
    {                                                                                              \
        return Name(TOCName::p);                                                                   \
    }
#define OC_TABLE(p, n, r) OC_NAME_GETTER(p)
#define OC_FIELD(p, n) OC_NAME_GETTER(p)
#define OC_FIELD_SINCE(p, n, v) OC_NAME_GETTER(p)
#define OC_FIELD_RENAMED(p, o, n, v, k) OC_NAME_GETTER(p)
#define OC_COMPUTED(p, n, k) OC_NAME_GETTER(p)
#include "model/OCSchemaNames.def"
#undef OC_TABLE
#undef OC_FIELD
#undef OC_FIELD_SINCE
#undef OC_FIELD_RENAMED
#undef OC_COMPUTED
#undef OC_NAME_GETTER

protected:
    QString& NameRef(TOCName AName)
    {
        return FNames[static_cast<std::size_t>(AName)];
    }

private:
    std::array<QString, kOCNameCount> FNames;
};

}  // namespace tb
