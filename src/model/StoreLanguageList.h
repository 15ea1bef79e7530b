#pragma once
// The shop's languages as the store-language choice lists them: id, name,
// code and flag image of each row of the `language` table, the current one
// marked. Read through a plain query, so that the choice needs no open
// connection information (TOCStoreLanguages is the connection's own list).
// Thread: any; the query decides.

#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>
#include <memory>

namespace tb {

class TMySqlResult;

struct TStoreLanguage {
    int LanguageId = 0;
    QString Name;
    QString Code;
    QString Image;
    bool IsCurrent = false;
};

// Reads the shop's languages through AQuery (which expands "/*PREFIX*/").
// Throws what the query throws.
using TStoreLanguageQuery = std::function<std::unique_ptr<TMySqlResult>(const QString& ASql)>;
QList<TStoreLanguage> LoadStoreLanguages(const TStoreLanguageQuery& AQuery, int ACurrentLanguageId);

}  // namespace tb
