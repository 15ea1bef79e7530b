#pragma once
// TTbGrid: the grid control every list of the program is built from. One
// call puts it into a parent; columns are created by field name with an
// edit-properties class, a caption and a read-only flag and entered in the
// column dictionary; the main view keeps its layout in the ini file, and
// its focus, selection and scroll position survive a refresh (SaveState /
// RestoreState). A filter row and a group box sit above the view, hidden
// until switched on.
// Thread: main thread.

#include "platform/grid/GridFilterRow.h"
#include "platform/grid/GridGroupBox.h"
#include "platform/grid/GridState.h"
#include "platform/grid/GridView.h"
#include "platform/grid/MultiColumnDisplayControl.h"

#include <QtWidgets/QWidget>

#include <functional>
#include <memory>

namespace tb {

class TTbGrid : public QWidget, public TTbMultiColumnDisplayControl {
    Q_OBJECT
public:
    using TGridChangeEvent = std::function<void(QObject* Sender, const QString& AFieldName)>;

    TTbGrid(QObject* AOwner, QWidget* AParent, TGridRowSource* ADataSource, const QString& AName);
    ~TTbGrid() override;

    TTbGrid* Grid() { return this; }
    TTbGridDBTableView* GridView() const { return FGridView; }
    QList<TTbGridDBTableView*> Views() const { return views_; }
    TTbGridColumn* CurrentColumn() const { return FCurrentColumn; }
    TTbGridFilterRow* FilterRow() const { return filterRow_; }
    TTbGridGroupBox* GroupBox() const { return groupBox_; }
    void SetFilterRowVisible(bool AOn);
    void SetGroupBoxVisible(bool AOn);
    void SetOnGridChange(TGridChangeEvent AEvent) { FOnGridChange = std::move(AEvent); }

    // A column for the field, or null when the field name is blank.
    TTbGridColumn* CreateColumn(TEditPropertiesClass AEditPropertiesClass,
        const QString& AFieldName, bool AReadOnly, const QString& ACaption);
    TTbGridColumn* CreateColumnForView(TTbGridDBTableView* AGridView,
        TEditPropertiesClass AEditPropertiesClass, const QString& AFieldName, bool AReadOnly,
        const QString& ACaption);
    // Plain-text columns of the fields, captioned with their names, added to
    // the main view in one go (as CreateColumn one by one: blank names are
    // left out, and a repeated field adds the columns before it and throws).
    QList<TTbGridColumn*> CreateColumns(const QStringList& AFieldNames, bool AReadOnly);
    // Removes the columns of the view (the main view when null) and their entries.
    void ClearFields(TTbGridDBTableView* AGridView = nullptr);
    void ClearItems();
    // A further view of the grid over the same rows (detail levels, card
    // layouts), named after the grid and its number.
    TTbGridDBTableView* CreateNewGridView(bool AStoreToIniFile);
    // Once the columns exist: edit glyphs, best fit, stored layout. Errors
    // are logged, never raised.
    void FinalizeCreation(bool AApplyBestFit);

    void SaveState();
    void RestoreState();
    bool HasSavedState() const { return FSavedState != nullptr; }

    bool ColumnIsVisible(QObject* AColumn) const override;
    void GetColumnsOrder(QStringList& AColumnFields) const override;

private:
    void groupingChanged();

    TTbGridDBTableView* FGridView = nullptr;
    QList<TTbGridDBTableView*> views_;
    TTbGridColumn* FCurrentColumn = nullptr;
    std::unique_ptr<TGridState> FSavedState;
    TGridChangeEvent FOnGridChange;
    TTbGridFilterRow* filterRow_ = nullptr;
    TTbGridGroupBox* groupBox_ = nullptr;
};

// True when the text may name a component (letters, digits, "_"; no leading digit).
bool IsValidIdent(const QString& AText);

}  // namespace tb
