// The shop's shipping and payment methods: installed methods and their
// settings read from both fixtures, their titles read by the test bridge
// from the language files beside it (the newer layout for 3.0, the older
// one for a shop whose language code has no folder), the chooser's order,
// the fallbacks when the bridge cannot be reached, and the bridge task's
// refusals.
#include "shopmodel/ShippingPayment.h"
#include "support/ModelTestSupport.h"

#include "db/BridgeRequest.h"
#include "db/BridgeUrlBase.h"
#include "platform/curl/KqHTTP.h"
#include "support/BridgeTestEnv.h"
#include "support/CurrentBridgeProfile.h"
#include "support/WaitUntil.h"

#include <QtCore/QUrl>
#include <gtest/gtest.h>

#include <memory>

namespace tb {

using tb::modeltest::Shop;
using tb::test::OpenCart;

namespace {

// A chooser that keeps what it was given.
class ShippingPaymentChooserRecord : public IShippingPaymentChooser {
public:
    void SetMethodItems(const QList<TShippingPaymentItem>& AItems) override
    {
        items = AItems;
        ++fills;
    }
    QList<TShippingPaymentItem> items;
    int fills = 0;
};

QStringList ShippingPaymentValues(const QList<TShippingPaymentItem>& AItems)
{
    QStringList values;
    for (const TShippingPaymentItem& item : AItems)
        values << item.Value;
    return values;
}

class ShippingPaymentTest : public ::testing::TestWithParam<OpenCart> {
protected:
    void SetUp() override
    {
        shop = std::make_unique<Shop>(GetParam());
        // The statements must not need double quotes for texts.
        shop->connection.execute(QStringLiteral("SET SESSION sql_mode = 'ANSI_QUOTES'"));
    }
    void Exec(const QString& ASQL) { shop->db.connection().exec(ASQL); }
    bool V3() const { return GetParam() == OpenCart::V3038; }
    // A setting key of a method as the fixture's release writes it.
    QString Key(const QString& AType, const QString& AName) const
    {
        return V3() ? AType + QLatin1Char('_') + AName : AName;
    }
    // The bridge's replies without the request threads' usual rests.
    static TShippingPaymentOptions Quick(TNoBridgeWizardOffer AOffer = {})
    {
        TShippingPaymentOptions options;
        options.OfferConnectionWizard = std::move(AOffer);
        options.PollIntervalMs = 10;
        return options;
    }
    static bool BothRetrieved(const TShippingPayment& AMethods)
    {
        return test::SpinUntil(
            [&] { return AMethods.PayMentRetrieved() && AMethods.ShippingRetrieved(); });
    }

    test::BridgeEnv env = test::bridgeEnv();
    test::CurrentBridgeProfile profile{env, env.url};
    std::unique_ptr<Shop> shop;
};

TEST_P(ShippingPaymentTest, InstalledMethodsCarryTheirSettingsAndTheTitlesOfTheShopsFiles)
{
    // The older layout: a shop whose language code names no folder, only
    // its directory does (catalog/language/english/...).
    if (!V3())
        Exec(QStringLiteral("UPDATE oc_language SET code = 'en' WHERE language_id = 1"));
    TShippingPayment methods(&shop->ci, Quick());
    EXPECT_FALSE(methods.DummyMode());

    // From the database at once: the codes without their 3.0 type prefix,
    // the settings under their names without it.
    QStringList payment;
    for (int i = 0; i < methods.PayMentCount(); ++i)
        payment << methods.PayMentCode(i);
    payment.sort();
    EXPECT_EQ(payment, QStringList({QStringLiteral("cod"), QStringLiteral("free_checkout")}));
    ASSERT_EQ(methods.ShippingCount(), 1);
    EXPECT_EQ(methods.ShippingCode(0), QStringLiteral("flat"));
    EXPECT_EQ(methods.ShippingValue(QStringLiteral("flat"), QStringLiteral("flat_cost")),
        QStringLiteral("5.00"));
    EXPECT_EQ(methods.ShippingValue(QStringLiteral("flat"), QStringLiteral("flat_tax_class_id")),
        QStringLiteral("9"));
    EXPECT_EQ(methods.ShippingSortOrder(QStringLiteral("flat"), -1), 1);
    EXPECT_EQ(methods.PayMentSortOrder(QStringLiteral("cod"), -1), 5);

    // The titles arrive from the bridge.
    int shippingEvents = 0;
    methods.SetAfterGetShippingEvent([&](TShippingPayment* ASender) {
        EXPECT_EQ(ASender, &methods);
        ++shippingEvents;
    });
    ASSERT_TRUE(BothRetrieved(methods));
    EXPECT_EQ(shippingEvents, 1);
    if (V3()) {
        EXPECT_EQ(methods.ShippingName(QStringLiteral("flat")),
            QStringLiteral("Flat Rate \"\u00C9conomique\""));
        EXPECT_EQ(methods.ShippingDescription(QStringLiteral("flat")),
            QStringLiteral("Flat Shipping Rate"));
        EXPECT_EQ(methods.PayMentName(QStringLiteral("cod")), QStringLiteral("Cash On Delivery"));
        EXPECT_EQ(
            methods.PayMentName(QStringLiteral("free_checkout")), QStringLiteral("Free Checkout"));
    } else {
        EXPECT_EQ(methods.ShippingName(QStringLiteral("flat")),
            QStringLiteral("Flat Rate (older layout)"));
        // Its description is only the code: the title stands in.
        EXPECT_EQ(methods.ShippingDescription(QStringLiteral("flat")),
            QStringLiteral("Flat Rate (older layout)"));
        EXPECT_EQ(methods.PayMentName(QStringLiteral("cod")),
            QStringLiteral("Cash On Delivery (older layout)"));
        // No file of its own in that folder.
        EXPECT_EQ(
            methods.PayMentName(QStringLiteral("free_checkout")), QStringLiteral("free_checkout"));
    }
    // A file of a method the shop has not installed adds nothing.
    EXPECT_EQ(methods.ShippingName(QStringLiteral("pickup")), QStringLiteral("pickup"));
    // No description in the file: the code.
    EXPECT_EQ(methods.PayMentDescription(QStringLiteral("cod")), QStringLiteral("cod"));

    // A chooser set afterwards is filled at once, shipping in the shop's form.
    ShippingPaymentChooserRecord shipping;
    methods.SetShippingEditor(&shipping);
    ASSERT_EQ(shipping.items.size(), 1);
    EXPECT_EQ(shipping.items.at(0).Value, QStringLiteral("flat.flat"));
    EXPECT_EQ(shipping.items.at(0).Description, methods.ShippingName(QStringLiteral("flat")));
    EXPECT_EQ(shipping.items.at(0).Tag, 1);
    // So is an event set afterwards called at once.
    int paymentEvents = 0;
    methods.SetAfterGetPaymentEvent([&](TShippingPayment*) { ++paymentEvents; });
    EXPECT_EQ(paymentEvents, 1);
}

INSTANTIATE_TEST_SUITE_P(
    BothFixtures, ShippingPaymentTest, tb::modeltest::kBothFixtures, tb::modeltest::FixtureName);

// A method whose code starts with letters of its type's prefix keeps them
// (3.0 keys its settings "payment_<code>"); one without a sort order goes
// last, after one sorted behind the others.
class ShippingPaymentOrderTest : public ShippingPaymentTest { };
INSTANTIATE_TEST_SUITE_P(NewerFixture, ShippingPaymentOrderTest, ::testing::Values(OpenCart::V3038),
    tb::modeltest::FixtureName);

TEST_P(ShippingPaymentOrderTest, MethodsWithoutASortOrderAreListedLast)
{
    Exec(QStringLiteral("INSERT INTO oc_extension (type, code) VALUES ('payment', 'paypal')"));
    const QString code = V3() ? QStringLiteral("payment_paypal") : QStringLiteral("paypal");
    for (const auto& [name, value] : {std::pair{"paypal_status", "1"}, {"paypal_sort_order", "9"}})
        Exec(QStringLiteral("INSERT INTO oc_setting (store_id, `code`, `key`, `value`, serialized) "
                            "VALUES (0, '%1', '%2', '%3', 0)")
                 .arg(code, Key(QStringLiteral("payment"), QLatin1String(name)),
                     QLatin1String(value)));
    Exec(QStringLiteral("DELETE FROM oc_setting WHERE `key` = '%1'")
             .arg(Key(QStringLiteral("payment"), QStringLiteral("cod_sort_order"))));

    TShippingPayment methods(&shop->ci, Quick());
    ShippingPaymentChooserRecord payment;
    methods.SetPayMentEditor(&payment);
    EXPECT_EQ(payment.fills, 0);  // nothing before the titles are there
    ASSERT_TRUE(BothRetrieved(methods));
    EXPECT_EQ(payment.fills, 1);
    EXPECT_EQ(ShippingPaymentValues(payment.items),
        QStringList(
            {QStringLiteral("free_checkout"), QStringLiteral("paypal"), QStringLiteral("cod")}));
    EXPECT_EQ(payment.items.at(2).Tag, -1);
    EXPECT_EQ(methods.PayMentValue(QStringLiteral("paypal"), QStringLiteral("paypal_status")),
        QStringLiteral("1"));
    EXPECT_EQ(methods.PayMentSortOrder(QStringLiteral("cod"), 42), 42);
    methods.SetPayMentEditor(nullptr);
}

// Without a bridge (none answers, or it finds no language folder): dummy
// mode, the creator's offer is made (once) unless the profile is the sample
// shop's, and after an offer that ran the wizard (which mended the
// address) the requests start after all. One release:
// nothing here depends on it.
class ShippingPaymentFallbackTest : public ShippingPaymentTest { };
INSTANTIATE_TEST_SUITE_P(OneFixture, ShippingPaymentFallbackTest,
    ::testing::Values(OpenCart::V2302), tb::modeltest::FixtureName);

TEST_P(ShippingPaymentFallbackTest, WithoutABridgeEveryLookupFallsBackToTheCode)
{
    // A shop of the user's, not the sample shop.
    tb::modeltest::TestSettings().SetCurrentConfigName(shop->profile->Name());
    ASSERT_FALSE(tb::modeltest::TestSettings().IsSandbox());
    // Without a scheme: https goes in front.
    profile.setAddress(test::ClosedBridgeAddress());
    int offers = 0;
    const TShippingPaymentOptions declined = Quick([&] {
        ++offers;
        return false;
    });
    {
        TShippingPayment methods(&shop->ci, declined);
        EXPECT_EQ(offers, 1);
        EXPECT_TRUE(methods.DummyMode());
        EXPECT_EQ(methods.PayMentCount(), 0);
        EXPECT_EQ(methods.ShippingCount(), 0);
        EXPECT_EQ(methods.PayMentName(0), QString());
        EXPECT_EQ(methods.ShippingName(0), QString());
        EXPECT_EQ(methods.PayMentName(QStringLiteral("cod")), QStringLiteral("cod"));
        EXPECT_EQ(methods.PayMentDescription(QStringLiteral("cod")), QStringLiteral("cod"));
        EXPECT_EQ(methods.ShippingName(QStringLiteral("flat")), QStringLiteral("flat"));
        EXPECT_EQ(methods.ShippingDescription(QStringLiteral("flat")), QStringLiteral("flat"));
        EXPECT_EQ(methods.ShippingValue(QStringLiteral("flat"), QStringLiteral("flat_cost")),
            QStringLiteral("flat"));
        EXPECT_EQ(methods.ShippingSortOrder(QStringLiteral("flat"), 7), 7);
        ShippingPaymentChooserRecord chooser;
        methods.SetShippingEditor(&chooser);
        EXPECT_EQ(chooser.fills, 0);
        methods.SetShippingEditor(nullptr);
    }

    // The sample shop's profile is not offered the wizard.
    shop->profile->SetIsSandbox(true);
    {
        const TShippingPayment methods(&shop->ci, declined);
        EXPECT_TRUE(methods.DummyMode());
        EXPECT_EQ(offers, 1);
    }
    shop->profile->SetIsSandbox(false);

    // A bridge that answers, on a shop whose language has no folder beside it.
    profile.setAddress(env.url);
    Exec(QStringLiteral("UPDATE oc_language SET code = 'xx', directory = 'nowhere'"));
    {
        const TShippingPayment methods(&shop->ci, declined);
        EXPECT_TRUE(methods.DummyMode());
        EXPECT_EQ(methods.PayMentCount(), 0);
        EXPECT_EQ(offers, 2);
    }
    Exec(QStringLiteral("UPDATE oc_language SET code = 'en-gb', directory = 'english'"));

    profile.setAddress(test::ClosedBridgeAddress());
    const TShippingPaymentOptions mended = Quick([&] {
        ++offers;
        profile.setAddress(env.url);
        return true;
    });
    const TShippingPayment methods(&shop->ci, mended);
    EXPECT_EQ(offers, 3);
    EXPECT_FALSE(methods.DummyMode());
    EXPECT_TRUE(BothRetrieved(methods));
    EXPECT_EQ(methods.ShippingCount(), 1);
}

// The bridge reads language files only directly inside a folder below the
// shop's catalog/language/, only the names asked for, and only for a signed
// request.
TEST(ShippingPaymentBridge, RefusesFoldersOutsideTheLanguageFolderAndUnsignedRequests)
{
    const test::BridgeEnv env = test::bridgeEnv();
    const QString hash =
        TBridgeUrlBase::GenerateBridgeHash(env.login, env.password, TTbAuthHash::SHA256);
    TKqHTTP http;
    TKqHTTP::SetDefaultParams(http);
    const auto reply = [&](const QString& AFolder, const QString& ANames) {
        const QString link = GetBridgeUrlBase()
                                 .GenerateBridgeUrl(env.url, false)
                                 .AddTaskParam(QStringLiteral("get_var_from_script"))
                                 .AddHashParam(false, hash)
                                 .AddParam(QStringLiteral("vars_names"), ANames)
                                 .AddParam(QStringLiteral("vars_main_dir"), AFolder)
                                 .GetUrl();
        try {
            return QStringLiteral("200 ") + QString::fromUtf8(BridgeSend(http, link));
        } catch (const EKqHttpProtocolError& e) {
            return QString::number(e.ErrorCode()) + QLatin1Char(' ')
                + QString::fromUtf8(e.ErrorBody());
        }
    };
    const QString titles = QStringLiteral("text_title");
    // Only the texts asked for; the folder holds a link to a file outside
    // it (linked.php), which is passed over.
    EXPECT_EQ(reply(QStringLiteral("catalog/language/en-gb/extension/shipping/"), titles),
        QStringLiteral("200 1|{\"catalog\\/language\\/en-gb\\/extension\\/shipping\\/flat.php\":"
                       "{\"text_title\":\"Flat Rate \\\"\\u00c9conomique\\\"\"},"
                       "\"catalog\\/language\\/en-gb\\/extension\\/shipping\\/pickup.php\":"
                       "{\"text_title\":\"Pickup From Store\"}}"));
    EXPECT_EQ(reply(QStringLiteral("catalog/language/english/nothing"), titles),
        QStringLiteral("200 0|No such folder"));
    const QString languageRoot = qEnvironmentVariable("TB_TEST_BRIDGE_TEMP_DIR")
        + QStringLiteral("/../www/catalog/language/en-gb/extension/payment");
    for (const QString& folder : {QStringLiteral("catalog/language/../../outside-language"),
             QStringLiteral("catalog/language/en-gb/extension/payment/.."), languageRoot,
             QStringLiteral("catalog/language/outside"), QStringLiteral("catalog/language"),
             QStringLiteral("catalog")}) {
        const QString answer = reply(folder, titles);
        EXPECT_TRUE(answer.startsWith(QStringLiteral("403 0|")))
            << folder.toStdString() << ": " << answer.toStdString();
        EXPECT_FALSE(answer.contains(QStringLiteral("Outside the language folder")));
    }
    for (const QString& names : {QStringLiteral("text_title,../x"), QStringLiteral("text_title,"),
             QStringLiteral("$password")})
        EXPECT_TRUE(reply(QStringLiteral("catalog/language/en-gb/extension/payment"), names)
                        .startsWith(QStringLiteral("400 0|")))
            << names.toStdString();

    // The older form, the credentials hash in the query (a wrong one here,
    // so that no secret reaches the web server's log), is refused before
    // anything is read.
    try {
        http.Get(env.url
            + QStringLiteral("?task=get_var_from_script&hash=%1&vars_names=text_title&"
                             "vars_main_dir=catalog%2Flanguage%2Fen-gb%2Fextension%2Fpayment")
                  .arg(QString(32, QLatin1Char('0'))));
        ADD_FAILURE() << "an unsigned request was answered";
    } catch (const EKqHttpProtocolError& e) {
        EXPECT_EQ(e.ErrorCode(), 403);
        EXPECT_TRUE(e.ErrorBody().startsWith(QByteArray::number(BridgeAuthCode::UnsignedRefused)))
            << e.ErrorBody().toStdString();
    }
}

// The bridge's reply decoded as JSON: escapes and \u sequences as the
// texts they stand for, numbers and Booleans as PHP prints them, other
// values passed over; no object, no reply.
TEST(ShippingPaymentReply, IsDecodedAsJson)
{
    TShippingPaymentTexts texts;
    ASSERT_TRUE(TShippingPayment::DecodeBridgeReply(
        QStringLiteral("{\"catalog\\/language\\/en-gb\\/extension\\/payment\\/cod.php\":"
                       "{\"text_title\":\"Caf\\u00e9 \\\"Cash\\\" \\/ \\\\ on\\tdelivery\","
                       "\"text_description\":\"\"},"
                       "\"catalog\\\\language\\\\english\\\\payment\\\\bank.transfer.php\":"
                       "{\"a\":5,\"b\":1.25,\"c\":true,\"d\":false,\"e\":null,\"f\":[1],"
                       "\"g\":{\"h\":\"i\"}},"
                       "\"skipped.php\":\"no object\"}"),
        texts));
    EXPECT_EQ(texts.size(), 2);
    EXPECT_EQ(texts.value(QStringLiteral("cod")).value(QStringLiteral("text_title")),
        QStringLiteral("Caf\u00E9 \"Cash\" / \\ on\tdelivery"));
    EXPECT_TRUE(texts.value(QStringLiteral("cod")).contains(QStringLiteral("text_description")));
    const QHash<QString, QString> bank = texts.value(QStringLiteral("bank.transfer"));
    EXPECT_EQ(bank,
        (QHash<QString, QString>{{QStringLiteral("a"), QStringLiteral("5")},
            {QStringLiteral("b"), QStringLiteral("1.25")},
            {QStringLiteral("c"), QStringLiteral("1")}, {QStringLiteral("d"), QString()}}));

    ASSERT_TRUE(TShippingPayment::DecodeBridgeReply(QStringLiteral(" {} "), texts));
    EXPECT_TRUE(texts.isEmpty());
    for (const QString& reply :
        {QString(), QStringLiteral("  "), QStringLiteral("[]"), QStringLiteral("{\"a.php\":"),
            QStringLiteral("\"{}\""), QStringLiteral("0|No such folder")})
        EXPECT_FALSE(TShippingPayment::DecodeBridgeReply(reply, texts)) << reply.toStdString();
}

// The request link: a scheme-less address gets https, the folder is
// encoded, and the hash is the part BridgeSend signs with and leaves out.
TEST(ShippingPaymentReply, TheLinkOfAFolder)
{
    const QString link =
        TShippingPayment::BridgeRequestLink(QStringLiteral(" shop.example/bridge.php "),
            QStringLiteral("abc"), QStringLiteral("catalog/language/en gb&x=1/payment"));
    EXPECT_TRUE(link.startsWith(QStringLiteral("https://shop.example/bridge.php?")))
        << link.toStdString();
    // The values as the bridge's PHP reads them.
    QHash<QByteArray, QByteArray> fields;
    for (const auto& [name, value] : BridgeQueryFields(link))
        fields.insert(name, value);
    EXPECT_EQ(fields,
        (QHash<QByteArray, QByteArray>{{"task", "get_var_from_script"}, {"hash", "abc"},
            {"vars_names", "text_title,text_description"},
            {"vars_main_dir", "catalog/language/en gb&x=1/payment"}}));
    const TBridgeLinkParts parts = SplitBridgeLink(link);
    EXPECT_FALSE(parts.url.contains(QStringLiteral("abc")));
    EXPECT_EQ(parts.authValue, QStringLiteral("abc"));
    EXPECT_TRUE(TShippingPayment::BridgeRequestLink(
        QStringLiteral("http://shop.example/b.php"), QStringLiteral("abc"), QStringLiteral("x"))
                    .startsWith(QStringLiteral("http://shop.example/b.php?")));
    EXPECT_EQ(TShippingPayment::LanguageFolderCandidates(
                  QStringLiteral("en-gb"), QStringLiteral("english")),
        QStringList({QStringLiteral("catalog/language/en-gb/extension"),
            QStringLiteral("catalog/language/en-gb"), QStringLiteral("catalog/language/english")}));
}

}  // namespace

}  // namespace tb
