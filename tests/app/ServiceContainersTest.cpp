// The application services as the shared code reaches them: price formats on
// nested objects, cached save dialogs, report macros, silent mode, the raw
// table editor's rights, and the operations that are not supported yet
// saying so.
#include "app/ServiceContainers.h"

#include "app/TaskCommandLine.h"
#include "foundation/Exception.h"
#include "foundation/UserAccess.h"
#include "foundation/UserRights.h"

#include <QtCore/QObject>
#include <QtCore/QSet>

#include <gtest/gtest.h>

namespace tb {

// The format sits on an object reached through the edit's "Properties" property, two levels below
// the form, so a walk over the form's direct children would miss it. The second object has a
// DisplayFormat of its own with another text and must come through untouched.
TEST(ServiceContainers, PriceFormatsFollowTheDigitCount)
{
    struct Case {
        int digits;
        const char* expected;
    };
    // The digit count sets the zeros after the point, the same in the positive and the negative
    // half: 3 gives "0.000;-0.000". With 0 digits the point itself stays, giving "0.;-0.".
    for (const Case& c : {Case{3, "0.000;-0.000"}, Case{2, "0.00;-0.00"}, Case{0, "0.;-0."}}) {
        // The form owns the other objects and dies with each pass, so every case starts again from
        // the two-digit format.
        QObject form;
        auto* frame = new QObject(&form);
        auto* edit = new QObject(frame);
        auto* properties = new QObject(edit);
        properties->setProperty("DisplayFormat", QStringLiteral(" 0.00;-0.00 "));
        edit->setProperty("Properties", QVariant::fromValue<QObject*>(properties));
        auto* plain = new QObject(&form);
        plain->setProperty("DisplayFormat", QStringLiteral("#"));
        ApplyPriceDisplayFormats(&form, c.digits);
        // For two digits the property already holds the right format apart from its outer blanks.
        // That the blanks survive shows that the text was left alone and not rewritten, so
        // c.expected is not used in this case.
        if (c.digits == 2)
            EXPECT_EQ(
                properties->property("DisplayFormat").toString(), QStringLiteral(" 0.00;-0.00 "));
        else
            EXPECT_EQ(
                properties->property("DisplayFormat").toString(), QString::fromLatin1(c.expected));
        EXPECT_EQ(plain->property("DisplayFormat").toString(), QStringLiteral("#"));
    }
}

TEST(ServiceContainers, CommonServices)
{
    TCommonUtilsMethodsContainer common;
    // One dialog is kept per file type: letter case and a leading dot make no difference to which
    // one is handed out. A type without a dialog, here ".csv", gives null, so a caller has to
    // check the result.
    QObject* xls = common.GetCommonSaveDialog(QStringLiteral("XLS"));
    ASSERT_NE(xls, nullptr);
    EXPECT_EQ(common.GetCommonSaveDialog(QStringLiteral("xls")), xls);
    EXPECT_EQ(common.GetCommonSaveDialog(QStringLiteral(".xls")), xls);
    EXPECT_NE(common.GetCommonSaveDialog(QStringLiteral(".xml")), xls);
    EXPECT_EQ(common.GetCommonSaveDialog(QStringLiteral(".csv")), nullptr);

    // No product list was set in this test, and the macro still yields a condition instead of an
    // empty text. The blanks at both ends belong to the value.
    EXPECT_EQ(common.GetCustomReportsMacroValue(QStringLiteral("/*PRODUCTS_ID_LIST*/")),
        QStringLiteral(" <> -1 "));
    // split keeps empty parts, so a line break after the last macro would count as one more entry.
    EXPECT_EQ(common.GetCustomReportsMacroList().split(QStringLiteral("\r\n")).size(), 5);

    // The second Disable is one too many and must have no effect. A plain counter would go 1, 0,
    // -1 and come back to 0 on the next Enable, leaving silent mode off when it was just asked
    // for.
    common.EnableSilentMode();
    common.DisableSilentMode();
    common.DisableSilentMode();
    EXPECT_FALSE(common.IsSilentMode());
    common.EnableSilentMode();
    EXPECT_TRUE(common.IsSilentMode());

    // No fake answers from services that do not exist yet.
    EXPECT_EQ(common.GetFirstFreeLocalPort(3306, QStringLiteral("db")), -1);
    // The same string serves both calls without being cleared, so the second comparison also shows
    // that PostChangesToWeb replaces the earlier text. The two messages differ in their capitals.
    QString errors;
    EXPECT_FALSE(common.GetDataFromWeb(errors));
    EXPECT_EQ(errors, QStringLiteral("Bridge Not Enabled"));
    EXPECT_FALSE(common.PostChangesToWeb(errors));
    EXPECT_EQ(errors, QStringLiteral("Bridge not enabled"));
    EXPECT_FALSE(common.ShowPreferencesTab(3));
}

namespace {

// Grants every right except those listed in Denied; an empty set grants everything.
class ServiceContainersAccess : public IUserAccessService {
public:
    QSet<int> Denied;
    bool AccessGranted(int ARight) override { return !Denied.contains(ARight); }
    bool LoggedIn() override { return true; }
};

}  // namespace

// The raw table editor asks the user's rights: viewing and modifying each
// follow their own right.
TEST(ServiceContainers, RawTableEditorFollowsTheUsersRights)
{
    // The access service is shared by the whole process, so the previous one is kept and put back
    // at the end. The checks in between are EXPECTs, which carry on after a failure and still
    // reach that line.
    const std::shared_ptr<IUserAccessService> before = UserAccessService();
    auto access = std::make_shared<ServiceContainersAccess>();
    SetUserAccessService(access);
    // Made once and kept while the rights change below: each answer has to be asked of the service
    // anew, not remembered from the first call.
    TRawTableEditorMethodsContainer rawTables;
    EXPECT_TRUE(rawTables.ViewAccessIsGranted());
    EXPECT_TRUE(rawTables.ModifyAccessIsGranted());
    EXPECT_NO_THROW(rawTables.RaiseAccessDeniedExceptionIfModifiedAccessNotGranted());

    access->Denied = {kRawTableRight};
    EXPECT_TRUE(rawTables.ViewAccessIsGranted());
    EXPECT_FALSE(rawTables.ModifyAccessIsGranted());
    EXPECT_NO_THROW(rawTables.RaiseAccessDeniedExceptionIfAccessNotGranted());
    EXPECT_THROW(rawTables.RaiseAccessDeniedExceptionIfModifiedAccessNotGranted(), tb::Exception);

    // The assignment replaces the set, so the modifying right is granted again and only viewing is
    // denied.
    access->Denied = {kRawTableViewRight};
    EXPECT_FALSE(rawTables.ViewAccessIsGranted());
    EXPECT_THROW(rawTables.RaiseAccessDeniedExceptionIfAccessNotGranted(), tb::Exception);
    SetUserAccessService(before);
}

TEST(TaskCommandLine, OnlyKnownSwitchesAreRead)
{
    // Switch names match in any letter case. In the connect value the outer pair of quotes is
    // dropped, the bare quote inside stays and each "&quot;" turns into a quote, which gives My
    // ""shop".
    const TTaskCommandLine line = TTaskCommandLine::Parse({QStringLiteral("/AUTO_TASK=\"9\""),
        QStringLiteral("/connect=\"My \"&quot;shop&quot;\""), QStringLiteral("/post_to_bridge"),
        QStringLiteral("/send_email=\"a@b.example;c@d.example\""), QStringLiteral("/exec=sh"),
        QStringLiteral("plain")});
    EXPECT_TRUE(line.AutoTask);
    EXPECT_EQ(line.TaskId, QStringLiteral("9"));
    EXPECT_EQ(line.Connect, QStringLiteral("My \"\"shop\""));
    EXPECT_TRUE(line.PostToBridge);
    EXPECT_FALSE(line.GetFromBridge);
    EXPECT_EQ(line.SendEmail, QStringLiteral("a@b.example;c@d.example"));
    // Unknown switches and bare words are kept as they were given and in their order, not dropped
    // silently.
    EXPECT_EQ(line.Ignored, (QStringList{QStringLiteral("/exec=sh"), QStringLiteral("plain")}));
    // This check is looser than Parse: the switch's text may stand anywhere inside an argument.
    // The first entry is skipped.
    EXPECT_TRUE(IsAutomatedTaskArguments({QStringLiteral("prog"), QStringLiteral("x/auto_taskY")}));
    EXPECT_FALSE(IsAutomatedTaskArguments({QStringLiteral("/auto_task")}));  // the program path
}

// A queued line read back as the scheduler wrote it: quoted parts keep their
// blanks, "&quot;" is a quote, a value keeps every "=" after the first, the
// first of a twice-given switch counts and an empty value is no switch, also
// when the switch is given again.
TEST(TaskCommandLine, AQueuedLineSplitsAsTheSchedulerWroteIt)
{
    // Blanks and tabs outside quotes part the arguments, and runs of them or an empty pair of
    // quotes add none. Quotes only protect blanks and do not end an argument: /a="x y"z becomes
    // the single part /a=x yz.
    EXPECT_EQ(
        SplitTaskCommandLine(QStringLiteral("  \"/opt/my shop/tillbay\" \"\" /a=\"x y\"z\t/b ")),
        (QStringList{QStringLiteral("/opt/my shop/tillbay"), QStringLiteral("/a=x yz"),
            QStringLiteral("/b")}));
    const TTaskCommandLine line = TTaskCommandLine::ParseText(
        QStringLiteral("\"/opt/my shop/tillbay\" /auto_task=\"auto_backup\" /config=\"a=b=c\" "
                       "/connect=\"Shop &quot;North&quot;\" /connect=\"Other\" /send_email=\"\" "
                       "/get_from_bridge /send_email=\"late@example.test\""));
    EXPECT_TRUE(line.AutoTask);
    EXPECT_EQ(line.TaskId, QStringLiteral("auto_backup"));
    EXPECT_EQ(line.Config, QStringLiteral("a=b=c"));
    EXPECT_EQ(line.Connect, QStringLiteral("Shop \"North\""));
    // The empty first /send_email still uses up the switch, so the later address is not taken
    // either.
    EXPECT_TRUE(line.SendEmail.isEmpty());
    EXPECT_TRUE(line.GetFromBridge);
    EXPECT_FALSE(line.PostToBridge);
    // The line the scheduler writes reads back the same.
    const QString written = line.Text(QStringLiteral("/opt/my shop/tillbay"));
    // The path contains a blank, so Text has to quote it for the split to return it in one piece.
    EXPECT_EQ(SplitTaskCommandLine(written).first(), QStringLiteral("/opt/my shop/tillbay"));
    const TTaskCommandLine again = TTaskCommandLine::ParseText(written);
    // The connect value contains quotes of its own, so this holds only if the writer encodes them
    // again.
    EXPECT_EQ(again.Connect, line.Connect);
    EXPECT_EQ(again.Config, line.Config);
    // The program path at the start of the line is not counted among the ignored arguments.
    EXPECT_TRUE(again.Ignored.isEmpty());
}

}  // namespace tb

#include "app/SingleInstance.h"

namespace tb {

TEST(SingleInstance, LockNameIsPerUserAndFileSafe)
{
    const QString a =
        SingleInstanceName(QStringLiteral("TILLBAYAPP_APPMUTEX"), QStringLiteral("anna"));
    const QString b =
        SingleInstanceName(QStringLiteral("TILLBAYAPP_APPMUTEX"), QStringLiteral("ben"));
    EXPECT_NE(a, b);
    const QString longName = SingleInstanceName(QString(100, u'M'), QStringLiteral("user"));
    // A slash would turn the lock's name into a path through other folders. The long name of 100
    // letters is held to the same rule as the ordinary ones.
    for (const QString& name : {a, b, longName}) {
        EXPECT_FALSE(name.contains(u'/'));
        EXPECT_FALSE(name.contains(u'\n'));
    }
}

}  // namespace tb
