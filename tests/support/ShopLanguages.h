#pragma once
// A store language added to a test shop the way the shop's own admin adds
// one: a language row like the configured language's, then a copy of that
// language's rows of every table keyed by language (the descriptions, the
// statuses, the products' attribute texts) for the new one.
//
// Throws std::runtime_error (from the connection) when a statement fails.
// Thread: the test's.

#include "support/TestServer.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace tb::test {

inline void AddShopLanguage(ScratchDatabase& AShop, int ALanguageId, const QString& ACode,
    const QString& AName, const QString& APrefix = QStringLiteral("oc_"))
{
    RawConnection& db = AShop.connection();
    const QString language = APrefix + QStringLiteral("language");
    const QVariant configured =
        db.scalar(QStringLiteral("SELECT l.language_id FROM %1 l JOIN %2setting s ON s.`key` = "
                                 "'config_language' AND s.store_id = 0 AND s.value = l.code")
                      .arg(language, APrefix));
    const int from = configured.isValid() ? configured.toInt() : 1;
    db.exec(QStringLiteral("INSERT INTO %1 (language_id, name, code, locale, image, directory, "
                           "sort_order, status) SELECT %2, '%3', '%4', locale, image, directory, "
                           "%2, status FROM %1 WHERE language_id = %5")
                .arg(language)
                .arg(ALanguageId)
                .arg(AName, ACode)
                .arg(from));
    // Every table whose key holds the language.
    const QList<QStringList> tables = db.rows(
        QStringLiteral("SELECT TABLE_NAME FROM information_schema.KEY_COLUMN_USAGE WHERE "
                       "TABLE_SCHEMA = DATABASE() AND CONSTRAINT_NAME = 'PRIMARY' AND "
                       "COLUMN_NAME = 'language_id' AND TABLE_NAME LIKE '%1%%' AND TABLE_NAME <> "
                       "'%2' ORDER BY TABLE_NAME")
            .arg(APrefix, language));
    for (const QStringList& table : tables) {
        QStringList columns;
        QStringList values;
        for (const QStringList& column :
            db.rows(QStringLiteral("SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE "
                                   "TABLE_SCHEMA = DATABASE() AND TABLE_NAME = '%1' ORDER BY "
                                   "ORDINAL_POSITION")
                        .arg(table.at(0)))) {
            const QString name = QLatin1Char('`') + column.at(0) + QLatin1Char('`');
            columns << name;
            values << (column.at(0) == QStringLiteral("language_id") ? QString::number(ALanguageId)
                                                                     : name);
        }
        db.exec(QStringLiteral("INSERT INTO `%1` (%2) SELECT %3 FROM `%1` WHERE language_id = %4")
                    .arg(table.at(0), columns.join(QLatin1Char(',')), values.join(QLatin1Char(',')))
                    .arg(from));
    }
}

}  // namespace tb::test
