#pragma once
// What the mariadb client prints for a statement, and the rows of a stored
// query's result in the same form, for tests that hold the program's rows
// against the client's. Header only; GUI or test thread.

#include "sqltools/CustomSqlResult.h"
#include "support/TestServer.h"

#include <gtest/gtest.h>

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QProcess>

namespace tb::test {

// What `mariadb -N -e` prints for the statement: one list of cells per row.
inline QList<QStringList> MariadbClientRows(const QString& ADatabase, const QString& ASql)
{
    const ServerAddress a = testServer();
    QStringList args{QStringLiteral("--no-defaults"), QStringLiteral("--socket=") + a.socket,
        QStringLiteral("--user=") + a.user};
    if (!a.password.isEmpty())
        args << QStringLiteral("--password=") + a.password;
    args << ADatabase << QStringLiteral("-N") << QStringLiteral("-e") << ASql;
    QProcess client;
    client.start(QStringLiteral("mariadb"), args);
    EXPECT_TRUE(client.waitForFinished(30000));
    EXPECT_EQ(client.exitCode(), 0) << client.readAllStandardError().constData();
    QList<QStringList> rows;
    for (const QString& line : QString::fromUtf8(client.readAllStandardOutput()).split(u'\n'))
        if (!line.isEmpty())
            rows << line.split(u'\t');
    return rows;
}

// A cell as the client prints it.
inline QString MariadbClientText(const QVariant& AValue)
{
    if (AValue.isNull())
        return QStringLiteral("NULL");
    switch (AValue.typeId()) {
    case QMetaType::QDate:
        return AValue.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime:
        return AValue.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    default:
        return AValue.toString();
    }
}

// Every row of the result that has arrived, each cell as the client prints it.
inline QList<QStringList> ResultClientRows(TCustomSqlResult& AResult)
{
    QList<QStringList> rows;
    const auto block = AResult.Fetch(0, AResult.RowCount());
    for (qsizetype r = 0; r < block->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < block->columnCount(); ++c)
            row << MariadbClientText(block->value(r, c));
        rows << row;
    }
    return rows;
}

}  // namespace tb::test
