/*
 * Fills the lists behind the queue window and passes its actions back to the queues. Refill reads
 * the available sources into configs_ and rowSources_, which share their row numbers, then picks
 * the focused row and lists its tasks through the filters. An action names its configuration by
 * key; SourceOf finds the row of the last Refill and checks that its source is still there. The
 * actions leave the lists as they are, so a change shows only after another Refill.
 */
#include "transfer/TransferQueueViewModel.h"

#include "foundation/LogFacade.h"

#include <algorithm>

namespace tb {

namespace {

// Asks for the names of 0 to ACount - 1 and keeps each name once, at its first place: A, B, A
// gives A, B. Values sharing a name thus become one filter choice.
QStringList distinctQueueNames(int ACount, QString (*AName)(int))
{
    QStringList names;
    for (int i = 0; i < ACount; ++i) {
        const QString name = AName(i);
        if (!names.contains(name))
            names << name;
    }
    return names;
}

}  // namespace

// Even an empty list counts as given: the model then lists nothing instead of falling back on the
// registered sources.
TTransferQueueViewModel::TTransferQueueViewModel(QList<ITransferQueueSource*> ASources)
    : sources_(std::move(ASources))
{
}

QList<ITransferQueueSource*> TTransferQueueViewModel::Sources() const
{
    return sources_ ? *sources_ : TransferQueueSources();
}

QStringList TTransferQueueViewModel::TypeNames()
{
    // ttSize has no name of its own.
    return distinctQueueNames(8, &TFtpHttpUnit::GetTaskTypeName);
}

QStringList TTransferQueueViewModel::PriorityNames()
{
    return distinctQueueNames(6, &TFtpHttpUnit::GetTaskPriorityName);
}

QStringList TTransferQueueViewModel::StateNames()
{
    return distinctQueueNames(3, &TFtpHttpUnit::GetTaskStateName);
}

QString TTransferQueueViewModel::TypeName(TTaskType AType)
{
    return TFtpHttpUnit::GetTaskTypeName(static_cast<int>(AType));
}

QString TTransferQueueViewModel::PriorityName(TTaskPriority APriority)
{
    return TFtpHttpUnit::GetTaskPriorityName(static_cast<int>(APriority));
}

QString TTransferQueueViewModel::StateName(TTaskState AState)
{
    return TFtpHttpUnit::GetTaskStateName(static_cast<int>(AState));
}

// The filters compare display names, not values, so one choice lets through every value sharing
// that name. A task must pass all three.
bool TTransferQueueViewModel::Passes(const TQueueTaskInfo& ATask) const
{
    return (TypeFilter.isEmpty() || TypeName(ATask.TaskType) == TypeFilter)
        && (PriorityFilter.isEmpty() || PriorityName(ATask.Priority) == PriorityFilter)
        && (StateFilter.isEmpty() || StateName(ATask.TaskState) == StateFilter);
}

void TTransferQueueViewModel::ListTasks(
    ITransferQueueSource& ASource, const TQueueConfigInfo& AConfig)
{
    ASource.ForEachTask(AConfig, [&](const TQueueTaskInfo& ATask) {
        // Counts the rows kept, not the tasks looked at, so filtered tasks use up no room. With a
        // limit of 1000 the walk is stopped at the next task after the 1000th row.
        if (RowLimit > 0 && tasks_.size() >= RowLimit)
            return false;
        if (Passes(ATask)) {
            // The text is changed in a copy, since ATask is the source's and may be an entry it
            // remembers.
            TQueueTaskInfo row = ATask;
            row.LastError.replace(QStringLiteral("<BR>"), QStringLiteral("\n"));
            tasks_ << row;
        }
        return true;
    });
}

void TTransferQueueViewModel::Refill(const std::optional<TQueueConfigKey>& AFocus)
{
    configs_.clear();
    tasks_.clear();
    rowSources_.clear();
    focused_.reset();
    for (ITransferQueueSource* source : Sources()) {
        if (!source || !source->Available())
            continue;
        // Each source has its own try: one that throws is logged and the others are still listed.
        try {
            const bool bridge = source->QueueType() == TTaskQueueTypeEnum::tqtHttp;
            for (TQueueConfigInfo& config : source->Configs()) {
                // A bridge configuration goes once its tasks have all ended.
                if (bridge && config.TaskListCount <= 0)
                    continue;
                // Focus and actions find a row by number and type, so the type must be the
                // source's; an FTP and a bridge configuration could both have number 1.
                config.ConfigType = source->QueueType();
                // Appended together with configs_, so that the same row number finds a
                // configuration and its source.
                rowSources_ << source;
                configs_ << config;
            }
        } catch (const std::exception& e) {
            LogException(e, QStringLiteral("TTransferQueueViewModel.Refill"));
        }
    }
    if (configs_.isEmpty())
        return;
    // Row 0 stands when no focus is asked for or the one asked for is no longer listed.
    int focusRow = 0;
    if (AFocus) {
        for (int i = 0; i < configs_.size(); ++i)
            if (configs_[i].ID == AFocus->ID && configs_[i].ConfigType == AFocus->Type)
                focusRow = i;
    }
    const TQueueConfigInfo& config = configs_[focusRow];
    focused_ = TQueueConfigKey{config.ID, config.ConfigType};
    // A failure here keeps the configurations, the focus and the tasks listed so far.
    try {
        ListTasks(*rowSources_[focusRow], config);
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TTransferQueueViewModel.Refill"));
    }
}

int TTransferQueueViewModel::FocusedRow() const
{
    if (!focused_)
        return -1;
    for (int i = 0; i < configs_.size(); ++i)
        if (configs_[i].ID == focused_->ID && configs_[i].ConfigType == focused_->Type)
            return i;
    return -1;
}

QString TTransferQueueViewModel::CountText() const
{
    const int row = FocusedRow();
    // The row is tested first, as -1 must not index the list. Filters do not matter to the count:
    // with a limit of 1000, 1500 tasks give "of 1500" and exactly 1000 give nothing.
    if (row < 0 || RowLimit <= 0 || configs_[row].TaskListCount <= RowLimit)
        return {};
    return QStringLiteral("of %1").arg(configs_[row].TaskListCount);
}

bool TTransferQueueViewModel::TasksPersistent() const
{
    // Unavailable sources are passed over, so with none available the answer is true.
    for (ITransferQueueSource* source : Sources())
        if (source && source->Available() && !source->TasksPersistent())
            return false;
    return true;
}

// AInfo is filled once the row is found, even when null is then returned because the source has
// gone; it is meant for use only with a source.
ITransferQueueSource* TTransferQueueViewModel::SourceOf(
    const TQueueConfigKey& AConfig, TQueueConfigInfo& AInfo) const
{
    const auto it = std::find_if(configs_.begin(), configs_.end(), [&](const TQueueConfigInfo& c) {
        return c.ID == AConfig.ID && c.ConfigType == AConfig.Type;
    });
    if (it == configs_.end())
        return nullptr;
    AInfo = *it;
    // This pointer dates from the last refill and may outlive its source, so it is looked up in
    // the current list before Available is called on it; the lookup compares pointers only.
    ITransferQueueSource* source = rowSources_.value(it - configs_.begin());
    // A source unregistered since the refill is gone.
    return source && Sources().contains(source) && source->Available() ? source : nullptr;
}

void TTransferQueueViewModel::DeleteTasks(
    const TQueueConfigKey& AConfig, const QList<qint32>& ATaskIDs)
{
    TQueueConfigInfo info;
    // An empty selection or an unlisted configuration does nothing. The numbers are passed on as
    // given, without a check against tasks_.
    if (ITransferQueueSource* source = SourceOf(AConfig, info); source && !ATaskIDs.isEmpty())
        source->DeleteTasks(info, ATaskIDs);
}

void TTransferQueueViewModel::DeleteAllTasks(const TQueueConfigKey& AConfig)
{
    TQueueConfigInfo info;
    // Neither the filters nor the row limit are passed on, so the request covers tasks the window
    // does not show.
    if (ITransferQueueSource* source = SourceOf(AConfig, info))
        source->DeleteAllTasks(info);
}

void TTransferQueueViewModel::RestartTasks(
    const TQueueConfigKey& AConfig, const QList<qint32>& ATaskIDs)
{
    TQueueConfigInfo info;
    if (ITransferQueueSource* source = SourceOf(AConfig, info); source && !ATaskIDs.isEmpty())
        source->RestartTasks(info, ATaskIDs);
}

}  // namespace tb
