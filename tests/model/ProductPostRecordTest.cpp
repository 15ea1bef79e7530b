// What a post of three products edited at once sends to the server, as the
// SQL monitor sees it, against a recorded copy: every statement in its
// order, the batches with their markers, and the question about the written
// tables (which names them) that decides the transaction. On the caller's
// connection and on a worker's own session.
#include "support/ModelTestSupport.h"

#include "db/ConnectionSetup.h"
#include "platform/mysql/MySqlMonitor.h"
#include "shopmodel/ModelEditDataProduct.h"

#include <QtCore/QFile>
#include <QtCore/QMutex>
#include <QtCore/QRegularExpression>

#include <gtest/gtest.h>

#include <memory>

namespace tb {

using tb::modeltest::Shop;
using tb::test::OpenCart;

namespace {

// The statements every connection of the process sends while it lives.
class ProductPostRecorder {
public:
    ProductPostRecorder()
    {
        setMySqlMonitorHook([this](const TMySqlStatement& AStatement) {
            QMutexLocker lock(&FLock);
            FTexts.append(AStatement.sql());
        });
    }
    ~ProductPostRecorder() { setMySqlMonitorHook({}); }

    // One statement after the other; the time of the post made comparable.
    QString Text() const
    {
        static const QRegularExpression stamp(
            QStringLiteral("'\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d(?:\\.\\d+)?'"));
        QMutexLocker lock(&FLock);
        QString text;
        for (const QString& statement : FTexts)
            text += QString(statement).replace(stamp, QStringLiteral("'<now>'"))
                + QStringLiteral("\n-- ----\n");
        return text;
    }

private:
    mutable QMutex FLock;
    QStringList FTexts;
};

TEST(ProductPostRecord, APostSendsTheRecordedStatements)
{
    for (const bool inThread : {false, true}) {
        SCOPED_TRACE(inThread ? "worker" : "caller's connection");
        Shop shop(OpenCart::V3038);
        FixSQLModeIfNeed(shop.connection, true);
        shop.Reinitialize();
        std::unique_ptr<TModelEditDataProduct> model(
            TSharedModelEditDataBase::CreateModel<TModelEditDataProduct>(&shop.ci));
        model->SetApplyInThread(inThread);
        model->SetIdList({30, 40, 42});
        model->StartEditing();
        TModelEditDataProductLang* lang = nullptr;
        ASSERT_TRUE(model->GetLanguageModel(1, lang));
        // A text that holds the prefix macro and a ";": written as typed.
        lang->SetFieldValue(QStringLiteral("name"), QStringLiteral("Both's /*PREFIX*/; here"));
        model->SetFieldValue(QStringLiteral("quantity"), 7);
        const int value = shop.db
                              .scalar(QStringLiteral("SELECT MIN(option_value_id) FROM "
                                                     "oc_option_value WHERE option_id = 5"))
                              .toInt();
        model->Options()->InsertRecord();
        model->Options()->SetFieldValue(QStringLiteral("option_id"), 5);
        model->Values()->InsertRecord();
        model->Values()->SetFieldValue(QStringLiteral("option_value_id"), value);
        model->Values()->SetFieldValue(QStringLiteral("quantity"), 3);
        model->Special()->InsertRecord();
        model->Special()->SetFieldValue(QStringLiteral("customer_group_id"), 1);
        model->Special()->SetFieldValue(QStringLiteral("price"), 12.5);
        model->Discount()->InsertRecord();
        model->Discount()->SetFieldValue(QStringLiteral("customer_group_id"), 1);
        model->Discount()->SetFieldValue(QStringLiteral("quantity"), 10);
        model->Discount()->SetFieldValue(QStringLiteral("price"), 9);
        model->Related()->InsertRecord(47, QString());
        const int category =
            shop.db
                .scalar(QStringLiteral(
                    "SELECT MIN(category_id) FROM oc_category WHERE category_id NOT IN (SELECT "
                    "category_id FROM oc_product_to_category WHERE product_id IN (30, 40, 42))"))
                .toInt();
        ASSERT_TRUE(model->Category()->GoToId(category));
        model->Category()->SetFieldValue(QStringLiteral("DF_assigned"), 1);
        ASSERT_TRUE(model->Reward()->GoToId(1));
        model->Reward()->SetFieldValue(QStringLiteral("points"), 5);

        ProductPostRecorder recorder;
        model->Post();
        const QString record = recorder.Text();

        const QString golden =
            QStringLiteral(TB_GOLDEN_DIR "/product-post-%1.sql")
                .arg(inThread ? QStringLiteral("worker") : QStringLiteral("direct"));
        QFile file(golden);
        const QString expected =
            file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        if (record != expected) {
            QFile actual(golden + QStringLiteral(".actual"));
            if (actual.open(QIODevice::WriteOnly))
                actual.write(record.toUtf8());
        }
        EXPECT_EQ(record, expected) << golden.toStdString();
        EXPECT_EQ(shop.db
                      .scalar(QStringLiteral("SELECT GROUP_CONCAT(name ORDER BY product_id) FROM "
                                             "oc_product_description WHERE language_id = 1 AND "
                                             "product_id IN (30, 40, 42)"))
                      .toString(),
            QStringLiteral("Both's /*PREFIX*/; here,Both's /*PREFIX*/; here,Both's /*PREFIX*/; "
                           "here"));
    }
}

}  // namespace

}  // namespace tb
