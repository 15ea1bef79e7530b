// The look of the program: a skin switch reaches every open window but the
// excluded ones, the skins menu, the skin stored per profile, the named
// styles following the skin, long hints staying long, placements in
// "fs_settings.ini".

#include "AppTestSupport.h"

#include "../support/WaitUntil.h"
#include "app/ControlsData.h"
#include "app/FormPlacement.h"
#include "app/Skins.h"
#include "settings/ConfigItem.h"

#include <QtCore/QSettings>
#include <QtGui/QActionGroup>
#include <QtGui/QHelpEvent>
#include <QtWidgets/QStyle>
#include <QtWidgets/QToolTip>

#include <memory>

namespace tb {

namespace {

// A report designer's window: its class keeps its own look.
class TfrxDesignerProbe : public QWidget {
    Q_OBJECT
};

// Controls is made after the base fixture is up and released before it goes down, so each test
// starts with a fresh object and no skin chosen by an earlier one.
class LookAndFeelTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        Controls = std::make_unique<TdmControlsData>();
    }
    void TearDown() override
    {
        Controls.reset();
        // The palette belongs to the application and outlives Controls. Without this reset,
        // colours left by one test could reach the windows of the next.
        QApplication::setPalette(QApplication::style()->standardPalette());
        AppTest::TearDown();
    }
    // The skin name is kept per profile, so a test that stores or applies a skin calls this first.
    // Without a current profile the skin index is simply 0.
    static void UseProfile()
    {
        TConfigItem* item = ManagerSettings().AddConfigItem(QStringLiteral("Shop"));
        ManagerSettings().SetCurrentConfigName(item->Name());
    }
    // The name is set before show() because a window gets its skin as it is shown, and
    // "frmEditText" is left out by its name. Ownership stays with the caller; the pointer is
    // handed back just for convenience.
    static QWidget* Shown(QWidget* AWidget, const QString& AName)
    {
        AWidget->setObjectName(AName);
        AWidget->resize(200, 100);
        AWidget->show();
        QApplication::processEvents();
        return AWidget;
    }
    std::unique_ptr<TdmControlsData> Controls;
};

// Reads the colour from the widget's palette rather than from painted pixels, so the result
// doesn't depend on rendering.
QColor WindowColor(const QWidget* AWidget)
{
    return AWidget->palette().color(QPalette::Window);
}

}  // namespace

TEST_F(LookAndFeelTest, ASkinSwitchReachesEveryOpenWindowButTheExcludedOnes)
{
    UseProfile();
    auto plain = std::make_unique<QWidget>();
    auto other = std::make_unique<QWidget>();
    auto designer = std::make_unique<TfrxDesignerProbe>();
    auto editText = std::make_unique<QWidget>();
    Shown(plain.get(), QStringLiteral("fmOrders"));
    Shown(other.get(), QStringLiteral("fmCustomers"));
    Shown(designer.get(), QStringLiteral("fmDesigner"));
    Shown(editText.get(), QStringLiteral("frmEditText"));
    // Taken before the first switch; the excluded windows must still have this colour after the
    // dark skin and after the return to "Default".
    const QColor before = WindowColor(designer.get());
    int notified = 0;
    Controls->OnChangeSkinNotification().AddEvent(
        TNotifyEvent::FromFunction(nullptr, [&](QObject*) { ++notified; }));

    Controls->ApplySkin(QStringLiteral("Office2010Black"));
    QApplication::processEvents();

    const TSkinLook* dark = GetSkinController().Look(QStringLiteral("Office2010Black"));
    ASSERT_NE(dark, nullptr);
    ASSERT_TRUE(dark->Dark);
    EXPECT_TRUE(Controls->IsSkinUsed());
    EXPECT_EQ(ManagerSettings().GetSettings(QStringLiteral("SkinName")),
        QStringLiteral("Office2010Black"));
    for (QWidget* skinned : {plain.get(), other.get()}) {
        EXPECT_EQ(WindowColor(skinned), dark->Palette.color(QPalette::Window))
            << skinned->objectName().toStdString();
        EXPECT_EQ(skinned->styleSheet(), dark->StyleSheet);
    }
    // The two windows are left out for different reasons, the designer by its class and the other
    // by its object name. The cast gives both list items the same pointer type, which the braces
    // need.
    for (QWidget* excluded : {static_cast<QWidget*>(designer.get()), editText.get()}) {
        EXPECT_EQ(WindowColor(excluded), before) << excluded->objectName().toStdString();
        EXPECT_TRUE(excluded->styleSheet().isEmpty());
    }
    EXPECT_EQ(notified, 1);

    // A window opened later gets the skin as it is shown.
    auto later = std::make_unique<QWidget>();
    Shown(later.get(), QStringLiteral("fmLater"));
    EXPECT_EQ(later->styleSheet(), dark->StyleSheet);
    EXPECT_EQ(WindowColor(later.get()), dark->Palette.color(QPalette::Window));

    // Back to no skin: Fusion's own palette.
    Controls->ApplySkin(QStringLiteral("Default"));
    EXPECT_FALSE(Controls->IsSkinUsed());
    // The skin is chosen as "Default", but the controller then reports "UserSkin". Code that asks
    // whether a skin is on should use IsSkinUsed rather than compare the name.
    EXPECT_EQ(GetSkin().SkinName(), QStringLiteral("UserSkin"));
    EXPECT_EQ(WindowColor(plain.get()), TTbSkin::DefaultLook().Palette.color(QPalette::Window));
    EXPECT_EQ(WindowColor(designer.get()), before);
    EXPECT_EQ(notified, 2);
}

TEST_F(LookAndFeelTest, TheSkinIndexComesFromTheProfileAndIsZeroWhenItNamesNoSkin)
{
    // No profile yet: the look without a skin.
    EXPECT_EQ(Controls->CurrentSkinIndexFromSettings(), 0);
    UseProfile();
    const QStringList list = Controls->SkinsList();
    ASSERT_EQ(list.value(0), QStringLiteral("Default"));
    EXPECT_FALSE(list.contains(QStringLiteral("DefaultUserSkinData"), Qt::CaseInsensitive));
    // The count includes "Default" at index 0. The skins menu expects the same 43 entries, so
    // adding or removing a skin means changing both tests.
    EXPECT_EQ(list.size(), 43);
    // The profile's default skin.
    EXPECT_EQ(
        list.value(Controls->CurrentSkinIndexFromSettings()), QStringLiteral("Office2010Silver"));
    // An unknown name falls back to 0, which is also the index of "Default": the index alone
    // doesn't tell the two apart.
    ManagerSettings().SetSettings(QStringLiteral("SkinName"), QStringLiteral("NoSuchSkin"));
    EXPECT_EQ(Controls->CurrentSkinIndexFromSettings(), 0);
    ManagerSettings().SetSettings(QStringLiteral("SkinName"), QStringLiteral("darkside"));
    // The stored "darkside" is matched without regard to case, and the list supplies the proper
    // spelling.
    EXPECT_EQ(list.value(Controls->CurrentSkinIndexFromSettings()), QStringLiteral("DarkSide"));
}

TEST_F(LookAndFeelTest, TheSkinsMenuOffersEverySkinAndMustBeEmptyBeforeItIsFilled)
{
    UseProfile();
    QActionGroup filled(nullptr);
    filled.addAction(QStringLiteral("Old"));
    // A group that already holds an action is refused with an exception instead of being added to.
    EXPECT_THROW(Controls->FillSkinsMenu(&filled, {}), Exception);

    QActionGroup choices(nullptr);
    int changes = 0;
    // The callback runs once for the skin applied while filling and once more for the click on
    // "Springtime" below, which makes 2.
    Controls->FillSkinsMenu(&choices, [&] { ++changes; });
    ASSERT_EQ(choices.actions().size(), 43);
    EXPECT_EQ(changes, 1) << "filling applies the current skin";
    QAction* checked = choices.checkedAction();
    ASSERT_NE(checked, nullptr);
    EXPECT_EQ(checked->text(), QStringLiteral("Office2010Silver"));
    // actions() returns its list by value, so the loop walks a copy while trigger() switches the
    // skin and runs the callback.
    for (QAction* choice : choices.actions()) {
        EXPECT_TRUE(choice->isEnabled()) << choice->text().toStdString();
        if (choice->text() == QLatin1String("Springtime"))
            choice->trigger();
    }
    EXPECT_EQ(
        ManagerSettings().GetSettings(QStringLiteral("SkinName")), QStringLiteral("Springtime"));
    EXPECT_EQ(choices.checkedAction()->text(), QStringLiteral("Springtime"));
    EXPECT_EQ(changes, 2);
}

TEST_F(LookAndFeelTest, TheNamedStylesFollowTheSkinColours)
{
    UseProfile();
    // The pointer is fetched once and read again after each skin change. The styles therefore have
    // to be recoloured in place; replacing the objects would leave holders such as this one with a
    // dead pointer.
    const TcxStyle* selection = TdmControlsData::NamedStyle(QStringLiteral("SelectionStyle"));
    ASSERT_NE(selection, nullptr);
    EXPECT_TRUE(selection->Bold);
    // Here the name is written straight into the settings and RefreshSkins picks it up from there,
    // whereas ApplySkin takes a name and stores it itself.
    ManagerSettings().SetSettings(QStringLiteral("SkinName"), QStringLiteral("Default"));
    Controls->RefreshSkins();
    EXPECT_EQ(selection->Color, QColor(0xa4, 0xc4, 0xeb));
    EXPECT_EQ(Controls->SkinGradientBeginColor(), QColor(0xff, 0xff, 0xff));

    Controls->ApplySkin(QStringLiteral("VS2010"));
    const TSkinLook& look = GetSkin().CurrentLook();
    EXPECT_EQ(selection->Color, look.Palette.color(QPalette::Highlight));
    EXPECT_EQ(TdmControlsData::NamedStyle(QStringLiteral("ContentEvenStyle"))->Color,
        look.Palette.color(QPalette::AlternateBase));
    EXPECT_EQ(Controls->HeaderBackgroundColor(), look.Palette.color(QPalette::Button));
    EXPECT_EQ(TdmControlsData::NamedStyle(QStringLiteral("NoSuchStyle")), nullptr);
    const TcxStyle* error = TdmControlsData::NamedStyle(QStringLiteral("ErrorViewStyle"));
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->TextColor, QColor(255, 0, 0));
    // Font() lays the style's attributes over the font passed in, so the italic comes from the
    // style and not from the plain QFont().
    EXPECT_TRUE(error->Font(QFont()).italic());
}

TEST_F(LookAndFeelTest, ALongHintStaysTwoHundredMillisecondsACharacter)
{
    struct TCase {
        int Characters;
        int Milliseconds;
    };
    // The time is 200 ms for each character with a floor of 5000 ms. At 25 characters both give
    // 5000, so that is the turning point: 10 characters would come to 2000 and are raised to 5000,
    // while 40 give 8000.
    for (const TCase& c :
        {TCase{0, 5000}, TCase{10, 5000}, TCase{25, 5000}, TCase{40, 8000}, TCase{100, 20000}})
        EXPECT_EQ(TdmControlsData::HintHideTimeout(QString(c.Characters, u'x')), c.Milliseconds)
            << c.Characters;

    QWidget widget;
    Shown(&widget, QStringLiteral("fmHint"));
    const QString hint(40, u'h');
    widget.setToolTip(hint);
    // The event is sent by hand, so the test needs no mouse and no hover delay. It carries the
    // same point twice, in widget and in screen coordinates.
    QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), widget.mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(&widget, &help);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), hint);
    // Six seconds lie past the 5000 ms floor but short of the 8000 ms due to 40 characters, so a
    // tip that got just the floor would be gone by now.
    test::SpinFor(6000);
    EXPECT_TRUE(QToolTip::isVisible()) << "a 40-character hint lasts at least 8000 ms";
    // The tip would otherwise still be on screen when the test ends.
    QToolTip::hideText();
}

TEST_F(LookAndFeelTest, PlacementsAreKeptInFsSettingsUnderTheWindowsName)
{
    const QString file = Controls->FormStorageFileName();
    EXPECT_EQ(file, QDir(DataDir()).filePath(QStringLiteral("fs_settings.ini")));
    QWidget form;
    form.setObjectName(QStringLiteral("fmPlaced"));
    form.resize(321, 123);
    TFormPlacement placement(&form, file);
    // The path is made from the object name, so the form has to be named before its placement is
    // built. It ends in a backslash, while QSettings reaches the same group with "/".
    EXPECT_EQ(placement.Path(), QStringLiteral("fmPlaced\\"));
    placement.Save();
    QSettings ini(file, QSettings::IniFormat);
    EXPECT_EQ(ini.value(QStringLiteral("fmPlaced/Width")).toInt(), 321);
    EXPECT_EQ(ini.value(QStringLiteral("fmPlaced/Height")).toInt(), 123);
}

}  // namespace tb

#include "LookAndFeelTest.moc"
