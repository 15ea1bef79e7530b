#pragma once
// The unfinished FTP tasks of an earlier run as the start of the program
// sees them: the question put to the user about them, and the task file of
// older versions ("ftp_tasks.ini" in the data folder), which is read once in
// place of the task database and then deleted.
//
// The task file is an ini text. A section named by a positive number is a
// task (its upload or deletion, see TLegacyFTPTask); any other section is a
// configuration, its passwords enciphered with the code-string cipher.
//
// Threads: main thread.

#include "transfer/TransferTaskTypes.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <memory>

namespace tb {

enum class TUnfinishedTasksAnswer {
    None,  // no question was asked, or it ended without a choice
    Start,
    IgnoreUntilNextSession,
    CleanQueue,
};

// Asks the user what to do with ACount unfinished tasks (the windows
// library registers the dialog).
class IUnfinishedTasksQuestion {
public:
    virtual ~IUnfinishedTasksQuestion() = default;
    virtual TUnfinishedTasksAnswer AskUnfinishedTasks(int ACount) = 0;
};
// Null removes the registration; without one nobody is asked and the tasks
// wait for the next session.
void SetUnfinishedTasksQuestion(std::shared_ptr<IUnfinishedTasksQuestion> AQuestion);
IUnfinishedTasksQuestion* UnfinishedTasksQuestion();

// "Start", "Ignore until Next Session", "Clean Queue"; "no answer" for None.
QString UnfinishedTasksAnswerText(TUnfinishedTasksAnswer AAnswer);

// "You have %d not finished tasks in FTP Tasks Queue.\r\nWhat would you like to do?"
QString UnfinishedTasksQuestionText(int ACount);
// How long the question waits before it answers "Ignore until Next Session".
inline constexpr int UnfinishedTasksQuestionTimeoutMs = 30000;

inline const QString LegacyFTPTaskFileName = QStringLiteral("ftp_tasks.ini");

// One task section of the task file.
struct TLegacyFTPTask {
    qint32 TaskID = 0;
    QString ConfigName;
    TTaskType TaskType = TTaskType::ttCustom;
    QString Target;
    QString Source;
    bool DeleteAfterUpload = false;
    QString ResizeRule;
    TTaskPriority Priority = TTaskPriority::ttpLowest;
    QString LastError;
};

// One section of the task file, in file order: a task or a configuration
// (its passwords as stored, still enciphered).
struct TLegacyFTPTaskSection {
    bool IsTask = false;
    TLegacyFTPTask Task;
    TCustomFTPConfigItem Config;
};

// The sections of the file; empty when it cannot be read.
QList<TLegacyFTPTaskSection> ReadLegacyFTPTaskFile(const QString& AFileName);

}  // namespace tb
