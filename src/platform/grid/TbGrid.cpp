/*
 * Stacks a group box, a filter row and the main view in one widget, and keeps the column
 * dictionary FColumns and FCurrentColumn in step as columns are created and removed. Views made by
 * CreateNewGridView() are listed in views_, which finishing, state saving and the visibility
 * lookup go through, while grouping and column order concern the main view alone. Columns have to
 * exist before FinalizeCreation() is called, since it sets their glyphs and restores the stored
 * layout.
 */
#include "platform/grid/TbGrid.h"

#include <QtWidgets/QHeaderView>
#include <QtWidgets/QMenu>
#include <QtWidgets/QVBoxLayout>

#include <exception>

namespace tb {

bool IsValidIdent(const QString& AText)
{
    if (AText.isEmpty() || AText.at(0).isDigit())
        return false;
    for (const QChar c : AText) {
        // isLetterOrNumber() also accepts letters such as Cyrillic ones, so the limit of 128
        // narrows it to ASCII: "Col_1" passes, "Unit Price" does not.
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('_'))
            return false;
    }
    return true;
}

TTbGrid::TTbGrid(
    QObject* AOwner, QWidget* AParent, TGridRowSource* ADataSource, const QString& AName)
    : QWidget(AParent)
{
    Q_UNUSED(AOwner);
    // The name must be set before the view is created, because CreateNewGridView() builds the
    // view's name from it: "Main" gives "MainGridView1".
    if (!AName.trimmed().isEmpty())
        setObjectName(AName);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    groupBox_ = new TTbGridGroupBox(this);
    groupBox_->hide();
    layout->addWidget(groupBox_);
    // FGridView is still null during this call, which is how CreateNewGridView() knows the main
    // view and leaves it unhidden. The filter row needs the view, so it comes after.
    FGridView = CreateNewGridView(true);
    filterRow_ = new TTbGridFilterRow(FGridView, this);
    filterRow_->hide();
    layout->addWidget(filterRow_);
    layout->addWidget(FGridView, 1);
    FGridView->setDataSource(ADataSource);
    connect(groupBox_, &TTbGridGroupBox::groupingChanged, this, &TTbGrid::groupingChanged);
    FGridView->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FGridView->horizontalHeader(), &QWidget::customContextMenuRequested, this,
        [this](const QPoint& at) {
            TTbGridColumn* column =
                FGridView->Column(FGridView->horizontalHeader()->logicalIndexAt(at));
            // A click beside the columns finds no column, and without a visible group box there is
            // nowhere to show the group, so no menu opens.
            if (!column || !groupBox_->isVisible())
                return;
            QMenu menu;
            menu.addAction(QStringLiteral("Group By This Field"), this,
                [this, column] { groupBox_->AddGroup(column->fieldName(), column->caption()); });
            menu.exec(FGridView->horizontalHeader()->mapToGlobal(at));
        });
    // A parent without a layout gets the grid as a plain child, and the caller has to place it.
    if (AParent && AParent->layout())
        AParent->layout()->addWidget(this);
}

TTbGrid::~TTbGrid() = default;

void TTbGrid::SetFilterRowVisible(bool AOn)
{
    filterRow_->setVisible(AOn);
    if (!AOn)
        filterRow_->Clear();
}

void TTbGrid::SetGroupBoxVisible(bool AOn)
{
    groupBox_->setVisible(AOn);
    if (!AOn)
        groupBox_->Clear();
}

// Sorts the main view by the first grouped field; further groups do not affect the sorting.
// Removing the last group leaves the sort order as it is.
void TTbGrid::groupingChanged()
{
    const QStringList fields = groupBox_->GroupedFields();
    if (fields.isEmpty())
        return;
    const int column = FGridView->GetColumnIndexByDbFieldName(fields.first());
    TTbGridColumn* grouped = FGridView->Column(column);
    if (!grouped)
        return;
    // A click sorts ascending unless the column is ascending already.
    grouped->setSortOrder(TGridSortOrder::None);
    FGridView->ClickHeader(column);
}

TTbGridColumn* TTbGrid::CreateColumn(TEditPropertiesClass AEditPropertiesClass,
    const QString& AFieldName, bool AReadOnly, const QString& ACaption)
{
    return CreateColumnForView(FGridView, AEditPropertiesClass, AFieldName, AReadOnly, ACaption);
}

TTbGridColumn* TTbGrid::CreateColumnForView(TTbGridDBTableView* AGridView,
    TEditPropertiesClass AEditPropertiesClass, const QString& AFieldName, bool AReadOnly,
    const QString& ACaption)
{
    // A blank name also resets the current column, so CurrentColumn() does not go on returning the
    // previous one.
    if (AFieldName.trimmed().isEmpty()) {
        FCurrentColumn = nullptr;
        return nullptr;
    }
    // The dictionary is shared by the grid's views, so a field entered for one view is refused for
    // another too. The check comes before AddColumn, so a refused field leaves the view unchanged.
    if (FColumns.Contains(AFieldName))
        throw TGridError(QStringLiteral("Duplicate column field: ") + AFieldName);
    TTbGridColumn* column = AGridView->AddColumn(AFieldName);
    const QString name = AGridView->objectName() + AFieldName;
    if (IsValidIdent(name))
        column->setObjectName(name);
    column->setCaption(ACaption);
    column->setReadOnly(AReadOnly);
    if (AEditPropertiesClass)
        column->setProperties(AEditPropertiesClass());
    if (TTbEditProperties* properties = column->properties()) {
        if (AReadOnly)
            properties->removeButtons();
        // FOnGridChange is read when the change happens, so SetOnGridChange may be called after
        // the columns are made.
        properties->setOnChange([this, column, AFieldName] {
            if (FOnGridChange)
                FOnGridChange(column, AFieldName);
        });
    }
    // The model is told only now, when caption, read-only flag and properties are all in place.
    AGridView->gridModel().columnChanged(AGridView->gridModel().columnIndex(column));
    FColumns.AddInfo(AFieldName, ACaption, column);
    FCurrentColumn = column;
    return column;
}

QList<TTbGridColumn*> TTbGrid::CreateColumns(const QStringList& AFieldNames, bool AReadOnly)
{
    QStringList fields;
    QString repeated;
    for (const QString& field : AFieldNames) {
        if (field.trimmed().isEmpty())
            continue;
        // The dictionary gets its entries only after this loop, so repeats within the list itself
        // are looked up in fields.
        if (FColumns.Contains(field) || fields.contains(field)) {
            repeated = field;
            break;
        }
        fields.append(field);
    }
    const QList<TTbGridColumn*> columns = FGridView->AddColumns(fields);
    for (TTbGridColumn* column : columns) {
        const QString name = FGridView->objectName() + column->fieldName();
        if (IsValidIdent(name))
            column->setObjectName(name);
        column->setReadOnly(AReadOnly);
        FGridView->gridModel().columnChanged(FGridView->gridModel().columnIndex(column));
        FColumns.AddInfo(column->fieldName(), column->caption(), column);
        FCurrentColumn = column;
    }
    // The exception waits until the columns before the repeat are fully entered: for A, B, A, C
    // the columns A and B are added, C is never reached, and then it throws.
    if (!repeated.isNull())
        throw TGridError(QStringLiteral("Duplicate column field: ") + repeated);
    return columns;
}

void TTbGrid::ClearFields(TTbGridDBTableView* AGridView)
{
    TTbGridDBTableView* view = AGridView ? AGridView : FGridView;
    view->setUpdatesEnabled(false);
    // Runs from the last column to the first, since each removal shifts the indexes of the columns
    // after it.
    for (int i = view->ColumnCount() - 1; i >= 0; --i) {
        TTbGridColumn* column = view->Column(i);
        // The entry and the current column are dropped first, while the column can still be asked
        // for its field name.
        FColumns.Remove(column->fieldName());
        if (FCurrentColumn == column)
            FCurrentColumn = nullptr;
        view->RemoveColumn(column);
    }
    view->setUpdatesEnabled(true);
}

void TTbGrid::ClearItems()
{
    FGridView->gridModel().clearColumns();
    FColumns.Clear();
    FCurrentColumn = nullptr;
}

TTbGridDBTableView* TTbGrid::CreateNewGridView(bool AStoreToIniFile)
{
    auto* view = new TTbGridDBTableView(this);
    view->SetStoreToIni(AStoreToIniFile);
    views_.append(view);
    // The view is already in views_ here, so the numbers in the names start at 1.
    view->setObjectName(objectName() + QStringLiteral("GridView") + QString::number(views_.size()));
    if (FGridView) {
        view->hide();  // further views share the space of the main one when shown
    }
    return view;
}

void TTbGrid::FinalizeCreation(bool AApplyBestFit)
{
    // One try spans all the views, so an exception in one of them also ends the work for those
    // after it.
    try {
        for (TTbGridDBTableView* view : std::as_const(views_)) {
            // Bit 16 of the view's tbTag turns the pencils off, as in 18 & 16 = 16. A view without
            // the property reads as 0 and keeps them.
            const bool glyphs = (view->property("tbTag").toInt() & 16) == 0;
            TTbGridModel& model = view->gridModel();
            for (int i = 0; i < model.columnCount(); ++i) {
                TTbGridColumn* column = model.column(i);
                // A column with bit 2 in its tag keeps the glyphs it has: tag 3 is skipped, tag 4
                // is not.
                if (column->tag() & 2)
                    continue;
                const bool pencil = glyphs && !column->readOnly() && view->Editable();
                column->setEditGlyph(pencil);
                // The empty icon takes away an earlier pencil, so a repeated call follows a
                // changed read-only flag.
                column->setHeaderGlyph(pencil ? TTbGridDBTableView::EditGlyphPicture() : QIcon());
                model.columnChanged(i);
            }
            if (AApplyBestFit)
                view->ApplyBestFit();
            // Comes after the best fit, so that stored settings have the last word over the fitted
            // widths.
            view->RestoreFromIni();
        }
    } catch (const std::exception& e) {
        GridErrorLog(QStringLiteral("TTbGrid.FinalizeCreation"), QString::fromUtf8(e.what()));
    }
}

void TTbGrid::SaveState()
{
    // indexOf() gives -1 for a view not in the list, which becomes the first index.
    const int focused = std::max(0, static_cast<int>(views_.indexOf(FGridView)));
    FSavedState = SaveGridState(views_, focused);
}

void TTbGrid::RestoreState()
{
    RestoreGridState(views_, FSavedState);
}

bool TTbGrid::ColumnIsVisible(QObject* AColumn) const
{
    for (const TTbGridDBTableView* view : views_) {
        for (const TTbGridColumn* column : view->gridModel().columns()) {
            // AColumn is only compared by address, so null or an object of another grid simply
            // gives false.
            if (column == AColumn)
                return column->visible() && column->visibleForCustomization();
        }
    }
    return false;
}

void TTbGrid::GetColumnsOrder(QStringList& AColumnFields) const
{
    // The fields are appended to what the list already holds; it is not cleared first.
    for (const TTbGridColumn* column : FGridView->ColumnsInDisplayOrder())
        AColumnFields.append(column->fieldName());
}

}  // namespace tb
