#pragma once
// The recording peer of the outbound-service tests: sink.php of the test
// web server (scripts/lib/services.sh) records every request to
// /sink.php/<name>/... as one JSON line and answers what the test set. Each
// peer takes a name of its own, so tests that run side by side never read
// each other's requests. Throws when the test services are not running.

#include "../support/WaitUntil.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QRandomGenerator>
#include <QtCore/QUrl>
#include <QtCore/QUrlQuery>

#include <stdexcept>

namespace tb::test {

class TSinkPeer {
public:
    explicit TSinkPeer(const QString& ATag)
        : FName(ATag + QString::number(QRandomGenerator::global()->generate64(), 16))
    {
        FDir = qEnvironmentVariable("TB_TEST_SINK_DIR");
        FUrl = qEnvironmentVariable("TB_TEST_SINK_URL");
        FHttpsUrl = qEnvironmentVariable("TB_TEST_SINK_HTTPS_URL");
        if (FDir.isEmpty() || FUrl.isEmpty() || FHttpsUrl.isEmpty())
            throw std::runtime_error("TB_TEST_SINK_* unset: run the tests through scripts/test");
    }
    ~TSinkPeer()
    {
        for (const char* ext : {".jsonl", ".reply", ".status"})
            QFile::remove(File(ext));
    }
    TSinkPeer(const TSinkPeer&) = delete;
    TSinkPeer& operator=(const TSinkPeer&) = delete;

    const QString& Name() const { return FName; }
    // "http://127.0.0.1:port/sink.php/<name>"
    QString Url() const { return FUrl + u'/' + FName; }
    QString HttpsUrl() const { return FHttpsUrl + u'/' + FName; }
    // "localhost:port/sink.php/<name>": a host setting the program puts
    // "https://" in front of.
    QString HttpsHost() const
    {
        const QUrl url(HttpsUrl());
        return url.host() + u':' + QString::number(url.port()) + url.path();
    }

    void SetReply(const QByteArray& ABody) const { Write(".reply", ABody); }
    void SetStatus(int AStatus) const { Write(".status", QByteArray::number(AStatus)); }
    void ClearStatus() const { QFile::remove(File(".status")); }

    QList<QJsonObject> Requests() const
    {
        QList<QJsonObject> result;
        QFile file(File(".jsonl"));
        if (!file.open(QIODevice::ReadOnly))
            return result;
        const QList<QByteArray> lines = file.readAll().split('\n');
        for (const QByteArray& line : lines) {
            if (!line.trimmed().isEmpty())
                result << QJsonDocument::fromJson(line).object();
        }
        return result;
    }
    // Waits until at least ACount requests arrived.
    bool WaitForRequests(int ACount, int AMilliseconds = kWaitMs) const
    {
        return SpinUntil([&] { return Requests().size() >= ACount; }, AMilliseconds);
    }
    // The query string's names in their order.
    static QStringList QueryNames(const QJsonObject& ARequest)
    {
        QStringList names;
        const QList<QPair<QString, QString>> items =
            QUrlQuery(ARequest.value(QStringLiteral("query")).toString()).queryItems();
        for (const auto& item : items)
            names << item.first;
        return names;
    }
    static QString Get(const QJsonObject& ARequest, const QString& AName)
    {
        return ARequest.value(QStringLiteral("get")).toObject().value(AName).toString();
    }

private:
    QString File(const char* AExt) const
    {
        return QDir(FDir).filePath(FName + QLatin1String(AExt));
    }
    void Write(const char* AExt, const QByteArray& ABody) const
    {
        QFile file(File(AExt));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(ABody) < 0)
            throw std::runtime_error("cannot write the sink's reply file");
    }

    QString FName;
    QString FDir;
    QString FUrl;
    QString FHttpsUrl;
};

}  // namespace tb::test
