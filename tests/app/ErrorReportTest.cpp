// The exception handler and the error report: the class-name lists, the
// secrets masked in the statements a report shows, the log files it takes,
// and the report posted to the HTTPS sink with the archive's entries checked.
#include "AppTestSupport.h"
#include "SinkPeer.h"

#include "app/AppSettings.h"
#include "app/BalloonHint.h"
#include "app/ExceptionHandler.h"
#include "app/SendErrorReport.h"
#include "foundation/Exception.h"
#include "platform/libzip/ZipArchive.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QProgressDialog>
#include <QtWidgets/QPushButton>

namespace tb {

namespace test {
// Exceptions named like those of the handler's lists.
class EListError : public Exception {
public:
    using Exception::Exception;
};
// It inherits from a listed class but has a name of its own, which tells a match by name from a
// match by inheritance.
class EListErrorChild : public EListError {
public:
    using EListError::EListError;
};
class EIdSocketError : public Exception {
public:
    using Exception::Exception;
};
class EUserAccessDenied : public Exception {
public:
    using Exception::Exception;
};
class EShopFailure : public Exception {
public:
    using Exception::Exception;
};
}  // namespace test

namespace {

using test::TSinkPeer;

// make_exception_ptr stores an object of the static type E, so the pointer carries exactly the
// class named in the call and not its base Exception.
template <class E> std::exception_ptr Raised(const char* AMessage)
{
    return std::make_exception_ptr(E(QString::fromLatin1(AMessage)));
}

// Runs AAction on the first modal window that APick accepts (progress
// windows and the like come and go meanwhile).
void WhenModalOf(
    std::function<bool(QWidget*)> APick, std::function<void(QWidget*)> AAction, int ATries = 1000)
{
    // Call this before the code that opens the window, because that code blocks and the timer then
    // fires inside the modal event loop. The functions are captured by value since this call
    // returns long before they run. Each miss arms a new 10 ms timer with one try less, so 1000
    // tries last about ten seconds. After that it gives up silently and AAction never runs, so
    // callers have to check for its effect.
    QTimer::singleShot(10, [APick, AAction, ATries] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && APick(modal)) {
            AAction(modal);
            return;
        }
        if (ATries > 0)
            WhenModalOf(APick, AAction, ATries - 1);
    });
}

// The texts are joined into one string so that a test can look for a caption without knowing which
// button carries it.
QString ButtonTexts(QWidget* AModal)
{
    QStringList texts;
    for (QPushButton* button : AModal->findChildren<QPushButton*>())
        texts << button->text();
    return texts.join(u'|');
}

QString LabelTexts(QWidget* AModal)
{
    QStringList texts;
    for (QLabel* label : AModal->findChildren<QLabel*>())
        texts << label->text();
    return texts.join(u'\n');
}

class ErrorReportTest : public AppTest {
protected:
    // The base class sets up first; the application's settings are registered on top of that.
    void SetUp() override
    {
        AppTest::SetUp();
        RegisterAppManagerSettings();
    }
    // The structure writer is global, so a lambda left by one test would still be in place for the
    // next.
    void TearDown() override
    {
        SetDatabaseStructureWriter({});
        AppTest::TearDown();
        SetManagerSettingsClass({});
    }
    // Call this before a report is sent. It directs the service host to the local sink and names
    // the certificate authority file for the HTTPS connection, which the test run supplies in
    // TB_TEST_CA_FILE.
    void PointAt(const TSinkPeer& ASink)
    {
        ManagerSettings().SetSettings(ServiceKeys::ServiceHost, ASink.HttpsHost());
        ManagerSettings().SetSettings(ServiceKeys::CaFile, qEnvironmentVariable("TB_TEST_CA_FILE"));
    }
    // The sink records an uploaded file as JSON with its content in Base64. If the upload is
    // missing, the chained toObject calls give empty objects, the name check fails and an empty
    // array is returned instead of a crash.
    static QByteArray Attachment(const QJsonObject& ARequest)
    {
        const QJsonObject file =
            ARequest.value(u"files").toObject().value(u"attachment").toObject();
        EXPECT_EQ(file.value(u"name").toString(), QStringLiteral("attachment.zip"));
        return QByteArray::fromBase64(file.value(u"data").toString().toLatin1());
    }
};

}  // namespace

TEST(MaskSqlSecrets, ValuesOfSecretColumnsAreMasked)
{
    // The pairs cover how a secret is found and where its value ends. In UPDATE and WHERE the
    // column name stands beside the value, and an escaped quote as in a\'b does not end it. In
    // INSERT the position in the column list decides: password is second and salt third, so those
    // places are masked in every row. The comma and bracket inside 'h,2)' must not shift the
    // count, and a whole CONCAT call becomes one '***'. The word password as a value, and the
    // column keyword, stay untouched.
    const struct {
        const char* sql;
        const char* masked;
    } cases[] = {
        {"UPDATE oc_customer SET password = 'x1y2', firstname = 'Ann' WHERE customer_id = '5'",
            "UPDATE oc_customer SET password = '***', firstname = 'Ann' WHERE customer_id = '5'"},
        {"update oc_user set `salt`='a\\'b', `token` = \"t0k\" where user_id=1",
            "update oc_user set `salt`='***', `token` = '***' where user_id=1"},
        {"SELECT * FROM oc_api WHERE `key` = 'k' AND u.password LIKE 'p%'",
            "SELECT * FROM oc_api WHERE `key` = '***' AND u.password LIKE '***'"},
        {"INSERT INTO `oc_customer` (`firstname`, `password`, `salt`, `email`) VALUES "
         "('Ann', 'h1', 's1', 'a@x'), ('Bob', 'h,2)', 's2', 'b@x')",
            "INSERT INTO `oc_customer` (`firstname`, `password`, `salt`, `email`) VALUES "
            "('Ann', '***', '***', 'a@x'), ('Bob', '***', '***', 'b@x')"},
        {"INSERT INTO oc_api (username, `key`, status) VALUES ('Default', CONCAT('a', 'b'), 1)",
            "INSERT INTO oc_api (username, `key`, status) VALUES ('Default', '***', 1)"},
        {"UPDATE oc_product SET model = 'password' WHERE keyword = 'x'",
            "UPDATE oc_product SET model = 'password' WHERE keyword = 'x'"},
        {"INSERT INTO oc_product (model, price) VALUES ('M1', 2.5)",
            "INSERT INTO oc_product (model, price) VALUES ('M1', 2.5)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MaskSqlSecrets(QString::fromLatin1(c.sql)), QString::fromLatin1(c.masked))
            << c.sql;
}

TEST(ReportLogFiles, TheLastFiveDaysOfTheCurrentMonth)
{
    // With 7 March as today, 2 March is five days back and still taken, while 1 March is six days
    // back and dropped. The file of 7 March 2023 shows that the year counts as well as the day and
    // month.
    const QDate today(2024, 3, 7);
    const auto at = [](int AYear, int AMonth, int ADay) {
        return QDateTime(QDate(AYear, AMonth, ADay), QTime(12, 0));
    };
    const QList<TLogFileInfo> files = {{QStringLiteral("today.log"), at(2024, 3, 7)},
        {QStringLiteral("five.log"), at(2024, 3, 2)}, {QStringLiteral("six.log"), at(2024, 3, 1)},
        {QStringLiteral("lastmonth.log"), at(2024, 2, 29)},
        {QStringLiteral("lastyear.log"), at(2023, 3, 7)}};
    EXPECT_EQ(SelectReportLogFiles(files, today),
        (QStringList{QStringLiteral("today.log"), QStringLiteral("five.log")}));
    // Yesterday was the last day of the previous month: not taken.
    EXPECT_TRUE(
        SelectReportLogFiles({{QStringLiteral("y.log"), at(2024, 2, 29)}}, QDate(2024, 3, 1))
            .isEmpty());
}

TEST_F(ErrorReportTest, TheListsDecideByTheExactClassName)
{
    TExceptionHandler handler;
    // The name comes without its namespaces, although the class lives in tb::test; the handler's
    // lists are compared with this short form.
    EXPECT_EQ(TExceptionHandler::ExceptionClassName(Raised<test::EListError>("x")),
        QStringLiteral("EListError"));

    // Skipped: logged, nothing shown.
    handler.OnApplicationException(nullptr, Raised<test::EListError>("index out of range"));
    EXPECT_EQ(Services->TextsOf(QStringLiteral("Skipped Exception")),
        QStringList{
            QStringLiteral("Exception: class - \"EListError\", Message: index out of range")});
    // Silent: not even logged.
    const int before = Services->AddLogStrCalls.load();
    handler.OnApplicationException(nullptr, Raised<test::EIdSocketError>("reset"));
    EXPECT_EQ(Services->AddLogStrCalls.load(), before);

    // A descendant of a listed class is not skipped: the report is offered.
    QString offered;
    // The callback is queued before the exception is handed over, since OnApplicationException
    // does not return until the box is closed. That blocking also makes it sound to capture the
    // locals by reference.
    WhenModal([&](QWidget* AModal) {
        offered = ButtonTexts(AModal);
        EXPECT_TRUE(LabelTexts(AModal).contains(QStringLiteral("child of a listed class")));
        // Another exception while the box is up is neither logged nor
        // offered; the access-denied message still shows.
        handler.OnApplicationException(nullptr, Raised<test::EShopFailure>("nested"));
        QString denied;
        // The access-denied message blocks too, so its own callback is queued first. It runs
        // within the outer callback, while the report box is still open beneath it.
        WhenModal([&denied](QWidget* ABox) {
            denied = LabelTexts(ABox);
            ABox->close();
        });
        handler.OnApplicationException(nullptr, Raised<test::EUserAccessDenied>("No rights"));
        EXPECT_TRUE(denied.contains(QStringLiteral("No rights"))) << denied.toStdString();
        // The button is found by its object name, which does not depend on the caption. Clicking
        // it closes the box and lets the outer OnApplicationException call return.
        for (QPushButton* button : AModal->findChildren<QPushButton*>()) {
            if (button->objectName() == QStringLiteral("Close"))
                button->click();
        }
    });
    handler.OnApplicationException(
        nullptr, Raised<test::EListErrorChild>("child of a listed class"));
    EXPECT_TRUE(offered.contains(QStringLiteral("Send Error Report"))) << offered.toStdString();
    // The count has to be back at zero after the nested calls, otherwise the handler would go on
    // treating later exceptions as nested ones.
    EXPECT_EQ(handler.HandleInProgress(), 0);
    const QStringList logged =
        Services->TextsOf(QStringLiteral("TExceptionHanlder.OnApplicationException()"));
    // The assertion stops the test here, because first() must not be called on an empty list.
    ASSERT_FALSE(logged.isEmpty());
    EXPECT_TRUE(logged.first().contains(QStringLiteral("child of a listed class")));
    // All entries under this tag are joined, so the nested exception would be noticed in whichever
    // entry it appeared.
    EXPECT_FALSE(Services->TextsOf(QStringLiteral("TExceptionHanlder.OnApplicationException()"))
                     .join(u' ')
                     .contains(QStringLiteral("nested")));
}

TEST_F(ErrorReportTest, AReportPostsItsFieldsAndOnlyTheChosenEntries)
{
    TSinkPeer sink(QStringLiteral("report"));
    PointAt(sink);
    QDir().mkpath(DataDir() + QStringLiteral("/Logs"));
    // A log line is written so that there is a log file to take. Its absence from the first
    // archive is then due to the choice, and the second archive can be expected to contain it.
    WriteLog(QStringLiteral("a line for the log file"));
    // This writer reports failure and creates no file, so the first archive has no structure
    // script to include.
    SetDatabaseStructureWriter(
        [](TMySqlConnection&, const QString&, QStringList&) { return false; });

    TSendErrorReport report;
    report.IsExceptionReport = true;
    // The empty first line is deliberate: it separates the technical lines from those above and is
    // checked as the last but one line of details.txt.
    report.TechnicalInformation() << QString() << QStringLiteral("EShopFailure: boom");
    QImage shot(40, 30, QImage::Format_RGB32);
    shot.fill(Qt::darkCyan);
    report.SetScreenshot(shot);
    report.AddDescription(QStringLiteral("The product list stays empty"));
    TErrorReportChoice choice;
    choice.Description = QStringLiteral("The product list stays empty");
    // Only the log files are switched off. The screenshot and the technical information stay at
    // their defaults, and the entries checked below show that these defaults include them.
    choice.AddLogFiles = false;
    // BuildArchive returns the path of the finished zip file, and PostReport sends that file, so
    // the two have to run in this order.
    const QString archive = report.BuildArchive(choice);
    EXPECT_EQ(
        report.PostReport(archive, false), QStringLiteral("Your report is sent successfully"));

    // Exactly one request must have arrived. The assertion also protects the call of first()
    // below.
    ASSERT_EQ(sink.Requests().size(), 1);
    const QJsonObject request = sink.Requests().first();
    EXPECT_EQ(request.value(u"method").toString(), QStringLiteral("POST"));
    EXPECT_TRUE(request.value(u"content_type")
                    .toString()
                    .startsWith(QStringLiteral("multipart/form-data")));
    // The action and the hash are read with Get, apart from the post fields that carry the report.
    // The hash is only checked for being there, not for its value.
    EXPECT_EQ(
        TSinkPeer::Get(request, QStringLiteral("action")), QStringLiteral("send_error_report"));
    EXPECT_FALSE(TSinkPeer::Get(request, QStringLiteral("hash")).isEmpty());
    const QJsonObject post = request.value(u"post").toObject();
    EXPECT_TRUE(post.value(u"subject")
                    .toString()
                    .startsWith(QStringLiteral("Vantrope Tillbay for OpenCart - ")));
    // The ending follows from IsExceptionReport set above; a report the user starts by hand ends
    // in [manual report] instead.
    EXPECT_TRUE(post.value(u"subject").toString().endsWith(QStringLiteral(" - [exception]")));
    const QByteArray zip = Attachment(request);
    // The list is compared as a whole, so an extra entry such as a log file fails the test as
    // surely as a missing one, and the order counts too.
    EXPECT_EQ(ZipEntryNames(zip),
        (QStringList{QStringLiteral("details.txt"), QStringLiteral("screenshot.jpg")}));
    const QStringList lines = QString::fromUtf8(ZipEntry(zip, QStringLiteral("details.txt")))
                                  .split(QStringLiteral("\r\n"));
    // This guards the indexed access below. Three lines of description, two on the environment and
    // two technical ones make seven, so at least one more must stand between them.
    ASSERT_GE(lines.size(), 8);
    EXPECT_EQ(lines.mid(0, 3),
        (QStringList{QStringLiteral("Description of problem:"),
            QStringLiteral("The product list stays empty"),
            QStringLiteral("---------------------------------------")}));
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("Is administrator: ")));
    EXPECT_TRUE(lines[4].startsWith(QStringLiteral("Application full path: ")));
    EXPECT_EQ(lines.mid(lines.size() - 2),
        (QStringList{QString(), QStringLiteral("EShopFailure: boom")}));
    // The description field repeats details.txt line for line, so the text can be read without
    // opening the archive.
    EXPECT_EQ(post.value(u"description").toString().split(QStringLiteral("\r\n")), lines);
    // JPEG is lossy, so the picture is only checked for being decodable and not compared with the
    // original pixels.
    EXPECT_FALSE(QImage::fromData(ZipEntry(zip, QStringLiteral("screenshot.jpg"))).isNull());

    // Logs and structure chosen, screenshot and technical lines left out.
    SetDatabaseStructureWriter([](TMySqlConnection&, const QString& AFile, QStringList&) {
        QFile file(AFile);
        return file.open(QIODevice::WriteOnly)
            && file.write("CREATE TABLE `oc_product` (x int);") > 0;
    });
    TErrorReportChoice other;
    other.AddScreenshot = false;
    other.AddTechnicalInformation = false;
    other.Description = QStringLiteral("second");
    TSendErrorReport second;
    second.AddDescription(other.Description);
    // This archive is never posted; it is read straight from the path that BuildArchive returned.
    const QString secondArchive = second.BuildArchive(other);
    QFile file(secondArchive);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray secondZip = file.readAll();
    const QStringList names = ZipEntryNames(secondZip);
    // Two entries are the minimum for reading names[1]. More are accepted, since the number of log
    // files is not fixed.
    ASSERT_GE(names.size(), 2);
    EXPECT_EQ(names.first(), QStringLiteral("details.txt"));
    EXPECT_TRUE(names[1].endsWith(QStringLiteral(".log"))) << names.join(u',').toStdString();
    EXPECT_FALSE(names.contains(QStringLiteral("screenshot.jpg")));
    // The full text is compared: with the technical information left out, it ends at the dashes
    // without a final line break and without the lines on the environment.
    EXPECT_EQ(QString::fromUtf8(ZipEntry(secondZip, QStringLiteral("details.txt"))),
        QStringLiteral(
            "Description of problem:\r\nsecond\r\n---------------------------------------"));
    // No main connection here: no structure script either.
    EXPECT_FALSE(names.contains(QStringLiteral("databasestructure.sql")));
    // The folder must be readable for its owner and closed to other users of the machine, since a
    // report can hold private data.
    const QString folder = second.TempFolderPath();
    EXPECT_TRUE(QFileInfo(folder).permissions().testFlag(QFileDevice::ReadOwner));
    EXPECT_FALSE(QFileInfo(folder).permissions().testFlag(QFileDevice::ReadOther));
}

TEST_F(ErrorReportTest, AManualReportNeedsADescriptionAndShowsTheServicesAnswer)
{
    TSinkPeer sink(QStringLiteral("report"));
    // The sink now answers with a refusal, and the part after the bar has to reach the user in a
    // message box.
    sink.SetReply("0|Too many reports today");
    PointAt(sink);
    bool refused = false;
    QString answer;
    WhenModal([&](QWidget* AModal) {
        auto* dialog = qobject_cast<TfmSendErrorReport*>(AModal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_FALSE(dialog->cbAddScreenshot()->isVisible());  // no screenshot
        EXPECT_FALSE(dialog->cbAddDatabaseStructure()->isVisible());
        EXPECT_TRUE(dialog->cbAddLogFiles()->isVisible());
        SaveScreenshot(dialog, QStringLiteral("error-report"));
        // The description is still empty, so this click must leave the dialog open and show one
        // balloon hint. Visibility is recorded now because it can't be read once the dialog has
        // closed.
        dialog->bbOk()->click();
        refused = dialog->isVisible();
        EXPECT_EQ(THintController::Instance().OpenHints().size(), 1);
        dialog->mDescription()->setPlainText(QStringLiteral("Prices are rounded wrongly"));
        // Without the log files, and with no screenshot to add, details.txt is the only entry left
        // for the last check.
        dialog->cbAddLogFiles()->setChecked(false);
        // The second click sends the report and may not return before the answer is closed, so the
        // callback is queued first. The answer box has no type of its own to ask for; it is
        // recognised as a modal window that is neither the report dialog nor the progress window.
        WhenModalOf(
            [](QWidget* ABox) {
                return !qobject_cast<TfmSendErrorReport*>(ABox)
                    && !qobject_cast<QProgressDialog*>(ABox);
            },
            [&answer](QWidget* ABox) {
                answer = LabelTexts(ABox);
                ABox->close();
            });
        dialog->bbOk()->click();
    });
    // This blocks until the dialog is done, so refused and answer are filled in by the time it
    // returns.
    ShowManualErrorReport();
    EXPECT_TRUE(refused);
    EXPECT_TRUE(answer.contains(QStringLiteral("Too many reports today"))) << answer.toStdString();
    // One request, not two: the refused first click must not have sent anything.
    ASSERT_EQ(sink.Requests().size(), 1);
    const QJsonObject post = sink.Requests().first().value(u"post").toObject();
    EXPECT_TRUE(post.value(u"subject").toString().endsWith(QStringLiteral(" - [manual report]")));
    EXPECT_TRUE(post.value(u"description")
                    .toString()
                    .startsWith(QStringLiteral(
                        "Description of problem:\r\nPrices are rounded wrongly\r\n")));
    EXPECT_EQ(ZipEntryNames(Attachment(sink.Requests().first())),
        QStringList{QStringLiteral("details.txt")});
}

}  // namespace tb
