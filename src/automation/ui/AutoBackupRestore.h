#pragma once
// "Automated Backup": the operation log of the automated backups and script
// executions ("Backups" and "Script Executions"), the runs on demand with a
// chosen configuration, its editing, its scheduling, and the logged files:
// restore or run again, open, show in their folder, delete. The window
// follows the main connection's profile. GUI thread.

#include "app/ChildBase.h"
#include "automation/AutoBackupData.h"
#include "automation/ui/StoreFilesProgress.h"

#include <QtCore/QAbstractTableModel>

#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QPlainTextEdit;
class QTabWidget;
class QTableView;
class QToolBar;

namespace tb {

class TOperationRecordModel : public QAbstractTableModel {
    Q_OBJECT

public:
    TOperationRecordModel(TOperationType AType, QObject* AParent = nullptr);
    void SetRecords(QList<TOperationRecord> ARecords);
    const QList<TOperationRecord>& Records() const { return FRecords; }
    int rowCount(const QModelIndex& AParent = {}) const override;
    int columnCount(const QModelIndex& AParent = {}) const override;
    QVariant data(const QModelIndex& AIndex, int ARole = Qt::DisplayRole) const override;
    QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole) const override;

private:
    TOperationType FType;
    QList<TOperationRecord> FRecords;
};

class TfmAutoBackupRestore : public TfmChildBase {
    Q_OBJECT

public:
    explicit TfmAutoBackupRestore(QWidget* AOwner = nullptr);
    ~TfmAutoBackupRestore() override;

    // One page's parts.
    struct TPage {
        TOperationType Type = otBackup;
        QWidget* Widget = nullptr;
        QToolBar* Bar = nullptr;
        QComboBox* Config = nullptr;
        QTableView* Grid = nullptr;
        TOperationRecordModel* Model = nullptr;
        QPlainTextEdit* ResultText = nullptr;
        QAction* AutoWidth = nullptr;
        QList<QAction*> RowActions;
    };

    // Reopens the log (after a profile switch) and reads both pages.
    void Reinit();
    void Refresh(TOperationType AType);
    void FillConfigList(TOperationType AType, const QString& ASelect);
    TPage& Page(TOperationType AType) { return AType == otBackup ? FBackups : FScripts; }
    QTabWidget* Pages() const { return FPages; }
    QAction* Action(TOperationType AType, const QString& AName) const;

    // The commands of a page.
    void CreateOrModifyConfiguration(TOperationType AType);
    void RunTask(TOperationType AType);
    void AddToScheduler(TOperationType AType);
    void RestoreFocused(TOperationType AType);
    void DeleteSelected(TOperationType AType, bool ADeleteFiles);
    void OpenFocusedFile(TOperationType AType, bool AFolder);

    // The questions the window asks; the message boxes unless set.
    std::function<bool(const QString&)> Confirm;
    std::function<void(const QString&)> Warn;
    std::function<void(const QString&)> Inform;
    // "Are you sure you want to delete backup snapshot?" with "Delete backup
    // file from hard disk": Yes, and the box's state in ADeleteFiles.
    std::function<bool(bool& ADeleteFiles)> ConfirmDeleteBackups;
    // Opens a file or folder with the desktop's handler.
    std::function<void(const QString&)> OpenWithDesktop;
    // Told each refresh of the shop files' progress dialog of a run by hand.
    TStoreFilesProgressObserver OnStoreFilesProgress;

private:
    void BuildPage(TPage& APage);
    // The focused record's file; empty (with the warning) when it is missing.
    QString FocusedFile(TOperationType AType);
    void UpdateActions();

    QTabWidget* FPages;
    TPage FBackups;
    TPage FScripts;
};

TfmAutoBackupRestore* ShowAutoBackupRestore(TUiServices& AUi);
// When the window is open: reopens its log (after a reconnect).
void ReinitAutoBackupFormIfAssigned(TUiServices& AUi);

}  // namespace tb
