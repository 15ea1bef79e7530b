// The main window on a bridge profile against the real test bridge: the
// bridge panel counts the captured changes that wait in the local copy, the
// count follows a change at the panel's next refresh, and posting them
// through the ribbon command brings the shop the change and the panel back
// to nothing waiting, with the time of the post.
#include "AppTestSupport.h"

#include "app/MainWindow.h"
#include "app/ShopCore.h"
#include "automation/SampleDatabaseRestorer.h"
#include "foundation/UserAccess.h"
#include "support/AllowAllUserAccess.h"
#include "support/PrivateBridge.h"
#include "support/StoreConnectionTestSupport.h"
#include "support/WaitUntil.h"

#include <QtGui/QAction>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

namespace tb {

using namespace tb::test;

namespace {

class BridgeTestCore : public TOCCore {
public:
    BridgeTestCore() { CreateShopObjects(); }
    using TOCCore::PrepareLocalServer;
    using TOCCore::RestoreSampleDataIfNeeded;
};

class MainWindowBridgeTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        RegisterSampleDatabaseRestorer();
        test::RegisterAllowAllUserAccess();
    }
    void TearDown() override
    {
        SetUserAccessService(nullptr);
        SetSampleDatabaseRestorer(nullptr);
        AppTest::TearDown();
    }
    // The panel's text once its timer has refreshed it.
    static QString TextAfterRefresh(TfmMain& AMain)
    {
        QTimer* refresh = nullptr;
        for (QTimer* timer : AMain.findChildren<QTimer*>())
            if (timer->interval() == 20000)
                refresh = timer;
        EXPECT_NE(refresh, nullptr) << "the panel's 20 s refresh";
        if (!refresh)
            return {};
        EXPECT_TRUE(refresh->isActive());
        const QString before = AMain.BridgeButton()->text();
        refresh->start(10);  // the 20 s wait cut short
        SpinUntil([&] { return AMain.BridgeButton()->text() != before; }, 3000);
        refresh->setInterval(20000);
        return AMain.BridgeButton()->text();
    }
};

QString WindowLabelTexts(QWidget* AWindow)
{
    QStringList texts;
    for (QLabel* label : AWindow->findChildren<QLabel*>())
        if (!label->text().isEmpty())
            texts << label->text();
    return texts.join(u'\n');
}

// Once a modal window whose texts hold AText is up, presses its button
// captioned AButton (or closes it when it has none); other modal windows
// (a progress window) are left alone.
void AnswerModal(const QString& AText, const QString& AButton, int ATries = 3000)
{
    QTimer::singleShot(10, [AText, AButton, ATries] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && WindowLabelTexts(modal).contains(AText)) {
            for (QAbstractButton* button : modal->findChildren<QAbstractButton*>())
                if (button->text().remove(u'&') == AButton) {
                    button->click();
                    return;
                }
            modal->close();
            return;
        }
        if (ATries > 0)
            AnswerModal(AText, AButton, ATries - 1);
        else {
            ADD_FAILURE() << "no window said " << AText.toStdString() << "; "
                          << (modal ? WindowLabelTexts(modal).toStdString() : std::string("none"));
            if (modal)
                modal->close();  // the test goes on to its checks
        }
    });
}

}  // namespace

TEST_F(MainWindowBridgeTest, ThePanelCountsTheWaitingChangesUntilThePostTakesThem)
{
    const BridgeEnv env = bridgeEnv();
    // The sample shop on the test server behind a bridge file of this
    // test's own; the local copy has the shop's name.
    ScratchDatabase shop(QStringLiteral("winbridge"));
    ASSERT_TRUE(RestoreSampleShopOnTestServer(shop.name()));
    const PrivateBridge bridge(shop.name());
    TConfigItem* item = ManagerSettings().AddConfigItem(QStringLiteral("Shop bridge"));
    PointAtTestBridge(item, shop.name(), env, bridge.url());
    ManagerSettings().SetCurrentConfigName(item->Name());

    BridgeTestCore core;
    core.PrepareLocalServer();
    core.RestoreSampleDataIfNeeded(true);
    TfmMain main(Ui, &core);
    core.ReconnectMainConnection({});
    main.show();
    QToolButton* panel = main.BridgeButton();
    EXPECT_EQ(panel->text(), QStringLiteral("Bridge enabled. Chunk count: 0."));
    EXPECT_TRUE(panel->isEnabled());
    EXPECT_TRUE(panel->font().bold());
    EXPECT_EQ(panel->palette().color(QPalette::ButtonText), QColor(0x00, 0x80, 0x00));

    const int id = shop.scalar(QStringLiteral("SELECT MIN(product_id) FROM oc_product")).toInt();
    for (const int quantity : {701, 702}) {
        core.GetMainConnection()->Execute(
            QStringLiteral("UPDATE /*PREFIX*/product SET quantity = %1 WHERE product_id = %2")
                .arg(quantity)
                .arg(id));
    }
    EXPECT_EQ(TextAfterRefresh(main), QStringLiteral("Bridge enabled. Chunk count: 2."));

    AnswerModal(QStringLiteral("Post all changes"), QStringLiteral("Yes"));
    AnswerModal(QStringLiteral("Changes successfully posted."), QStringLiteral("OK"));
    QAction* post = main.Action(QStringLiteral("acPostChangesToWeb"));
    ASSERT_TRUE(post->isEnabled()) << post->toolTip().toStdString();
    post->trigger();

    EXPECT_EQ(
        shop.scalar(QStringLiteral("SELECT quantity FROM oc_product WHERE product_id = %1").arg(id))
            .toInt(),
        702);
    const QString lastPost =
        item->GetSettings(QStringLiteral("LastBridgeWriteOperation")).trimmed();
    EXPECT_FALSE(lastPost.isEmpty());
    EXPECT_EQ(
        panel->text(), QStringLiteral("Bridge enabled. Chunk count: 0. Last post: ") + lastPost);
}

}  // namespace tb
