/*
 * Shows the field tabs of an edit model on one page of a stack and a no-record notice on the
 * other, with a post bar below both. ConnectToModel has to come first, since without a model no
 * field frames or language tabs are made. The frames added here are kept in FFieldFrames, the list
 * that validation, reloading and the multi-edit display walk through. A post checks the fields
 * before it reaches FOnPostClick. The assignment frames at the end show a data operator's rows in
 * a grid and set or read their Assigned column.
 */
#include "ui/FrameBaseModelEditor.h"

#include "app/MessageDialogs.h"
#include "app/StringConstants.h"
#include "db/DataOperator.h"
#include "db/TbMemData.h"
#include "foundation/LogFacade.h"
#include "foundation/TextHelpers.h"
#include "model/BaseModel.h"
#include "platform/grid/GridRowSource.h"
#include "platform/grid/GridView.h"
#include "platform/widgets/FormatLabel.h"
#include "ui/EditorFieldsFrame.h"
#include "ui/FramePostChanges.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QVBoxLayout>

namespace tb {

QString TFrameBaseModelEditor::MultiEditPlaceholder()
{
    return QStringLiteral("Enter new value for selected records");
}

TFrameBaseModelEditor::TFrameBaseModelEditor(QWidget* AParent)
    : QWidget(AParent), FOuter(new QStackedWidget(this)), FEditingPage(new QWidget(FOuter)),
      FNoRecordPage(new QWidget(FOuter)), FPageControl(new QTabWidget(FEditingPage))
{
    setObjectName(QStringLiteral("FrameBaseModelEditor"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FOuter, 1);
    FOuter->addWidget(FEditingPage);
    FOuter->addWidget(FNoRecordPage);
    auto* editing = new QVBoxLayout(FEditingPage);
    editing->setContentsMargins(0, 0, 0, 0);
    editing->addWidget(FPageControl);

    auto* noRecord = new QVBoxLayout(FNoRecordPage);
    FNoRecordPage->setObjectName(QStringLiteral("pnlNoRec"));
    FNoRecordPage->setAutoFillBackground(true);
    FNoRecordPage->setStyleSheet(QStringLiteral("#pnlNoRec { background: #FFFFE1; }"));
    auto* label = new TFormatLabel(FNoRecordPage);
    label->setObjectName(QStringLiteral("lblNoRecords"));
    label->SetCaption(
        QStringLiteral("<b>No selected records. </b>\r\nPlease, select record from the list."));
    noRecord->addStretch(1);
    noRecord->addWidget(label, 0, Qt::AlignHCenter | Qt::AlignBottom);

    // The first callback receives the bar's choice, the second tells it whether there is something
    // to post: without a model or a changes inspector the answer is false.
    FPostBar = TFramePostChanges::CreateFrame(
        this, this,
        [this](bool AApply) {
            if (AApply)
                PostClick();
            else
                CancelClick();
        },
        [this](bool& ACanPost) {
            ACanPost = FModel && FModel->ChangesInspector()
                && FModel->ChangesInspector()->ModificationsDetected();
        });
    layout->addWidget(FPostBar);
    FOuter->setCurrentWidget(FNoRecordPage);
    // When the last tab goes, Qt reports index -1 and widget() gives null, so PageChanged has to
    // accept a null page.
    connect(FPageControl, &QTabWidget::currentChanged, this,
        [this](int AIndex) { PageChanged(FPageControl->widget(AIndex)); });
}

TFrameBaseModelEditor::~TFrameBaseModelEditor() = default;

// Only stores the model: no tabs are built and nothing is loaded. The result is false whatever is
// passed.
bool TFrameBaseModelEditor::ConnectToModel(TBaseModel* AModel)
{
    FModel = AModel;
    return false;
}

void TFrameBaseModelEditor::UpdatePostPanel()
{
    FPostBar->UpdateVisibility();
}

bool TFrameBaseModelEditor::PostPanelVisible() const
{
    // isHidden looks at the bar's own state, so the answer holds even while the surrounding window
    // is not on screen; isVisible would be false then.
    return !FPostBar->isHidden();
}

bool TFrameBaseModelEditor::ShowNoSelectedRecordPage() const
{
    return FOuter->currentWidget() == FNoRecordPage;
}

void TFrameBaseModelEditor::SetShowNoSelectedRecordPage(bool AValue)
{
    FOuter->setCurrentWidget(AValue ? FNoRecordPage : FEditingPage);
}

TEditorFieldsFrame* TFrameBaseModelEditor::AddFieldsTab(const QString& ACaption, IModel* AFields)
{
    if (FModel == nullptr)
        return nullptr;
    // Without fields of its own the tab shows the model's EditorFields.
    auto* frame = new TEditorFieldsFrame(AFields ? *AFields : FModel->EditorFields(), FPageControl);
    FPageControl->addTab(frame, ACaption);
    FFieldFrames.append(frame);
    return frame;
}

// Places a frame inside a widget of the caller instead of a new tab. Unlike AddFieldsTab it has no
// fallback: null AFields gives null. If AParent has no layout, the caller must position the frame.
TEditorFieldsFrame* TFrameBaseModelEditor::AddFieldsFrame(QWidget* AParent, IModel* AFields)
{
    if (FModel == nullptr || AFields == nullptr)
        return nullptr;
    auto* frame = new TEditorFieldsFrame(*AFields, AParent);
    if (AParent->layout())
        AParent->layout()->addWidget(frame);
    FFieldFrames.append(frame);
    return frame;
}

// Can be called again to rebuild the tab. The old frame is removed and the new one takes its
// index, so a tab that stood third stays third; on the first call it goes to the end.
TEditorFieldsFrame* TFrameBaseModelEditor::FillAdditionalFieldsGrid(
    const QString& ACaption, const QStringList& ASkip)
{
    if (FModel == nullptr)
        return nullptr;
    int index = -1;
    if (FAdditionalFields) {
        index = FPageControl->indexOf(FAdditionalFields);
        // The frame must leave the list before reset() destroys it, or later walks over
        // FFieldFrames would use a dangling pointer.
        FFieldFrames.removeAll(FAdditionalFields);
        FPageControl->removeTab(index);
        FAdditionalFields.reset();
    }
    auto* frame = new TEditorFieldsFrame(FModel->EditorFields(), FPageControl);
    frame->setObjectName(QStringLiteral("tsAdditionalFields"));
    int rows = 0;
    for (const QString& field : FModel->AdditionalFields())
        if (!ASkip.contains(field, Qt::CaseInsensitive)) {
            frame->AddField(field, HumanizeIdentifier(field));
            ++rows;
        }
    index = index < 0 ? FPageControl->addTab(frame, ACaption)
                      : FPageControl->insertTab(index, frame, ACaption);
    // With no rows left the tab is hidden, not removed, so it keeps its place for the next call.
    FPageControl->setTabVisible(index, rows > 0);
    FFieldFrames.append(frame);
    FAdditionalFields.reset(frame);
    return frame;
}

void TFrameBaseModelEditor::SetMultiEditMode(bool AValue)
{
    FMultiEditMode = AValue;
    ApplyMultiEditDisplay();
}

void TFrameBaseModelEditor::ApplyMultiEditDisplay()
{
    // Reaches only the line edits that exist now. ExecuteOnScrollActions applies it again after
    // the frames have loaded, to cover edits made since.
    for (TEditorFieldsFrame* frame : std::as_const(FFieldFrames))
        for (QLineEdit* edit : frame->findChildren<QLineEdit*>())
            edit->setPlaceholderText(FMultiEditMode ? MultiEditPlaceholder() : QString());
}

bool TFrameBaseModelEditor::CheckRequiredValues()
{
    bool result = true;
    // The frame's check stands left of &&, so it runs for each frame even after an earlier one
    // failed. The other way round, the first failure would skip the rest.
    for (TEditorFieldsFrame* frame : std::as_const(FFieldFrames))
        result = frame->FieldsAreFilledCorrectly() && result;
    return result;
}

bool TFrameBaseModelEditor::GetCanPostChanges()
{
    // In multi-edit mode the required values are not checked at all.
    return FMultiEditMode || CheckRequiredValues();
}

bool TFrameBaseModelEditor::GetCanSave()
{
    if (GetCanPostChanges())
        return true;
    // Reached only after the check failed: finds the first frame that reports an error, brings its
    // tab forward and shows the hint there.
    for (TEditorFieldsFrame* frame : std::as_const(FFieldFrames)) {
        QString message;
        frame->SetFocusForFieldWithError(message);
        if (message.isEmpty())
            continue;
        // The tab the rows are on (a language tab holds them inside).
        QWidget* tab = frame;
        // Climbs from the frame to the widget that is itself a page of FPageControl. A frame
        // outside the tabs ends at null, and the current tab then stays.
        while (tab && FPageControl->indexOf(tab) < 0)
            tab = tab->parentWidget();
        if (tab)
            FPageControl->setCurrentWidget(tab);
        // Asked a second time because the tab may just have changed: the focus has to land in the
        // field on the page now shown.
        frame->SetFocusForFieldWithError(message);
        // The caption between the quotes, without a required mark " *".
        QString caption = message.section(u'"', 1, 1);
        // A message such as: Field "Name *" is empty, gives the caption Name * and, with the last
        // two characters cut, Name.
        if (caption.contains(u'*'))
            caption.chop(2);
        QWidget* focused = frame->focusWidget() ? frame->focusWidget() : frame;
        ShowHintWarning(focused, QString(),
            GetStringConstant(QStringLiteral("cvFilltheRequiredField"),
                QStringLiteral("Please fill in the required field \"%s\"."))
                .replace(QStringLiteral("%s"), caption));
        // One hint is enough; errors in later frames come up on the next attempt.
        break;
    }
    return false;
}

// Brings the tabs in line with the current record. Old error marks are cleared before each frame
// loads, and the page hook comes last, when the fields and the post bar are up to date.
void TFrameBaseModelEditor::ExecuteOnScrollActions()
{
    for (TEditorFieldsFrame* frame : std::as_const(FFieldFrames)) {
        frame->ClearFieldErrorsHighLight();
        frame->Edit({});
    }
    ApplyMultiEditDisplay();
    UpdatePostPanel();
    PageChanged(FPageControl->currentWidget());
}

void TFrameBaseModelEditor::PostClick()
{
    // A failed check ends the click before FOnPostClick. AfterPostClick, in contrast, also runs
    // when no callback is set.
    if (!GetCanSave())
        return;
    if (FOnPostClick)
        FOnPostClick();
    AfterPostClick();
}

void TFrameBaseModelEditor::CancelClick()
{
    if (FOnCancelClick)
        FOnCancelClick();
}

void TFrameBaseModelEditor::CreateAdditionalLanguagesTabs()
{
    // Comes before the model check, so a repeated call does not double the tabs and a call without
    // a model leaves none.
    DestroyAdditionalLanguagesTabs();
    if (FModel == nullptr)
        return;
    try {
        IStoreLanguages* languages = FModel->ci().sl();
        const auto& data = FModel->AdditionalLanguagesData();
        if (languages == nullptr)
            return;
        int number = 0;
        for (languages->First(); !languages->GetEof(); languages->Next()) {
            const int id = languages->GetFieldValue(QStringLiteral("language_id")).toInt();
            // Languages without data get no tab and are not counted. With languages 1, 2 and 3 and
            // data for 2 and 3, the sheets are named LangID_2_Object_1 and LangID_3_Object_2.
            if (!data.count(id))
                continue;
            auto* sheet = new QWidget(FPageControl);
            sheet->setObjectName(
                QStringLiteral("AdditionalLanguageTab_LangID_%1_Object_%2").arg(id).arg(++number));
            sheet->setProperty("languageId", id);
            FPageControl->addTab(sheet, languages->GetLanguageName());
            // The sheet is recorded before the hook fills it, so if the hook throws,
            // DestroyAdditionalLanguagesTabs still finds it.
            FAdditionalLangTabs.emplace_back(sheet);
            OnCreateAdditLangTab(sheet, id);
        }
    } catch (const std::exception& e) {
        // Tabs finished before the exception stay; the remaining languages are left out.
        LogException(e, QStringLiteral("TFrameBaseModelEditor.CreateAdditionalLanguagesTabs"));
    }
}

void TFrameBaseModelEditor::DestroyAdditionalLanguagesTabs()
{
    for (QWidget* sheet : AdditionalLangTabs()) {
        // Frames inside a sheet are destroyed with it, so they leave FFieldFrames first.
        // isAncestorOf also finds those nested deeper in the sheet.
        FFieldFrames.removeIf(
            [sheet](TEditorFieldsFrame* AFrame) { return sheet->isAncestorOf(AFrame); });
    }
    FAdditionalLangTabs.clear();
}

QList<QWidget*> TFrameBaseModelEditor::AdditionalLangTabs() const
{
    QList<QWidget*> tabs;
    for (const TOwnedObject<QWidget>& tab : FAdditionalLangTabs) {
        if (tab)
            tabs << tab.get();
    }
    return tabs;
}

// --- assignments ---------------------------------------------------------------------------

TFrameBaseAssignment::TFrameBaseAssignment(QWidget* AParent, TDataOperator& ADataOperator)
    : QWidget(AParent), FDO(ADataOperator), FView(new TTbGridDBTableView(this)),
      FBar(new QToolBar(this)),
      FSource(std::make_unique<TDataSetRowSource>(&ADataOperator.DataSet()))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FBar);
    layout->addWidget(FView, 1);
    FView->setDataSource(FSource.get());
    FBar->addAction(QStringLiteral("Select All"), this, [this] { SelectAll(); });
    FBar->addAction(QStringLiteral("Unselect All"), this, [this] { UnselectAll(); });
    FBar->addAction(QStringLiteral("Reverse"), this, [this] { Reverse(); });
    FBar->addAction(QStringLiteral("Reset"), this, [this] { Reset(); });
}

TFrameBaseAssignment::~TFrameBaseAssignment()
{
    // The view is a child widget and is deleted by the QWidget base, after the member FSource is
    // gone. Detaching it here keeps it from reading a destroyed row source.
    FView->setDataSource(nullptr);
}

// Sets Assigned on the rows. AMode -1 reverses each row, -2 brings back the assignment held in
// DataInfo, and other values are written as they are.
void TFrameBaseAssignment::SetAll(int AMode)
{
    TTbQuery& ds = FDO.DataSet();
    if (!ds.isOpen())
        return;
    TDataField* assigned = ds.findField(u"Assigned");
    TDataField* key = ds.findField(GetKeyField());
    if (assigned == nullptr || key == nullptr)
        return;
    const QStringList original = FDO.DataInfo();
    HIterate(
        ds,
        [&](TDataSet& d) {
            int value = AMode;
            // A value other than 1 counts as unassigned and becomes 1. For -2, if DataInfo holds 5
            // and 7, the rows with those keys get 1 and the others 0.
            if (AMode == -1)
                value = assigned->asInteger() == 1 ? 0 : 1;
            else if (AMode == -2)
                value = original.contains(key->asString().trimmed()) ? 1 : 0;
            // Rows that already hold the value are not edited or posted.
            if (assigned->asInteger(-1) != value) {
                d.edit();
                assigned->setValue(value);
                d.post();
            }
            return false;
        },
        true, true);
    // Called once after the whole pass, not per row, and not at all when the dataset is closed or
    // a field is missing.
    AssignmentChanged();
}

// Joins the keys of the rows whose Assigned is 1: with 3 and 8 assigned and 5 not, the result is
// 3,8. It is empty when none is assigned, and also when the dataset is closed or a field is
// missing, so the caller cannot tell these apart.
QString TFrameBaseAssignment::GetListOfAssigned()
{
    QStringList keys;
    TTbQuery& ds = FDO.DataSet();
    if (!ds.isOpen())
        return {};
    const TDataField* assigned = ds.findField(u"Assigned");
    const TDataField* key = ds.findField(GetKeyField());
    if (assigned == nullptr || key == nullptr)
        return {};
    HIterate(
        ds,
        [&](TDataSet&) {
            if (assigned->asInteger() == 1)
                keys.append(key->asString());
            return false;
        },
        true, true);
    return keys.join(u',');
}

TFrameStoresAssignment::TFrameStoresAssignment(QWidget* AParent, TDataOperator& ADataOperator)
    : TFrameBaseAssignment(AParent, ADataOperator)
{
    // The columns go by dataset field names; Assigned is the same field that SetAll writes and
    // GetListOfAssigned reads.
    FView->setObjectName(QStringLiteral("gtvStores"));
    FView->AddColumn(QStringLiteral("store_id"))->setCaption(QStringLiteral("ID"));
    FView->AddColumn(QStringLiteral("name"))->setCaption(QStringLiteral("Store name"));
    FView->AddColumn(QStringLiteral("Assigned"));
}

TEditorFieldsFrame* TFrameBaseModelEditor::AdditionalFieldsFrame() const
{
    // Null until FillAdditionalFieldsGrid has made the frame; a later call replaces it, so the
    // pointer should not be kept.
    return FAdditionalFields.get();
}

}  // namespace tb
