#pragma once
// The base of the product editor's tabs that assign entries of a grouped
// shop list (attributes, filters): the grid of the assigned rows of a
// multi-row child model, and a quick-add panel, hidden until asked for,
// with a filter box and the shop's entries not assigned yet, grouped under
// their group's name, from which entries are added in bulk (a group adds
// all of its entries). Adding and removing only change the model's rows;
// the editor's post writes them.
// Thread: main thread.

#include "foundation/PubSubEntityChange.h"
#include "ui/EditorGridFrames.h"

#include <QtCore/QHash>
#include <QtCore/QTimer>

#include <functional>
#include <memory>

class QLineEdit;
class QPushButton;
class QSplitter;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;

namespace tb {

class TOCModelGetDataBase;
class TSharedModelGetDataBase;
class TTbGridDBTableView;

// The parts of a quick-add panel: the filter edit on top, the list (which
// the tab puts in at ListIndex), and Add and Close at the bottom right.
// The panel starts hidden; AKeyFilter watches the filter edit's keys.
struct TQuickAddPanel {
    static constexpr int ListIndex = 1;
    QWidget* Container = nullptr;
    QVBoxLayout* Layout = nullptr;
    QLineEdit* Filter = nullptr;
    QPushButton* Add = nullptr;
    QPushButton* Close = nullptr;
};
TQuickAddPanel CreateQuickAddPanel(QWidget* AParent, QObject* AKeyFilter);

// The keys of a quick-add panel; true when the key was taken. In the filter
// edit: Enter adds, Up and Down go to the list's last or first row. In the
// list: Tab marks the assigned grid's focused row, Enter and Space add, Up
// on the first row and Down on the last go back to the filter edit.
bool QuickAddFilterKey(QTreeView& AList, int AKey, const std::function<void()>& AAdd);
bool QuickAddListKey(QTreeView& AList, QLineEdit& AFilter, TTbGridDBTableView& AGrid, int AKey,
    const std::function<void()>& AAdd);

// The application-wide Escape of an open quick-add panel: installed on the
// application while the panel is open, it takes Escape pressed anywhere in
// ARoot (before the editor's shortcut would cancel the edit) and calls
// AClose.
class TQuickAddKeyHook : public QObject {
public:
    TQuickAddKeyHook(QWidget& ARoot, std::function<void()> AClose);
    ~TQuickAddKeyHook() override;
    void SetActive(bool AActive);

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    QWidget& root_;
    std::function<void()> close_;
    bool active_ = false;
};

class TFrameEditorProductQuickAddBase : public TOCFrameEditorGridBase {
    Q_OBJECT

public:
    static constexpr int kFilterDelayMs = 500;

    // One entry of the shop's list.
    struct TAvailItem {
        int Id = 0;
        int GroupId = 0;
        QString Name;
        QString Group;
    };

    // The entries a read model holds, sorted by group name and then name;
    // the fields named by AFields (a group id or group field may be blank).
    struct TAvailFields {
        QString Id, GroupId, Name, Group;
    };
    static QList<TAvailItem> ReadItems(
        TSharedModelGetDataBase& AModel, const TAvailFields& AFields);

    TFrameEditorProductQuickAddBase(TSharedModelEditDataMultiRecordBase& AModel, QWidget* AParent);
    ~TFrameEditorProductQuickAddBase() override;

    // Adds the selected entries of the quick-add list (a group row: all of
    // its entries); entries the model has already are skipped.
    void AddSelected();
    // Removes the selected rows of the assigned grid (the focused one when
    // none is selected).
    void RemoveSelected();
    // Lists the shop's entries not assigned yet that match the filter text.
    void ApplyAvailableFilter();
    void OpenQuickAdd();
    void CloseQuickAdd();
    bool QuickAddOpen() const;

    // The ids of the model's rows.
    QList<int> AssignedIds() const;
    // The ids the quick-add list shows, in list order.
    QList<int> AvailableIds() const;
    // The shop's entries (all of them), in list order.
    const QList<TAvailItem>& AvailItems() const { return FAvailItems; }
    // Selects the group row of that name, or the entry of that id, in the
    // quick-add list (adding it to the selection); false when not listed.
    bool SelectAvailableGroup(const QString& AGroupName);
    bool SelectAvailable(int AId);

    QTreeWidget* AvailableList() const { return FAvailList; }
    QLineEdit* FilterEdit() const { return FFilterTE; }
    QAction* QuickAddButton() const { return FQuickAddBtn; }
    QPushButton* AddButton() const { return FAddBtn; }
    bool FilterPending() const { return FFilterTimer.isActive(); }
    // The name of an entry of the shop's list; empty when unknown.
    QString AvailName(int AId) const;

    void Edit(const QList<int>& AIdList) override;
    void DeleteRecords() override { RemoveSelected(); }

protected:
    // The read model of the shop's entries and the names of its fields.
    virtual std::unique_ptr<TOCModelGetDataBase> CreateAvailableModel() = 0;
    virtual TAvailFields AvailFields() const = 0;
    virtual TEntityChanges AvailEntityChanges() const = 0;
    // The list's name after the frame's class name ("_AddAttributesGrid").
    virtual QString AvailListSuffix() const = 0;
    virtual QString RemoveButtonName() const = 0;
    // After the model's new row of that entry is inserted: its other fields.
    virtual void FillNewRow(const TAvailItem& AItem) = 0;

    void InitializeFrame() override;
    void CreateColumns() override;
    void CreateToolbar() override;
    void OnSelectionChanged() override;
    bool CanAddRecords() const override { return false; }
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void CreateQuickAdd();
    // The shop's list changed elsewhere (renamed, added, deleted entries).
    void OnAvailChanged(TEntityChanges& AChanges);
    void ReadAvailItems();
    void UpdateAddButton();
    // The ids of the selected rows of the list (a group: all of its entries).
    QList<int> SelectedAvailableIds() const;
    // The entry the list's focus goes to when the listed ids leave it.
    int FocusAfter(const QList<int>& AGone) const;
    void FocusAvailable(int AId);
    bool KeyInFilter(int AKey);
    bool KeyInList(int AKey);
    bool KeyInGrid(int AKey);
    void ScheduleFilter();

    std::unique_ptr<TOCModelGetDataBase> FModelAvail;
    QList<TAvailItem> FAvailItems;
    QHash<int, qsizetype> FAvailIndexById;
    QTimer FFilterTimer;
    QTimer FRefilterTimer;  // coalesces the grid's data changes
    QSplitter* FQuickAddSpliter = nullptr;
    QWidget* FQuickAddContainer = nullptr;
    QWidget* FGridContainer = nullptr;
    QLineEdit* FFilterTE = nullptr;
    QTreeWidget* FAvailList = nullptr;
    QPushButton* FAddBtn = nullptr;
    QPushButton* FCloseBtn = nullptr;
    QAction* FQuickAddBtn = nullptr;
    TQuickAddKeyHook* FKeyHook = nullptr;
    int FFocusAfterAdd = -1;
};

}  // namespace tb
