/*
 * Lets the user put together a bulk change as a column of lines, each with a field, an action and
 * its values, and then previews it, posts it or stores it as a configuration. The list of lines is
 * the shared state: the choices offered, the buttons, the preview, the post and the saved text are
 * all derived from it. A field chosen on one line is taken out of the other lines' choices and
 * given back when it is released. Preview and post both collect the complete lines into actions
 * and pass them to the model. The saved configuration is loaded when the dialog is first shown and
 * stored again when the frame is destroyed.
 */
#include "importexport/ui/SharedMassChangerFrame.h"

#include "importexport/ExpressionEvaluator.h"
#include "importexport/ui/FrameSaveLoadConfig.h"
#include "importexport/ui/ImportWizardQuestions.h"
#include "importexport/ui/ProgressListInfo.h"
#include "importexport/ui/SharedImportExportViewBase.h"
#include "importexport/ui/SharedMassChangerLine.h"
#include "importexport/ui/SharedMassChangerPreviewGrid.h"

#include "app/ConnectionSplash.h"
#include "app/MessageDialogs.h"
#include "app/SharedIcons.h"
#include "app/StringConstants.h"
#include "foundation/Log.h"
#include "foundation/LogFacade.h"
#include "foundation/ScopeGuard.h"
#include "model/StoreConnection.h"

#include <QtCore/QHash>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace tb {

namespace {

QHash<QString, TMassChangerFrameClass>& massChangerFrameClasses()
{
    // A static inside the function is made on first use, so registration does not depend on the
    // order in which other statics are initialized.
    static QHash<QString, TMassChangerFrameClass> classes;
    return classes;
}

QString massChangerFrameText(const char* AName, const char* ADefault)
{
    return GetStringConstant(QLatin1String(AName), QLatin1String(ADefault));
}

// Painting of the frame's window is off while the block runs.
class TMassChangerDrawLockScope {
public:
    // Scopes nest, as when ClearAllLines calls AddLine, which calls UpdateLineButtons. Every Lock
    // therefore needs its own UnLock, on early returns and exceptions too, and the destructor
    // provides it.
    explicit TMassChangerDrawLockScope(TWindowDrawLock* ALock) : FLock(ALock) { FLock->Lock(); }
    ~TMassChangerDrawLockScope() { FLock->UnLock(); }
    // A copy would unlock a second time for a single Lock.
    TMassChangerDrawLockScope(const TMassChangerDrawLockScope&) = delete;
    TMassChangerDrawLockScope& operator=(const TMassChangerDrawLockScope&) = delete;

private:
    TWindowDrawLock* FLock;
};

QStringList sortedTitles(QStringList ATitles)
{
    // Compares by the user's locale, so accented titles sort where the user expects them and not
    // by character code.
    std::sort(ATitles.begin(), ATitles.end(),
        [](const QString& A, const QString& B) { return A.localeAwareCompare(B) < 0; });
    return ATitles;
}

}  // namespace

void RegisterMassChangerFrameClass(const QString& AClassName, TMassChangerFrameClass AClass)
{
    // Registering a name again replaces the earlier class.
    massChangerFrameClasses().insert(AClassName, std::move(AClass));
}

TMassChangerFrameClass MassChangerFrameClass(const QString& AClassName)
{
    // An unknown name gives an empty function, which the caller has to test before calling it.
    return massChangerFrameClasses().value(AClassName);
}

// --- Top panel ---------------------------------------------------------------------------

TSharedMassChangerTopPanel::TSharedMassChangerTopPanel(QWidget* AParent)
    : QFrame(AParent), FUpdateKindRadioGroup(new QButtonGroup(this)),
      FSelected(new QRadioButton(
          massChangerFrameText("cvUpdateSelectedItemsOnly", "Update Selected Items Only"), this)),
      FAll(new QRadioButton(
          massChangerFrameText("cvUpdateAllItemsInStore", "Update All Items in Store"), this)),
      FAddLineBtn(new QPushButton(SharedIcon(QStringLiteral("si_add_16_png")),
          massChangerFrameText("cvAddLine", "Add Line"), this)),
      FRemoveAllBtn(new QPushButton(SharedIcon(QStringLiteral("si_delete_selected_16_png")),
          massChangerFrameText("cvClearAll", "Clear All"), this))
{
    setObjectName(QStringLiteral("MassChangerTopPanel"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    FAddLineBtn->setObjectName(QStringLiteral("AddLineBtn"));
    FAddLineBtn->setMinimumWidth(85);
    FAddLineBtn->setAutoDefault(false);
    FRemoveAllBtn->setObjectName(QStringLiteral("ClearAllBtn"));
    FRemoveAllBtn->setMinimumWidth(85);
    FRemoveAllBtn->setAutoDefault(false);
    layout->addWidget(FAddLineBtn);
    layout->addWidget(FRemoveAllBtn);
    layout->addStretch(1);
    auto* radios = new QFrame(this);
    radios->setMinimumWidth(350);
    auto* radioLayout = new QHBoxLayout(radios);
    radioLayout->setContentsMargins(0, 0, 0, 0);
    FSelected->setObjectName(QStringLiteral("UpdateSelectedRadio"));
    FAll->setObjectName(QStringLiteral("UpdateAllRadio"));
    FSelected->setParent(radios);
    FAll->setParent(radios);
    radioLayout->addWidget(FSelected);
    radioLayout->addWidget(FAll);
    layout->addWidget(radios);
    // The ids carry the meaning: IsUpdateAll compares the checked id with 2.
    FUpdateKindRadioGroup->addButton(FSelected, 1);
    FUpdateKindRadioGroup->addButton(FAll, 2);
    FSelected->setChecked(true);
    // idClicked follows clicks and not setChecked, so SetIsUpdateAll can restore a saved choice
    // without running the handler and rebuilding a preview.
    connect(FUpdateKindRadioGroup, &QButtonGroup::idClicked, this, [this] {
        if (FOnRadioClick)
            FOnRadioClick();
    });
    connect(FAddLineBtn, &QPushButton::clicked, this, [this] {
        if (FOnAddLineClick)
            FOnAddLineClick();
    });
    connect(FRemoveAllBtn, &QPushButton::clicked, this, [this] {
        if (FOnRemoveAllClick)
            FOnRemoveAllClick();
    });
}

bool TSharedMassChangerTopPanel::IsUpdateAll() const
{
    return FUpdateKindRadioGroup->checkedId() == 2;
}

void TSharedMassChangerTopPanel::SetIsUpdateAll(bool AValue)
{
    (AValue ? FAll : FSelected)->setChecked(true);
}

// --- Frame -------------------------------------------------------------------------------

TSharedMassChangerFrame::TSharedMassChangerFrame(QWidget* AParent, QPushButton* APrevBtn,
    const TMassChangerModelClass& AMassChangerModelClass, const TIntList& AIds)
    : TConnectionInfoFrame(AParent), FLayout(new QVBoxLayout(this)), FPrevBtn(APrevBtn)
{
    setObjectName(QStringLiteral("SharedMassChangerFrame"));
    FLayout->setContentsMargins(0, 0, 0, 0);
    if (!AMassChangerModelClass)
        throw EProgrammingError(QStringLiteral("a bulk change needs its model class"));
    // The model comes first because the configuration list below is made with its entity name. The
    // draw lock likewise has to exist before the first line, since CreateLine passes it on.
    FModel = AMassChangerModelClass(this, AIds);
    FTbPageControl = new TTbPageControlBase(this);
    // Without a connection the profile stays null.
    TConfigItem* profile = Fci && Fci->smc() ? Fci->smc()->Profile() : nullptr;
    FConfigs = std::make_unique<TImportExportConfigList>(
        FModel->EntityName(), QStringLiteral("mcf"), QStringLiteral("MassChanger"), profile);
    FWindowDrawLock = new TWindowDrawLock(this, window());
    CreateTopPanel();
    CreateMainTab();
    CreatePreviewTab();
    FLayout->addWidget(FTbPageControl, 1);
    CreateConfigFrame();
}

TSharedMassChangerFrame::~TSharedMassChangerFrame()
{
    // The lines are child widgets and live until the base class destructor runs, so their values
    // can still be read here. An exception must not leave a destructor, hence the log.
    try {
        SaveConfig(QString());
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TSharedMassChangerFrame.Destroy"));
    }
}

TSharedMassChangerLine* TSharedMassChangerFrame::CreateLine(QWidget* AParent)
{
    return new TSharedMassChangerLine(AParent, FWindowDrawLock, FModel);
}

void TSharedMassChangerFrame::CreateTopPanel()
{
    FTopPanel = new TSharedMassChangerTopPanel(this);
    FTopPanel->SetOnRadioClick([this] { UpdateKindClick(); });
    FTopPanel->SetOnAddLineClick([this] { AddLine(); });
    FTopPanel->SetOnRemoveAllClick([this] { ClearAllLines(); });
    FLayout->addWidget(FTopPanel);
}

void TSharedMassChangerFrame::CreateMainTab()
{
    FMainTab = FTbPageControl->AddTab(false, QStringLiteral("MainTab"));
    FScroll = new QScrollArea(FMainTab);
    FScroll->setObjectName(QStringLiteral("LinesScroll"));
    FScroll->setFrameShape(QFrame::NoFrame);
    FScroll->setWidgetResizable(true);
    FLinesHost = new QWidget(FScroll);
    FLinesHost->setObjectName(QStringLiteral("LinesHost"));
    FLinesLayout = new QVBoxLayout(FLinesHost);
    FLinesLayout->setContentsMargins(0, 0, 0, 0);
    FLinesLayout->setSpacing(2);
    // The stretch stays the last item and pushes the lines to the top; AddLine inserts in front of
    // it.
    FLinesLayout->addStretch(1);
    FScroll->setWidget(FLinesHost);
    FMainTab->LayoutControl()->addWidget(FScroll);
}

void TSharedMassChangerFrame::CreatePreviewTab()
{
    FPreviewTab = FTbPageControl->AddTab(false, QStringLiteral("PreviewTab"));
    auto* row = new QWidget(FPreviewTab);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // Builds one captioned grid and adds it to the row. Both boxes get the same stretch factor, so
    // the old and new values share the width evenly.
    const auto group = [row, layout](const QString& ACaption, const char* AName) {
        auto* box = new QGroupBox(ACaption, row);
        box->setFlat(true);
        auto* boxLayout = new QVBoxLayout(box);
        boxLayout->setContentsMargins(0, 4, 0, 0);
        auto* grid = new TSharedMassChangerPreviewGrid(box);
        grid->setObjectName(QLatin1String(AName));
        boxLayout->addWidget(grid);
        layout->addWidget(box, 1);
        return grid;
    };
    FOldValuesGrid = group(massChangerFrameText("cvOldValues", "Old Values"), "OldValuesGrid");
    FNewValuesGrid = group(massChangerFrameText("cvNewValues", "New Values"), "NewValuesGrid");
    TSharedMassChangerPreviewGrid::Couple(FOldValuesGrid, FNewValuesGrid);
    FPreviewTab->LayoutControl()->addWidget(row);
}

void TSharedMassChangerFrame::CreateConfigFrame()
{
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("ConfigPanel"));
    panel->setFixedHeight(76);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    FFrameSaveLoadConfig = new TFrameSaveLoadConfig(panel, this);
    layout->addWidget(FFrameSaveLoadConfig);
    FLayout->addWidget(panel);
}

bool TSharedMassChangerFrame::IsPreviewShown() const
{
    // The active page is the sole record of the preview state, so no flag has to be kept in step
    // with it.
    return FTbPageControl->ActivePage() == FPreviewTab;
}

void TSharedMassChangerFrame::OnShow()
{
    // An empty name means the default configuration. LoadConfig leaves at least one line even if
    // nothing was stored.
    LoadConfig(QString());
    UpdateLineButtons();
    ReinitPreviewBtn();
}

// --- Lines ---------------------------------------------------------------------------------

TSharedMassChangerLine* TSharedMassChangerFrame::AddLine()
{
    const TMassChangerDrawLockScope lock(FWindowDrawLock);
    // The new line offers the fields that no other line has chosen: with Price, Weight and Name,
    // and Price taken, it offers Name and Weight. Lines without a choice take nothing away.
    QStringList free;
    for (const TSharedMassChangerField* field : FModel->FieldsList()) {
        const bool taken = std::any_of(FAllLinesList.cbegin(), FAllLinesList.cend(),
            [field](const TSharedMassChangerLine* ALine) {
                return ALine->CurrSelectedFieldTitle == field->Title();
            });
        if (!taken)
            free.append(field->Title());
    }
    TSharedMassChangerLine* line = CreateLine(FLinesHost);
    line->FieldComboBox()->addItems(sortedTitles(free));
    // A filled combo box selects its first item by itself. Clearing that before the callback is
    // set keeps the line without a field until the user picks one.
    line->FieldComboBox()->setCurrentIndex(-1);
    line->SetOnFieldSelected([this](TSharedMassChangerLine* ALine) { FieldSelected(ALine); });
    line->SetCallBackOnChange([this] { ReinitPreviewBtn(); });
    connect(line->RemoveLineBtn(), &QPushButton::clicked, this, [this, line] { RemoveLine(line); });
    // With two lines and the stretch the count is 3, so the new line goes in at 2, below the lines
    // and above the stretch.
    FLinesLayout->insertWidget(FLinesLayout->count() - 1, line);
    FAllLinesList.append(line);
    UpdateLineButtons();
    return line;
}

void TSharedMassChangerFrame::FieldSelected(TSharedMassChangerLine* ALine)
{
    // Keeps a field from being chosen on two lines. When a line changes from Price to Weight, the
    // other lines lose Weight from their choices and get Price back.
    QComboBox* combo = ALine->FieldComboBox();
    const QString title = combo->currentText();
    const int index = combo->currentIndex();
    // The same field again changes nothing (the index alone moves when
    // other lines' choices come and go).
    if (title.isEmpty() || index < 0 || title == ALine->CurrSelectedFieldTitle)
        return;
    {
        const TMassChangerDrawLockScope lock(FWindowDrawLock);
        // The old title must be read before it is overwritten below, or it could not be returned
        // to the other lines. It is empty on a line's first choice, and then the lists are merely
        // sorted again.
        const QString previous = ALine->CurrSelectedFieldTitle;
        for (TSharedMassChangerLine* other : std::as_const(FAllLinesList)) {
            if (other == ALine)
                continue;
            QComboBox* list = other->FieldComboBox();
            const int at = list->findText(title);
            if (at >= 0)
                list->removeItem(at);
            ResortFieldItems(list, previous);
        }
        ALine->CurrSelectedFieldTitle = title;
        ALine->LastSelectedFieldIndex = index;
        ALine->SelectedFieldChanged(FModel->GetFieldByTitle(title));
    }
    ReinitPreviewBtn();
}

void TSharedMassChangerFrame::ResortFieldItems(QComboBox* ACombo, const QString& AExtraTitle)
{
    // The selection is remembered by text, because sorting and adding items move the indexes.
    const QString text = ACombo->currentIndex() >= 0 ? ACombo->currentText() : QString();
    QStringList items;
    for (int i = 0; i < ACombo->count(); ++i)
        items.append(ACombo->itemText(i));
    // A blank title is not added, nor one that is in the list already, so calling this twice with
    // the same title makes no duplicate.
    if (!AExtraTitle.trimmed().isEmpty() && !items.contains(AExtraTitle))
        items.append(AExtraTitle);
    // Clearing and refilling change the current index several times. Unblocked, the signals would
    // report choices that the user never made.
    const QSignalBlocker quiet(ACombo);
    ACombo->clear();
    ACombo->addItems(sortedTitles(items));
    ACombo->setCurrentIndex(text.isEmpty() ? -1 : ACombo->findText(text));
}

void TSharedMassChangerFrame::ReleaseLine(TSharedMassChangerLine* ALine)
{
    ALine->hide();
    FLinesLayout->removeWidget(ALine);
    // Deletion waits for the event loop, since RemoveLine is reached from a click on the line's
    // own button, which must survive its signal. Until then the line is hidden and out of the
    // layout. Callers take it out of FAllLinesList themselves.
    ALine->deleteLater();
}

void TSharedMassChangerFrame::RemoveLine(TSharedMassChangerLine* ALine)
{
    {
        const TMassChangerDrawLockScope lock(FWindowDrawLock);
        // The line leaves the list first, so the loop below sees the remaining lines alone. A
        // second call for the same line finds nothing and stops here.
        if (!FAllLinesList.removeOne(ALine))
            return;
        // The freed field goes back into the choices of the other lines. A line without a field
        // has nothing to give back.
        if (!ALine->CurrSelectedFieldTitle.isEmpty())
            for (TSharedMassChangerLine* other : std::as_const(FAllLinesList))
                ResortFieldItems(other->FieldComboBox(), ALine->CurrSelectedFieldTitle);
        ReleaseLine(ALine);
        UpdateLineButtons();
    }
    ReinitPreviewBtn();
}

void TSharedMassChangerFrame::ClearAllLines()
{
    if (!ImportWizardConfirm(this,
            massChangerFrameText("cvDoYouWantToClearAllLines", "Do you want to clear all lines?")))
        return;
    {
        const TMassChangerDrawLockScope lock(FWindowDrawLock);
        // No titles are handed back here, because no line remains to receive them. AddLine then
        // starts from an empty list and offers every field.
        while (!FAllLinesList.isEmpty())
            ReleaseLine(FAllLinesList.takeLast());
        AddLine();
    }
    ReinitPreviewBtn();
}

void TSharedMassChangerFrame::UpdateLineButtons()
{
    const TMassChangerDrawLockScope lock(FWindowDrawLock);
    // Add is hidden once there are as many lines as fields: with five fields it goes at the fifth
    // line. While the preview is shown its visibility is left alone, because ShowPreview has
    // hidden it.
    if (!IsPreviewShown())
        FTopPanel->AddLineBtnItem()->setVisible(FAllLinesList.size() < FModel->FieldsList().size());
    // A single line cannot be removed, so the remove buttons never empty the list.
    const bool removable = FAllLinesList.size() != 1;
    for (TSharedMassChangerLine* line : std::as_const(FAllLinesList))
        line->RemoveLineBtn()->setVisible(removable);
}

void TSharedMassChangerFrame::ReinitPreviewBtn()
{
    try {
        // One line with both a field and an action is enough; unfinished lines beside it do not
        // disable the button, as CollectActions skips those without them.
        const bool ready = std::any_of(
            FAllLinesList.cbegin(), FAllLinesList.cend(), [](const TSharedMassChangerLine* ALine) {
                return !ALine->CurrSelectedFieldTitle.trimmed().isEmpty()
                    && !ALine->CurrSelectedActionTitle.trimmed().isEmpty();
            });
        if (FPrevBtn)
            FPrevBtn->setEnabled(ready);
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TSharedMassChangerFrame.ReinitPreviewBtn"));
    }
}

// --- Checks, run and preview ---------------------------------------------------------------

bool TSharedMassChangerFrame::IsFieldsFilledOk()
{
    const QString expressionTitle = TMassChangerActionUseExpression::ExpressionTitle();
    // Checks the lines that use an expression and lets the others pass. It stops at the first
    // problem and shows the hint at that line's box.
    for (TSharedMassChangerLine* line : std::as_const(FAllLinesList)) {
        TMassChangerValueWidget* box = line->ValueBox(0);
        if (line->CurrSelectedActionTitle != expressionTitle || !box)
            continue;
        // The edit is posted before its text is read, so that the check works on the same value as
        // the run.
        box->PostEditValue();
        const QString text = box->Text();
        QString problem;
        if (text.trimmed().isEmpty()) {
            problem =
                massChangerFrameText("cvExpressionMayNotBeEmpty", "Expression may not be empty");
        } else {
            IExpressionEvaluator* engine = FModel->ExpressionEngine();
            // The expression is tested by executing it. A model without an engine counts as an
            // error, so no expression gets through unchecked.
            if (!engine || engine->Execute(text) != eerExecuted)
                problem = massChangerFrameText("cvErrorInExpression", "Error in expression");
        }
        if (!problem.isEmpty()) {
            ShowHintWarning(box->Widget(), QString(), problem);
            return false;
        }
    }
    return true;
}

void TSharedMassChangerFrame::CollectActions(QList<TSharedMassChangerFieldActionBase*>& AList)
{
    // Lines without a field or an action are left out and not reported. The list holds borrowed
    // pointers in line order, and each action is given its line's current field and value boxes,
    // so it must be collected anew before each use.
    AList.clear();
    for (TSharedMassChangerLine* line : std::as_const(FAllLinesList)) {
        if (line->CurrSelectedFieldTitle.trimmed().isEmpty() || !line->CurrSelectedAction
            || !line->CurrSelectedField)
            continue;
        TSharedMassChangerFieldActionBase* action = line->CurrSelectedAction;
        action->FieldName = line->CurrSelectedField->Name();
        action->FieldTitle = line->CurrSelectedField->Title();
        action->ValueBoxList = line->ValueBoxList();
        AList.append(action);
    }
}

bool TSharedMassChangerFrame::PostData()
{
    QList<TSharedMassChangerFieldActionBase*> actions;
    CollectActions(actions);
    // The lines are not checked here; the dialog's CanClose does that first. A failure reaches the
    // caller as an exception, since the result is true whenever PostChanges returns.
    FModel->PostChanges(actions, FTopPanel->IsUpdateAll());
    return true;
}

void TSharedMassChangerFrame::ShowPreview()
{
    // The check is repeated because UpdateKindClick comes here directly, without the dialog's
    // button.
    if (!IsFieldsFilledOk())
        return;
    FTbPageControl->SetActivePage(FPreviewTab);
    FWindowDrawLock->Lock();
    TfmConnectionSplash::ShowSplash(
        GetStringConstant(QStringLiteral("DKL_Working"), QStringLiteral("Working...")));
    // Runs on every way out, so an exception from the model cannot leave the splash up or the
    // painting locked. The widths are matched here, after both grids have sized their own columns.
    // Add and Clear are hidden because the lines cannot be seen during the preview.
    const TScopeExit cleanup([this] {
        TSharedMassChangerPreviewGrid::SyncColumnWidths(FOldValuesGrid, FNewValuesGrid);
        TfmConnectionSplash::HideSplash();
        FTopPanel->AddLineBtnItem()->hide();
        FTopPanel->RemoveAllBtnItem()->hide();
        FWindowDrawLock->UnLock();
    });
    QList<TSharedMassChangerFieldActionBase*> actions;
    CollectActions(actions);
    // Both grids get the same columns, the id first and then one per action in line order, so old
    // and new values stand in matching places. Two actions make three columns.
    for (TSharedMassChangerPreviewGrid* grid : {FOldValuesGrid, FNewValuesGrid}) {
        grid->ClearRows();
        grid->ClearColumns();
        grid->AddColumn(FModel->IdFieldTitle());
        for (const TSharedMassChangerFieldActionBase* action : std::as_const(actions))
            grid->AddColumn(action->FieldTitle);
    }
    TMassChangerPreviewRows oldRows;
    TMassChangerPreviewRows newRows;
    FModel->FillPreview(actions, oldRows, FTopPanel->IsUpdateAll(), newRows);
    FOldValuesGrid->AddRows(oldRows);
    FNewValuesGrid->AddRows(newRows);
    FOldValuesGrid->resizeColumnsToContents();
    FNewValuesGrid->resizeColumnsToContents();
}

void TSharedMassChangerFrame::HidePreview()
{
    // The page is switched first, because UpdateLineButtons leaves Add alone while the preview is
    // active. Add is shown and then hidden again there if every field has its line.
    FTbPageControl->SetActivePage(FMainTab);
    FTopPanel->RemoveAllBtnItem()->show();
    FTopPanel->AddLineBtnItem()->show();
    UpdateLineButtons();
}

void TSharedMassChangerFrame::UpdateKindClick()
{
    // The choice between selected and all items changes which rows the preview holds, so a visible
    // preview is built again.
    if (IsPreviewShown())
        ShowPreview();
}

// --- Configurations ------------------------------------------------------------------------

QString TSharedMassChangerFrame::GetOperationName() const
{
    return FModel->EntityName() + QStringLiteral("MassChanger");
}

QString TSharedMassChangerFrame::LinesConfig() const
{
    // Each line is written as field name, action title, number of values and the values
    // themselves. A field saved as Price with the action Set and the value 5 gives
    // "Price,Set,1,NQ==". Values are Base64 so that a comma inside one cannot split the list. The
    // joined text is encoded once more, and unfinished lines are left out.
    QStringList items;
    for (TSharedMassChangerLine* line : FAllLinesList) {
        if (line->CurrSelectedFieldTitle.trimmed().isEmpty()
            || line->CurrSelectedActionTitle.trimmed().isEmpty() || !line->CurrSelectedField)
            continue;
        const QList<IMassChangerValueBox*> boxes = line->ValueBoxList();
        items << FModel->GetFieldNameForConfigSave(line->CurrSelectedField->Name())
              << line->CurrSelectedActionTitle << QString::number(boxes.size());
        for (IMassChangerValueBox* box : boxes) {
            box->PostEditValue();
            const QVariant value = box->EditValue();
            // Dates are written in ISO form because LoadLinesFromConfig parses them that way.
            const QString text = value.typeId() == QMetaType::QDateTime
                ? value.toDateTime().toString(Qt::ISODate)
                : value.toString();
            items << QString::fromLatin1(text.toUtf8().toBase64());
        }
    }
    if (items.isEmpty())
        return {};
    return QString::fromLatin1(items.join(QLatin1Char(',')).toUtf8().toBase64());
}

bool TSharedMassChangerFrame::SaveConfig(const QString& AName)
{
    return FConfigs->StoreCurrentConfig(
        AName,
        [this](TStringList& list) {
            AddConfigValue(
                list, QStringLiteral("is_update_all"), ConfigFlag(FTopPanel->IsUpdateAll()));
            AddConfigValue(list, QStringLiteral("lines_config"), LinesConfig());
        },
        QStringLiteral("TSharedMassChangerFrame.SaveConfig"));
}

bool TSharedMassChangerFrame::LoadConfig(const QString& AName, bool /*AFromFile*/)
{
    bool loaded = false;
    try {
        // A blank name stands for the default configuration.
        const bool found =
            AName.trimmed().isEmpty() ? FConfigs->LoadDefaultConfig() : FConfigs->LoadConfig(AName);
        if (found) {
            const TStringList& list = FConfigs->CurrentConfig();
            // Anything but "1", a missing value included, selects the chosen items and not the
            // whole store.
            FTopPanel->SetIsUpdateAll(ConfigValue(list, QStringLiteral("is_update_all")) == u'1');
            LoadLinesFromConfig(ConfigValue(list, QStringLiteral("lines_config")));
            FCurrentConfig = AName;
            loaded = true;
        }
    } catch (const std::exception& e) {
        FCurrentConfig.clear();
        LogException(e, QStringLiteral("TSharedMassChangerFrame.LoadConfig"));
    }
    // Nothing stored, an error or unreadable lines can all leave the list empty; the user still
    // gets one line to start from.
    if (FAllLinesList.isEmpty())
        AddLine();
    UpdateLineButtons();
    ReinitPreviewBtn();
    return loaded;
}

void TSharedMassChangerFrame::LoadLinesFromConfig(const QString& AValue)
{
    const TMassChangerDrawLockScope lock(FWindowDrawLock);
    // The old lines go before the text is examined, so a bad text leaves no lines, and LoadConfig
    // then adds an empty one.
    while (!FAllLinesList.isEmpty())
        ReleaseLine(FAllLinesList.takeLast());
    try {
        // Damaged outer text is rejected as a whole: the exception is caught below and logged, and
        // no line is made from it.
        const auto decoded = QByteArray::fromBase64Encoding(
            AValue.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded || AValue.contains(QChar(u'\0')))
            throw EInvalidArgument(QStringLiteral("lines_config is not Base64"));
        const QString text = QString::fromUtf8(*decoded);
        // Splitting an empty text would give one empty item, which would be taken for a field
        // name.
        const QStringList items = text.isEmpty() ? QStringList() : text.split(QLatin1Char(','));
        qsizetype p = 0;
        while (p < items.size()) {
            TSharedMassChangerField* field =
                FModel->GetFieldByName(FModel->GetFieldNameForConfigLoad(items.at(p)));
            // Without its field a record cannot be applied, so loading ends here. The lines made
            // from earlier records stay.
            if (!field)
                break;
            TSharedMassChangerLine* line = AddLine();
            QComboBox* fields = line->FieldComboBox();
            const int fieldIndex = fields->findText(field->Title());
            if (fieldIndex < 0)
                break;  // the field is on a line already
            fields->setCurrentIndex(fieldIndex);
            // Called directly so that the field is set before its action is looked up. If the
            // combo box has reported the choice already, the same title makes this call return at
            // once.
            FieldSelected(line);
            // value() gives an empty string past the end, so a shortened list finds no action here
            // instead of reading out of range.
            TSharedMassChangerFieldActionBase* action = field->GetActionByTitle(items.value(p + 1));
            if (!action || !line->ActionComboBox())
                break;
            line->ActionComboBox()->setCurrentIndex(
                line->ActionComboBox()->findText(action->Title()));
            // The action has to be applied before the loop below, which asks the line for the
            // value boxes.
            line->OnFieldActionChanged();
            bool isNumber = false;
            int count = items.value(p + 2).toInt(&isNumber);
            // An unreadable or negative count is taken as 0, so p still moves forward and the loop
            // ends.
            if (!isNumber || count < 0)
                count = 0;
            for (int r = 0; r < count; ++r) {
                TMassChangerValueWidget* box = line->ValueBox(r);
                if (!box)
                    continue;
                // The values follow the three leading items: for a record at 4, the first value is
                // at 4 + 3 + 0 = 7.
                const QString value =
                    QString::fromUtf8(QByteArray::fromBase64(items.value(p + 3 + r).toLatin1()));
                bool ok = false;
                // Text that does not parse becomes 0 in a number box and the start of 1970 in a
                // date box. Other kinds take the text as it is.
                switch (box->Kind()) {
                case TValueBoxKind::vbCalc: {
                    const double number = value.toDouble(&ok);
                    box->SetEditValue(ok ? number : 0.0);
                    break;
                }
                case TValueBoxKind::vbSpin: {
                    const int number = value.toInt(&ok);
                    box->SetEditValue(ok ? number : 0);
                    break;
                }
                case TValueBoxKind::vbDate: {
                    const QDateTime date = QDateTime::fromString(value, Qt::ISODate);
                    box->SetEditValue(date.isValid() ? date : QDateTime::fromSecsSinceEpoch(0));
                    break;
                }
                default:
                    box->SetEditValue(value);
                    break;
                }
                box->PostEditValue();
            }
            // Moves to the next record: one at 0 with two values takes items 0 to 4, so the next
            // starts at 5.
            p += count + 3;
        }
    } catch (const std::exception& e) {
        // The error stops here, so LoadConfig still reports the configuration as loaded, with the
        // lines made so far.
        WriteLog(ExceptionText(e), QStringLiteral("TSharedMassChangerFrame.LoadLinesFromConfig"));
    }
}

}  // namespace tb
