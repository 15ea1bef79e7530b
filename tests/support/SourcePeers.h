#pragma once
// What tests of import sources and downloads share about the run's peers
// (scripts/lib/services.sh): their environment variables, a query of its own
// for each request, the scripted HTTP peer's request counts, and files
// written, read and dated for the FTP and SFTP servers. Main thread.

#include "platform/curl/KqHTTP.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QUrl>
#include <QtCore/QUuid>

#include <gtest/gtest.h>

namespace tb::test {

inline QString Env(const char* name)
{
    const QString value = qEnvironmentVariable(name);
    if (value.isEmpty())
        ADD_FAILURE() << name << " is not set: run the tests through scripts/test";
    return value;
}

// A query of its own for each request target, so that the peer's counts are
// this test's even while other tests use the same paths.
inline QString UniqueTag()
{
    return QUuid::createUuid().toString(QUuid::Id128);
}

// How often the scripted HTTP peer was asked for the target ("/x?t=...").
inline int PeerCount(const QString& target)
{
    TKqHTTP http;
    TKqHTTP::SetDefaultParams(http);
    return QString::fromUtf8(
        http.Get(Env("TB_TEST_SOURCES_HTTP_URL") + QStringLiteral("count?target=")
            + QString::fromLatin1(QUrl::toPercentEncoding(target))))
        .toInt();
}

inline QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void WriteAll(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(data);
}

inline void SetModifiedTime(const QString& path, const QDateTime& time)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite)) << path.toStdString();
    ASSERT_TRUE(f.setFileTime(time, QFileDevice::FileModificationTime));
}

}  // namespace tb::test
