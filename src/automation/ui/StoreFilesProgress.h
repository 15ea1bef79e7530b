#pragma once
// The "Working..." dialog of a copy of the shop's files started from a
// window: a running bar while the file list comes, then the entries done of
// those listed with the current file, and Cancel. While the object lives,
// the copies report to it (TStoreFilesProgressScope); the dialog shows up
// with the first report, so a run that copies no files shows none. GUI
// thread.

#include "automation/BackupConfigurations.h"

#include <QtCore/QPointer>

#include <functional>
#include <memory>

class QProgressDialog;
class QWidget;

namespace tb {

// Told each refresh once the dialog shows it (the windows' test hook).
using TStoreFilesProgressObserver = std::function<void(QProgressDialog&)>;

// The dialog as a copy shows it, over AParent, not shown yet.
std::unique_ptr<QProgressDialog> MakeStoreFilesProgressDialog(QWidget* AParent);
// Puts a report into it: the running bar until an entry is done, then the
// entries done of those listed.
void ShowStoreFilesProgress(QProgressDialog& ADialog, const TStoreFilesProgress& AProgress);

class TStoreFilesProgressDialog {
public:
    explicit TStoreFilesProgressDialog(
        QWidget* AParent, TStoreFilesProgressObserver AObserver = {});
    ~TStoreFilesProgressDialog();
    TStoreFilesProgressDialog(const TStoreFilesProgressDialog&) = delete;
    TStoreFilesProgressDialog& operator=(const TStoreFilesProgressDialog&) = delete;

    // Null until a copy reported.
    QProgressDialog* Dialog() const;

private:
    // False once Cancel was pressed.
    bool Refresh(const TStoreFilesProgress& AProgress);

    QPointer<QWidget> FParent;
    TStoreFilesProgressObserver FObserver;
    // Owned by FParent (Qt); let go with deleteLater when this object goes.
    QPointer<QProgressDialog> FDialog;
    TStoreFilesProgressScope FScope;  // last: it goes first
};

}  // namespace tb
