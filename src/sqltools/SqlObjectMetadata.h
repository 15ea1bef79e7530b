#pragma once
// What the visual query builder knows of the database it composes over: the
// tables, views and procedures of the connection's database, the columns of
// a table or view, and the foreign keys between tables (as the server's
// information_schema lists them; MyISAM tables have none). Beside it, the
// object tree the builder's window shows, as plain nodes: database node
// (or "(default database)"), schema node when there is one, category
// ("Tables", "Views", "Procedures"), object.
// Thread: the connection's thread; the tree helpers anywhere.

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <vector>

namespace tb {

class TMySqlConnection;

enum class TSqlObjectKind { Table, View, Procedure };

struct TSqlObjectInfo {
    QString database;  // empty: the connection's default database
    QString schema;  // empty on MySQL, where a schema is the database
    QString name;
    TSqlObjectKind kind = TSqlObjectKind::Table;
};

// The name the builder's SQL names the object by: back-quoted when it is not
// a plain identifier, with its database in front when it has one
// (`shop`.`oc_product`, shop.oc_product).
QString SqlObjectQualifiedName(const TSqlObjectInfo& AObject);

// One column of a foreign key: table.column refers to
// referencedTable.referencedColumn (all in one database).
struct TSqlForeignKeyColumn {
    QString constraint;
    QString table;
    QString column;
    QString referencedTable;
    QString referencedColumn;
};

// The pictures of the object tree's nodes.
enum class TSqlTreePicture {
    Table = 0,
    View = 1,
    Procedure = 2,
    Category = 3,
    Database = 4,
    Schema = 5
};

struct TSqlObjectTreeNode {
    QString text;
    TSqlTreePicture picture = TSqlTreePicture::Category;
    QString qualifiedName;  // object nodes only
    QString database;  // object nodes only: the object's database
    TSqlObjectKind kind = TSqlObjectKind::Table;  // object nodes only
    std::vector<TSqlObjectTreeNode> children;
};

// The tree's top-level nodes: the tables first, then the views, then the
// procedures, each under database > schema > category; a node is shared
// with a sibling of the same text.
std::vector<TSqlObjectTreeNode> BuildSqlObjectTree(const QList<TSqlObjectInfo>& AObjects);

class TSqlObjectMetadata {
public:
    explicit TSqlObjectMetadata(TMySqlConnection& AConnection);

    // The database the connection works in; empty when it has none.
    QString Database() const;
    // The tables, views and procedures of the connection's database, each
    // kind sorted by name (none without a database). Throws TMySqlError.
    QList<TSqlObjectInfo> ReadObjects() const;
    // The columns of a table or view of the connection's database, in table
    // order; none for an unknown name. Throws TMySqlError.
    QStringList ReadColumns(const QString& ATable) const;
    // The foreign-key columns between the tables named (both ends among
    // them), in constraint order. Throws TMySqlError.
    QList<TSqlForeignKeyColumn> ReadForeignKeys(const QStringList& ATables) const;

private:
    TMySqlConnection& FConnection;
};

}  // namespace tb
