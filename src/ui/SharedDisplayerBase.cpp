/*
 * Base frame of a data list that keeps the visible columns, the fields the model fetches and the
 * user's column choice in step, and runs the refreshes. CreateFrame must come first, since the
 * model, the tool bar and the column list are made there; InitializeColumns then loads the saved
 * choice, and the destructor saves it. A change in the column list leads through
 * ColumnListAfterHide to RefreshData when the fetched fields no longer match. The counter
 * FDisableRefresh blocks refreshes while one runs or a caller holds them off. The rest runs the
 * search dialog and registers columns, plain or per language.
 */
#include "ui/SharedDisplayerBase.h"

#include "model/SharedModelGetDataBase.h"
#include "model/StoreConnection.h"
#include "settings/ConfigItem.h"
#include "ui/ColumnList.h"
#include "ui/SearchDialog.h"
#include "ui/TbBarManager.h"

#include <QtWidgets/QToolBar>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <exception>

namespace tb {

TSharedDisplayerBase::TSharedDisplayerBase(QObject* AOwner, QWidget* AParent, const QString& AName)
    : QFrame(AParent), Fci(FindConnectionInfo(AOwner))
{
    setObjectName(AName);
    FSearchableFields.clear();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (AParent && AParent->layout())
        AParent->layout()->addWidget(this);
}

TSharedDisplayerBase::~TSharedDisplayerBase()
{
    // FColumnList is null when CreateFrame never ran. The key is built from the object name, which
    // must therefore be the same at load and save: a frame named products uses productsColumnList.
    try {
        if (FColumnList)
            SetCustomSetting(
                objectName() + QStringLiteral("ColumnList"), FColumnList->SaveSettingsToString());
    } catch (const std::exception&) {
        // A settings store that fails must not stop the window from closing.
    }
    FColumnList.reset();
}

void TSharedDisplayerBase::CreateFrame()
{
    FModelGetData = GetModelGetDataClass();
    FBarManager = new TTbBarManager(this, this, ClassName() + QStringLiteral("_TbBarManager"));
    layout()->addWidget(FBarManager->Bar());
    FColumnList.reset(TColumnList::CreateColumnList(nullptr, FBarManager->Bar(), FBarManager));
    FColumnList->SetOnAfterHide([this](QObject* s) { ColumnListAfterHide(s); });
    FColumnList->SetOnBeforePopup([this](QObject* s) { FillColumnList(s); });
    FColumnList->SetOnSort([this](int from, int to) { OnColumnListSortColumn(from, to); });
}

// Any missing link, be it connection information, smc or profile, gives an empty string; the
// setter below then drops the value silently.
QString TSharedDisplayerBase::GetCustomSetting(const QString& AName) const
{
    TConfigItem* profile = Fci && Fci->smc() ? Fci->smc()->Profile() : nullptr;
    return profile ? profile->GetCustomSetting(AName) : QString();
}

void TSharedDisplayerBase::SetCustomSetting(const QString& AName, const QString& AValue) const
{
    TConfigItem* profile = Fci && Fci->smc() ? Fci->smc()->Profile() : nullptr;
    if (profile)
        profile->SetCustomSetting(AName, AValue);
}

void TSharedDisplayerBase::DoBeforeRefreshData()
{
    if (FOnBeforeRefreshData)
        FOnBeforeRefreshData(this);
}

void TSharedDisplayerBase::DoAfterRefreshData()
{
    ApplyColumnVisibility();
    if (FOnAfterRefreshData)
        FOnAfterRefreshData(this);
}

void TSharedDisplayerBase::InitializeColumns()
{
    FColumnList->LoadSettingsFromString(
        GetCustomSetting(objectName() + QStringLiteral("ColumnList")));
    // On a first run there is no saved choice, so the columns the control hides by default become
    // the skipped ones; without this they would count as wanted and be fetched.
    if (FColumnList->IsFirstRun()) {
        TTbMultiColumnDisplayControl* control = MainDisplayControl();
        for (const QString& field : control->Columns().Keys()) {
            if (!control->ColumnIsVisible(control->Columns().Value(field).Column))
                FColumnList->SkippedColumns().append(field);
        }
    }
    ApplyColumnVisibility();
}

void TSharedDisplayerBase::FillColumnList(QObject*)
{
    QStringList order;
    MainDisplayControl()->GetColumnsOrder(order);
    for (const QString& field : std::as_const(order)) {
        if (!FVirtualColumns.contains(field))
            FColumnList->AddColumn(field, MainDisplayControl()->Columns().Value(field).Caption);
    }
}

// Refetches only when the choice and the fetched fields differ. Ticking a column whose field is
// not in DataFields gives shown true and fetched false, hence one RefreshData for all columns;
// hiding a fetched one does the same. With refreshing disabled that call did nothing, so the
// visibility is applied here.
void TSharedDisplayerBase::ColumnListAfterHide(QObject*)
{
    for (const QString& field : MainDisplayControl()->Columns().Keys()) {
        if (!IsOptionalColumn(field))
            continue;
        const bool fetched = FModelGetData->DataFields().contains(field);
        const bool shown = !FColumnList->IsSkipped(field);
        if (fetched != shown) {
            RefreshData();
            if (!IsRefreshDisabled())
                return;  // the refresh applied the visibility
            break;
        }
    }
    ApplyColumnVisibility();
}

void TSharedDisplayerBase::OnColumnListSortColumn(int, int) { }

// The id field and the virtual columns are not optional: skipping them neither triggers a refetch
// nor takes them out of DataFields.
bool TSharedDisplayerBase::IsOptionalColumn(const QString& AFieldName) const
{
    return AFieldName != FModelGetData->IdFieldName() && !FVirtualColumns.contains(AFieldName);
}

void TSharedDisplayerBase::RefreshData()
{
    if (FDisableRefresh > 0)
        return;
    // Raises the counter, so a RefreshData called from a handler during this one returns at once,
    // and stops a delayed refresh that this one makes needless.
    DisableRefresh();
    struct Enable {
        TSharedDisplayerBase* d;
        ~Enable() { d->EnableRefresh(); }
    } enable{this};
    TTbMultiColumnDisplayControl* control = MainDisplayControl();
    for (const QString& field : control->Columns().Keys()) {
        if (!FColumnList->IsSkipped(field))
            FModelGetData->DataFields().Add(field);
        else if (IsOptionalColumn(field))
            FModelGetData->DataFields().removeAll(field);
    }
    DoBeforeRefreshData();
    // Locals are destroyed in reverse order: DoAfterRefreshData runs before EnableRefresh, so its
    // handlers still find refreshing disabled. Both also run when DoRefreshData throws, and since
    // a destructor calls them, the after handlers must not throw.
    struct After {
        TSharedDisplayerBase* d;
        ~After() { d->DoAfterRefreshData(); }
    } after{this};
    DoRefreshData();
}

void TSharedDisplayerBase::RefreshRecord()
{
    if (FOnBeforeRefreshRecord)
        FOnBeforeRefreshRecord(this);
    DoRefreshRecord();
    if (FOnAfterRefreshRecord)
        FOnAfterRefreshRecord(this);
}

void TSharedDisplayerBase::RefreshDataWithDelay(int ADelay)
{
    if (FDisableRefresh > 0)
        return;
    if (!FRefreshWithDelayTimer) {
        FRefreshWithDelayTimer = new QTimer(this);
        FRefreshWithDelayTimer->setSingleShot(true);
        connect(FRefreshWithDelayTimer, &QTimer::timeout, this, [this] {
            // The start call also sets the interval: a delay of 0 becomes 100 ms from the first
            // retry on, a delay of 300 stays 300.
            if (IsEditingCell()) {
                // Looked at again a little later: a wait of 0 would spin
                // for as long as the cell stays open.
                FRefreshWithDelayTimer->start(std::max(FRefreshWithDelayTimer->interval(), 100));
                return;
            }
            try {
                RefreshData();
            } catch (const std::exception&) {
                // A timer has no caller to hand the failure to; the list stays as it was.
            }
        });
    }
    // A new call restarts the wait: with a delay of 300 ms, calls at 0 and 200 ms give one refresh
    // at about 500 ms.
    FRefreshWithDelayTimer->stop();
    FRefreshWithDelayTimer->setInterval(ADelay);
    FRefreshWithDelayTimer->start();
}

void TSharedDisplayerBase::StopDelayedRefreshData()
{
    if (FRefreshWithDelayTimer)
        FRefreshWithDelayTimer->stop();
}

bool TSharedDisplayerBase::IsDelayedRefreshPending() const
{
    return FRefreshWithDelayTimer && FRefreshWithDelayTimer->isActive();
}

// Calls nest: after two of these it takes two EnableRefresh calls to refresh again. A pending
// delayed refresh is cancelled, and EnableRefresh does not bring it back.
void TSharedDisplayerBase::DisableRefresh()
{
    ++FDisableRefresh;
    StopDelayedRefreshData();
}

void TSharedDisplayerBase::EnableRefresh()
{
    // A surplus call leaves the counter at 0; at -1 the next DisableRefresh would only bring it to
    // 0 and block nothing.
    if (FDisableRefresh > 0)
        --FDisableRefresh;
}

void TSharedDisplayerBase::DoRefreshData()
{
    FModelGetData->RefreshQuery();
    FModelGetData->First();
    FIsInitialyRefreshed = true;
}

void TSharedDisplayerBase::DoShowSearchDialog()
{
    if (FOnShowSearchDialog)
        FOnShowSearchDialog();
    else
        RunSearchDialog(SearchDialogMode());
}

// Returns false when there is no controller or the dialog is not confirmed; true means confirmed,
// even when no filter came back or the record was not found.
bool TSharedDisplayerBase::RunSearchDialog(TSearchDialogMode AMode)
{
    ISearchDialogController* controller = FSearchDialogController;
    if (!controller)
        return false;
    controller->CreateDialog(AMode);
    // Frees the dialog on any way out, exceptions included, but only after the filter or the id
    // has been read and used.
    struct Free {
        ISearchDialogController* c;
        ~Free() { c->FreeDialog(); }
    } free{controller};
    if (!controller->ShowDialog())
        return false;
    if (controller->GetNeedCreateFilter()) {
        QString caption;
        controller->CurrentFilterCaption(caption);
        if (TFilterBySearch* filter = controller->GetCurrentFilter())
            CreateFilterFromSearch(*filter, caption);
    } else {
        QVariant id;
        controller->CurrentId(id);
        LocateRecordById(id);
    }
    return true;
}

void TSharedDisplayerBase::Link(TIdList* AIdList)
{
    FLinkedIdList = AIdList;
}

// The base version ignores the id: it runs RefreshRecord and reports success.
bool TSharedDisplayerBase::LocateRecordById(const QVariant&)
{
    RefreshRecord();
    return true;
}

void TSharedDisplayerBase::OnKeyDown(int, Qt::KeyboardModifiers) { }

void TSharedDisplayerBase::OnKeyUp(int AKey, Qt::KeyboardModifiers AShift)
{
    // Only the control bit is tested, so Ctrl+Shift+F opens the dialog as well.
    if (AKey == Qt::Key_F && (AShift & Qt::ControlModifier) && !FIsSearchDialogGlobalHotkey)
        DoShowSearchDialog();
}

// The base version only notes the field under its flags, once per list; the edit properties and
// the caption are ignored here.
bool TSharedDisplayerBase::AddColumn(
    const QString& AFieldName, TEditPropertiesClass, const QString&, int AFlags)
{
    if (AFlags & cfSearchable) {
        if (!FSearchableFields.contains(AFieldName))
            FSearchableFields.append(AFieldName);
    }
    if (AFlags & cfVirtual) {
        if (!FVirtualColumns.contains(AFieldName))
            FVirtualColumns.append(AFieldName);
    }
    return true;
}

bool TSharedDisplayerBase::AddFieldColumn(TEditPropertiesClass AEditPropertiesClass,
    const QString& AFieldName, const QString& ATableName, int AFlags)
{
    return AddColumn(
        AFieldName, AEditPropertiesClass, Fci->FieldCaption(AFieldName, ATableName), AFlags);
}

bool TSharedDisplayerBase::AddLanguageColumn(TEditPropertiesClass AEditPropertiesClass,
    const QString& AFieldName, const QString& ATableName, const QVariant& ALanguage, const QString&,
    int AFlags)
{
    IStoreLanguages* languages = Fci->sl();
    const QString field = languages->CreateFieldName(AFieldName, ALanguage);
    // The caption is looked up under the base field name, while the column itself gets the
    // language's field name from CreateFieldName.
    const QString caption = languages->NormalizeCaption(Fci->FieldCaption(AFieldName, ATableName));
    return AddColumn(field, AEditPropertiesClass, caption, AFlags);
}

// Moves the language list's own position along to the end. The first column that fails ends the
// loop with false; those added before it stay.
bool TSharedDisplayerBase::AddAllLanguagesColumns(TEditPropertiesClass AEditPropertiesClass,
    const QString& AFieldName, const QString& ATableName, int AFlags)
{
    IStoreLanguages* languages = Fci->sl();
    languages->First();
    while (!languages->GetEof()) {
        if (!AddLanguageColumn(AEditPropertiesClass, AFieldName, ATableName, languages->GetId(),
                languages->GetLanguageName(), AFlags))
            return false;
        languages->Next();
    }
    return true;
}

bool TSharedDisplayerBase::AddCurrentLanguageColumn(TEditPropertiesClass AEditPropertiesClass,
    const QString& AFieldName, const QString& ATableName, int AFlags)
{
    IStoreLanguages* languages = Fci->sl();
    const QVariant current = languages->GetCurrentLanguage();
    languages->First();
    while (!languages->GetEof()) {
        if (languages->GetId() == current)
            return AddLanguageColumn(AEditPropertiesClass, AFieldName, ATableName,
                languages->GetId(), languages->GetLanguageName(), AFlags);
        languages->Next();
    }
    // The current language is not in the list, so no column was added.
    return false;
}

}  // namespace tb
