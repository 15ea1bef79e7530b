/*
 * Stores each scheduled task as a JSON file named by a slug, and derives that slug and the HTML
 * details from the task. A slug is checked before it becomes part of a path when a file is
 * written, read or removed. Writing reports failure by exception, while reading and removing
 * answer with an empty result or false. Writer and reader have to agree on the JSON keys, as do
 * the builder and the parser of the details on the markup of the parameters row.
 */
#include "automation/ScheduledTaskFile.h"

#include "app/Constants.h"
#include "foundation/FileNames.h"
#include "settings/SettingsRegistry.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QRegularExpression>
#include <QtCore/QSaveFile>

namespace tb {

namespace {

const QString kScheduledTaskFileExt = QStringLiteral(".task");
// Long names are cut: a unit name has at most 255 bytes.
constexpr int kScheduledTaskSlugLength = 80;

// BuildTaskDetails writes these two texts and DetailsParameters searches for them. Changing them
// makes the parameters in details already stored impossible to find.
const QString kParametersRowStart = QStringLiteral("<TR><TD>Parameters</TD><TD>");
const QString kParametersRowEnd = QStringLiteral("</TD></TR>");

// Compares with ASCII ranges, since QChar's own letter test would let in letters of other scripts.
// Neither dot nor slash passes, so a slug cannot lead out of the tasks folder.
bool IsSlugChar(QChar AChar)
{
    const char16_t c = AChar.unicode();
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')
        || c == u'_' || c == u'-';
}

QJsonObject CommandLineToJson(const TTaskCommandLine& ALine)
{
    QJsonObject object;
    object.insert(QStringLiteral("auto_task"), ALine.TaskId);
    object.insert(QStringLiteral("config"), ALine.Config);
    object.insert(QStringLiteral("connect"), ALine.Connect);
    object.insert(QStringLiteral("get_from_bridge"), ALine.GetFromBridge);
    object.insert(QStringLiteral("post_to_bridge"), ALine.PostToBridge);
    object.insert(QStringLiteral("send_email"), ALine.SendEmail);
    return object;
}

// A missing key gives an empty text or false. AutoTask is not stored, because a command line kept
// in a task file is always an automatic one.
TTaskCommandLine CommandLineFromJson(const QJsonObject& AObject)
{
    TTaskCommandLine line;
    line.AutoTask = true;
    line.TaskId = AObject.value(QStringLiteral("auto_task")).toString();
    line.Config = AObject.value(QStringLiteral("config")).toString();
    line.Connect = AObject.value(QStringLiteral("connect")).toString();
    line.GetFromBridge = AObject.value(QStringLiteral("get_from_bridge")).toBool();
    line.PostToBridge = AObject.value(QStringLiteral("post_to_bridge")).toBool();
    line.SendEmail = AObject.value(QStringLiteral("send_email")).toString();
    return line;
}

QString TaskFilePath(const QString& ASlug)
{
    return ScheduledTasksFolder() + u'/' + ASlug + kScheduledTaskFileExt;
}

}  // namespace

// Adds no quotes around arguments that hold blanks, so the text cannot be relied on to split back
// into the same list.
QString rTask::Parameters() const
{
    return CommandLine.Arguments().join(u' ');
}

QString TScheduledTaskFile::FilePath() const
{
    return TaskFilePath(Slug);
}

QString TaskFullName(const QString& AShortName)
{
    return QStringLiteral("%1 - %2").arg(Constants().GetInternalProjectName(), AShortName);
}

QString TaskShortName(const QString& ATaskName)
{
    // The full name of an empty short name is just the prefix with its separator, which keeps the
    // two functions in step. A name without the prefix comes back whole.
    const QString prefix = TaskFullName(QString());
    return ATaskName.startsWith(prefix) ? ATaskName.mid(prefix.size()) : ATaskName;
}

// The same name gives the same slug each time, so a task's file can be found from its name alone.
// "Nightly" stays as it is, while "Shop: daily" becomes "Shop_ daily" with its blank replaced too,
// then "Shop_daily" once the underscores are merged, and gets a digest at the end.
QString TaskSlug(const QString& ATaskName)
{
    const QString name = TaskShortName(ATaskName).trimmed();
    QString slug;
    for (const QChar c : name)
        slug += IsSlugChar(c) ? c : QChar(u'_');
    slug.replace(QRegularExpression(QStringLiteral("_{2,}")), QStringLiteral("_"));
    if (slug.size() > kScheduledTaskSlugLength)
        slug.truncate(kScheduledTaskSlugLength);
    // A changed name gets eight digits of a digest of the whole name, because "a b" and "a:b"
    // would otherwise share the slug "a_b". The test for empty is needed as well: an empty name
    // equals its slug and would leave a file with no base name.
    if (slug != name || slug.isEmpty()) {
        const QByteArray hash =
            QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1).toHex().left(8);
        slug += u'-' + QString::fromLatin1(hash);
    }
    return slug;
}

QString ScheduledTasksFolder()
{
    const QString folder =
        ConfigHomeFolder() + u'/' + InternalProjectName() + QStringLiteral("/tasks");
    // Rights are narrowed to the owner only when the folder is made here; those of an existing
    // folder are left alone.
    if (!QDir(folder).exists()) {
        QDir().mkpath(folder);
        QFile::setPermissions(
            folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    return folder;
}

QString BuildTaskDetails(const rTask& ATask)
{
    auto row = [](const QString& AName, const QString& AValue) {
        // Values are escaped so that markup in a name or comment cannot end a row early or pass
        // for the parameters row.
        return QStringLiteral("<TR><TD>") + AName + QStringLiteral("</TD><TD>")
            + AValue.toHtmlEscaped() + kParametersRowEnd;
    };
    return QStringLiteral("<TABLE cellspacing=\"4\">")
        + row(QStringLiteral("Name"), TaskShortName(ATask.TaskName))
        + row(QStringLiteral("Schedule"), TriggerText(ATask.Trigger))
        + row(QStringLiteral("Program"), ATask.ApplicationName) + kParametersRowStart
        + ATask.Parameters().toHtmlEscaped() + kParametersRowEnd
        + row(QStringLiteral("Comment"), ATask.Comment) + QStringLiteral("</TABLE>");
}

QString DetailsParameters(const QString& ADetails)
{
    const qsizetype start = ADetails.indexOf(kParametersRowStart);
    if (start < 0)
        return {};
    const qsizetype from = start + kParametersRowStart.size();
    const qsizetype end = ADetails.indexOf(kParametersRowEnd, from);
    // Without an end mark the rest of the text is taken. The result is still escaped as in the
    // HTML, so an ampersand reads as &amp;.
    return end < 0 ? ADetails.mid(from) : ADetails.mid(from, end - from);
}

// Throws EInvalidArgument for a bad slug before anything is touched, and EInOutError when the file
// cannot be opened or committed.
void WriteScheduledTaskFile(const TScheduledTaskFile& AFile)
{
    if (!IsTaskSlug(AFile.Slug))
        throw EInvalidArgument(QStringLiteral("Not a task slug: ") + AFile.Slug);
    const rTask& task = AFile.Task;
    QJsonObject object;
    object.insert(QStringLiteral("name"), task.TaskName);
    object.insert(QStringLiteral("comment"), task.Comment);
    object.insert(QStringLiteral("details"), AFile.Details);
    object.insert(QStringLiteral("enabled"), AFile.Enabled);
    object.insert(QStringLiteral("program"), task.ApplicationName);
    object.insert(QStringLiteral("workingDirectory"), task.WorkingDirectory);
    object.insert(QStringLiteral("account"), task.AccountName);
    object.insert(QStringLiteral("commandLine"), CommandLineToJson(task.CommandLine));
    object.insert(QStringLiteral("trigger"), task.Trigger.ToJson());
    // QSaveFile writes to a temporary file and puts it in place on commit, so a failure on the way
    // leaves an earlier task file whole. A failed write also shows up as a failed commit, which is
    // why write is not checked by itself.
    QSaveFile file(AFile.FilePath());
    if (!file.open(QIODevice::WriteOnly))
        throw EInOutError(
            QStringLiteral("Cannot write %1: %2").arg(file.fileName(), file.errorString()));
    // The mode is set before any byte is written: the switches name a profile.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(QJsonDocument(object).toJson());
    if (!file.commit())
        throw EInOutError(
            QStringLiteral("Cannot write %1: %2").arg(file.fileName(), file.errorString()));
    QFile::setPermissions(AFile.FilePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// A bad slug, an unreadable file and broken JSON all give nullopt, and the caller cannot tell them
// apart.
std::optional<TScheduledTaskFile> ReadScheduledTaskFile(const QString& ASlug)
{
    if (!IsTaskSlug(ASlug))
        return std::nullopt;
    QFile file(TaskFilePath(ASlug));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    TScheduledTaskFile result;
    // Taken from the file name asked for, not from the JSON, so the object always points back to
    // the file it was read from.
    result.Slug = ASlug;
    // A file without this key counts as enabled; other missing texts become empty.
    result.Enabled = object.value(QStringLiteral("enabled")).toBool(true);
    result.Details = object.value(QStringLiteral("details")).toString();
    rTask& task = result.Task;
    task.TaskName = object.value(QStringLiteral("name")).toString();
    task.Comment = object.value(QStringLiteral("comment")).toString();
    task.ApplicationName = object.value(QStringLiteral("program")).toString();
    task.WorkingDirectory = object.value(QStringLiteral("workingDirectory")).toString();
    task.AccountName = object.value(QStringLiteral("account")).toString();
    task.CommandLine = CommandLineFromJson(object.value(QStringLiteral("commandLine")).toObject());
    task.Trigger = TTrigger::FromJson(object.value(QStringLiteral("trigger")).toObject());
    return result;
}

std::vector<TScheduledTaskFile> ReadScheduledTaskFiles()
{
    std::vector<TScheduledTaskFile> result;
    const QStringList names =
        QDir(ScheduledTasksFolder())
            .entryList({u'*' + kScheduledTaskFileExt}, QDir::Files, QDir::Name);
    // "Nightly.task" loses its five last characters and is read as "Nightly". Files that are no
    // valid task are passed over, so one damaged file does not hide the others.
    for (const QString& name : names)
        if (auto task = ReadScheduledTaskFile(name.chopped(kScheduledTaskFileExt.size())))
            result.push_back(std::move(*task));
    return result;
}

// False both for a bad slug, where no removal is tried, and for a file that could not be removed.
bool RemoveScheduledTaskFile(const QString& ASlug)
{
    return IsTaskSlug(ASlug) && QFile::remove(TaskFilePath(ASlug));
}

bool IsTaskSlug(const QString& ASlug)
{
    // The nine extra characters are the dash and eight digest digits TaskSlug may add to a name
    // cut at 80, so 89 is the longest slug it makes.
    if (ASlug.isEmpty() || ASlug.size() > kScheduledTaskSlugLength + 9)
        return false;
    for (const QChar c : ASlug)
        if (!IsSlugChar(c))
            return false;
    return true;
}

}  // namespace tb
