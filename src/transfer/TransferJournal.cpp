#include "transfer/TransferJournal.h"

#include "transfer/FTPTaskList.h"

namespace tb {

int RemoveJournalledFinishedTasks(TFTPTaskList& AList, const QString& ADataFolder)
{
    (void)AList;
    (void)ADataFolder;
    return 0;
}

}  // namespace tb
