#pragma once
// The rows of the transfer queue window: the configurations of every
// registered queue source (FTP and bridge) and the tasks of the focused one
// that pass the window's filters, up to its row limit, and the actions on
// tasks, each sent to the source of the configuration they belong to. It
// holds no widget and opens no dialog; the window asks the questions.
//
// Threads: main thread.

#include "transfer/TransferQueueSource.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace tb {

// A configuration is known by its number within its kind of queue.
struct TQueueConfigKey {
    qint32 ID = 0;
    TTaskQueueTypeEnum Type = TTaskQueueTypeEnum::tqtFtp;
    bool operator==(const TQueueConfigKey&) const = default;
};

class TTransferQueueViewModel {
public:
    // Without sources of its own the model lists the registered ones
    // (TransferQueueSources) at each refill.
    TTransferQueueViewModel() = default;
    explicit TTransferQueueViewModel(QList<ITransferQueueSource*> ASources);

    // The most tasks listed; 0 for no limit.
    int RowLimit = 1000;
    // The display names a task's type, priority and state must have (those
    // of TFtpHttpUnit); empty for any.
    QString TypeFilter;
    QString PriorityFilter;
    QString StateFilter;

    // Reads the queues again. The tasks listed are those of AFocus while it
    // is still listed, else those of the first configuration. A bridge
    // configuration without tasks is left out.
    void Refill(const std::optional<TQueueConfigKey>& AFocus);

    const QList<TQueueConfigInfo>& Configs() const { return configs_; }
    const QList<TQueueTaskInfo>& Tasks() const { return tasks_; }
    // The configuration whose tasks are listed; none without configurations.
    std::optional<TQueueConfigKey> Focused() const { return focused_; }
    // Its row in Configs(), -1 without one.
    int FocusedRow() const;
    // "of N" (the focused configuration's task count) when a limit is set
    // and the configuration holds more tasks; empty otherwise.
    QString CountText() const;
    // False when some queue loses its unfinished tasks at the program's end.
    bool TasksPersistent() const;

    void DeleteTasks(const TQueueConfigKey& AConfig, const QList<qint32>& ATaskIDs);
    void DeleteAllTasks(const TQueueConfigKey& AConfig);
    void RestartTasks(const TQueueConfigKey& AConfig, const QList<qint32>& ATaskIDs);

    // The names of the filters' choices (without "All").
    static QStringList TypeNames();
    static QStringList PriorityNames();
    static QStringList StateNames();
    // The names shown in the task list.
    static QString TypeName(TTaskType AType);
    static QString PriorityName(TTaskPriority APriority);
    static QString StateName(TTaskState AState);

private:
    QList<ITransferQueueSource*> Sources() const;
    ITransferQueueSource* SourceOf(const TQueueConfigKey& AConfig, TQueueConfigInfo& AInfo) const;
    bool Passes(const TQueueTaskInfo& ATask) const;
    void ListTasks(ITransferQueueSource& ASource, const TQueueConfigInfo& AConfig);

    std::optional<QList<ITransferQueueSource*>> sources_;
    QList<TQueueConfigInfo> configs_;
    QList<TQueueTaskInfo> tasks_;
    QList<ITransferQueueSource*> rowSources_;  // the source of each configuration
    std::optional<TQueueConfigKey> focused_;
};

}  // namespace tb
