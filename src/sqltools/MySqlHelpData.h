#pragma once
// The MySQL reference help behind F1 in the SQL editors: the database
// "mysqlhelp" on the program's private local server, with the tables
// mysql_help_category, mysql_help_topic, mysql_help_keyword and
// mysql_help_relation, built from the server's own help-table script that
// the build puts (compressed) into the resource ":/rcdata/MYSQLHELPDBSCRIPT".
// The script fills the server's system schema; here only its inserts run,
// into the tables of "mysqlhelp" (its "use" and "set" lines are dropped), so
// the server's own "mysql" schema is never touched. The database is built
// once and lives on in the server's data folder; it is built again when it
// is missing or cannot be read.
//
// The rows the help window shows are those of the categories below the root
// category "Contents" and of their topics, with the topics that stand right
// below the root (a sixth of the carried ones: "MD5", "SELECT INTO"), which
// the tree then shows at its top; other roots ("Geographic") and everything
// below them stay out.
//
// Thread: the thread that owns the session (the main thread).

#include "platform/mysql/MySqlConnection.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariant>

namespace tb {

// One row of the contents tree or of the index.
struct TMySqlHelpRow {
    QString id;  // "cat-<id>" or "topic-<id>"
    QString parentId;  // "cat-<parent category id>"
    QVariant helpTopicId;  // null for a category
    QString name;
    QString description;
    QString example;
    QString url;
    int imageId = 0;  // 0 category, 1 topic
};

class TMySqlHelpData {
public:
    static inline const QString DatabaseName = QStringLiteral("mysqlhelp");
    static inline const QString ScriptResource = QStringLiteral(":/rcdata/MYSQLHELPDBSCRIPT");

    // AServerOptions: a session on the local server as its owner (the
    // database in it is ignored).
    explicit TMySqlHelpData(TMySqlConnectOptions AServerOptions);

    // Opens the session on "mysqlhelp" and builds the database first when it
    // is missing or unreadable. True when it was built. Throws TMySqlError or
    // EInOutError when the build fails.
    bool prepare();
    // True when the session opens on "mysqlhelp" and both read tables answer
    // (with at least one category). Never throws.
    bool isUsable();

    // The ids of the categories below "Contents", depth first, as the text
    // of an IN list ("12, 40, 41"); "-1" when there are none or on an error.
    QString categoryList();
    // The category rows of the categories in the list and the topic rows of
    // those and of the root (as found by the last categoryList()), by kind,
    // then name. Throws TMySqlError.
    QList<TMySqlHelpRow> contentsRows(const QString& ACategoryList);
    // The topic rows alone, by name. Throws TMySqlError.
    QList<TMySqlHelpRow> indexRows(const QString& ACategoryList);

    TMySqlConnection& connection() { return connection_; }

    // The statements that fill the four tables from the help-table script:
    // its inserts with their tables renamed, the categories last (a build
    // that stopped half-way then has no category and is built again);
    // every other statement of the script is left out.
    static QList<QByteArray> fillStatements(QByteArrayView AScript);
    // The script of the resource, inflated. Throws EInOutError.
    static QByteArray loadScript();

    // The address of the online documentation search for AKeyword on the
    // service at AServiceAddress: "/search/search?q=<terms>&group=MySQL", the
    // terms the keyword trimmed, lower-cased, blanks collapsed and given as
    // "+", every other reserved character form-encoded.
    static QString searchOnlineUrl(const QString& AServiceAddress, const QString& AKeyword);

private:
    void build();
    QList<TMySqlHelpRow> readRows(const QString& ASql);
    QString topicCategories(const QString& ACategoryList) const;

    TMySqlConnectOptions options_;
    TMySqlConnection connection_;
    QString rootId_;  // of "Contents"; empty before categoryList() found it
};

}  // namespace tb
