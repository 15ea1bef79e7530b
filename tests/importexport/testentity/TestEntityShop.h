#pragma once
// The shop of the older engines' tests: a fixture loaded into a database of
// its own, the program's connection to it as the process-wide store
// connection, CSV files in the test's folder, and helpers to read the
// manufacturers back. Header only; main thread.

#include "db/DataOperator.h"
#include "support/StoreConnectionTestSupport.h"
#include "support/TestServer.h"

#include <QtCore/QFile>
#include <QtCore/QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace tb::test {

class TestEntityShop : public StoreConnectionTest {
protected:
    void OpenShop(OpenCart AVersion)
    {
        StoreConnectionTest::SetUp();
        db_ = std::make_unique<ScratchDatabase>(QStringLiteral("oldeng"));
        db_->loadOpenCart(AVersion);
        TConfigItem* item = profile(QStringLiteral("shop"), db_->name());
        item->SetSettings(QStringLiteral("CommonTablePrefix"), QStringLiteral("oc_"));
        main_ = connectionFor(QStringLiteral("shop"));
        main_->Connect();
        TDataOperator::SetConnection(main_.get());
    }
    void TearDown() override
    {
        TDataOperator::SetConnection(nullptr);
        main_.reset();
        db_.reset();
        StoreConnectionTest::TearDown();
    }

    // A file of the test's folder with these lines (CR LF between them).
    QString WriteFile(const QString& AName, const QByteArray& AContent)
    {
        const QString path = dir_.path() + QLatin1Char('/') + AName;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(AContent);
        return path;
    }
    static QByteArray ReadFile(const QString& APath)
    {
        QFile file(APath);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    qint64 Count(const QString& AWhere = QStringLiteral("1"))
    {
        return db_
            ->scalar(QStringLiteral("SELECT COUNT(*) FROM oc_manufacturer WHERE %1").arg(AWhere))
            .toLongLong();
    }
    qint64 StoreLinks(const QString& AWhere = QStringLiteral("1"))
    {
        return db_
            ->scalar(QStringLiteral("SELECT COUNT(*) FROM oc_manufacturer_to_store WHERE %1")
                         .arg(AWhere))
            .toLongLong();
    }

    std::unique_ptr<ScratchDatabase> db_;
    std::unique_ptr<TTbConnection> main_;
};

}  // namespace tb::test
