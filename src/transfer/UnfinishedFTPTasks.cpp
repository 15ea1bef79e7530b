/*
 * Keeps the registered question about unfinished tasks, supplies its texts, and reads the old ini
 * task file into a list of sections. Each section name decides whether its keys are read as a task
 * or as a configuration. Missing or unreadable values fall back to defaults, whereas an exception
 * while reading discards the whole list, so the caller does not receive half a file.
 */
#include "transfer/UnfinishedFTPTasks.h"

#include "foundation/Log.h"
#include "foundation/LogFacade.h"
#include "foundation/TextUtils.h"
#include "settings/ConnectionConversions.h"
#include "settings/FileTransferSettings.h"
#include "settings/IniFile.h"

namespace tb {

namespace {

// The static inside the function is built at the first call, so registration does not depend on
// the order in which global objects are initialised.
std::shared_ptr<IUnfinishedTasksQuestion>& unfinishedRegisteredQuestion()
{
    static std::shared_ptr<IUnfinishedTasksQuestion> question;
    return question;
}

// Blank, missing or non-numeric text gives ADefault, and so does a number too large for int.
int unfinishedLegacyInt(const QString& AText, int ADefault)
{
    bool ok = false;
    const int value = AText.trimmed().toInt(&ok);
    return ok ? value : ADefault;
}

// A positive task id, else 0.
qint32 unfinishedLegacyTaskID(const QString& ASection)
{
    bool ok = false;
    const qint32 id = ASection.trimmed().toInt(&ok);
    // " 12 " gives 12, while "0", "-3" and "Main" give 0, which makes the section a configuration.
    return ok && id > 0 ? id : 0;
}

}  // namespace

void SetUnfinishedTasksQuestion(std::shared_ptr<IUnfinishedTasksQuestion> AQuestion)
{
    unfinishedRegisteredQuestion() = std::move(AQuestion);
}

// The pointer is borrowed from the registration; do not keep it across a call that replaces or
// removes the question.
IUnfinishedTasksQuestion* UnfinishedTasksQuestion()
{
    return unfinishedRegisteredQuestion().get();
}

QString UnfinishedTasksAnswerText(TUnfinishedTasksAnswer AAnswer)
{
    switch (AAnswer) {
    case TUnfinishedTasksAnswer::Start:
        return QStringLiteral("Start");
    case TUnfinishedTasksAnswer::IgnoreUntilNextSession:
        return QStringLiteral("Ignore until Next Session");
    case TUnfinishedTasksAnswer::CleanQueue:
        return QStringLiteral("Clean Queue");
    case TUnfinishedTasksAnswer::None:
        break;
    }
    return QStringLiteral("no answer");
}

QString UnfinishedTasksQuestionText(int ACount)
{
    return QStringLiteral(
        "You have %1 not finished tasks in FTP Tasks Queue.\r\nWhat would you like to do?")
        .arg(ACount);
}

QList<TLegacyFTPTaskSection> ReadLegacyFTPTaskFile(const QString& AFileName)
{
    QList<TLegacyFTPTaskSection> out;
    try {
        const TTbIniFile ini(AFileName);
        for (const QString& name : ini.ReadSections()) {
            // Reads a key of the current section. It refers to the loop's name, so it must not
            // outlive this pass.
            auto text = [&](const char* AKey, const QString& ADefault = {}) {
                return ini.ReadString(name, QString::fromLatin1(AKey), ADefault);
            };
            TLegacyFTPTaskSection section;
            // The id serves as the test as well: 0 is false and leads to the configuration branch.
            if (const qint32 id = unfinishedLegacyTaskID(name)) {
                section.IsTask = true;
                TLegacyFTPTask& task = section.Task;
                task.TaskID = id;
                task.ConfigName = text("configuration_name").trimmed();
                const int type = unfinishedLegacyInt(text("task_type"), 0);
                // The range is checked before the cast, so the enum gets no value without a name:
                // 8 is still taken, 9 and -1 become ttCustom.
                task.TaskType = type >= 0 && type <= int(TTaskType::ttSize) ? TTaskType(type)
                                                                            : TTaskType::ttCustom;
                const QString local = text("local_target");
                const QString remote = text("remote_target");
                // The local/remote pair wins over the plain target and source keys. The task type
                // must be known by now, since it sets the direction: an upload reads from local
                // and writes to remote, and other kinds do the reverse.
                if (!local.isEmpty()) {
                    const bool upload = task.TaskType == TTaskType::ttUpLoad;
                    task.Source = upload ? local : remote;
                    task.Target = upload ? remote : local;
                } else {
                    task.Target = text("target");
                    task.Source = text("source");
                }
                task.DeleteAfterUpload = TextToBoolDef(text("del_after_load"), false);
                task.ResizeRule = text("resize_rule");
                const int priority = unfinishedLegacyInt(text("priority"), 0);
                // Same check as for the type: 5 is accepted, while 6 or unreadable text ends as
                // ttpLowest.
                task.Priority = priority >= 0 && priority <= int(TTaskPriority::ttpImmediate)
                    ? TTaskPriority(priority)
                    : TTaskPriority::ttpLowest;
                task.LastError = text("last_error");
            } else {
                TCustomFTPConfigItem& config = section.Config;
                config.Fconfiguration_name = text("configuration_name", QStringLiteral("Unknown"));
                // The protocol is resolved before the port, because the default port depends on
                // it. The stored text is then rebuilt from the enum value rather than copied from
                // the file.
                const TFileProtocol protocol =
                    StrToFileProtocol(text("file_protocol", QStringLiteral("FTP")));
                config.Ffile_protocol = FileProtocolToStr(protocol);
                config.Fftp_host = text("ftp_host");
                config.Fftp_port = unfinishedLegacyInt(text("ftp_port"), DefaultFtpPort(protocol));
                config.Fftp_user = text("ftp_user");
                config.Fftp_pasw = text("ftp_pasw");
                config.Fftp_passive = TextToBoolDef(text("ftp_passive"), true);
                config.Fuse_proxy = TextToBoolDef(text("use_proxy"), false);
                config.Fproxy = text("proxy");
                config.Fproxy_port = unfinishedLegacyInt(text("proxy_port"), 8021);
                config.Fproxy_user = text("proxy_user");
                config.Fproxy_pasw = text("proxy_pasw");
                config.Fmax_ftp_threads = unfinishedLegacyInt(text("max_ftp_threads"), 1);
                config.Fstore_dir = text("store_dir");
                config.Fcache_image = TextToBoolDef(text("cache_image"), true);
            }
            out << section;
        }
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TCustomFTPTaskManager.LoadTasksFromIniFile"));
        // Drops the sections already read, so the result is the complete file or nothing.
        out.clear();
    }
    return out;
}

}  // namespace tb
