// The connection wizard's store address and bridge pages against the test
// shop's web server, as a new user meets them: each row says whether the
// page lets the user on or why not, in words. A store address that answers
// 404 stays; one whose server refuses HEAD but serves the page passes; one
// that moved to https turns the field to https. On the bridge pages a shop
// whose configuration the bridge cannot read says so between the wizard's
// own lines (and offers Support), a configuration reply of "0" alone empties
// what autodetection fills, and a version reply of three lines fails. No
// step leaves a box waiting: every box is answered, and a row that expects
// none fails on the one it meets.

#include "WizardDriving.h"
#include "app/AppTestSupport.h"

#include "app/AppSettings.h"
#include "app/BalloonHint.h"
#include "app/Constants.h"
#include "connsetup/WizardTexts.h"
#include "connsetup/ui/ConnectionWizard.h"
#include "db/BridgeRequest.h"
#include "foundation/ScopeGuard.h"
#include "foundation/UserAccess.h"
#include "model/ConnectionWizardHook.h"
#include "settings/FileTransferService.h"
#include "settings/ManagerSettings.h"
#include "support/AllowAllUserAccess.h"
#include "support/TestServer.h"
#include "support/TestShop.h"
#include "support/WaitUntil.h"
#include "transfer/FTPClient.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>

namespace tb {

namespace {

using namespace Qt::StringLiterals;
using namespace tb::test;

class ConnectWizardStoreStepsTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        test::RegisterAllowAllUserAccess();
        RegisterFileTransferService();
        // The shop's TLS front has a certificate of the test CA.
        ManagerSettings().SetSettings(ServiceKeys::CaFile, testCaFile());
        ForgetBridgeAuthForms();
    }
    void TearDown() override
    {
        THintController::Instance().CloseAll();
        Wizard.reset();
        SetConnectionWizardRunner({});
        SetFileTransferService(nullptr);
        SetShopFileTransferOps(nullptr);
        SetUserAccessService(nullptr);
        AppTest::TearDown();
    }
    TfmConnectionWizard& OpenForNewProfile()
    {
        Wizard = std::make_unique<TOCConnectionWizard>(nullptr, true);
        Wizard->show();
        QApplication::processEvents();
        return *Wizard;
    }
    QString Page() const { return Wizard->CurrPage()->objectName(); }
    void Next()
    {
        QTest::mouseClick(Wizard->bbNext(), Qt::LeftButton);
        QApplication::processEvents();
    }
    void Click(const QString& AName) { ClickInWizard(Wizard.get(), AName); }
    QString Field(const QString& AName) const
    {
        QLineEdit* edit = FindInWizard(Wizard.get(), AName);
        return edit ? edit->text() : QString();
    }
    // From the store address to the bridge login page of AShop (a yes to
    // the plain-http question comes later, on the way to the last page).
    void ToBridgeLogin(const TestShop& AShop)
    {
        TypeInWizard(Wizard.get(), u"edStoreURL"_s, AShop.storeUrl());
        Next();
        ASSERT_EQ(Page(), u"tsStoreConnection"_s);
        Click(u"btnBridge"_s);
        ASSERT_EQ(Page(), u"tsFTPSettings"_s);
        TypeShopFtpAccount(Wizard.get(), AShop);
        Next();
        ASSERT_EQ(Page(), u"tsBridgeLogin"_s);
    }
    // The bridge file the wizard uploaded into AShop, by its address.
    static QString UploadedBridge(const TestShop& AShop, const QString& ABridgeUrl)
    {
        return AShop.path() + u'/' + QUrl(ABridgeUrl).fileName();
    }
    // Puts a file in place of the uploaded bridge that answers every task
    // with AReply, announcing signed requests as the real bridge does.
    static void ReplaceBridge(const QString& APath, const QByteArray& AReply)
    {
        QFile file(APath);
        ASSERT_TRUE(file.exists()) << APath.toStdString();
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QByteArray quoted = AReply;
        quoted.replace("\\", "\\\\").replace("'", "\\'");
        file.write("<?php\nheader('" + kBridgeSigningHeader + ": " + kBridgeSigningScheme.toUtf8()
            + "');\nheader('Content-Type: text/plain');\necho '" + quoted + "';\n");
    }

    std::unique_ptr<TfmConnectionWizard> Wizard;
};

TEST_F(ConnectWizardStoreStepsTest, AStoreAddressOrBridgeStepPassesOrSaysWhyAndStaysOnItsPage)
{
    const QString revision = u"9.9.9"_s;
    struct TRow {
        const char* Name = "";
        // The store address of the shop AShop the row types.
        std::function<QString(const TestShop&)> Url = {};
        // On to the bridge's last page first: BeforeUpload (when given)
        // changes the shop before the upload. Prepare readies the row's
        // fault on the page the row ends on.
        bool Bridge = false;
        std::function<void(const TestShop&)> BeforeUpload = {};
        std::function<void(const TestShop&)> Prepare = {};
        // What the user does: Next unless a button is named.
        QString Button = {};
        QString Page = {};
        // The box the step shows, its texts in this order; none when empty.
        QStringList Texts = {};
        QStringList Buttons = {};
        std::function<void(const TestShop&)> Check = {};
    };
    const auto noConfig = [](const TestShop& AShop) {
        ASSERT_TRUE(QFile::remove(AShop.path() + u"/config.php"_s));
    };
    const TRow rows[] = {
        {"store address answering 404",
            [](const TestShop& AShop) { return AShop.storeUrl() + u"gone/"_s; }, false, {}, {}, {},
            u"tsStoreURL"_s, {kcvStoreURLIsNotValid + u'\n' + kcvCheckStoreURL}},
        {"HEAD refused with 405, GET answering 200",
            [](const TestShop& AShop) { return AShop.storeUrl() + u"head405/"_s; }, false, {}, {},
            {}, u"tsStoreConnection"_s, {}},
        {"redirect to https",
            [](const TestShop& AShop) { return AShop.storeUrl() + u"tohttps/"_s; }, false, {}, {},
            {}, u"tsStoreConnection"_s, {}, {},
            [this](const TestShop& AShop) {
                QString https = AShop.storeUrl() + u"tohttps/"_s;
                https.replace(u"http://"_s, u"https://"_s);
                EXPECT_EQ(Field(u"edStoreURL"_s), https) << "the field follows the shop";
            }},
        {"configuration the bridge cannot read",
            [](const TestShop& AShop) { return AShop.storeUrl(); }, true, noConfig, {},
            u"btnAutodetectPrefix"_s, u"tsBridgeComplete"_s,
            {kcvCannotRetrieveConfig + u'\n'
                + u"The shop configuration (config.php) was not found or is incomplete"_s + u'\n'
                + kcvCheckStoreURL},
            {u"OK"_s, kcvSupport}},
        {"configuration reply of 0 alone", [](const TestShop& AShop) { return AShop.storeUrl(); },
            true, noConfig,
            [this](const TestShop& AShop) {
                ReplaceBridge(UploadedBridge(AShop, Field(u"edBridgeURL"_s)), "0");
                TypeInWizard(Wizard.get(), u"edBridgePrefix"_s, u"oc_"_s);
            },
            u"btnAutodetectPrefix"_s, u"tsBridgeComplete"_s, {}, {},
            [this](const TestShop&) {
                EXPECT_EQ(Field(u"edBridgePrefix"_s), QString()) << "the empty prefix it read";
            }},
        {"version reply of three lines", [](const TestShop& AShop) { return AShop.storeUrl(); },
            true, {},
            [this, revision](const TestShop& AShop) {
                ReplaceBridge(UploadedBridge(AShop, Field(u"edBridgeURL"_s)),
                    "0\n" + revision.toUtf8() + "\nand one line more");
            },
            u"btnTestBridge"_s, u"tsBridgeComplete"_s,
            {u"Bridge test failed. Server response:\n"_s + revision}},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        TestShop shop(u"tb_wizard_store_steps"_s);
        OpenForNewProfile();
        ASSERT_EQ(Page(), u"tsStoreURL"_s);
        if (row.Bridge) {
            ToBridgeLogin(shop);
            if (HasFatalFailure())
                return;
            if (row.BeforeUpload)
                row.BeforeUpload(shop);
            // The upload and the configuration request behind it, after a
            // yes to sending it over plain http.
            WizardBoxWatch question({u"Yes"_s});
            Next();
            ASSERT_EQ(Page(), u"tsBridgeComplete"_s) << question.Boxes.join(u'\n').toStdString();
            ASSERT_EQ(question.Boxes.size(), 1) << question.Boxes.join(u'\n').toStdString();
            EXPECT_TRUE(question.Boxes.first().contains(kcvPlainHttpWarning));
        } else {
            TypeInWizard(Wizard.get(), u"edStoreURL"_s, row.Url(shop));
        }
        if (row.Prepare)
            row.Prepare(shop);
        if (HasFatalFailure())
            return;
        WizardBoxWatch boxes;
        if (row.Button.isEmpty())
            Next();
        else
            Click(row.Button);
        EXPECT_EQ(Page(), row.Page);
        if (row.Texts.isEmpty()) {
            EXPECT_EQ(boxes.Boxes, QStringList()) << "no box";
        } else {
            ASSERT_EQ(boxes.Boxes.size(), 1) << boxes.Boxes.join(u'\n').toStdString();
            const QString& texts = boxes.Boxes.first();
            qsizetype at = 0;
            for (const QString& part : row.Texts) {
                const qsizetype found = texts.indexOf(part, at);
                EXPECT_GE(found, 0) << part.toStdString() << " in " << texts.toStdString();
                at = std::max(at, found);
            }
            for (const QString& button : row.Buttons)
                EXPECT_TRUE(boxes.Buttons.first().contains(button)) << button.toStdString();
        }
        if (row.Check)
            row.Check(shop);
        THintController::Instance().CloseAll();
        Wizard.reset();
    }
}

// The configuration request's warning opens the makers' support page only
// when the user clicks "Support", through the desktop's opener.
TEST_F(ConnectWizardStoreStepsTest, SupportOnTheConfigurationWarningOpensTheSupportPage)
{
    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    const QString opened = bin.filePath(u"opened"_s);
    {
        QFile opener(bin.filePath(u"xdg-open"_s));
        ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
        opener.write("#!/bin/sh\nprintf '%s\\n' \"$1\" >>'" + opened.toUtf8() + "'\n");
        opener.close();
        opener.setPermissions(
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", bin.path().toLocal8Bit() + ':' + path);
    const TScopeExit restore([path] { qputenv("PATH", path); });
    const auto openedLines = [&opened] {
        QFile file(opened);
        return file.open(QIODevice::ReadOnly)
            ? QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts)
            : QStringList();
    };

    TestShop shop(u"tb_wizard_support"_s);
    OpenForNewProfile();
    ToBridgeLogin(shop);
    ASSERT_TRUE(QFile::remove(shop.path() + u"/config.php"_s));
    {
        WizardBoxWatch question({u"Yes"_s});
        Next();
        ASSERT_EQ(Page(), u"tsBridgeComplete"_s);
    }
    for (const QString& answer : {u"OK"_s, kcvSupport}) {
        SCOPED_TRACE(answer.toStdString());
        WizardBoxWatch boxes({answer});
        Click(u"btnAutodetectPrefix"_s);
        ASSERT_EQ(boxes.Boxes.size(), 1);
        EXPECT_TRUE(boxes.Boxes.first().contains(kcvCannotRetrieveConfig));
    }
    const QString support = Constants().GetUrlContactSupport();
    ASSERT_TRUE(SpinUntil([&] { return !openedLines().isEmpty(); }, 10000)) << "nothing opened";
    EXPECT_EQ(openedLines(), QStringList{support}) << "once, for the click on Support";
}

}  // namespace

}  // namespace tb
