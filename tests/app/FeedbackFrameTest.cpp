// The usage-statistics page: its text accessors, the binding to the settings
// object, and the Help menu's dialog storing the user's choice (the switch
// can be changed: the user may say no).
#include "AppTestSupport.h"

#include "app/AnalyticTracker.h"
#include "app/FrameFeedback.h"
#include "foundation/FormatConverter.h"
#include "settings/SettingsHooks.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QPushButton>

namespace tb {

namespace {

// A control list that keeps the bound accessors and runs the two sweeps
// over the global values.
class TRecordingControlList : public ISettingControlList {
public:
    // The settings object is only borrowed and has to outlive this list.
    explicit TRecordingControlList(TCustomManagerSettings* ASettings) : FSettings(ASettings) { }
    // Both arguments are ignored. Each bound key is read from the settings as text and handed to
    // the page's setter.
    void SettingsToControls(TConfigItem*, bool) override
    {
        for (const TBinding& b : Bindings)
            b.Set(b.Key, FSettings->GetSettings(b.Key));
    }
    // The opposite sweep: the page's getter supplies the text for each key and the settings store
    // it.
    void ControlsToSettings(TConfigItem*, bool) override
    {
        for (const TBinding& b : Bindings)
            FSettings->SetSettings(b.Key, b.Get(b.Key));
    }
    // One call can bind several keys to the same pair of accessors. Each key gets its own entry,
    // and the key passed along tells the accessors which value is meant.
    void AddProperty(TGetStringItemProperties AGet, TSetStringItemProperties ASet,
        const QStringList& AConstNameArray) override
    {
        for (const QString& key : AConstNameArray)
            Bindings.append({key, AGet, ASet});
    }
    // The page binds through the text pair alone.
    void AddPair(QObject*, const QString& AConstName) override { Unexpected(AConstName); }
    void AddComboBox(QObject*, const QString& AConstName, const QString&) override
    {
        Unexpected(AConstName);
    }
    void AddProperty(TGetBooleanItemProperties, TSetBooleanItemProperties,
        const QStringList& AConstNameArray) override
    {
        Unexpected(AConstNameArray.join(u','));
    }
    void AddProperty(TGetIntegerItemProperties, TSetIntegerItemProperties,
        const QStringList& AConstNameArray) override
    {
        Unexpected(AConstNameArray.join(u','));
    }
    // ADD_FAILURE marks the test as failed but lets it run on, so every unexpected binding is
    // reported and not just the first.
    static void Unexpected(const QString& AKeys)
    {
        ADD_FAILURE() << "unexpected binding of " << AKeys.toStdString();
    }
    struct TBinding {
        QString Key;
        TGetStringItemProperties Get;
        TSetStringItemProperties Set;
    };
    QList<TBinding> Bindings;

private:
    TCustomManagerSettings* FSettings;
};

class FeedbackFrameTest : public AppTest {
protected:
    // The factory is static and the lambda installed by a test refers to a local variable of that
    // test, so it has to be removed before another test can trigger it.
    void TearDown() override
    {
        TCustomManagerSettings::SetControlListFactory({});
        AppTest::TearDown();
    }
};

}  // namespace

TEST_F(FeedbackFrameTest, TheSwitchReadsAndWritesItsKeyAsText)
{
    TFrameFeedback frame;
    EXPECT_TRUE(frame.cbS3Service()->isEnabled());
    EXPECT_EQ(TFrameFeedback::GetConstArray(), QStringList{QStringLiteral("Statistic_Enabled")});
    // Each row gives the text set, the expected state of the box and the text read back. Reading
    // back normalises: " false " clears the box and returns as 0, while True and 1 both tick it
    // and return as -1.
    const struct {
        const char* text;
        bool checked;
        const char* back;
    } cases[] = {{"0", false, "0"}, {"-1", true, "-1"}, {" false ", false, "0"},
        {"True", true, "-1"}, {"1", true, "-1"}};
    for (const auto& c : cases) {
        frame.SetItems(QStringLiteral("Statistic_Enabled"), QString::fromLatin1(c.text));
        EXPECT_EQ(frame.cbS3Service()->isChecked(), c.checked) << c.text;
        // The key is written in lower case here but in mixed case when set, so the lookup has to
        // ignore case.
        EXPECT_EQ(frame.GetItems(QStringLiteral("statistic_enabled")), QString::fromLatin1(c.back));
    }
    // A text that is no boolean must raise an error rather than count as false.
    EXPECT_THROW(frame.SetItems(QStringLiteral("Statistic_Enabled"), QStringLiteral("maybe")),
        EConvertError);
    // The exception is caught by hand because its message is checked too, which EXPECT_THROW can't
    // do.
    try {
        frame.GetItems(QStringLiteral("CheckForUpdates"));
        ADD_FAILURE() << "no error for another key";
    } catch (const EConvertError& E) {
        EXPECT_EQ(E.message(), QStringLiteral("not found boolean item CheckForUpdates"));
    }
    EXPECT_THROW(frame.SetBooleanItems(QStringLiteral("Other"), true), EConvertError);
}

TEST_F(FeedbackFrameTest, TheSettingsObjectFillsThePageAndStoresWhatItShows)
{
    // The factory gives its list away, so this pointer is only a view of it for the test. It stays
    // null until the settings object asks for a list.
    TRecordingControlList* list = nullptr;
    TCustomManagerSettings::SetControlListFactory([&list](TCustomManagerSettings* ASettings) {
        auto made = std::make_unique<TRecordingControlList>(ASettings);
        list = made.get();
        return made;
    });
    // The stored value is set before the page exists, so the box can only get it through the
    // binding.
    ManagerSettings().SetBooleanSettings(QStringLiteral("Statistic_Enabled"), false);
    QWidget parent;
    TFrameFeedback* frame = TFrameFeedback::CreateFrame(&parent);
    ASSERT_NE(frame, nullptr);
    frame->AddControlsToConfigList(ManagerSettings());
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->Bindings.size(), 1);
    // The first round trip leaves the box alone and must keep the stored false. Only then is the
    // box ticked, so the change to true is known to come from the page.
    list->SettingsToControls(nullptr, true);
    EXPECT_FALSE(frame->cbS3Service()->isChecked());
    EXPECT_TRUE(frame->cbS3Service()->isEnabled());
    list->ControlsToSettings(nullptr, true);
    EXPECT_FALSE(ManagerSettings().GetBooleanSettings(QStringLiteral("Statistic_Enabled")));
    frame->cbS3Service()->setChecked(true);
    list->ControlsToSettings(nullptr, true);
    EXPECT_TRUE(ManagerSettings().GetBooleanSettings(QStringLiteral("Statistic_Enabled")));
}

TEST_F(FeedbackFrameTest, TheHelpMenuDialogStoresTheUsersChoice)
{
    // Consent starts as true, so the box opens ticked and unticking it is a real change that can
    // be seen in the stored value.
    SetUsageStatisticsConsent(true);
    bool seen = false;
    // The callback is queued before Execute, which blocks until OK is clicked. The flag seen
    // proves that it ran, as its own checks would otherwise be skipped unnoticed.
    WhenModal([&seen](QWidget* AModal) {
        auto* dialog = qobject_cast<TfmUsageStatistics*>(AModal);
        ASSERT_NE(dialog, nullptr);
        seen = true;
        EXPECT_TRUE(dialog->Frame()->cbS3Service()->isChecked());
        SaveScreenshot(dialog, QStringLiteral("usage-statistics"));
        dialog->Frame()->cbS3Service()->setChecked(false);
        dialog->bbOk()->click();
    });
    EXPECT_TRUE(TfmDialogBase::Execute<TfmUsageStatistics>());
    EXPECT_TRUE(seen);
    // The settings object is built anew, so the value checked below must have been stored and not
    // merely held in memory.
    Settings.emplace();  // read back as the next start does
    EXPECT_FALSE(ManagerSettings().GetBooleanSettings(QStringLiteral("Statistic_Enabled")));
}

}  // namespace tb
