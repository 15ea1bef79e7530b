/*
 * Reads the tables, views, procedures, columns and foreign keys of the connection's current
 * database from information_schema, and arranges objects into a tree. The reading methods share
 * just the connection and cache nothing, so a change of the current database shows in the next
 * call. The objects read can go straight into the tree builder, which groups them by kind and
 * gives each object node the qualified name to be used in SQL.
 */
#include "sqltools/SqlObjectMetadata.h"

#include "platform/mysql/MySqlConnection.h"
#include "sqltools/SelectGenerator.h"

namespace tb {

namespace {

const QString kSqlObjectDefaultDatabase = QStringLiteral("(default database)");

TSqlObjectTreeNode& SqlObjectChildNamed(
    std::vector<TSqlObjectTreeNode>& ANodes, const QString& AText, TSqlTreePicture APicture)
{
    // The first node with exactly this text is reused and keeps its picture; APicture counts for a
    // new node alone. The returned reference holds until another node is added to the same vector,
    // which may move its elements.
    for (TSqlObjectTreeNode& node : ANodes) {
        if (node.text == AText)
            return node;
    }
    TSqlObjectTreeNode node;
    node.text = AText;
    node.picture = APicture;
    ANodes.push_back(std::move(node));
    return ANodes.back();
}

QString SqlObjectInList(TMySqlConnection& AConnection, const QStringList& ANames)
{
    QStringList quoted;
    for (const QString& name : ANames)
        quoted << AConnection.quoteString(name);
    return quoted.join(QLatin1Char(','));
}

}  // namespace

QString SqlObjectQualifiedName(const TSqlObjectInfo& AObject)
{
    // Built from the right, with each part quoted separately so that the dots remain separators.
    // Empty parts leave no dot behind: a database "shop" without a schema gives two parts.
    QString result = quoteSelectName(AObject.name);
    if (!AObject.schema.isEmpty())
        result = quoteSelectName(AObject.schema) + QLatin1Char('.') + result;
    if (!AObject.database.isEmpty())
        result = quoteSelectName(AObject.database) + QLatin1Char('.') + result;
    return result;
}

std::vector<TSqlObjectTreeNode> BuildSqlObjectTree(const QList<TSqlObjectInfo>& AObjects)
{
    std::vector<TSqlObjectTreeNode> roots;
    const struct {
        TSqlObjectKind kind;
        QString category;
        TSqlTreePicture picture;
    } passes[] = {
        {TSqlObjectKind::Table, QStringLiteral("Tables"), TSqlTreePicture::Table},
        {TSqlObjectKind::View, QStringLiteral("Views"), TSqlTreePicture::View},
        {TSqlObjectKind::Procedure, QStringLiteral("Procedures"), TSqlTreePicture::Procedure},
    };
    // The kinds form the outer loop, so the categories come out in this order however the input is
    // mixed: a view listed before a table still lands below "Tables".
    for (const auto& pass : passes) {
        for (const TSqlObjectInfo& object : AObjects) {
            if (object.kind != pass.kind)
                continue;
            // The path is looked up from the root again for each object, because adding to roots
            // may move the nodes a kept pointer refers to. Further down, nodes are added to the
            // children of parent, which leaves parent itself in place.
            TSqlObjectTreeNode* parent = &SqlObjectChildNamed(roots,
                object.database.isEmpty() ? kSqlObjectDefaultDatabase : object.database,
                TSqlTreePicture::Database);
            if (!object.schema.isEmpty())
                parent =
                    &SqlObjectChildNamed(parent->children, object.schema, TSqlTreePicture::Schema);
            parent =
                &SqlObjectChildNamed(parent->children, pass.category, TSqlTreePicture::Category);
            TSqlObjectTreeNode& node =
                SqlObjectChildNamed(parent->children, object.name, pass.picture);
            // Filled on each visit, so an object listed twice updates its one node. The database
            // is copied as given and stays empty for an object under "(default database)"; that
            // label is for display.
            node.qualifiedName = SqlObjectQualifiedName(object);
            node.database = object.database;
            node.kind = object.kind;
        }
    }
    return roots;
}

// Keeps a reference, so the connection has to outlive this object.
TSqlObjectMetadata::TSqlObjectMetadata(TMySqlConnection& AConnection) : FConnection(AConnection) { }

QString TSqlObjectMetadata::Database() const
{
    const auto result = FConnection.query(QStringLiteral("SELECT DATABASE()"));
    return result->rowCount() > 0 ? result->text(0, 0) : QString();
}

QList<TSqlObjectInfo> TSqlObjectMetadata::ReadObjects() const
{
    QList<TSqlObjectInfo> objects;
    const QString database = Database();
    if (database.isEmpty())
        return objects;
    // The database name is read once and used in both queries, so tables and procedures come from
    // the same database.
    const QString schema = FConnection.quoteString(database);
    const auto tables = FConnection.query(
        QStringLiteral("SELECT TABLE_NAME, TABLE_TYPE FROM information_schema.TABLES "
                       "WHERE TABLE_SCHEMA = %1 ORDER BY TABLE_NAME")
            .arg(schema));
    for (qsizetype row = 0; row < tables->rowCount(); ++row) {
        TSqlObjectInfo object;
        object.database = database;
        object.name = tables->text(row, 0);
        // Types other than VIEW count as tables, including the usual "BASE TABLE".
        object.kind = tables->text(row, 1).compare(u"VIEW", Qt::CaseInsensitive) == 0
            ? TSqlObjectKind::View
            : TSqlObjectKind::Table;
        objects << object;
    }
    const auto routines =
        FConnection.query(QStringLiteral("SELECT ROUTINE_NAME FROM information_schema.ROUTINES "
                                         "WHERE ROUTINE_SCHEMA = %1 AND ROUTINE_TYPE = 'PROCEDURE' "
                                         "ORDER BY ROUTINE_NAME")
                              .arg(schema));
    for (qsizetype row = 0; row < routines->rowCount(); ++row)
        objects << TSqlObjectInfo{database, {}, routines->text(row, 0), TSqlObjectKind::Procedure};
    return objects;
}

QStringList TSqlObjectMetadata::ReadColumns(const QString& ATable) const
{
    const auto result =
        FConnection.query(QStringLiteral("SELECT COLUMN_NAME FROM information_schema.COLUMNS "
                                         "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = %1 "
                                         "ORDER BY ORDINAL_POSITION")
                              .arg(FConnection.quoteString(ATable)));
    QStringList columns;
    for (qsizetype row = 0; row < result->rowCount(); ++row)
        columns << result->text(row, 0);
    return columns;
}

QList<TSqlForeignKeyColumn> TSqlObjectMetadata::ReadForeignKeys(const QStringList& ATables) const
{
    QList<TSqlForeignKeyColumn> keys;
    // Without names the list would read "IN ()", which MySQL rejects as a syntax error.
    if (ATables.isEmpty())
        return keys;
    const QString tables = SqlObjectInList(FConnection, ATables);
    // One arg() call fills both places of %1, and a percent sign inside a name is not expanded
    // again. KEY_COLUMN_USAGE also lists primary and unique keys; their referenced schema is NULL,
    // so the comparison drops them.
    const auto result = FConnection.query(
        QStringLiteral("SELECT CONSTRAINT_NAME, TABLE_NAME, COLUMN_NAME, REFERENCED_TABLE_NAME, "
                       "REFERENCED_COLUMN_NAME FROM information_schema.KEY_COLUMN_USAGE "
                       "WHERE TABLE_SCHEMA = DATABASE() AND REFERENCED_TABLE_SCHEMA = DATABASE() "
                       "AND TABLE_NAME IN (%1) AND REFERENCED_TABLE_NAME IN (%1) "
                       "ORDER BY TABLE_NAME, CONSTRAINT_NAME, ORDINAL_POSITION")
            .arg(tables));
    // A key over two columns gives two neighbouring entries with the same constraint name, in the
    // key's column order, so a caller can join them again.
    for (qsizetype row = 0; row < result->rowCount(); ++row)
        keys << TSqlForeignKeyColumn{result->text(row, 0), result->text(row, 1),
            result->text(row, 2), result->text(row, 3), result->text(row, 4)};
    return keys;
}

}  // namespace tb
