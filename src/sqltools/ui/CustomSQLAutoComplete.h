#pragma once
// The auto-complete popup of the SQL editors (Ctrl+Space): a window without
// a title bar under the caret that lists the shop's tables (read with
// "SHOW TABLES" each time it opens), the fields of the table the text
// names (read with "DESCRIBE" when needed, aliases resolved), and the SQL
// functions and keywords, narrowed to those that begin with the word being
// typed. Enter or a double-click pastes the entry in place of that word,
// with "Use quote " a table as "`/*PREFIX*/name`" and a field in
// backquotes. It closes on Escape anywhere, a click elsewhere, the program
// losing the focus or the editor scrolling. Its size and "Use quote " are
// kept under "fmCustomSQLAutoComplete\". GUI thread.

#include "platform/sqledit/TbSqlEdit.h"
#include "sqltools/SqlCompletion.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <functional>

class QAction;
class QKeyEvent;
class QTreeWidget;
class QTreeWidgetItem;

namespace tb {

class TMySqlConnection;

class TfmCustomSQLAutoComplete : public QWidget {
    Q_OBJECT

public:
    enum class TPasteType { ptType, ptName };
    // The connection the tables and fields are read from; null: none.
    using TConnectionSource = std::function<TMySqlConnection*()>;

    TfmCustomSQLAutoComplete(
        TTbSqlEdit& AEditor, const QString& ATablePrefix, TConnectionSource AConnection);
    ~TfmCustomSQLAutoComplete() override;

    // Reads the lists, narrows them to the word at the caret and shows the
    // popup under the caret without taking the focus.
    void Open();

    TTbSqlEdit* SynMemo() const { return FEditor; }
    TPasteType PasteType = TPasteType::ptName;
    bool UseQuote() const { return FUseQuote; }
    void SetUseQuote(bool AValue);

    // A key of the editor while the popup is open; true: the editor leaves
    // it alone (typed characters, Backspace, Delete, End, Left and Right go
    // on to the editor).
    bool PasteTextWindowKeyDown(QKeyEvent& AEvent);
    // Narrows the list to the word at the caret; AFocusFirst focuses the
    // first row shown.
    void UpdateFilter(bool AFocusFirst = false);
    // The word at the caret (AFully: to the next delimiter), comments removed.
    TCompletionWord GetLastWord(bool AFully) const;

    // The rows shown, in their order, and the focused one (-1: none).
    QList<TCompletionRow> VisibleRows() const;
    int FocusedRow() const;
    QTreeWidget* Grid() const { return FGrid; }
    QAction* UseQuoteAction() const { return FUseQuoteAction; }
    // Pastes the focused row and closes.
    void PasteFocused();
    // Closes and frees the popup.
    void ClosePopup();

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    enum class TListMode { Full, FieldsOnly, FieldsWithRest };
    void SetTableDMap(TListMode AMode, const QString& ATable);
    QList<TCompletionRow> FieldRows(const QString& ATable);
    // AName when it is one of the shop's tables (AOrWithPrefix: or the
    // prefix and AName is); empty otherwise.
    QString KnownTable(const QString& AName, bool AOrWithPrefix = false) const;
    void Place();
    bool IsOwnWidget(QObject* AObject) const;
    void FocusRow(QTreeWidgetItem* AItem);
    void MoveFocus(int ARows);

    QPointer<TTbSqlEdit> FEditor;
    QString FTablePrefix;
    TConnectionSource FConnection;
    bool FUseQuote = true;
    bool FInitialising = false;
    bool FClosing = false;
    QStringList FTables;
    QList<TCompletionRow> FRows;
    QString FLastPasted;
    QTreeWidget* FGrid;
    QAction* FUseQuoteAction;
};

}  // namespace tb
