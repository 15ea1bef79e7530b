#pragma once
// The window "Custom SQL": every stored query of the folder in a list on
// the left (sorted by name, each with its relation's picture), the SQL
// editor frame for the selected one on the right. New, Rename and Delete
// go through the folder manager and need right 6; the window itself needs
// right 5. Each query keeps its own editor document, and with it its undo
// history, while the window is open.
//
// The list follows the manager: a query added, renamed or deleted anywhere
// (another window, a Refresh of the folder) is added, renamed or dropped
// here too, so no item ever holds a freed query. The panel width and the
// query selected at closing are kept under "fmCustomSqls\".
//
// One window at a time: ShowCustomSqls; the main window's "Custom &SQL"
// (Ctrl+F9) opens it. Thread: main thread.

#include "app/ChildBase.h"

#include <Qsci/qscidocument.h>

#include <QtCore/QPointer>

#include <memory>
#include <vector>

class QAction;
class QListWidget;
class QListWidgetItem;
class QSplitter;

namespace tb {

class TCustomSql;
class TCustomSqlManagerBase;
class TFrameCustomSqlEditor;

class TfmCustomSqls : public TfmChildBase {
    Q_OBJECT

public:
    // Throws EUserAccessDenied without right 5.
    TfmCustomSqls();
    ~TfmCustomSqls() override;

    void ReinitChildForm() override;

    // The commands, as their buttons run them.
    void AddNewSql();
    void RenameSql();
    void DeleteSql();
    // "New Custom SQL", or "New Custom SQL (n)" with the first n from 2 on
    // that no query has (letter case ignored).
    static QString ProposeNewName();
    // The reason AName may not be the name of a new or renamed query
    // (ASelf: the query being renamed); empty when it may.
    static QString NameRefusal(const QString& AName, const TCustomSql* ASelf);

    // The list shown again from the manager's queries.
    void SyncWithManager();
    TCustomSql* CurrentSql() const;
    // Selects the query's item; false when the list has none.
    bool SelectSql(const TCustomSql* ASql);

    QListWidget* lvCustomSqls() const { return FList; }
    TFrameCustomSqlEditor* EditorFrame() const { return FFrame; }
    QSplitter* Splitter() const { return FSplitter; }
    QAction* acAdd() const { return FAdd; }
    QAction* acRename() const { return FRename; }
    QAction* acDelete() const { return FDelete; }

protected:
    void closeEvent(QCloseEvent* AEvent) override;

private:
    // One list item's data: the query (not owned) and its own document.
    struct TCustomSqlItem {
        QPointer<TCustomSql> Sql;
        QsciDocument Document;
        bool Filled = false;
        int Version = 0;
    };
    TCustomSqlManagerBase& Manager();
    TCustomSqlItem* ItemData(const QListWidgetItem* AItem) const;
    QListWidgetItem* ItemOf(const TCustomSql* ASql) const;
    void CurrentChanged();
    void SelectRow(int ARow);
    void UpdateActions();
    bool AskName(QString& AName, const QString& ATitle, const QString& APrompt,
        const QString& ARefusalTitle, const TCustomSql* ASelf);
    void SaveState();
    void RestoreState();

    QListWidget* FList = nullptr;
    QSplitter* FSplitter = nullptr;
    TFrameCustomSqlEditor* FFrame = nullptr;
    QAction* FAdd = nullptr;
    QAction* FRename = nullptr;
    QAction* FDelete = nullptr;
    std::vector<std::unique_ptr<TCustomSqlItem>> FItems;
    QPointer<TCustomSql> FShown;
    bool FSyncing = false;
    bool FStateSaved = false;
    TCustomSqlManagerBase* FListened = nullptr;
    int FListenedGeneration = -1;
    int FListenerId = 0;
};

TfmCustomSqls* ShowCustomSqls(TUiServices& AUi);

// The main window's "Custom &SQL" and the window's screenshot-tour steps.
void RegisterCustomSqlsWindow(TUiServices& AUi);

}  // namespace tb
