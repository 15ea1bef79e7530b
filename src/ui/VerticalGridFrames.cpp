/*
 * Shows a record as rows of a vertical grid, one row per field, and checks the rows before saving.
 * CreateRow fills the list of required fields and the map from field name to row.
 * FieldsAreFilledCorrectly rebuilds the highlighted fields and the first error, which GetRowLook
 * and SetFocusForFieldWithError then read, so the check has to run before the focus call. The
 * frame bound to an edit model adds editing of several records at once, where an empty row means
 * "leave unchanged", and the URL alias grid adds a check of the keyword.
 */
#include "ui/VerticalGridFrames.h"

#include "db/DatabaseInfo.h"
#include "foundation/KqObject.h"
#include "foundation/LogFacade.h"
#include "model/OCConnectionInfo.h"
#include "model/SharedModelEditDataBase.h"
#include "model/ShopText.h"
#include "platform/dataset/DataField.h"
#include "platform/dataset/DataSet.h"
#include "shopmodel/ModelEditDataWithUrlAlias.h"
#include "shopmodel/OCModelEditDataBase.h"
#include "ui/SharedChild.h"

#include <QtWidgets/QTreeView>
#include <QtWidgets/QVBoxLayout>

namespace tb {

TFrameSharedEditorVerticalGrid::TFrameSharedEditorVerticalGrid(QWidget* AParent)
    : TConnectionInfoFrame(AParent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FTbVerticalGrid = new TTbVerticalGrid(this, QStringLiteral("VerticalGrid"));
    layout->addWidget(FTbVerticalGrid);
    FTbVerticalGrid->OnGetDisplayText = [this](const TVGRow& ARow, QString& AText) {
        GetDisplayText(ARow, AText);
    };
    FTbVerticalGrid->OnRowLook = [this](const TVGRow& ARow, TTbVerticalGrid::TRowLook& ALook) {
        GetRowLook(ARow, ALook);
    };
    FTbVerticalGrid->OnValueChanged = [this](TVGRow& ARow) { OnEditValueChanged(ARow); };
    FTbVerticalGrid->OnKeyDown = [this](int AKey, Qt::KeyboardModifiers) {
        // Tab past the last row goes on to the next frame.
        if (AKey == Qt::Key_Tab && NextEditor) {
            NextEditor->SetFocusInEditor(false);
            return true;
        }
        return false;
    };
}

TFrameSharedEditorVerticalGrid::~TFrameSharedEditorVerticalGrid() = default;

void TFrameSharedEditorVerticalGrid::showEvent(QShowEvent* AEvent)
{
    TConnectionInfoFrame::showEvent(AEvent);
    // A frame is shown many times, for instance on each change of tab; restoring again would throw
    // away column widths and the like set since.
    if (FLayoutRestored)
        return;
    // The nearest enclosing TfmSharedChild supplies the storage. With none above, the flag stays
    // unset and the next show looks again.
    for (QWidget* up = parentWidget(); up; up = up->parentWidget()) {
        if (auto* window = dynamic_cast<TfmSharedChild*>(up)) {
            try {
                RestoreFormStorage(window->fsSharedChild());
            } catch (...) {
                LogException(std::current_exception(),
                    QStringLiteral("TFrameSharedEditorVerticalGrid.FormShow"));
            }
            return;
        }
    }
}

// Saving and restoring must both build their keys from this prefix. It depends on object names and
// on the parent chain, so renaming or moving a frame makes it lose its stored layout.
QString TFrameSharedEditorVerticalGrid::LayoutStoragePrefix() const
{
    if (!FTbVerticalGrid->SettingsNameSuffix.isEmpty())
        return MetaClassName(this);
    // Without a suffix of its own, the frame is told apart from the other
    // frames of its class (one per language, other editors' frames) by the
    // names of its editor and of itself.
    QString names;
    // Walks outwards, putting each name in front, and ends at the editor, which gives its class
    // name. A frame "general" inside "tabs" inside an editor of class TEditor yields
    // "TEditor.tabs.general." after the frame's own class name. Widgets without a name are left
    // out.
    for (const QWidget* up = this; up && !up->isWindow(); up = up->parentWidget()) {
        if (const auto* editor = dynamic_cast<const TSharedEditorBase*>(up)) {
            names.prepend(MetaClassName(editor) + QLatin1Char('.'));
            break;
        }
        if (!up->objectName().isEmpty())
            names.prepend(up->objectName() + QLatin1Char('.'));
    }
    return MetaClassName(this) + QLatin1Char('.') + names;
}

void TFrameSharedEditorVerticalGrid::SaveFormStorage(TFormStorage& AStorage)
{
    FTbVerticalGrid->SaveLayout(
        LayoutStoragePrefix(), [&AStorage](const QString& AName, const QVariant& AValue) {
            AStorage.WriteValue(AName, AValue);
        });
}

void TFrameSharedEditorVerticalGrid::RestoreFormStorage(TFormStorage& AStorage)
{
    // Set before reading, so a restore that throws is not tried again on the next show, and a
    // direct call beforehand makes showEvent skip its own.
    FLayoutRestored = true;
    FTbVerticalGrid->RestoreLayout(
        LayoutStoragePrefix(), [&AStorage](const QString& AName, const QVariant& ADefault) {
            return AStorage.ReadValue(AName, ADefault);
        });
}

void TFrameSharedEditorVerticalGrid::CreateCategory(const QString& ACaption)
{
    FTbVerticalGrid->CreateCategory(ACaption);
}

bool TFrameSharedEditorVerticalGrid::CreateRow(TEditPropertiesClass AEditPropertiesClass,
    const QString& AFieldName, const QString& ACaption, bool ARequired, bool AReadOnly)
{
    // When the grid refuses the row, neither the required list nor the map learns of the field.
    if (!FTbVerticalGrid->CreateRow(AEditPropertiesClass, AFieldName, AReadOnly, ACaption))
        return false;
    TVGRow* row = FTbVerticalGrid->CurrentRow();
    if (ARequired) {
        FRequiredFields.append(AFieldName);
        // TextTooLong strips exactly this mark from the caption again, so the two must change
        // together.
        row->SetCaption(row->Caption() + QStringLiteral(" *"));
    }
    FRowByFieldMap.insert(AFieldName, row);
    return true;
}

bool TFrameSharedEditorVerticalGrid::CreateFieldRow(TEditPropertiesClass AEditPropertiesClass,
    const QString& AFieldName, const QString& ATableName, bool ARequired, bool AReadOnly,
    const QString& ADefaultCaption)
{
    QString caption = Fci ? Fci->FieldCaption(AFieldName, ATableName) : QString();
    // The lookup can answer with a "Not found constant" text instead of an empty one; both count
    // as no caption. The given default comes next, and the bare field name last.
    if (caption.trimmed().isEmpty() || caption.startsWith(QStringLiteral("Not found constant")))
        caption = ADefaultCaption.isEmpty() ? AFieldName : ADefaultCaption;
    return CreateRow(AEditPropertiesClass, AFieldName, caption, ARequired, AReadOnly);
}

// Null for a field that has no row here.
TVGRow* TFrameSharedEditorVerticalGrid::GetRowByFieldName(const QString& AFieldName) const
{
    return FRowByFieldMap.value(AFieldName);
}

// Text of blanks only counts as empty. With no open dataset, no record or no such field the answer
// is false, so a required field that cannot be looked up raises no error.
bool TFrameSharedEditorVerticalGrid::IsFieldEmpty(const QString& AFieldName) const
{
    const TDataSet* data = FTbVerticalGrid->DataSet();
    const TDataField* field =
        data && data->isOpen() && !data->isEmpty() ? data->findField(AFieldName) : nullptr;
    return field != nullptr && field->asString().trimmed().isEmpty();
}

// The limit comes from the table column the field was read from, not from the dataset's field. An
// empty result means that no limit is known, as for a computed field without an origin table.
TFrameSharedEditorVerticalGrid::TTextLimit TFrameSharedEditorVerticalGrid::TextLimit(
    const QString& AFieldName) const
{
    const TDataSet* data = FTbVerticalGrid->DataSet();
    const TDataField* field = data ? data->findField(AFieldName) : nullptr;
    TDatabaseInfo* schema = Fci ? Fci->dbi() : nullptr;
    if (!field || !schema || field->def().originTable.isEmpty())
        return {};
    const TTableInfos* table = schema->GetTable(field->def().originTable);
    // A field selected under an alias carries the real column name in originColumn; without one,
    // its own name is taken.
    const TFieldInfos* column = table
        ? table->GetField(
            field->def().originColumn.isEmpty() ? field->fieldName() : field->def().originColumn)
        : nullptr;
    if (!column)
        return {};
    const QString type = column->DataTypeStr().toUpper();
    // These sizes count characters, hence the false; the types below count bytes.
    if (type == QLatin1String("VARCHAR") || type == QLatin1String("CHAR"))
        return {column->FSize, false};
    // The TEXT types count bytes (of the UTF-8 form the connection writes).
    static const QHash<QString, qint64> textBytes{{QStringLiteral("TINYTEXT"), 255},
        {QStringLiteral("TEXT"), 65535}, {QStringLiteral("MEDIUMTEXT"), 16777215}};
    // A type not in the table gives 0 and so no limit.
    const qint64 bytes = textBytes.value(type, 0);
    return bytes > 0 ? TTextLimit{bytes, true} : TTextLimit{};
}

// Returns the complaint to show, or an empty text when the row fits or cannot be judged:
// categories, read-only rows, values that are not strings and columns without a known limit.
QString TFrameSharedEditorVerticalGrid::TextTooLong(const TVGRow& ARow) const
{
    if (ARow.IsCategory() || ARow.ReadOnly())
        return {};
    const QVariant value = FTbVerticalGrid->Value(ARow);
    if (value.typeId() != QMetaType::QString)
        return {};
    const TTextLimit limit = TextLimit(ARow.FieldName());
    if (limit.Max <= 0)
        return {};
    const QString typed = value.toString();
    const QString stored = StoredText(ARow.FieldName(), typed);
    // Measured on the text as stored, which may be longer than the typed one. In a byte-limited
    // column 200 letters "é" take 400 bytes and overflow a TINYTEXT of 255, while a VARCHAR(255)
    // holds them as 200 characters.
    const qint64 length = limit.Bytes ? stored.toUtf8().size() : stored.size();
    if (length <= limit.Max)
        return {};
    QString caption = ARow.Caption();
    if (caption.endsWith(QStringLiteral(" *")))
        caption.chop(2);
    const QString unit = limit.Bytes ? QStringLiteral("bytes") : QStringLiteral("characters");
    QString text = QStringLiteral("%1 holds at most %2 %3; this text has %4")
                       .arg(caption.trimmed())
                       .arg(limit.Max)
                       .arg(unit)
                       .arg(length);
    // Explains a count higher than what the user sees typed.
    if (stored != typed)
        text += QStringLiteral(" as the shop stores it (with \" & < > written as codes)");
    return text + QLatin1Char('.');
}

// Checks lengths only and adds to the errors already there, so the caller clears them first. All
// rows are visited, so each one that is too long gets highlighted.
bool TFrameSharedEditorVerticalGrid::TextsFitTheirColumns()
{
    bool fit = true;
    for (TVGRow* row : FTbVerticalGrid->Rows()) {
        const QString message = TextTooLong(*row);
        if (message.isEmpty())
            continue;
        if (!FHighlightedFields.contains(row->FieldName()))
            FHighlightedFields.append(row->FieldName());
        RecordFieldError(row, message, true);
        fit = false;
    }
    return fit;
}

// Accepts every value; grids with rules of their own override it and put the reason in AMessage
// when they refuse.
bool TFrameSharedEditorVerticalGrid::ValidateRowValue(TVGRow&, QString& AMessage)
{
    AMessage.clear();
    return true;
}

bool TFrameSharedEditorVerticalGrid::IsReadOnlyRow(const TVGRow* ARow) const
{
    return ARow == nullptr || ARow->ReadOnly();
}

void TFrameSharedEditorVerticalGrid::GetRowLook(
    const TVGRow& ARow, TTbVerticalGrid::TRowLook& ALook)
{
    ALook.HighlightCaption = FHighlightedFields.contains(ARow.FieldName());
}

void TFrameSharedEditorVerticalGrid::RecordFieldError(
    TVGRow* ARow, const QString& AText, bool AKeepFirst)
{
    // Keeping the first error sends the focus to the topmost faulty row, although later ones are
    // highlighted as well.
    if (AKeepFirst && FFieldError.Row)
        return;
    FFieldError.Row = ARow;
    FFieldError.Text = AText;
}

bool TFrameSharedEditorVerticalGrid::FieldsAreFilledCorrectly()
{
    FHighlightedFields.clear();
    FFieldError = {};
    const TDataSet* data = FTbVerticalGrid->DataSet();
    // Without open data there is nothing to check, so the frame does not block saving; the refresh
    // takes the old highlights off the screen.
    if (data == nullptr || !data->isOpen()) {
        FTbVerticalGrid->RefreshValues();
        return true;
    }
    FTbVerticalGrid->BeginUpdate();
    for (TVGRow* row : FTbVerticalGrid->Rows()) {
        if (row->IsCategory())
            continue;
        // A missing required value is reported before anything else, and the row's other checks
        // are skipped, so each row yields one message at most.
        if (FRequiredFields.contains(row->FieldName()) && IsFieldEmpty(row->FieldName())) {
            FHighlightedFields.append(row->FieldName());
            RecordFieldError(row, PleaseEnterRequiredValuesText(), true);
            continue;
        }
        QString message = TextTooLong(*row);
        // The frame's own rule runs only when the length is fine; otherwise the length message
        // stands. Either way, message holds the reason by the time it is recorded.
        if (message.isEmpty() && ValidateRowValue(*row, message))
            continue;
        FHighlightedFields.append(row->FieldName());
        RecordFieldError(row, message, true);
    }
    FTbVerticalGrid->EndUpdate();
    // Every failure above records an error, so an empty slot means that all rows passed.
    return FFieldError.Row == nullptr;
}

void TFrameSharedEditorVerticalGrid::ClearFieldErrorsHighLight()
{
    FHighlightedFields.clear();
    FFieldError = {};
    FTbVerticalGrid->RefreshValues();
}

// Picks the first row the user can edit, unless InitialFocusRowFieldName names another one that is
// visible and editable too. The flag has no effect here.
void TFrameSharedEditorVerticalGrid::SetFocusInEditor(bool)
{
    TVGRow* chosen = nullptr;
    for (TVGRow* row : FTbVerticalGrid->Rows()) {
        if (row->IsCategory() || !row->Visible() || row->ReadOnly())
            continue;
        if (!chosen)
            chosen = row;
        if (!InitialFocusRowFieldName.isEmpty() && row->FieldName() == InitialFocusRowFieldName) {
            chosen = row;
            break;
        }
    }
    FTbVerticalGrid->FocusRow(chosen);
}

// Uses the result of the last check and hands back an empty message when that found nothing. The
// row is kept as a plain pointer, so rows must not be rebuilt between the check and this call.
void TFrameSharedEditorVerticalGrid::SetFocusForFieldWithError(QString& AMessage)
{
    if (FFieldError.Row == nullptr) {
        AMessage.clear();
        return;
    }
    AMessage = FFieldError.Text;
    FTbVerticalGrid->FocusRow(FFieldError.Row);
}

// Looks for a null value, not an empty text, and includes read-only rows, unlike SetFocusInEditor.
// The result tells whether such a row was found.
bool TFrameSharedEditorVerticalGrid::SetFocusForNull()
{
    for (TVGRow* row : FTbVerticalGrid->Rows()) {
        if (!row->IsCategory() && row->Visible() && FTbVerticalGrid->Value(*row).isNull()) {
            FTbVerticalGrid->FocusRow(row);
            return true;
        }
    }
    return false;
}

// --- Bound to an edit model ------------------------------------------------------------

TFrameSharedEditorVerticalGridBrantle::TFrameSharedEditorVerticalGridBrantle(
    TSharedModelEditDataBase& AModel, QWidget* AParent)
    : TFrameSharedEditorVerticalGrid(AParent), FModel(&AModel)
{
    FTbVerticalGrid->SetDataSet(&AModel.DataSet().Data());
    FTbVerticalGrid->OnLeftMouseUp = [this] {
        if (OnAfterLeftMouseUp)
            OnAfterLeftMouseUp(FTbVerticalGrid);
    };
}

bool TFrameSharedEditorVerticalGridBrantle::IsMultiEdit() const
{
    return FModel->IdList().size() > 1;
}

// The list passed in is not used: the records come from the model's own IdList, which has to be
// set before this call. The dataset is bound once the model has started editing, and
// OnAfterEditEdit runs last, when the grid already has its data.
void TFrameSharedEditorVerticalGridBrantle::Edit(const QList<int>&)
{
    FModel->StartEditing(false);
    FTbVerticalGrid->SetDataSet(&FModel->DataSet().Data());
    if (OnAfterEditEdit)
        OnAfterEditEdit(this);
}

bool TFrameSharedEditorVerticalGridBrantle::FieldsAreFilledCorrectly()
{
    // Several records: every row may stay empty (it is then not changed),
    // but a text typed for all of them must fit.
    if (IsMultiEdit()) {
        // The base check is bypassed here, so its clearing has to be repeated;
        // TextsFitTheirColumns only adds errors.
        FHighlightedFields.clear();
        FFieldError = {};
        FTbVerticalGrid->BeginUpdate();
        const bool fit = TextsFitTheirColumns();
        FTbVerticalGrid->EndUpdate();
        return fit;
    }
    return TFrameSharedEditorVerticalGrid::FieldsAreFilledCorrectly();
}

// TextTooLong measures this form, so it must match what the model writes to the column.
QString TFrameSharedEditorVerticalGridBrantle::StoredText(
    const QString& AFieldName, const QString& AText) const
{
    // Texts the shop keeps escaped are written longer than typed.
    return FModel && FModel->IsShopTextField(AFieldName) ? EscapeShopText(AText) : AText;
}

void TFrameSharedEditorVerticalGridBrantle::OnEditValueChanged(TVGRow& ARow)
{
    // The model's own field events recorded the change; the owner hears of it.
    if (OnEditorChangeEvent)
        OnEditorChangeEvent(this, ARow.FieldName());
}

// When several records are edited, an empty editable row shows a prompt instead of a blank. Only
// the displayed text changes, not the value. Check boxes are left out because they show a state
// and not a text.
void TFrameSharedEditorVerticalGridBrantle::GetDisplayText(const TVGRow& ARow, QString& AText)
{
    if (IsMultiEdit() && AText.isEmpty() && !ARow.ReadOnly() && !ARow.IsCategory()
        && !(ARow.Properties() && ARow.Properties()->isCheckBox()))
        AText = EnterNewValueForSelectedRecordsText();
}

void TFrameSharedEditorVerticalGridBrantle::GetRowLook(
    const TVGRow& ARow, TTbVerticalGrid::TRowLook& ALook)
{
    // The base goes first so that an error highlight on the caption is kept under the multi-edit
    // look.
    TFrameSharedEditorVerticalGrid::GetRowLook(ARow, ALook);
    if (IsMultiEdit() && FTbVerticalGrid->Value(ARow).toString().isEmpty()) {
        ALook.Italic = true;
        ALook.Foreground = palette().color(QPalette::Disabled, QPalette::Text);
        ALook.Background = QColor(0xFF, 0xFB, 0xF0);  // cream
    }
}

// Fci must be set and be a TOCConnectionInfo; a connection of another kind makes the reference
// cast throw std::bad_cast.
TOCConnectionInfo& TOCVerticalGrid::ci() const
{
    return dynamic_cast<TOCConnectionInfo&>(*Fci);
}

void TVerticalGridUrlAlias::Edit(const QList<int>& AIdList)
{
    // The base call comes first, so the row's visibility is decided after editing has started. The
    // keyword row shows only when exactly one record is edited.
    TOCVerticalGrid::Edit(AIdList);
    FTbVerticalGrid->SetRowVisible(GetRowByFieldName(TModelEditDataWithUrlAlias::KeywordField()),
        Model().IdList().size() == 1);
}

bool TVerticalGridUrlAlias::ValidateRowValue(TVGRow& ARow, QString& AMessage)
{
    // The general rules come first, and their message stands if they refuse.
    if (!TOCVerticalGrid::ValidateRowValue(ARow, AMessage))
        return false;
    const QString keyword = TModelEditDataWithUrlAlias::KeywordField();
    auto* model = dynamic_cast<TModelEditDataWithUrlAlias*>(&Model());
    // The alias check is limited to the visible keyword row and to a keyword the user has changed;
    // a stored keyword left alone is accepted as it is.
    if (ARow.FieldName() != keyword || !ARow.Visible() || model == nullptr
        || !model->FieldIsChanged(keyword))
        return true;
    const bool ok = model->CheckUrlAlias(
        model->FieldValueAsString(keyword), AMessage, model->GetChangeKey(keyword));
    // The check may have written to the message even though it passed; the caller must see text
    // only for a refusal.
    if (ok)
        AMessage.clear();
    return ok;
}

}  // namespace tb
