#pragma once
// The "Form" page of a raw table tab: one record at a time, a bold label,
// a "Null" box and an editor per column, the editor chosen by the column's
// type. Edits become pending edits of the rows, as edits in the grid do,
// and are written when the rows are applied. Main thread.

#include <QtWidgets/QWidget>

#include <vector>

class QCheckBox;
class QLabel;
class QScrollArea;
class QToolButton;

namespace tb {

class TRawTableRows;

class TRawTableFormView : public QWidget {
    Q_OBJECT

public:
    explicit TRawTableFormView(QWidget* AParent);
    ~TRawTableFormView() override;

    // Builds a row of controls per field of the rows (on every load).
    void Rebuild(TRawTableRows* ARows, bool AEditable);
    // Shows that record (-1: none) and tells the navigator.
    void ShowRecord(int ARow);
    // Reads the shown record again (after an apply, a cancel, a new row).
    void Refresh() { ShowRecord(FRow); }
    int Record() const { return FRow; }

    // The editor of a field (tests); nullptr when its type has none.
    QWidget* EditorOf(const QString& AField) const;
    QCheckBox* NullBoxOf(const QString& AField) const;
    QLabel* RecordLabel() const { return FRecordLabel; }

signals:
    // The navigator moved to that record.
    void recordRequested(int ARow);
    // An edit the rows refused, with the reason.
    void editRefused(const QString& AError);

private:
    struct TFieldRow {
        QString field;
        int kind = 0;
        bool enabled = false;  // the editor's state while "Null" is clear
        QLabel* label = nullptr;
        QCheckBox* null = nullptr;
        QWidget* editor = nullptr;
    };

    QWidget* MakeEditor(TFieldRow& ARow, int AColumn);
    void ShowValue(TFieldRow& ARow, const QVariant& AValue);
    void Store(const TFieldRow& ARow, const QVariant& AValue);

    TRawTableRows* FRows = nullptr;
    bool FEditable = false;
    bool FLoading = false;
    int FRow = -1;
    std::vector<TFieldRow> FFieldRows;
    QScrollArea* FScroll;
    QWidget* FBox = nullptr;
    QLabel* FRecordLabel;
    QToolButton* FFirst;
    QToolButton* FPrior;
    QToolButton* FNext;
    QToolButton* FLast;
};

}  // namespace tb
