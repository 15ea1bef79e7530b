/*
 * Reads the rows of the shop's language table through the caller's query and turns them into a
 * list, in the order the result gives them. The statement itself computes which row is the current
 * one.
 */
#include "model/StoreLanguageList.h"

#include "platform/mysql/MySqlResult.h"

namespace tb {

QList<TStoreLanguage> LoadStoreLanguages(const TStoreLanguageQuery& AQuery, int ACurrentLanguageId)
{
    const auto rows = AQuery(QStringLiteral("SELECT *, IF(language_id = %1, 0, -1) AS IsCurrent, "
                                            "-1 AS ParID FROM `/*PREFIX*/language`")
                                 .arg(ACurrentLanguageId));
    QList<TStoreLanguage> languages;
    // A query that gives no result object yields an empty list, the same as a table without rows.
    if (!rows)
        return languages;
    const int id = rows->fieldIndex(u"language_id");
    const int name = rows->fieldIndex(u"name");
    const int code = rows->fieldIndex(u"code");
    const int image = rows->fieldIndex(u"image");
    const int current = rows->fieldIndex(u"IsCurrent");
    for (qsizetype r = 0; r < rows->rowCount(); ++r) {
        TStoreLanguage language;
        language.LanguageId = rows->value(r, id).toInt();
        language.Name = rows->text(r, name);
        language.Code = code >= 0 ? rows->text(r, code) : QString();
        language.Image = image >= 0 ? rows->text(r, image) : QString();
        // Zero marks the current language here: with ACurrentLanguageId 2, the row with
        // language_id 2 carries 0 and the others -1.
        language.IsCurrent = rows->value(r, current).toInt() == 0;
        languages.append(language);
    }
    return languages;
}

}  // namespace tb
