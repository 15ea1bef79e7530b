#pragma once
// TSharedDisplayerBase: the frame that shows an entity window's rows. It
// owns the entity's read model, the frame's toolbar, the column chooser
// and the refresh logic, and talks to its list control (grid or tree list)
// only through TTbMultiColumnDisplayControl. Each entity displayer names
// its read model and adds its columns; nothing here runs SQL but the model.
//
// Displayers are made in two steps: the C++ constructor, then CreateFrame,
// the virtual construction that may call what the subclass names (its model,
// its columns). MakeDisplayer does both.
// Thread: main thread.

#include "foundation/OwnedObject.h"
#include "model/ConnectionInfoBase.h"
#include "platform/grid/EditProperties.h"
#include "platform/grid/MultiColumnDisplayControl.h"
#include "ui/ColumnList.h"

#include <QtCore/QStringList>
#include <QtCore/QTimer>
#include <QtCore/QVariant>
#include <QtWidgets/QFrame>

#include <functional>
#include <memory>

namespace tb {

class ISearchDialogController;
class TFilterBySearch;
class TIdList;
class TSharedModelGetDataBase;
class TTbBarManager;

enum TSearchDialogMode { sdmGoToRecord = 0, sdmCreateFilter = 1, sdmFull = 2 };

// Column flags of the add-column operations.
enum TColumnFlag {
    cfReadOnly = 1,
    cfImmediatePost = 2,
    cfVisible = 4,
    cfSearchable = 8,
    cfVirtual = 16,
};

class TSharedDisplayerBase : public QFrame, public ICiGetter {
public:
    using TNotifyEvent = std::function<void(QObject* Sender)>;

    TSharedDisplayerBase(QObject* AOwner, QWidget* AParent, const QString& AName);
    ~TSharedDisplayerBase() override;

    // The virtual construction: the model, the toolbar, the chooser.
    virtual void CreateFrame();
    // The name under which class-keyed settings are stored (the entity
    // displayer's class name).
    virtual QString ClassName() const { return QStringLiteral("TSharedDisplayerBase"); }

    TConnectionInfoBase* ConnectionInfo() const override { return Fci; }
    TSharedModelGetDataBase& ModelGetData() const { return *FModelGetData; }
    TTbBarManager* BarManager() const { return FBarManager; }
    TColumnList* ColumnList() const { return FColumnList; }
    const QStringList& SearchableFields() const { return FSearchableFields; }
    const QStringList& VirtualColumns() const { return FVirtualColumns; }
    virtual TTbMultiColumnDisplayControl* MainDisplayControl() const = 0;
    bool IsInitialyRefreshed() const { return FIsInitialyRefreshed; }
    bool IsSearchDialogGlobalHotkey() const { return FIsSearchDialogGlobalHotkey; }
    void SetIsSearchDialogGlobalHotkey(bool A) { FIsSearchDialogGlobalHotkey = A; }

    void SetOnBeforeRefreshData(TNotifyEvent A) { FOnBeforeRefreshData = std::move(A); }
    void SetOnAfterRefreshData(TNotifyEvent A) { FOnAfterRefreshData = std::move(A); }
    void SetOnBeforeRefreshRecord(TNotifyEvent A) { FOnBeforeRefreshRecord = std::move(A); }
    void SetOnAfterRefreshRecord(TNotifyEvent A) { FOnAfterRefreshRecord = std::move(A); }

    // Refreshes, ignored while refresh is disabled (so also from inside one).
    void RefreshData();
    void RefreshRecord();
    // Restarts the wait on every call; nothing while refresh is disabled.
    // While a cell of the list is open for typing the refresh waits on (it
    // would close the cell and lose what is being typed).
    void RefreshDataWithDelay(int ADelay);
    void StopDelayedRefreshData();
    bool IsDelayedRefreshPending() const;
    void DisableRefresh();
    void EnableRefresh();
    bool IsRefreshDisabled() const { return FDisableRefresh > 0; }

    TIdList* LinkedIdList() const { return FLinkedIdList; }
    virtual void Link(TIdList* AIdList);
    virtual void LinkedDataChanged() = 0;
    virtual bool LocateRecordById(const QVariant& AID);

    virtual void OnKeyDown(int AKey, Qt::KeyboardModifiers AShift);
    virtual void OnKeyUp(int AKey, Qt::KeyboardModifiers AShift);
    // A cell of the list is open for typing.
    virtual bool IsEditingCell() const { return false; }
    void SetOnShowSearchDialog(std::function<void()> A) { FOnShowSearchDialog = std::move(A); }
    // The search dialog of this list (Ctrl+F, the filter bar's new filter);
    // not owned.
    void SwitchOnSearch(ISearchDialogController* AController)
    {
        FSearchDialogController = AController;
    }
    ISearchDialogController* SearchDialogController() const { return FSearchDialogController; }
    // Runs the search dialog in that mode: goes to the chosen record, or
    // hands a filter made of the search to CreateFilterFromSearch. False
    // when it was not confirmed (or there is no dialog).
    bool RunSearchDialog(TSearchDialogMode AMode);

    // Columns; the flags are those of TColumnFlag.
    virtual bool AddColumn(const QString& AFieldName, TEditPropertiesClass AEditPropertiesClass,
        const QString& ACaption, int AFlags);
    virtual bool AddFieldColumn(TEditPropertiesClass AEditPropertiesClass,
        const QString& AFieldName, const QString& ATableName, int AFlags);
    virtual bool AddLanguageColumn(TEditPropertiesClass AEditPropertiesClass,
        const QString& AFieldName, const QString& ATableName, const QVariant& ALanguage,
        const QString& ALanguageName, int AFlags);
    virtual bool AddAllLanguagesColumns(TEditPropertiesClass AEditPropertiesClass,
        const QString& AFieldName, const QString& ATableName, int AFlags);
    virtual bool AddCurrentLanguageColumn(TEditPropertiesClass AEditPropertiesClass,
        const QString& AFieldName, const QString& ATableName, int AFlags);

    // The chooser's hooks (public for the chooser's popup and for tests).
    virtual void FillColumnList(QObject* Sender);
    virtual void ColumnListAfterHide(QObject* Sender);
    virtual void OnColumnListSortColumn(int AFromIndex, int AToIndex);
    virtual void ApplyColumnVisibility() = 0;
    virtual bool IsOptionalColumn(const QString& AFieldName) const;
    virtual TSearchDialogMode SearchDialogMode() const { return sdmFull; }

    // The connection profile's custom settings (empty without a profile).
    QString GetCustomSetting(const QString& AName) const;
    void SetCustomSetting(const QString& AName, const QString& AValue) const;

protected:
    virtual std::unique_ptr<TSharedModelGetDataBase> GetModelGetDataClass() = 0;
    virtual void DoBeforeRefreshData();
    virtual void DoAfterRefreshData();
    virtual void InitializeColumns();
    virtual void DoRefreshData();
    virtual void DoRefreshRecord() = 0;
    virtual void DoShowSearchDialog();
    // A filter made in the search dialog (none in the base).
    virtual void CreateFilterFromSearch(const TFilterBySearch&, const QString&) { }

    TConnectionInfoBase* Fci;
    std::unique_ptr<TSharedModelGetDataBase> FModelGetData;
    TTbBarManager* FBarManager = nullptr;
    TOwnedObject<TColumnList> FColumnList;
    QStringList FSearchableFields;
    QStringList FVirtualColumns;
    TIdList* FLinkedIdList = nullptr;
    bool FIsInitialyRefreshed = false;

private:
    TNotifyEvent FOnBeforeRefreshData, FOnAfterRefreshData, FOnBeforeRefreshRecord,
        FOnAfterRefreshRecord;
    int FDisableRefresh = 0;
    QTimer* FRefreshWithDelayTimer = nullptr;
    bool FIsSearchDialogGlobalHotkey = false;
    std::function<void()> FOnShowSearchDialog;
    ISearchDialogController* FSearchDialogController = nullptr;
};

// Makes a displayer of class T and runs its virtual construction.
template <class T, class... Args> T* MakeDisplayer(Args&&... AArgs)
{
    auto* displayer = new T(std::forward<Args>(AArgs)...);
    displayer->CreateFrame();
    return displayer;
}

}  // namespace tb
