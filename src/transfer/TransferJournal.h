#pragma once
// The journal of the FTP workers in the data folder: which persisted tasks
// the server has confirmed, so that they leave the task database before the
// next start offers them again.

#include <QtCore/QString>

namespace tb {
class TFTPTaskList;
// Removes from the list every task the journal records as confirmed by the server; returns how
// many.
int RemoveJournalledFinishedTasks(TFTPTaskList& AList, const QString& ADataFolder);
}  // namespace tb
