#pragma once
// The window "Raw Table Editor": every table and view of the shop on the
// left, each opened table in a tab of its own (rows, DDL, fields). It adds
// what works across tabs: SQL skeletons for the selected tables on the
// clipboard, favourites, cloning a row, export, the row commands of the
// active tab and the serialized-data and JSON cell editors. It opens only
// with the right to view raw tables; every change needs the right to
// change them. One window at a time: ShowRawTablesEditForm. Main thread.

#include "sqltools/RawTableScripts.h"
#include "ui/SharedChild.h"

#include <QtCore/QPointer>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QSortFilterProxyModel;
class QStandardItemModel;
class QTabWidget;
class QTableView;

namespace tb {

class TMySqlConnection;
class TRawTableFrame;

class TRawTablesEditForm : public TConnectionInfoMdiChild {
    Q_OBJECT

public:
    // Throws EUserAccessDenied without the right to view raw tables.
    explicit TRawTablesEditForm(QWidget* AOwner = nullptr);
    ~TRawTablesEditForm() override;

    void ReinitChildForm() override;

    // The table list again (SHOW FULL TABLES, or SHOW TABLES before 5.0.2).
    void RefreshTables();
    // Opens the table of the list whose name equals ATable exactly (as a
    // double click does); false when the list has none.
    bool OpenRawTable(const QString& ATable);
    // Opens the list's focused table.
    void OpenFocusedTable();
    TRawTableFrame* ActiveFrame() const;
    TRawTableFrame* FrameOf(const QString& ATable) const;
    int TabCount() const;

    // The commands of the window (each as its action does).
    void CopyScript(TRawScriptKind AKind);
    void AddToFavorites();
    void AddRecord();
    void DeleteRecords();
    void ApplyChanges();
    void CancelChanges();
    void CloneFocusedRow();
    void EditAsHtml();
    void EditAsSerialized();
    void ReadAsJson();
    void ExportActive(bool AHtml, const QString& AFileName = {});
    void ExportTableList(const QString& AFileName = {});
    void ClosePage();
    void CloseAllOtherPages();
    void MovePage(int AStep);
    // The tab menu's "Pages": one item per tab caption, the active one pressed.
    QMenu* PagesMenu() const { return FPagesMenu; }

    QAction* Action(const QString& AName) const;
    QTableView* TableList() const { return FList; }
    QStandardItemModel* TableListModel() const { return FListModel; }
    QLineEdit* TableFilter() const { return FFilter; }
    QLabel* TableFooter() const { return FFooter; }
    QTabWidget* Tabs() const { return FTabs; }
    // The caption of the list's name column ("List tables in "<db>"").
    QString NameCaption() const;
    void UpdateActions();
    // The main connection the window works on. Throws EProgrammingError without one.
    TMySqlConnection& Connection() const;

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;
    void closeEvent(QCloseEvent* AEvent) override;

private:
    QAction* MakeAction(const char* AName, const QString& ACaption, const QString& AHint,
        std::function<void()> AHandler);
    QStringList SelectedTables() const;
    bool FocusedCellIsText() const;
    enum class TRawCellEditor { Html, Serialized, Json };
    void EditFocusedCell(TRawCellEditor AEditor);
    void ApplyFilter();
    void SaveState();
    void FillPagesMenu();
    // Column Auto Width, Group Box and Filter Row as their buttons stand.
    void ApplyGridToggles(TRawTableFrame& AFrame) const;

    QTableView* FList = nullptr;
    QStandardItemModel* FListModel = nullptr;
    QSortFilterProxyModel* FListFilter = nullptr;
    QLineEdit* FFilter = nullptr;
    QLabel* FFooter = nullptr;
    QTabWidget* FTabs = nullptr;
    QAction* FFilterRowTable = nullptr;
    QMenu* FPagesMenu = nullptr;
    bool FHasTypeColumn = false;
    QString FDatabase;
};

TRawTablesEditForm* ShowRawTablesEditForm(TUiServices& AUi);
TMySqlConnection& RawTablesConnectionOf(const TRawTablesEditForm& AWindow);

// The main window's "Raw &Table Editor" command, the table favourites'
// opener and the window's screenshot-tour steps.
void RegisterRawTableEditor(TUiServices& AUi);

}  // namespace tb
