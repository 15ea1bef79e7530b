#pragma once
// TTbVerticalGrid: one record shown as a property grid: one row per field,
// the caption on the left, the in-place editor on the right, rows grouped
// under collapsible category rows. Rows are made by field name with an
// edit-properties class (the grid's own delegates paint and edit them) and
// read and write the current record of a dataset; a value typed into a row
// is written to the record at once. The value column stretches while the
// grid is narrower than the header width plus the value width, and keeps
// its width otherwise. The header width, value width and expanded state of
// the categories are kept under the grid's class name and suffix.
// Thread: main thread.

#include "platform/grid/EditProperties.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>
#include <vector>

class QTreeView;
class QStyleOptionViewItem;

namespace tb {

class TDataSet;
class TVerticalGridItemModel;

// One row of the grid: a category or an editor row bound to a field.
class TVGRow {
public:
    bool IsCategory() const { return FCategory; }
    const QString& FieldName() const { return FFieldName; }
    const QString& Caption() const { return FCaption; }
    void SetCaption(const QString& A) { FCaption = A; }
    TTbEditProperties* Properties() const { return FProperties.get(); }
    bool ReadOnly() const { return FReadOnly; }
    bool Visible() const { return FVisible; }
    int FixedHeight() const { return FFixedHeight; }
    TVGRow* Parent() const { return FParent; }

private:
    friend class TTbVerticalGrid;
    friend class TVerticalGridItemModel;
    bool FCategory = false;
    QString FFieldName;
    QString FCaption;
    std::unique_ptr<TTbEditProperties> FProperties;
    bool FReadOnly = false;
    bool FVisible = true;
    int FFixedHeight = 0;
    TVGRow* FParent = nullptr;
    std::vector<TVGRow*> FChildren;
};

class TTbVerticalGrid : public QWidget {
    Q_OBJECT

public:
    // What the owner frame adds to the painting and the values.
    struct TRowLook {
        bool HighlightCaption = false;  // the caption in the error colour
        bool Italic = false;
        QColor Foreground;
        QColor Background;
    };
    using TDisplayTextEvent = std::function<void(const TVGRow& ARow, QString& AText)>;
    using TRowLookEvent = std::function<void(const TVGRow& ARow, TRowLook& ALook)>;
    using TValueChangedEvent = std::function<void(TVGRow& ARow)>;
    using TKeyEvent = std::function<bool(int AKey, Qt::KeyboardModifiers AModifiers)>;

    static constexpr int kRowHeaderWidth = 170;
    static constexpr int kRowHeaderMinWidth = 150;
    static constexpr int kValueWidth = 400;
    static constexpr int kMemoHeight = 50;
    // The lines a memo row of long text (a description) shows.
    static constexpr int kMemoLines = 4;
    // The colour of captions of rows that failed a check (red EE, blue 55).
    static QColor HighlightColor() { return QColor(0xEE, 0x00, 0x55); }

    TTbVerticalGrid(QWidget* AParent, const QString& AName);
    ~TTbVerticalGrid() override;

    QTreeView* Grid() const { return FView; }
    TDataSet* DataSet() const { return FDataSet; }
    void SetDataSet(TDataSet* ADataSet);
    // The rows show the current record again.
    void RefreshValues();

    void BeginUpdate();
    void EndUpdate();

    // A top-level category; the rows made next go under it.
    TVGRow* CreateCategory(const QString& ACaption);
    // False (and no current row) for a blank field name.
    bool CreateRow(TEditPropertiesClass AEditPropertiesClass, const QString& AFieldName,
        bool AReadOnly, const QString& ACaption);
    TVGRow* CurrentRow() const { return FCurrentRow; }
    TVGRow* CurrentCategory() const { return FCurrentCategory; }
    void SetReadOnly(TVGRow* ARow, bool AReadOnly);
    // The row's edit properties become a new object of that class.
    void SetRowEditProperties(TVGRow* ARow, TEditPropertiesClass AEditPropertiesClass);
    // The same with properties made by the caller (bound to an object of its own).
    void SetRowEditProperties(TVGRow* ARow, std::unique_ptr<TTbEditProperties> AProperties);
    void SetCurrentRowHeight(int AHeight);
    // The current row gets the height of ALines lines of the grid's text.
    void SetCurrentRowLines(int ALines);
    void SetRowVisible(TVGRow* ARow, bool AVisible);
    // Editor rows and categories in row order.
    QList<TVGRow*> Rows() const;
    // The sum of the rows' heights (a fixed height alone, else the row's
    // height plus the band interval).
    int GetContentHeight() const;
    static constexpr int kBandInterval = 2;

    bool EditRowAutoWidth() const { return FEditRowAutoWidth; }
    void SetEditRowAutoWidth(bool AValue);
    int RowHeaderWidth() const;
    void SetRowHeaderWidth(int AWidth);
    int ValueWidth() const { return FValueWidth; }
    void SetValueWidth(int AWidth);
    // True while the value column takes all remaining width.
    bool SingleRecordLayout() const { return FSingleRecordLayout; }

    // Focus on a row, with its in-place editor open.
    void FocusRow(TVGRow* ARow, bool AOpenEditor = true);
    TVGRow* FocusedRow() const;
    // The next (previous) visible editor row after ARow; null at the end.
    TVGRow* NextRow(TVGRow* ARow, bool AForward) const;
    QVariant Value(const TVGRow& ARow) const;
    // Writes a value into the current record as a typed one would be.
    bool SetValue(TVGRow& ARow, const QVariant& AValue);
    bool IsCategoryExpanded(const TVGRow* ACategory) const;
    void SetCategoryExpanded(TVGRow* ACategory, bool AExpanded);

    // The layout under AKey + name: "RowHeaderWidth", "ValueWidth" and
    // "CatRowExpanded_" + n (categories only, counted from 0).
    using TReadValue = std::function<QVariant(const QString& AName, const QVariant& ADefault)>;
    using TWriteValue = std::function<void(const QString& AName, const QVariant& AValue)>;
    QString SettingsNameSuffix;
    void RestoreLayout(const QString& APrefix, const TReadValue& ARead);
    void SaveLayout(const QString& APrefix, const TWriteValue& AWrite) const;

    TDisplayTextEvent OnGetDisplayText;
    TRowLookEvent OnRowLook;
    TValueChangedEvent OnValueChanged;
    // Keys of the grid (not of an open editor) the owner handles first;
    // true when handled.
    TKeyEvent OnKeyDown;
    std::function<void()> OnLeftMouseUp;

protected:
    void resizeEvent(QResizeEvent* AEvent) override;
    bool eventFilter(QObject* AObject, QEvent* AEvent) override;

private:
    friend class TVerticalGridItemModel;
    void ApplyAutoWidth();
    void ApplyLayout();
    TVGRow* AddRow(std::unique_ptr<TVGRow> ARow);

    QTreeView* FView;
    TVerticalGridItemModel* FModel;
    std::vector<std::unique_ptr<TVGRow>> FRows;  // owned, in creation order
    std::vector<TVGRow*> FTopLevel;
    TVGRow* FCurrentCategory = nullptr;
    TVGRow* FCurrentRow = nullptr;
    TDataSet* FDataSet = nullptr;
    bool FEditRowAutoWidth = true;
    bool FSingleRecordLayout = false;
    int FValueWidth = kValueWidth;
    int FUpdating = 0;
};

}  // namespace tb
