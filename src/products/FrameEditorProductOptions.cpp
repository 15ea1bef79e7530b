/*
 * Shows the options of the edited product in a grid on the left and, on the right, a page chosen
 * by the type of the focused option. Synchronize ties the two together: after a focus change, a
 * cell write, a load or an insert it looks up the option's type, then either filters the value
 * grid or loads the single value into a one-row data set in memory. CopyToModel carries an edit of
 * that row back to the options model as text. New options come from a pop-up list whose picked ids
 * go to AddOptions. The lookup models and the pages must exist before the base frame is
 * initialised, because the columns, the toolbar and Synchronize use them.
 */
#include "products/FrameEditorProductOptions.h"

#include "catalog/CatalogLookups.h"
#include "foundation/LogFacade.h"
#include "foundation/PubSubEntityChange.h"
#include "foundation/ScopeGuard.h"
#include "model/EntityChangeKinds.h"
#include "model/ModelInterfaces.h"
#include "platform/dataset/DataField.h"
#include "platform/dataset/DataSet.h"
#include "platform/grid/GridColumn.h"
#include "platform/grid/GridView.h"
#include "platform/grid/TbGrid.h"
#include "platform/grid/VerticalGrid.h"
#include "shopmodel/ModelEditDataProduct.h"
#include "shopmodel/ModelGetDataCatalogLookups.h"
#include "ui/EditPropertyClasses.h"
#include "ui/TbBarManager.h"

#include <QtCore/QEvent>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>

#include <exception>
#include <utility>

namespace tb {

namespace {

// These type names are also the field names of FLocalValues and of the rows in the vertical grid,
// so a lower-cased option type addresses its own field and row directly.
const QString kText = QStringLiteral("text");
const QString kTextArea = QStringLiteral("textarea");
const QString kDate = QStringLiteral("date");
const QString kTime = QStringLiteral("time");
const QString kDateTime = QStringLiteral("datetime");
const QString kOptionAddCaption = QStringLiteral("Add");

// The page an option type needs.
TOptionPage PageOfType(const QString& AType)
{
    // Case and outer blanks do not matter: " Radio " becomes "radio" and leads to opValueList.
    const QString type = AType.trimmed().toLower();
    if (type == u"select" || type == u"radio" || type == u"checkbox" || type == u"image")
        return opValueList;
    if (type == u"file")
        return opNoValues;
    if (type == kText || type == kTextArea || type == kDate || type == kTime || type == kDateTime)
        return opSingleValue;
    // A type not listed above lands on the same page as no selection at all.
    return opSelectOption;
}

// The single value as the in-memory row holds it: a date, time or text.
QVariant LocalValue(const QString& AType, const QString& AText)
{
    const QString text = AText.trimmed();
    // Blank text becomes a null value, which StoredValue turns back into empty text.
    if (text.isEmpty())
        return {};
    if (AType == kDate) {
        // Only the first ten characters are parsed, so "2024-05-01 00:00:00" still gives
        // 2024-05-01. Text that is no valid date gives null.
        const QDate day = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
        return day.isValid() ? QVariant(day) : QVariant();
    }
    if (AType == kTime) {
        // The form with seconds is tried first. "14:30" fails there, matches the shorter pattern
        // and is held as 14:30:00.
        QTime time = QTime::fromString(text, QStringLiteral("hh:mm:ss"));
        if (!time.isValid())
            time = QTime::fromString(text, QStringLiteral("hh:mm"));
        return time.isValid() ? QVariant(time) : QVariant();
    }
    if (AType == kDateTime) {
        const QDateTime at = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        return at.isValid() ? QVariant(at) : QVariant();
    }
    // Plain text is returned as it came, outer blanks included; the trimmed copy serves only the
    // empty test and the parsing.
    return AText;
}

// The text the option's single-value field stores.
QString StoredValue(const QString& AType, const QVariant& AValue)
{
    if (AValue.isNull())
        return {};
    // The patterns mirror those in LocalValue, so a stored value survives the round trip. A time
    // read as "14:30" is written back as "14:30:00".
    if (AType == kTime)
        return AValue.toTime().toString(QStringLiteral("hh:mm:ss"));
    if (AType == kDate)
        return AValue.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    if (AType == kDateTime)
        return AValue.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    return AValue.toString();
}

}  // namespace

// --- Values of one option ------------------------------------------------------------------

TFrameEditorProductOptionValue::TFrameEditorProductOptionValue(
    TModelEditDataProductOptionValue& AModel, TModelGetDataOptionValue& AOptionValues,
    QWidget* AParent)
    : TOCFrameEditorGridBase(AModel, AParent), FModelGetDataValue(AOptionValues)
{
    setObjectName(QStringLiteral("FrameEditorProductOptionValue"));
    const QString productOption = ci().fnProductOptionValue_ProductOptionId();
    // Only the values of the selected product option; none before a selection.
    FRows->SetFilter([this, productOption](TDataSet& AData, qsizetype ARow) {
        // The ids are compared as text, so a difference in their numeric type does not hide a row.
        // A missing field or a null filter id hides the row.
        TDataField* field = AData.findField(productOption);
        return field && !FProductOptionIdForFilter.isNull()
            && AData.valueAt(ARow, field->index()).toString()
            == FProductOptionIdForFilter.toString();
    });
}

void TFrameEditorProductOptionValue::CreateColumns()
{
    TOCFrameEditorGridBase::CreateColumns();
    const TOCConnectionInfo& c = ci();
    const QString table = c.tnProductOptionValue();
    TTbGridDBTableView* view = FTbGrid->GridView();
    // The filter leaves rows of a single product option, so this column would repeat one id; it is
    // created but hidden.
    if (TTbGridColumn* column =
            FTbGrid->CreateColumn(nullptr, c.fnProductOptionValue_ProductOptionId(), table, true))
        view->SetColumnVisible(column, false);
    if (TTbGridColumn* id = FTbGrid->CreateColumn(EditPropertiesClass<TTbIdEditProperties>(),
            c.fnProductOptionValue_ProductOptionValueId(), table, true))
        id->setCaption(QStringLiteral("ID"));
    if (TTbGridColumn* value =
            FTbGrid->CreateColumn(EditPropertiesClass<TTbLocalLookupComboBoxProperties>(),
                c.fnProductOptionValue_OptionValueId(), table, false)) {
        value->setCaption(QStringLiteral("Value"));
        // Kept so that RefreshValueNames can swap the choices whenever another option is selected.
        // If the cast yields null, that method returns without doing anything.
        FValueLookup = dynamic_cast<TTbLocalLookupComboBoxProperties*>(value->properties());
    }
    const TEditPropertiesClass plusMinus = EditPropertiesClass<TTbComboBoxPropertiesPlusMinus>();
    const TEditPropertiesClass calc = EditPropertiesClass<TTbCalcEditProperties>();
    FTbGrid->CreateColumn(EditPropertiesClass<TTbSpinEditIntegerPositiveOnlyProperties>(),
        c.fnProductOptionValue_Quantity(), table, false);
    FTbGrid->CreateColumn(EditPropertiesClass<TTbRadioButtonPropertiesYesNo>(),
        c.fnProductOptionValue_Subtract(), table, false);
    FTbGrid->CreateColumn(plusMinus, c.fnProductOptionValue_PricePrefix(), table, false);
    FTbGrid->CreateColumn(calc, c.fnProductOptionValue_Price(), table, false);
    FTbGrid->CreateColumn(plusMinus, c.fnProductOptionValue_PointsPrefix(), table, false);
    FTbGrid->CreateColumn(nullptr, c.fnProductOptionValue_Points(), table, false);
    FTbGrid->CreateColumn(plusMinus, c.fnProductOptionValue_WeightPrefix(), table, false);
    FTbGrid->CreateColumn(calc, c.fnProductOptionValue_Weight(), table, false);
}

// Takes two ids with different jobs: the product option id decides which rows pass the row filter,
// the option id decides which value names the drop-down offers. Both are stored first, because
// RefreshValueNames and Refilter read them from the fields. Column widths are fitted last, to the
// rows that remain.
void TFrameEditorProductOptionValue::SetFilter(
    const QVariant& AProductOptionId, const QVariant& AOptionId)
{
    FProductOptionIdForFilter = AProductOptionId;
    FOptionIdForFilter = AOptionId;
    RefreshValueNames();
    FRows->Refilter();
    FTbGrid->GridView()->ApplyBestFit();
}

// Rebuilds the drop-down by walking the whole value lookup and keeping the entries of the filtered
// option. The walk moves the lookup's cursor. With a null option id or an inactive lookup the list
// ends up empty.
void TFrameEditorProductOptionValue::RefreshValueNames()
{
    if (!FValueLookup)
        return;
    QList<TTbLocalLookupComboBoxProperties::TItem> items;
    // The field name carries the current language id as a suffix. InitializeFrame adds the field
    // under a name built the same way, so the two expressions must stay in step.
    const QString name = ci().fnOptionValueDescription_Name() + LanguageFieldSeparator()
        + QString::number(ci().CurrentLanguageId());
    const QString option = ci().fnOptionValue_OptionId();
    const QString id = ci().fnOptionValue_OptionValueId();
    if (!FOptionIdForFilter.isNull() && FModelGetDataValue.Active()) {
        for (FModelGetDataValue.First(); !FModelGetDataValue.Eof(); FModelGetDataValue.Next())
            if (FModelGetDataValue.FieldAsString(option) == FOptionIdForFilter.toString())
                items.append(
                    {FModelGetDataValue.GetFieldValue(id), FModelGetDataValue.FieldAsString(name)});
    }
    // The names are sorted by the rules of the user's locale, not by id or by character code.
    std::sort(items.begin(), items.end(),
        [](const auto& A, const auto& B) { return A.Text.localeAwareCompare(B.Text) < 0; });
    FValueLookup->SetItems(items);
    // The cells still hold the same ids while the names behind them may have changed, so a repaint
    // is requested.
    FTbGrid->GridView()->viewport()->update();
}

// A new value belongs to the product option selected in the left grid. Without a selection there
// is no owner to write, so nothing is inserted.
void TFrameEditorProductOptionValue::InsertRecord()
{
    if (FProductOptionIdForFilter.isNull())
        return;
    Model().InsertRecord();
    // The row filter compares this field with the selected id, so a row left without it would not
    // show in the grid.
    Model().SetFieldValue(ci().fnProductOptionValue_ProductOptionId(), FProductOptionIdForFilter);
    const int row = GridRowOfCurrent();
    // A negative index means that the current record has no row in the grid, and the focus stays
    // where it is.
    if (row >= 0)
        FTbGrid->GridView()->SetFocusedRow(row);
}

// --- Options pop-up -------------------------------------------------------------------------

TOptionsPopUpWindow::TOptionsPopUpWindow(
    QObject* AOwner, TOCModelGetDataBase& AOptions, QString ANameField)
    : TTbPopUpWindowBase(AOwner), FModel(AOptions), FNameField(std::move(ANameField))
{
    // Each change of the text restarts this single-shot timer, so a quickly typed word filters the
    // list once, kFilterDelayMs after the last keystroke.
    FFilterTimer.setSingleShot(true);
    FFilterTimer.setInterval(kFilterDelayMs);
    connect(&FFilterTimer, &QTimer::timeout, this, [this] { ApplyFilter(); });
}

TOptionsPopUpWindow::~TOptionsPopUpWindow()
{
    // The grid works on a plain pointer to FRows, so it is destroyed here, before the members go.
    FGrid.reset();
}

// FGrid is created in InitWindow, so the window is requested first; the two accessors below do the
// same for their controls.
TTbGrid* TOptionsPopUpWindow::Grid()
{
    Window();
    return FGrid.get();
}

QLineEdit* TOptionsPopUpWindow::FilterEdit()
{
    Window();
    return FFilterTE;
}

QPushButton* TOptionsPopUpWindow::AddButton()
{
    Window();
    return FAdd;
}

// Builds the filter box, the option grid and the buttons. The event filter goes on both the box
// and the grid, so that eventFilter can move the focus between them.
void TOptionsPopUpWindow::InitWindow()
{
    QWidget* window = Window();
    window->resize(300, 320);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(4, 4, 4, 4);
    FFilterTE = new QLineEdit(window);
    FFilterTE->setObjectName(QStringLiteral("FilterEdit"));
    FFilterTE->setPlaceholderText(QStringLiteral("Click here to define a filter"));
    FFilterTE->installEventFilter(this);
    connect(FFilterTE, &QLineEdit::textChanged, this, [this] { FFilterTimer.start(); });
    layout->addWidget(FFilterTE);
    FRows = std::make_unique<TFilteredDataSetRowSource>(&FModel.DataSet().Data());
    // Empty text lets every row pass. Otherwise the name must contain the text in any letter case:
    // "col" keeps "Color" and "Protocol".
    FRows->SetFilter([this](TDataSet& AData, qsizetype ARow) {
        if (FFilterText.isEmpty())
            return true;
        TDataField* name = AData.findField(FNameField);
        return name
            && AData.valueAt(ARow, name->index())
                   .toString()
                   .contains(FFilterText, Qt::CaseInsensitive);
    });
    FGrid.reset(new TTbGrid(window, window, FRows.get(), QStringLiteral("OptionsPopupGrid")));
    TTbGridDBTableView* view = FGrid->GridView();
    view->SetStoreToIni(false);
    view->SetEditable(false);
    view->horizontalHeader()->hide();
    view->setShowGrid(false);
    view->gridModel().setKeyFieldName(FModel.IdFieldName());
    // Hidden from the user, but this is the field AddSelected asks for when it collects the
    // selected ids.
    if (TTbGridColumn* id =
            FGrid->CreateColumn(nullptr, FModel.IdFieldName(), true, QStringLiteral("ID")))
        view->SetColumnVisible(id, false);
    FGrid->CreateColumn(nullptr, FModel.ci().fnOption_Type(), true, QStringLiteral("Type"));
    if (TTbGridColumn* name = FGrid->CreateColumn(
            EditPropertiesClass<TTbShopTextProperties>(), FNameField, true, QStringLiteral("Name")))
        view->SetSortOrder(name, TGridSortOrder::Ascending);
    FGrid->FinalizeCreation(true);
    view->installEventFilter(this);
    connect(view, &TTbGridDBTableView::rowSelectionChanged, this, [this] { UpdateAddButton(); });
    connect(view, &QAbstractItemView::doubleClicked, this, [this] { AddSelected(); });
    layout->addWidget(FGrid.get(), 1);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    FAdd = new QPushButton(kOptionAddCaption, window);
    FAdd->setObjectName(QStringLiteral("btnAdd"));
    // Nothing is selected yet; UpdateAddButton enables the button once at least one row is.
    FAdd->setEnabled(false);
    connect(FAdd, &QPushButton::clicked, this, [this] { AddSelected(); });
    FCancel = new QPushButton(QStringLiteral("Cancel"), window);
    FCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(FCancel, &QPushButton::clicked, this, [this] { Hide(); });
    buttons->addWidget(FAdd);
    buttons->addWidget(FCancel);
    layout->addLayout(buttons);
}

// Runs on each selection change and at the end of ApplyFilter, so that the button's state and the
// count in its caption follow the selection.
void TOptionsPopUpWindow::UpdateAddButton()
{
    const int count = int(FGrid->GridView()->SelectedRows().size());
    FAdd->setEnabled(count > 0);
    FAdd->setText(CaptionWithCount(kOptionAddCaption, count));
}

void TOptionsPopUpWindow::ApplyFilter()
{
    // The method is also called directly from OnAfterShow, where clearing the box may just have
    // started the timer; stopping it avoids a second run.
    FFilterTimer.stop();
    FFilterText = FFilterTE->text();
    FRows->Refilter();
    TTbGridDBTableView* view = FGrid->GridView();
    // The old selection may point at rows the new filter has moved or dropped. The first match is
    // selected instead, so that Enter adds it straight away.
    view->clearSelection();
    if (view->gridModel().rowCount() > 0) {
        view->SetFocusedRow(0);
        view->SelectRow(0, true);
    }
    UpdateAddButton();
}

// Shared by the button, a double click and the keys. The ids are collected before the window
// hides; with nothing selected it only closes.
void TOptionsPopUpWindow::AddSelected()
{
    QList<int> ids;
    for (qint64 id : FGrid->GridView()->GetGridSelectedIds(FModel.IdFieldName()))
        ids.append(int(id));
    if (OnAddOptionList && !ids.isEmpty())
        OnAddOptionList(ids);
    Hide();
}

void TOptionsPopUpWindow::OnAfterShow()
{
    // The window takes the size of the area it was opened for, but at least 250 by 200: an area of
    // 400 by 150 gives 400 by 200.
    Window()->resize(qMax(250, SenderRect().width()), qMax(200, SenderRect().height()));
    FFilterTE->clear();
    ApplyFilter();
    FFilterTE->setFocus();
}

void TOptionsPopUpWindow::OnBeforeHide()
{
    // With signals on, clearing the text would start the filter timer for a window that is about
    // to disappear. The list itself is refiltered at the next show.
    FFilterTE->blockSignals(true);
    FFilterTE->clear();
    FFilterTE->blockSignals(false);
}

// Makes the filter box and the grid act as one control for the keyboard. Returning true consumes
// the key; keys not handled here go on to the base class.
bool TOptionsPopUpWindow::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AEvent->type() == QEvent::KeyPress
        && (AWatched == FFilterTE || (FGrid && AWatched == FGrid->GridView()))) {
        auto* key = static_cast<QKeyEvent*>(AEvent);
        TTbGridDBTableView* view = FGrid->GridView();
        const int rows = view->gridModel().rowCount();
        switch (key->key()) {
        case Qt::Key_Escape:
            Hide();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            AddSelected();
            return true;
        case Qt::Key_Space:
            // In the filter box a space is part of the typed text, so it adds options only when
            // pressed in the grid.
            if (AWatched != FFilterTE) {
                AddSelected();
                return true;
            }
            break;
        case Qt::Key_Up:
        case Qt::Key_Down:
            if (AWatched == FFilterTE && rows > 0) {
                // The arrows enter the list from its two ends: with 5 rows, Down goes to row 0 and
                // Up to row 4.
                const int row = key->key() == Qt::Key_Up ? rows - 1 : 0;
                view->clearSelection();
                view->SetFocusedRow(row);
                view->SelectRow(row, true);
                view->setFocus();
                return true;
            }
            // Leaving the list at either end returns to the filter box: Up on row 0 or, with 5
            // rows, Down on row 4. Between the ends the grid moves the focus itself.
            if (AWatched != FFilterTE
                && view->FocusedRow() == (key->key() == Qt::Key_Up ? 0 : rows - 1)) {
                FFilterTE->setFocus();
                return true;
            }
            break;
        default:
            break;
        }
    }
    return TTbPopUpWindowBase::eventFilter(AWatched, AEvent);
}

// --- The tab ------------------------------------------------------------------------------------

TFrameEditorProductOptions::TFrameEditorProductOptions(TModelEditDataProductOptionValue& AValues,
    TModelEditDataProductOption& AOptions, QWidget* AParent)
    : TOCFrameEditorGridBase(AOptions, AParent), FModelValues(&AValues)
{
    setObjectName(QStringLiteral("FrameEditorProductOptions"));
}

TFrameEditorProductOptions::~TFrameEditorProductOptions()
{
    // The pop-up and the value editor hold references to the lookup models, and the vertical grid
    // works on FLocalValues. They are released here, before the members they use.
    FOptionsPopup.reset();
    FValueEditor.reset();
    FSimpleValueVerticalGrid.reset();
}

QString TFrameEditorProductOptions::SingleValueField() const
{
    return ci().fnProductOption_OptionValue();
}

// Loads the lookups, builds the right-hand pages and only then runs the base initialisation. The
// order matters: the pop-up needs the option lookup, and Synchronize needs the pages and the value
// editor.
void TFrameEditorProductOptions::InitializeFrame()
{
    const TOCConnectionInfo& c = ci();
    FModelGetDataOptions = std::make_unique<TModelGetDataOption>(this);
    const IStoreLanguages* languages = c.sl();
    // Without a language service the plain name field is used. The pop-up later receives the same
    // FOptionNameField, so it searches a field that was loaded.
    FOptionNameField = languages
        ? languages->CreateFieldName(c.fnOptionDescription_Name(), languages->GetCurrentLanguage())
        : c.fnOptionDescription_Name();
    FModelGetDataOptions->DataFields().Add(c.fnOption_OptionId());
    FModelGetDataOptions->DataFields().Add(c.fnOption_Type());
    FModelGetDataOptions->DataFields().Add(FOptionNameField);
    // OptionType finds options through InstantLocateById, once per added option and on every
    // synchronisation.
    FModelGetDataOptions->EnableInstantLocate();
    FModelGetDataOptions->SubscribeForChanges(
        TEntityChanges{kEntityChangeOption, kEntityChangeOptions});
    FModelGetDataOptions->RefreshQuery();
    FModelGetDataValues = std::make_unique<TModelGetDataOptionValue>(this);
    FModelGetDataValues->DataFields().Add(c.fnOptionValue_OptionValueId());
    FModelGetDataValues->DataFields().Add(c.fnOptionValue_OptionId());
    FModelGetDataValues->DataFields().Add(c.fnOptionValueDescription_Name()
        + LanguageFieldSeparator() + QString::number(c.CurrentLanguageId()));
    FModelGetDataValues->SubscribeForChanges(
        TEntityChanges{kEntityChangeOptions, kEntityChangeOptionValue, kEntityChangeOptionValues});
    FModelGetDataValues->RefreshQuery();

    // Left: the options with their bar; right: the page of the selected one.
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setChildrenCollapsible(false);
    // The splitter must enter the frame's own layout before FGridLayout is redirected below. From
    // then on whatever is added through FGridLayout lands in the left pane.
    FGridLayout->addWidget(splitter);
    auto* left = new QWidget(splitter);
    left->setMinimumWidth(250);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(0);
    splitter->addWidget(left);
    FGridLayout = leftLayout;
    FPageControl = new QStackedWidget(splitter);
    FPageControl->setObjectName(QStringLiteral("OptionPages"));
    FPageControl->setMinimumWidth(200);
    splitter->addWidget(FPageControl);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({250, 500});
    const auto notice = [this](const QString& AText) {
        auto* label = new QLabel(AText, FPageControl);
        label->setAlignment(Qt::AlignCenter);
        FPageControl->addWidget(label);
    };
    // A page's index in the stack is used directly as a TOptionPage value, so the order of the
    // addWidget calls must match that enum: prompt, no values, single value, value list.
    notice(QStringLiteral("Please, select an option from the list."));
    notice(QStringLiteral("Values are not available for this option."));

    QList<TDataFieldDef> kinds;
    // One field per kind gives each its own data type and so a fitting editor, although the
    // product option stores them all in one text field.
    for (const auto& [name, type] :
        {std::pair{kText, ftString}, std::pair{kTextArea, ftMemo}, std::pair{kTime, ftTime},
            std::pair{kDate, ftDate}, std::pair{kDateTime, ftDateTime}}) {
        TDataFieldDef kind;
        kind.name = name;
        kind.dataType = type;
        kinds.append(kind);
    }
    FLocalValues = std::make_unique<TMemDataSet>(kinds);
    // This single row of five nulls, one per kind, is the record that Synchronize later edits; it
    // does not append further ones.
    FLocalValues->appendRecord({QVariant(), QVariant(), QVariant(), QVariant(), QVariant()});
    FSimpleValueVerticalGrid.reset(
        new TTbVerticalGrid(FPageControl, QStringLiteral("TVGridOptionValue")));
    FSimpleValueVerticalGrid->SetDataSet(FLocalValues.get());
    const QString caption = c.FieldCaption(SingleValueField(), c.tnProductOption());
    // The rows share one caption because they stand for the same stored field, and Synchronize
    // shows only the one of the current kind.
    FSimpleValueVerticalGrid->CreateRow(
        EditPropertiesClass<TTbMemoEditProperties>(), kTextArea, false, caption);
    FSimpleValueVerticalGrid->SetCurrentRowHeight(TTbVerticalGrid::kMemoHeight * 2);
    FSimpleValueVerticalGrid->CreateRow(nullptr, kText, false, caption);
    FSimpleValueVerticalGrid->CreateRow(
        EditPropertiesClass<TTbDateEditProperties>(), kDate, false, caption);
    FSimpleValueVerticalGrid->CreateRow(
        EditPropertiesClass<TTbTimeEditProperties>(), kTime, false, caption);
    FSimpleValueVerticalGrid->CreateRow(
        EditPropertiesClass<TTbDateTimeEditProperties>(), kDateTime, false, caption);
    // The row's field name is the option kind, which tells CopyToModel what to read and how to
    // format it.
    FSimpleValueVerticalGrid->OnValueChanged = [this](
                                                   TVGRow& ARow) { CopyToModel(ARow.FieldName()); };
    FPageControl->addWidget(FSimpleValueVerticalGrid.get());

    // The value editor keeps a reference to the value lookup, so that model must exist by now and
    // outlive the editor.
    FValueEditor.reset(TFrameSharedEditorGrid::CreateEditorFrame<TFrameEditorProductOptionValue>(
        *FModelValues, *FModelGetDataValues, FPageControl));
    FPageControl->addWidget(FValueEditor.get());
    FPageControl->setCurrentIndex(opSelectOption);

    TOCFrameEditorGridBase::InitializeFrame();
}

void TFrameEditorProductOptions::CreateColumns()
{
    TOCFrameEditorGridBase::CreateColumns();
    const TOCConnectionInfo& c = ci();
    const QString table = c.tnProductOption();
    TTbGridDBTableView* view = FTbGrid->GridView();
    view->setShowGrid(false);
    if (TTbGridColumn* id =
            FTbGrid->CreateColumn(nullptr, c.fnProductOption_ProductOptionId(), table, true)) {
        id->setCaption(QStringLiteral("ID"));
        view->SetColumnVisible(id, false);
    }
    if (TTbGridColumn* option =
            FTbGrid->CreateColumn(EditPropertiesClass<TTbLookupComboBoxPropertiesOption>(),
                c.fnProductOption_OptionId(), table, true))
        option->setCaption(QStringLiteral("Option"));
    FTbGrid->CreateColumn(EditPropertiesClass<TTbCheckBoxPropertiesNumeric>(),
        c.fnProductOption_Required(), table, false);
    if (TTbGridColumn* type =
            FTbGrid->CreateColumn(nullptr, c.fnOption_Type(), c.tnOption(), true)) {
        type->setCaption(QString());
        // The column was just created and is therefore the last one; with 4 columns it moves from
        // index 3 to 0.
        view->MoveColumn(view->ColumnCount() - 1, 0);
    }
    connect(view, &TTbGridDBTableView::focusedRowChanged, this, [this] { Synchronize(); });
    // A write can change the focused row without moving the focus, so the page on the right is
    // brought up to date here as well.
    connect(&view->gridModel(), &TTbGridModel::cellWritten, this, [this] { Synchronize(); });
    connect(
        view, &TTbGridDBTableView::keyPressed, this, [this](int AKey, Qt::KeyboardModifiers AMods) {
            // Exceptions must not travel through Qt's event handling, so a failed insert or delete
            // is logged here.
            try {
                if (AKey == Qt::Key_Insert
                    || (AKey == Qt::Key_Plus && (AMods & Qt::KeypadModifier)))
                    InsertRecord();
                else if (AKey == Qt::Key_Delete
                    || (AKey == Qt::Key_Minus && (AMods & Qt::KeypadModifier)))
                    DeleteRecords();
            } catch (const std::exception& e) {
                LogException(e, QStringLiteral("TFrameEditorProductOptions.KeyDown"));
            }
        });
}

void TFrameEditorProductOptions::CreateToolbar()
{
    TOCFrameEditorGridBase::CreateToolbar();
    // Without the option lookup there is nothing to list. FOptionsPopup then stays null and
    // InsertRecord does nothing.
    if (!FModelGetDataOptions)
        return;
    // No QObject owner is passed, since the unique pointer alone decides the lifetime.
    FOptionsPopup =
        std::make_unique<TOptionsPopUpWindow>(nullptr, *FModelGetDataOptions, FOptionNameField);
    FOptionsPopup->OnAddOptionList = [this](const QList<int>& AIds) { AddOptions(AIds); };
    // The remove button is hidden while the pop-up is open and comes back once it has closed.
    FOptionsPopup->OnBeforeShowEvent = [this](QObject*) {
        if (FRemoveBtn)
            FRemoveBtn->setVisible(false);
    };
    FOptionsPopup->OnAfterHideEvent = [this](QObject*) {
        if (FRemoveBtn)
            FRemoveBtn->setVisible(true);
    };
}

// Inserts nothing itself: it opens the pop-up over the grid, and the rows are added in AddOptions
// once the user confirms. The rectangle is given in screen coordinates, and its size becomes the
// size of the pop-up.
void TFrameEditorProductOptions::InsertRecord()
{
    if (!FOptionsPopup)
        return;
    TTbGridDBTableView* view = FTbGrid->GridView();
    const QRect local = view->rect();
    FOptionsPopup->Show(QRect(view->mapToGlobal(local.topLeft()), local.size()));
}

// Moves the lookup to the option and returns its type. The result is empty for a null id, an id
// that is not found or a lookup not yet created, and callers treat that as an unknown type.
QString TFrameEditorProductOptions::OptionType(const QVariant& AOptionId) const
{
    if (!FModelGetDataOptions || AOptionId.isNull())
        return {};
    if (!FModelGetDataOptions->InstantLocateById(AOptionId, true))
        return {};
    return FModelGetDataOptions->FieldAsString(ci().fnOption_Type());
}

void TFrameEditorProductOptions::AddOptions(const QList<int>& AOptionIds)
{
    const TOCConnectionInfo& c = ci();
    TDataSet& data = Model().DataSet().Data();
    if (!data.isOpen())
        return;
    {
        data.disableControls();
        // The grid is not updated while the rows go in, and the guard re-enables it even if an
        // insert throws. The enclosing block ends before the grid is asked for its row, so that
        // the new rows are already in it.
        const TScopeExit enable([&data] { data.enableControls(); });
        for (int id : AOptionIds) {
            Model().InsertRecord();
            Model().SetFieldValue(c.fnProductOption_OptionId(), id);
            const QString type = OptionType(id);
            if (!type.isEmpty())
                Model().SetFieldValue(c.fnOption_Type(), type);
        }
    }
    TTbGridDBTableView* view = FTbGrid->GridView();
    view->clearSelection();
    // The last inserted record is still current, so after adding options 3, 7 and 9 the row of
    // option 9 is focused.
    const int row = GridRowOfCurrent();
    if (row >= 0) {
        view->SetFocusedRow(row);
        view->SelectRow(row, true);
    }
    Synchronize();
}

void TFrameEditorProductOptions::Edit(const QList<int>& AIdList)
{
    // The values are loaded first, so that they are in place when the options arrive and
    // Synchronize filters them for the focused row.
    FValueEditor->Edit(AIdList);
    TOCFrameEditorGridBase::Edit(AIdList);
    Synchronize();
}

TOptionPage TFrameEditorProductOptions::CurrentPage() const
{
    return TOptionPage(FPageControl->currentIndex());
}

// Compares exactly, so the type must be given as one of the lower-case names; any other yields
// null.
TVGRow* TFrameEditorProductOptions::SingleValueRow(const QString& AType) const
{
    for (TVGRow* row : FSimpleValueVerticalGrid->Rows())
        if (row->FieldName() == AType)
            return row;
    return nullptr;
}

// Brings the right-hand page in line with the focused option. GoToGridRow also moves the options
// model to that row, and the reads below depend on it. Without a focused row, an open data set or
// a successful move, the prompt page is shown.
void TFrameEditorProductOptions::Synchronize()
{
    const TOCConnectionInfo& c = ci();
    TTbGridDBTableView* view = FTbGrid->GridView();
    TDataSet& data = Model().DataSet().Data();
    if (!view->HasFocusedRow() || !data.isOpen() || !GoToGridRow(view->FocusedRow())) {
        FPageControl->setCurrentIndex(opSelectOption);
        return;
    }
    const QVariant optionId = Model().GetFieldValue(c.fnProductOption_OptionId());
    QString type = OptionType(optionId);
    if (type.isEmpty() && FModelGetDataOptions
        && !FModelGetDataOptions->InstantLocateById(optionId, false))
        type.clear();
    const TOptionPage page = type.isEmpty() ? opSelectOption : PageOfType(type);
    // The value grid is filtered before its page comes to the front, so the values of the previous
    // option do not appear.
    if (page == opValueList)
        FValueEditor->SetFilter(
            Model().GetFieldValue(c.fnProductOption_ProductOptionId()), optionId);
    if (page == opSingleValue) {
        // Normalised as in PageOfType, because the kind is used below as a row name and a field
        // name, which are lower case.
        const QString kind = type.trimmed().toLower();
        for (TVGRow* row : FSimpleValueVerticalGrid->Rows())
            FSimpleValueVerticalGrid->SetRowVisible(row, row->FieldName() == kind);
        // Loading the value may fire OnValueChanged, and CopyToModel would then write it back as
        // if the user had edited it. The guard lifts the block even on an exception, and a counter
        // allows nested use.
        ++FStopSync;
        const TScopeExit resume([this] { --FStopSync; });
        FLocalValues->first();
        FLocalValues->edit();
        // Only the option's own kind holds the value.
        for (const QString& other : {kText, kTextArea, kTime, kDate, kDateTime})
            FLocalValues->fieldByName(other).setValue(QVariant());
        FLocalValues->fieldByName(kind).setValue(
            LocalValue(kind, Model().FieldValueAsString(SingleValueField())));
        FLocalValues->post();
        FSimpleValueVerticalGrid->RefreshValues();
    }
    FPageControl->setCurrentIndex(page);
}

// Writes an edit from the single-value page into the product option as text: a time of 14:30 is
// stored as "14:30:00", a cleared editor as empty text. While Synchronize is loading, it does
// nothing.
void TFrameEditorProductOptions::CopyToModel(const QString& AType)
{
    if (FStopSync > 0)
        return;
    TTbGridDBTableView* view = FTbGrid->GridView();
    // The model's cursor may have moved since the page was filled, so it is set to the focused row
    // again; otherwise the value could land in another option.
    if (!view->HasFocusedRow() || !GoToGridRow(view->FocusedRow()))
        return;
    const QVariant value = FLocalValues->fieldByName(AType).value();
    Model().SetFieldValue(SingleValueField(), StoredValue(AType, value));
}

}  // namespace tb
