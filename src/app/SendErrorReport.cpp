/*
 * Gathers a problem report, lets the user choose its parts and uploads them as one zip file over
 * HTTPS. The report object records the state of the program when it is created; the dialog then
 * returns a choice, BuildArchive() writes the zip and PostReport() sends it from a worker thread
 * while a local event loop keeps the windows alive. BuildArchive() comes before PostReport(), as
 * it leaves the details text the upload repeats. Files are made in a temporary folder that the
 * destructor removes. Separate functions mask values in SQL text and pick the recent log files.
 */
#include "app/SendErrorReport.h"

#include "app/AnalyticTracker.h"
#include "app/AppSettings.h"
#include "app/CheckForNewVersion.h"
#include "app/ComponentUtils.h"
#include "app/Constants.h"
#include "app/DataRelatedMethods.h"
#include "app/HTMLMessageDialog.h"
#include "app/MessageDialogs.h"
#include "foundation/DataFolder.h"
#include "foundation/Log.h"
#include "foundation/LogFacade.h"
#include "foundation/ServiceInterfaces.h"
#include "foundation/TbEnvironment.h"
#include "platform/curl/KqHTTP.h"
#include "platform/libzip/ZipArchive.h"
#include "platform/widgets/GradientPanel.h"

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QProgressDialog>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

#include <QtGui/QPixmap>

#include <atomic>
#include <climits>
#include <mutex>

namespace tb {

namespace {

// Empty until SetDatabaseStructureWriter() is called; without a writer, reports go out with no
// structure file.
TDatabaseStructureWriter& StructureWriter()
{
    static TDatabaseStructureWriter writer;
    return writer;
}

const QString kHyphens = QStringLiteral("---------------------------------------");

// Decides by the column's name alone. Backticks and the table name are removed first:
// "`users`.`api_key`" becomes "api_key", which matches. The pattern covers the whole name, so
// "key" matches but "keyboard" does not.
bool IsSecretColumn(const QString& AName)
{
    static const QRegularExpression secret(
        QStringLiteral(
            "^(?:.*password.*|.*passwd.*|salt|.*token.*|key|.*_key|api_?key|.*secret.*)$"),
        QRegularExpression::CaseInsensitiveOption);
    QString name = AName.trimmed();
    name.remove(u'`');
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot >= 0)
        name = name.mid(dot + 1);
    return secret.match(name).hasMatch();
}

// One value of a VALUES tuple starting at AFrom: its end (exclusive).
qsizetype ValueEnd(const QString& AText, qsizetype AFrom)
{
    qsizetype i = AFrom;
    // Commas inside brackets belong to the value. In "CONCAT('a,b', 1), 2" the value ends at the
    // comma after the closing bracket.
    int depth = 0;
    while (i < AText.size()) {
        const QChar c = AText[i];
        // Brackets and commas in quotes do not count. A doubled quote closes the string and opens
        // the next one at once, so the value goes on; a backslash skips the character after it.
        // With an unclosed quote the result can lie past the end of the text, which is why callers
        // compare with >=.
        if (c == u'\'' || c == u'"') {
            ++i;
            while (i < AText.size() && AText[i] != c) {
                if (AText[i] == u'\\')
                    ++i;
                ++i;
            }
            ++i;
            continue;
        }
        if (c == u'(')
            ++depth;
        else if (c == u')') {
            // A closing bracket that was not opened within the value ends the tuple, and so the
            // value.
            if (depth == 0)
                return i;
            --depth;
        } else if (c == u',' && depth == 0)
            return i;
        ++i;
    }
    return i;
}

// Masks by position: the column list gives one flag for each name, and each tuple's values are
// counted against those flags. "INSERT INTO users (id, password) VALUES (1, 'abc')" gives the
// flags false and true, and its tuple becomes "(1, '***')".
QString MaskInsertRows(const QString& ASql)
{
    static const QRegularExpression insert(
        QStringLiteral("\\b(?:INSERT|REPLACE)\\s+(?:IGNORE\\s+)?(?:INTO\\s+)?[^\\s(]+\\s*\\(([^)]*)"
                       "\\)\\s*VALUES\\s*"),
        QRegularExpression::CaseInsensitiveOption);
    QString out = ASql;
    qsizetype from = 0;
    while (true) {
        const QRegularExpressionMatch match = insert.match(out, from);
        if (!match.hasMatch())
            break;
        const QStringList columns = match.captured(1).split(u',');
        QList<bool> secret;
        bool any = false;
        for (const QString& column : columns) {
            secret << IsSecretColumn(column);
            any = any || secret.last();
        }
        qsizetype i = match.capturedEnd(0);
        // Tuple after tuple: "(v1, v2), (v1, v2)".
        while (i < out.size()) {
            while (i < out.size() && out[i].isSpace())
                ++i;
            if (i >= out.size() || out[i] != u'(')
                break;
            ++i;
            for (int column = 0; i < out.size(); ++column) {
                while (i < out.size() && out[i].isSpace())
                    ++i;
                const qsizetype end = ValueEnd(out, i);
                // A tuple may hold more values than there are named columns; the size test keeps
                // the index within the list.
                if (any && column < secret.size() && secret[column]) {
                    out.replace(i, end - i, QStringLiteral("'***'"));
                    // The replacement is five characters long with its quotes, so this lands just
                    // behind it whatever the length of the old value.
                    i += 5;
                } else {
                    i = end;
                }
                if (i >= out.size() || out[i] == u')')
                    break;
                ++i;  // the comma
            }
            ++i;  // the closing bracket
            while (i < out.size() && out[i].isSpace())
                ++i;
            // A comma announces another tuple; anything else ends the statement's rows.
            if (i < out.size() && out[i] == u',')
                ++i;
            else
                break;
        }
        // The search resumes behind the rows just handled. This moves it forward on each round, so
        // the loop ends, and a value that contains the text of an INSERT is not taken for a
        // statement.
        from = i;
    }
    return out;
}

// Lines of the report's exception part, or the active form's names.
QString QuotedName(const QObject* AObject)
{
    return u'"' + AObject->objectName() + u'"';
}

}  // namespace

void SetDatabaseStructureWriter(TDatabaseStructureWriter AWriter)
{
    // Replaces the earlier writer; an empty function takes it away.
    StructureWriter() = std::move(AWriter);
}

QString MaskSqlSecrets(const QString& ASql)
{
    // column = 'value' (also `column`, table.column and "value").
    static const QRegularExpression assignment(
        QStringLiteral("((?:`?\\w+`?\\.)?`?(\\w+)`?\\s*(?:=|<=>|\\bLIKE\\b)\\s*)('(?:[^'\\\\]|\\\\."
                       "|'')*'|\"(?:[^\"\\\\]|\\\\.)*\")"),
        QRegularExpression::CaseInsensitiveOption);
    // Copies the text piece by piece around the masked literals. In "SET name='abc',
    // password='x1'" the first match is skipped and the second copies everything up to its
    // literal, giving "SET name='abc', password='***'".
    QString out;
    qsizetype last = 0;
    QRegularExpressionMatchIterator it = assignment.globalMatch(ASql);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        // The copy position stays where it is, so the skipped text goes out with the next piece or
        // the tail.
        if (!IsSecretColumn(match.captured(2)))
            continue;
        out += ASql.mid(last, match.capturedStart(3) - last) + QStringLiteral("'***'");
        last = match.capturedEnd(3);
    }
    out += ASql.mid(last);
    // The rows of INSERT and REPLACE have no "column = value" form and need a pass of their own.
    return MaskInsertRows(out);
}

// Picks files created in the current month and at most five days ago. On the 20th these are the
// files from the 15th on; on the 2nd just those of the 1st and 2nd, as the month before is left
// out.
QStringList SelectReportLogFiles(const QList<TLogFileInfo>& AFiles, const QDate& AToday)
{
    QStringList result;
    for (const TLogFileInfo& file : AFiles) {
        // Compared as local dates, because the given day is a local one too.
        const QDate created = file.Created.toLocalTime().date();
        if (!created.isValid() || created.year() != AToday.year()
            || created.month() != AToday.month())
            continue;
        if (AToday.day() - created.day() <= 5)
            result << file.FileName;
    }
    return result;
}

// ---------------------------------------------------------------- report

TSendErrorReport::TSendErrorReport(QObject* AOwner) : QObject(AOwner)
{
    FTechnicalInformation << QStringLiteral("Is administrator: ")
            + (IsAdministrator() ? QStringLiteral("Yes") : QStringLiteral("No"));
    const QString report = GetSystemReport();
    for (const QString& line : report.split(QStringLiteral("\r\n"))) {
        if (!line.isEmpty())
            FTechnicalInformation << line;
    }
    // The focus is read here, so the report object must be created before its dialog opens;
    // otherwise the dialog itself would be named as the top form.
    if (QWidget* form = QApplication::activeWindow()) {
        FTechnicalInformation << QStringLiteral("Top form: ") + QuotedName(form);
        if (QWidget* control = form->focusWidget())
            FTechnicalInformation << QStringLiteral("Active control: ") + QuotedName(control);
    }
    if (QMdiArea* area = MainMdiArea()) {
        if (QMdiSubWindow* child = area->activeSubWindow(); child && child->widget()) {
            FTechnicalInformation << QStringLiteral("Top child form: ")
                    + QuotedName(child->widget());
            if (QWidget* control = child->widget()->focusWidget())
                FTechnicalInformation
                    << QStringLiteral("Active child form control: ") + QuotedName(control);
        }
    }
}

TSendErrorReport::~TSendErrorReport()
{
    // An exception leaving a destructor would end the program, so failures are just logged.
    try {
        if (!FDatabaseStructureFile.isEmpty())
            QFile::remove(FDatabaseStructureFile);
        FTempFolder.reset();  // removes the folder with what is left in it
    } catch (...) {
        LogException(std::current_exception(), QStringLiteral("TSendErrorReport.Destroy"));
    }
}

QString TSendErrorReport::TempFolderPath()
{
    // Made on first use, so a report that is cancelled early leaves no folder behind.
    if (!FTempFolder) {
        // A private folder (mode 0700) of a name nobody can guess.
        FTempFolder = std::make_unique<QTemporaryDir>(
            QDir(QDir::tempPath()).filePath(QStringLiteral("tillbay-report-XXXXXX")));
    }
    // An empty result means that the folder could not be made, and callers test for it. The slash
    // at the end lets them append a file name directly.
    return FTempFolder->isValid() ? FTempFolder->path() + u'/' : QString();
}

QString TSendErrorReport::DatabaseStructureFile()
{
    // The structure is written once per report. The dialog's details view and BuildArchive() thus
    // use the same file, and what the user looked at is what is sent.
    if (FStructureTried)
        return FDatabaseStructureFile;
    // Set before the attempt, so a failed one is remembered as well and not repeated.
    FStructureTried = true;
    const auto data = DataRelatedMethods();
    TMySqlConnection* connection = data ? data->GetMainDataConnection() : nullptr;
    const QString folder = TempFolderPath();
    if (!connection || folder.isEmpty() || !StructureWriter())
        return {};
    const QString file = folder + QStringLiteral("databasestructure.sql");
    QStringList errors;
    try {
        if (StructureWriter()(*connection, file, errors))
            FDatabaseStructureFile = file;
        else
            LogStr(errors.join(QStringLiteral("\r\n")),
                QStringLiteral("TSendErrorReport.DatabaseStructureFile"));
    } catch (...) {
        LogException(
            std::current_exception(), QStringLiteral("TSendErrorReport.DatabaseStructureFile"));
    }
    return FDatabaseStructureFile;
}

void TSendErrorReport::AddDescription(const QString& ADescription)
{
    if (ADescription.trimmed().isEmpty())
        return;
    // Each line goes to the front, so they are inserted in reverse: the result reads heading,
    // description, hyphens and then the technical lines. A second call would put another block on
    // top.
    FTechnicalInformation.insert(0, kHyphens);
    FTechnicalInformation.insert(0, ADescription);
    FTechnicalInformation.insert(0, QStringLiteral("Description of problem:"));
}

QString TSendErrorReport::Subject() const
{
    return Constants().GetInternalProjectName() + QStringLiteral(" - ")
        + GetModuleVersionStr({}, false) + QStringLiteral(" - ")
        + (IsExceptionReport ? QStringLiteral("[exception]") : QStringLiteral("[manual report]"));
}

QStringList TSendErrorReport::ReportLogFiles() const
{
    const QDir logs(GetLogsDir());
    if (!logs.exists())
        return {};
    CloseLogStreams();
    QList<TLogFileInfo> files;
    for (const QFileInfo& info : logs.entryInfoList({QStringLiteral("*.log")}, QDir::Files)) {
        // Not every file system records a creation time; the last change stands in for it.
        const QDateTime created =
            info.birthTime().isValid() ? info.birthTime() : info.lastModified();
        files.append({info.absoluteFilePath(), created});
    }
    return SelectReportLogFiles(files, QDate::currentDate());
}

// Writes the chosen parts into "attachment.zip" and returns its path; the caller removes the file.
// Logs and structure need both the user's choice and the report's own permission. Parts that turn
// out empty are left out, while a missing folder throws.
QString TSendErrorReport::BuildArchive(const TErrorReportChoice& AChoice)
{
    const QString folder = TempFolderPath();
    if (folder.isEmpty())
        throw Exception(QStringLiteral("The report's temporary folder cannot be made"));
    const QString archive = folder + QStringLiteral("attachment.zip");
    TZipWriter zip(archive);
    QStringList details = FTechnicalInformation;
    // The technical lines already start with the description when AddDescription() has run. If the
    // user declines them, the text is built again from the description alone.
    if (!AChoice.AddTechnicalInformation) {
        details.clear();
        if (!AChoice.Description.trimmed().isEmpty())
            details << QStringLiteral("Description of problem:") << AChoice.Description << kHyphens;
    }
    FDetails = details.join(QStringLiteral("\r\n"));
    zip.AddData(QStringLiteral("details.txt"), FDetails.toUtf8());
    if (AChoice.AddLogFiles && CanAddLogFiles) {
        for (const QString& file : ReportLogFiles())
            zip.AddFile(QFileInfo(file).fileName(), file);
    }
    if (AChoice.AddScreenshot && !FScreenshot.isNull()) {
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        // The low JPEG quality, 45 of 100, keeps the upload small.
        if (FScreenshot.save(&buffer, "JPG", 45))
            zip.AddData(QStringLiteral("screenshot.jpg"), jpeg);
    }
    if (AChoice.AddDatabaseStructure && CanAddDatabaseStructure) {
        const QString structure = DatabaseStructureFile();
        if (!structure.isEmpty())
            zip.AddFile(QStringLiteral("databasestructure.sql"), structure);
    }
    // The zip is completed on closing, and PostReport() reads it back from disk, so this must
    // happen before the path is returned.
    zip.Close();
    return archive;
}

// Returns the text to show to the user: success, the server's message or the error of the
// transfer. It blocks the caller until the upload ends, yet events are still handled meanwhile. An
// unreadable archive throws.
QString TSendErrorReport::PostReport(const QString& AArchive, bool AShowProgress)
{
    QString url = Constants().GetUrlSendErrorReport();
    url.replace(QStringLiteral("%s"), TAnalyticTrackerOptions::ProgramClientID());
    // Tested on the finished address and before the archive is opened, so nothing is sent over
    // another protocol.
    if (!url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        return QStringLiteral("Error reports are sent over HTTPS only");

    QFile file(AArchive);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Cannot read \"%1\"").arg(AArchive));
    TKqMultipartForm form;
    form.AddFormField(QStringLiteral("subject"), Subject().toUtf8(), {}, QStringLiteral("UTF-8"));
    // The same text as details.txt: what the user chose to send.
    const QString details =
        FDetails.isNull() ? FTechnicalInformation.join(QStringLiteral("\r\n")) : FDetails;
    form.AddFormField(QStringLiteral("description"), details.toUtf8(), {}, QStringLiteral("UTF-8"));
    form.AddFile(QStringLiteral("attachment"), QStringLiteral("attachment.zip"), file.readAll(),
        QStringLiteral("application/zip"));

    TKqHTTP http;
    // Comes before the setup is filled, because the proxy is copied from this object below.
    SetHttpProxyParams(http);
    TKqHttpSetup setup;
    setup.SSLVersion = TKqTlsChoice::Auto;
    setup.CaFile = ServiceSetting(ServiceKeys::CaFile);
    setup.Proxy = http.Proxy();
    http.Setup(&setup);
    // Shared between the transfer's callback and the timer that updates the dialog, hence atomic.
    // The form's size serves as the total until the transfer reports its own.
    std::atomic<qint64> sent{0}, total{form.Size()};
    http.SetOnWork([&](const TKqTransferProgress& AProgress) {
        sent = AProgress.Uploaded;
        if (AProgress.UploadTotal > 0)
            total = AProgress.UploadTotal;
        return true;
    });

    QByteArray answer;
    QString error;
    std::mutex lock;
    // The worker uses this function's locals by reference, so the function must not return before
    // worker->wait(). Exceptions are turned into text here, since one that leaves the thread would
    // end the program.
    std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            const QByteArray reply = http.Post(url, form);
            std::lock_guard guard(lock);
            answer = reply;
        } catch (const std::exception& E) {
            std::lock_guard guard(lock);
            error = ExceptionText(E);
        }
    }));
    std::unique_ptr<QProgressDialog> progress;
    if (AShowProgress) {
        progress = std::make_unique<QProgressDialog>(QApplication::activeWindow());
        progress->setWindowTitle(Constants().GetDisplayProjectName());
        progress->setWindowModality(Qt::ApplicationModal);
        progress->setMinimumDuration(0);
        // Without these two settings the dialog would close at 100 percent, while the server's
        // answer is still awaited.
        progress->setAutoClose(false);
        progress->setAutoReset(false);
        // Runs in the calling thread and aborts the request the worker is in; the worker then
        // finishes and ends the loop below.
        connect(
            progress.get(), &QProgressDialog::canceled, progress.get(), [&http] { http.Abort(); });
        progress->show();
    }
    QEventLoop loop;
    // Connected before the thread starts. The signal comes from the worker and is queued to this
    // thread, so it is not lost even if the worker ends before loop.exec().
    connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    QTimer tick;
    connect(&tick, &QTimer::timeout, &loop, [&] {
        if (!progress)
            return;
        // At least 1, because a range from 0 to 0 turns the bar into a busy indicator.
        const qint64 all = qMax<qint64>(1, total.load());
        progress->setMaximum(int(qMin<qint64>(all, INT_MAX)));
        progress->setValue(int(qMin<qint64>(sent.load(), all)));
        progress->setLabelText(
            QStringLiteral("Uploading... (%1 of %2 bytes)").arg(sent.load()).arg(all));
    });
    tick.start(100);
    worker->start();
    loop.exec();
    // From here on the worker is done, so the answer and the error can be read without the lock.
    worker->wait();
    progress.reset();

    const QString text = QString::fromUtf8(answer);
    // No answer: the caller gets the error text, which is itself empty if the server replied with
    // nothing.
    if (text.isEmpty())
        return error;
    // The answer's first character tells the outcome. For any other than "1" the first two
    // characters are dropped and the rest is shown, so "0:Too large" gives "Too large"; the length
    // is capped at 262144 characters.
    if (text.startsWith(u'1'))
        return QStringLiteral("Your report is sent successfully");
    return text.mid(2, 262144);
}

void TSendErrorReport::ShowSendErrorForm()
{
    TfmSendErrorReport dialog(QApplication::activeWindow());
    dialog.DescriptionIsRequired = DescriptionIsRequired;
    dialog.SetCanAddLogFiles(CanAddLogFiles);
    dialog.SetCanAddDatabaseStructure(CanAddDatabaseStructure);
    dialog.SetTechnicalInformation(FTechnicalInformation.join(QStringLiteral("\r\n")));
    dialog.SetScreenShot(FScreenshot);
    // Called when the user opens the details, so the structure is not written just because the
    // dialog appears.
    dialog.OnShowDatabaseStructure = [this] {
        const QString file = DatabaseStructureFile();
        QFile structure(file);
        return !file.isEmpty() && structure.open(QIODevice::ReadOnly)
            ? QString::fromUtf8(structure.readAll())
            : QString();
    };
    if (!dialog.ExecuteMod())
        return;
    const TErrorReportChoice choice = dialog.Choice();
    // Must come before BuildArchive(), which copies the technical lines including this
    // description.
    AddDescription(choice.Description);
    QString archive;
    try {
        archive = BuildArchive(choice);
        const QString answer = PostReport(archive, true);
        QFile::remove(archive);
        ShowMessageInformation(answer);
    } catch (...) {
        // The path is still empty if BuildArchive() failed; then there is no file to name here and
        // the destructor clears the folder.
        if (!archive.isEmpty())
            QFile::remove(archive);
        LogException(std::current_exception(), QStringLiteral("TGetPostPhp.SendErrorReport"));
    }
}

void ShowManualErrorReport()
{
    TSendErrorReport report;
    report.DescriptionIsRequired = true;
    report.CanAddLogFiles = true;
    // Hides the structure choice in the dialog and keeps the file out of the archive.
    report.CanAddDatabaseStructure = false;
    report.IsExceptionReport = false;
    report.ShowSendErrorForm();
}

// ---------------------------------------------------------------- dialog

TfmSendErrorReport::TfmSendErrorReport(QWidget* AOwner)
    : TfmDialogBase(AOwner, QStringLiteral("Error Reporting"))
{
    setObjectName(QStringLiteral("fmSendErrorReport"));
    SetFormDescription(QStringLiteral(
        "Report an error or incompatibility of your software. No private data will be sent."));
    bbOk()->setText(QStringLiteral("&Send Report"));
    bbOk()->setFixedSize(110, 25);
    auto* layout = new QVBoxLayout(ContentPanel());
    layout->setContentsMargins(10, 8, 10, 8);
    FWarning = new QLabel(
        QStringLiteral(
            "Please download recent version of the software before submitting your report"),
        ContentPanel());
    FWarning->setObjectName(QStringLiteral("lblNewVersionWarning"));
    FWarning->setAlignment(Qt::AlignCenter);
    FWarning->setWordWrap(true);
    FWarning->setStyleSheet(QStringLiteral("color: #0033cc; font-weight: bold;"));
    // Hidden until showEvent() knows whether there is a newer version.
    FWarning->hide();
    layout->addWidget(FWarning);
    layout->addWidget(new QLabel(QStringLiteral("Description"), ContentPanel()));
    FDescription = new QPlainTextEdit(ContentPanel());
    FDescription->setObjectName(QStringLiteral("mDescription"));
    FDescription->setPlaceholderText(QStringLiteral("What did you do, and what happened?"));
    layout->addWidget(FDescription, 1);

    // The boxes start ticked, so a part is sent unless the user takes it out or it is not
    // available.
    const auto check = [this](const char* AName, const QString& AText) {
        auto* box = new QCheckBox(AText, ContentPanel());
        box->setObjectName(QString::fromLatin1(AName));
        box->setChecked(true);
        return box;
    };
    FAddScreenshot = check("cbAddScreenshot", QStringLiteral("Add screenshot"));
    FAddDatabaseStructure =
        check("cbAddDatabaseStructure", QStringLiteral("Add database structure"));
    FAddTechnicalInformation =
        check("cbAddTechnicalInformation", QStringLiteral("Add Technical information"));
    FAddLogFiles = check("cbAddLogFiles", QStringLiteral("Add Log Files"));
    // The picture is read when the link is clicked, so one set after construction is shown.
    FScreenshotGroup = Group(FAddScreenshot, QStringLiteral("lblScreenshotDetails"), [this] {
        QDialog view(this);
        view.setWindowTitle(QStringLiteral("Screenshot"));
        auto* rows = new QVBoxLayout(&view);
        auto* scroll = new QScrollArea(&view);
        auto* picture = new QLabel(scroll);
        picture->setPixmap(QPixmap::fromImage(FScreenShot));
        scroll->setWidget(picture);
        rows->addWidget(scroll);
        view.resize(900, 600);
        view.exec();
    });
    FStructureGroup = Group(FAddDatabaseStructure, QStringLiteral("lblStructureDetails"), [this] {
        ShowTextMessage(OnShowDatabaseStructure ? OnShowDatabaseStructure() : QString(),
            QStringLiteral("Database Structure"), QStringLiteral("Database Structure"), this);
    });
    FTechnicalGroup =
        Group(FAddTechnicalInformation, QStringLiteral("lblTechnicalDetails"), [this] {
            ShowTextMessage(FTechnicalInformation, QStringLiteral("Technical Information"),
                QStringLiteral("Technical Information"), this);
        });
    layout->addWidget(FScreenshotGroup);
    layout->addWidget(FStructureGroup);
    layout->addWidget(FTechnicalGroup);
    layout->addWidget(FAddLogFiles);
    resize(620, 460);
}

QWidget* TfmSendErrorReport::Group(
    QCheckBox* ABox, const QString& ALinkName, const std::function<void()>& ADetails)
{
    auto* group = new QWidget(ContentPanel());
    auto* row = new QHBoxLayout(group);
    row->setContentsMargins(0, 0, 0, 0);
    // The box was created on the content panel and moves into the row here; hiding the row later
    // hides the box and its link together.
    ABox->setParent(group);
    row->addWidget(ABox);
    auto* link = new QLabel(QStringLiteral("<a href=\"details\">Details</a>"), group);
    link->setObjectName(ALinkName);
    // The link's target is just a marker: the label reports the click and opens nothing itself.
    connect(link, &QLabel::linkActivated, this, [ADetails] { ADetails(); });
    row->addWidget(link);
    row->addStretch(1);
    return group;
}

// The parts are shown or hidden here and not in the constructor, because the caller sets the
// permissions, the texts and the screenshot after the dialog is made.
void TfmSendErrorReport::showEvent(QShowEvent* AEvent)
{
    FWarning->setVisible(!TCheckForNewVersion::NewVersionLabel().isEmpty());
    FTechnicalGroup->setVisible(!FTechnicalInformation.isEmpty());
    FScreenshotGroup->setVisible(!FScreenShot.isNull());
    FStructureGroup->setVisible(FCanAddDatabaseStructure);
    FAddLogFiles->setVisible(FCanAddLogFiles);
    TfmDialogBase::showEvent(AEvent);
    FDescription->setFocus();
}

bool TfmSendErrorReport::CanClose(int AResult)
{
    // Just sending is held back; cancelling with an empty description goes on to the base class. A
    // description of spaces alone counts as empty.
    if (AResult == mrOk && DescriptionIsRequired
        && FDescription->toPlainText().trimmed().isEmpty()) {
        ShowHintError(FDescription, QStringLiteral("Required Field"),
            QStringLiteral("Please describe your problem"), false, 5);
        FDescription->setFocus();
        return false;
    }
    return TfmDialogBase::CanClose(AResult);
}

QString TfmSendErrorReport::Description() const
{
    return FDescription->toPlainText();
}

// A hidden box stays ticked, so each optional part is also tested for being available. Without a
// screenshot its box is still checked, but AddScreenshot comes out false.
TErrorReportChoice TfmSendErrorReport::Choice() const
{
    TErrorReportChoice choice;
    choice.Description = Description();
    choice.AddScreenshot = FAddScreenshot->isChecked() && !FScreenShot.isNull();
    choice.AddDatabaseStructure = FAddDatabaseStructure->isChecked() && FCanAddDatabaseStructure;
    choice.AddLogFiles = FAddLogFiles->isChecked() && FCanAddLogFiles;
    choice.AddTechnicalInformation = FAddTechnicalInformation->isChecked();
    return choice;
}

}  // namespace tb
