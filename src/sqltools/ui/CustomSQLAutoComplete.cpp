/*
 * Shows a completion list under the caret of a SQL editor and puts the chosen entry in place of
 * the word being typed. Open gathers words, tables and fields into FRows; SetTableDMap builds the
 * grid from them, each item holding its index in FRows, and UpdateFilter hides what does not
 * match. The popup takes no focus, so the editor hands its keys to PasteTextWindowKeyDown, while a
 * filter on the application catches Escape, clicks elsewhere and deactivation. Except when the
 * editor itself is destroyed, closing goes through ClosePopup, which keeps the settings, reports
 * the pasted text and deletes the object.
 */
#include "sqltools/ui/CustomSQLAutoComplete.h"

#include "db/DBUtils.h"
#include "foundation/LogFacade.h"
#include "platform/sqledit/TbSqlEdit.h"
#include "ui/FormStorage.h"

#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QSizeGrip>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace tb {

namespace {

const QString kAutoCompleteFormName = QStringLiteral("fmCustomSQLAutoComplete");
constexpr int kAutoCompleteRowRole = Qt::UserRole + 1;
constexpr int kAutoCompleteWidth = 600;
constexpr int kAutoCompleteHeight = 170;

using TAutoCompleteSci = QsciScintillaBase;

// Tables and fields as window captions are drawn, functions fuchsia,
// keywords maroon.
QColor AutoCompleteTypeColour(const QString& AType)
{
    // Only the start is compared for "Field", so a type that goes on after it gets this colour
    // too; the other types must match exactly.
    if (AType == QLatin1String("Table") || AType.startsWith(QLatin1String("Field")))
        return QColor(0x00, 0x54, 0xe3);
    if (AType == QLatin1String("Function"))
        return QColor(0xff, 0x00, 0xff);
    if (AType == QLatin1String("SQL"))
        return QColor(0x80, 0x00, 0x00);
    // An invalid colour tells SetTableDMap to leave the grid's own text colour.
    return {};
}

// The character index of the editor's caret, and back to a byte position.
int AutoCompleteCaretIndex(TTbSqlEdit& AEditor)
{
    // The editor counts UTF-8 bytes, QString counts UTF-16 units, so the text before the caret is
    // decoded and measured: after "é" the caret is at byte 2 but at index 1.
    const long caret = AEditor.SendScintilla(TAutoCompleteSci::SCI_GETCURRENTPOS);
    return int(AEditor.text(0, int(caret)).size());
}

long AutoCompleteBytePosition(const QString& AText, int AIndex)
{
    // In "SELECT é, pro" the "p" has index 10 but byte position 11, as "é" takes two bytes.
    // Without this step a selection after such a character would start too early.
    return long(QStringView(AText).left(AIndex).toUtf8().size());
}

}  // namespace

TfmCustomSQLAutoComplete::TfmCustomSQLAutoComplete(
    TTbSqlEdit& AEditor, const QString& ATablePrefix, TConnectionSource AConnection)
    : QWidget(AEditor.window(), Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      FEditor(&AEditor), FTablePrefix(ATablePrefix), FConnection(std::move(AConnection))
{
    setObjectName(kAutoCompleteFormName);
    // Together with the NoFocus policies here and on the grid, this keeps the keyboard in the
    // editor while the popup is open.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    FGrid = new QTreeWidget(this);
    FGrid->setObjectName(QStringLiteral("cxGrid1"));
    FGrid->setFocusPolicy(Qt::NoFocus);
    FGrid->setColumnCount(2);
    FGrid->setHeaderHidden(true);
    FGrid->setRootIsDecorated(false);
    FGrid->setUniformRowHeights(true);
    FGrid->setAllColumnsShowFocus(true);
    FGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    FGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FGrid->header()->setStretchLastSection(true);
    FGrid->setColumnWidth(0, 150);
    FGrid->setColumnWidth(1, 450);
    layout->addWidget(FGrid);
    auto* grip = new QSizeGrip(this);
    grip->setObjectName(QStringLiteral("SizeGrip"));
    layout->addWidget(grip, 0, Qt::AlignBottom | Qt::AlignRight);
    layout->setSpacing(0);

    FUseQuoteAction = new QAction(QStringLiteral("Use quote "), this);
    FUseQuoteAction->setObjectName(QStringLiteral("UseQuote1"));
    FUseQuoteAction->setCheckable(true);
    FGrid->setContextMenuPolicy(Qt::ActionsContextMenu);
    FGrid->addAction(FUseQuoteAction);
    connect(FUseQuoteAction, &QAction::toggled, this, [this](bool AOn) { FUseQuote = AOn; });
    // PasteFocused works on the current row, so the clicked one is made current first.
    connect(FGrid, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* AItem) {
        FocusRow(AItem);
        PasteFocused();
    });

    // The size ClosePopup stored last time; 600 by 170 serves until one is stored.
    const TFormStorage storage(kAutoCompleteFormName);
    resize(storage.ReadInteger(QStringLiteral("Width"), kAutoCompleteWidth),
        storage.ReadInteger(QStringLiteral("Height"), kAutoCompleteHeight));
    SetUseQuote(
        storage.ReadValue(kAutoCompleteFormName + QStringLiteral("_UseQuote"), true).toBool());

    // A scroll of the editor takes the popup away from its caret.
    connect(&AEditor, &QsciScintillaBase::SCN_UPDATEUI, this, [this](int AUpdated) {
        if (AUpdated & TAutoCompleteSci::SC_UPDATE_V_SCROLL)
            ClosePopup();
    });
    // The popup is a child of the editor's window, not of the editor, so it would outlive an
    // editor that is destroyed alone.
    connect(&AEditor, &QObject::destroyed, this, &QObject::deleteLater);
    // On the application rather than the editor, as clicks and Escape must be seen whichever
    // widget they go to.
    qApp->installEventFilter(this);
}

TfmCustomSQLAutoComplete::~TfmCustomSQLAutoComplete()
{
    // The application object may already be gone when the popup is destroyed.
    if (qApp)
        qApp->removeEventFilter(this);
}

// FUseQuote is set directly because a new action is unchecked: setChecked(false) then changes
// nothing, toggled is not emitted, and the field would keep its initial true.
void TfmCustomSQLAutoComplete::SetUseQuote(bool AValue)
{
    FUseQuote = AValue;
    FUseQuoteAction->setChecked(AValue);
}

// The exact name is tried first, so a table without the prefix wins over its prefixed namesake.
// With the prefix "sc_" and only "sc_product" listed, "product" gives "sc_product" when
// AOrWithPrefix is set, and empty otherwise.
QString TfmCustomSQLAutoComplete::KnownTable(const QString& AName, bool AOrWithPrefix) const
{
    if (AName.isEmpty())
        return {};
    if (FTables.contains(AName))
        return AName;
    // "product" before the dot of "`/*PREFIX*/product`.", whose macro the
    // delimiters cut off.
    if (AOrWithPrefix && !FTablePrefix.isEmpty() && FTables.contains(FTablePrefix + AName))
        return FTablePrefix + AName;
    return {};
}

// The full list is built first and replaced only when the text leads to a known table, so an
// unknown name or alias still leaves something to choose from. An exception is logged and the
// popup opens with the rows it has.
void TfmCustomSQLAutoComplete::Open()
{
    if (!FEditor)
        return;
    FInitialising = true;
    try {
        FTables.clear();
        // Both the source and the connection it returns may be null; the list then holds just the
        // SQL words.
        if (TMySqlConnection* connection = FConnection ? FConnection() : nullptr)
            ListTables(*connection, FTables);
        SetTableDMap(TListMode::Full, {});
        UpdateFilter(true);
        const QString text = FEditor->text();
        const int caret = AutoCompleteCaretIndex(*FEditor);
        const TCompletionContext context = CompletionContextAt(text, caret, FTablePrefix);
        // After a dot only fields make sense. The name is tried as a table first and as an alias
        // second, so "p." in "FROM product p" needs the second try.
        if (!context.NameBeforeDot.isEmpty()) {
            QString table = KnownTable(context.NameBeforeDot, true);
            if (table.isEmpty())
                table = KnownTable(TableOfAlias(text, context.NameBeforeDot, FTablePrefix));
            if (!table.isEmpty()) {
                SetTableDMap(TListMode::FieldsOnly, table);
                UpdateFilter(true);
            }
        } else if (const QString table = KnownTable(context.FieldsOf); !table.isEmpty()) {
            SetTableDMap(TListMode::FieldsWithRest, table);
            UpdateFilter(true);
        }
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TfmCustomSQLAutoComplete.PasteTextWindowCreate()"));
    }
    FInitialising = false;
    // Placed before it is shown, so the popup does not appear elsewhere first; Place needs the
    // width the constructor has set.
    Place();
    show();
    raise();
}

// Catches its own errors, so that a failed read costs the fields alone and SetTableDMap still
// lists the words and tables it has gathered.
QList<TCompletionRow> TfmCustomSQLAutoComplete::FieldRows(const QString& ATable)
{
    try {
        if (TMySqlConnection* connection = FConnection ? FConnection() : nullptr)
            return TableFieldRows(*connection, FTables, ATable);
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TfmCustomSQLAutoComplete.SetTableDMap()"));
    }
    return {};
}

// Replaces rows and items together. New items are all visible, so Open calls UpdateFilter after
// each call, and the key handler leaves it to its queued one.
void TfmCustomSQLAutoComplete::SetTableDMap(TListMode AMode, const QString& ATable)
{
    FRows.clear();
    if (AMode != TListMode::FieldsOnly) {
        FRows = SqlWordRows();
        for (const QString& table : std::as_const(FTables))
            FRows.append(TableCompletionRow(table, FTablePrefix));
    }
    if (AMode != TListMode::Full)
        FRows.append(FieldRows(ATable));
    // Must come before the items are made, as they store positions in the sorted list. Names equal
    // but for case stay in the order they were added: words, tables, fields.
    std::stable_sort(
        FRows.begin(), FRows.end(), [](const TCompletionRow& A, const TCompletionRow& B) {
            return A.Name.compare(B.Name, Qt::CaseInsensitive) < 0;
        });
    FGrid->clear();
    QFont bold = FGrid->font();
    bold.setBold(true);
    QList<QTreeWidgetItem*> items;
    items.reserve(FRows.size());
    for (qsizetype i = 0; i < FRows.size(); ++i) {
        const TCompletionRow& row = FRows.at(i);
        auto* item = new QTreeWidgetItem({row.Type, row.Description});
        item->setData(0, kAutoCompleteRowRole, int(i));
        if (const QColor colour = AutoCompleteTypeColour(row.Type); colour.isValid())
            item->setForeground(0, colour);
        item->setFont(1, bold);
        items.append(item);
    }
    FGrid->addTopLevelItems(items);
    // With no rows this passes null, which FocusRow takes as no current row.
    FocusRow(FGrid->topLevelItem(0));
}

// Text and caret are read anew on each call, so the offsets returned hold only until the text
// changes.
TCompletionWord TfmCustomSQLAutoComplete::GetLastWord(bool AFully) const
{
    if (!FEditor)
        return {};
    return CompletionWordAt(FEditor->text(), AutoCompleteCaretIndex(*FEditor), AFully);
}

// The focused row is kept while it still matches; otherwise the first match takes over, or no row
// when nothing matches.
void TfmCustomSQLAutoComplete::UpdateFilter(bool AFocusFirst)
{
    try {
        if (!FEditor || FClosing)
            return;
        QString word = GetLastWord(false).Word;
        // Backquotes are dropped since row names are compared without them: "`pro" finds what
        // "pro" finds. An empty word shows the whole list.
        word.remove(u'`');
        word = word.trimmed();
        QTreeWidgetItem* first = nullptr;
        for (int i = 0; i < FGrid->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = FGrid->topLevelItem(i);
            const int row = item->data(0, kAutoCompleteRowRole).toInt();
            const bool shown = FRows.at(row).Name.startsWith(word, Qt::CaseInsensitive);
            item->setHidden(!shown);
            if (shown && !first)
                first = item;
        }
        QTreeWidgetItem* current = FGrid->currentItem();
        if (AFocusFirst || !current || current->isHidden())
            FocusRow(first);
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TfmCustomSQLAutoComplete.FilterTable()"));
    }
}

void TfmCustomSQLAutoComplete::FocusRow(QTreeWidgetItem* AItem)
{
    FGrid->setCurrentItem(AItem);
    if (AItem) {
        AItem->setSelected(true);
        FGrid->scrollToItem(AItem);
    }
}

// Counts in visible rows only and stops at both ends: with 5 shown and the focus on index 3, a
// step of 10 gives 13, clamped to 4. Without a visible focused row any step goes to the first.
void TfmCustomSQLAutoComplete::MoveFocus(int ARows)
{
    QList<QTreeWidgetItem*> shown;
    for (int i = 0; i < FGrid->topLevelItemCount(); ++i) {
        if (!FGrid->topLevelItem(i)->isHidden())
            shown.append(FGrid->topLevelItem(i));
    }
    if (shown.isEmpty())
        return;
    const int at = int(shown.indexOf(FGrid->currentItem()));
    FocusRow(shown.at(std::clamp(at < 0 ? 0 : at + ARows, 0, int(shown.size()) - 1)));
}

QList<TCompletionRow> TfmCustomSQLAutoComplete::VisibleRows() const
{
    QList<TCompletionRow> rows;
    for (int i = 0; i < FGrid->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = FGrid->topLevelItem(i);
        if (!item->isHidden())
            rows.append(FRows.at(item->data(0, kAutoCompleteRowRole).toInt()));
    }
    return rows;
}

// The index is into FRows, not a position in the visible list. A hidden current item counts as
// none, so it cannot be pasted.
int TfmCustomSQLAutoComplete::FocusedRow() const
{
    const QTreeWidgetItem* item = FGrid->currentItem();
    return item && !item->isHidden() ? item->data(0, kAutoCompleteRowRole).toInt() : -1;
}

// The queued filter run is bound to this object, so it is dropped if the popup is deleted first,
// and UpdateFilter itself does nothing once closing has begun.
bool TfmCustomSQLAutoComplete::PasteTextWindowKeyDown(QKeyEvent& AEvent)
{
    try {
        // The list follows the text once the editor has taken the key.
        QTimer::singleShot(0, this, [this] { UpdateFilter(); });
        // The inner max avoids a division by zero when the first item has no height, the outer one
        // makes a page at least one row: 140 pixels of 20-pixel rows make 7.
        const int rowsPerPage = std::max(1,
            FGrid->viewport()->height()
                / std::max(1, FGrid->visualItemRect(FGrid->topLevelItem(0)).height()));
        switch (AEvent.key()) {
        case Qt::Key_Backspace:
        case Qt::Key_End:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Delete:
            return false;
        case Qt::Key_Up:
            MoveFocus(-1);
            return true;
        case Qt::Key_Down:
            MoveFocus(1);
            return true;
        case Qt::Key_PageUp:
            MoveFocus(-rowsPerPage);
            return true;
        case Qt::Key_PageDown:
            MoveFocus(rowsPerPage);
            return true;
        case Qt::Key_Home:
            // A step back by the full count passes any index, and MoveFocus clamps it to the first
            // row.
            MoveFocus(-FGrid->topLevelItemCount());
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            PasteFocused();
            return true;
        case Qt::Key_Escape:
            ClosePopup();
            return true;
        default:
            break;
        }
        const int focused = FocusedRow();
        if (AEvent.key() == Qt::Key_Period && focused >= 0
            && FRows.at(focused).Type == QLatin1String("Table")) {
            // The table, then its fields; the editor types the ".".
            const TCompletionRow table = FRows.at(focused);
            // Setting FLastPasted here makes ClosePopup notify the editor even if no field is
            // chosen afterwards.
            FLastPasted = CompletionPasteText(table, FTablePrefix, FUseQuote);
            const TCompletionWord word = GetLastWord(true);
            const QString text = FEditor->text();
            FEditor->SendScintilla(TAutoCompleteSci::SCI_SETSEL,
                (unsigned long)AutoCompleteBytePosition(text, word.Start),
                AutoCompleteBytePosition(text, word.End));
            FEditor->replaceSelectedText(FLastPasted);
            SetTableDMap(TListMode::FieldsOnly, KnownTable(table.Name, true));
            return false;
        }
        const Qt::KeyboardModifiers commands =
            Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
        // Printable text without Ctrl, Alt or Meta goes on to the editor. Other keys that get this
        // far, such as Tab or F5, are swallowed while the popup is open.
        const bool typed = !(AEvent.modifiers() & commands) && !AEvent.text().isEmpty()
            && AEvent.text().at(0).isPrint();
        return !typed;
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TfmCustomSQLAutoComplete.PasteTextWindowKeyDown()"));
        // After an error the key is left to the editor, so typing goes on.
        return false;
    }
}

// With no focused row or a read-only editor nothing is pasted, yet the popup still closes.
void TfmCustomSQLAutoComplete::PasteFocused()
{
    try {
        const int focused = FocusedRow();
        if (focused >= 0 && FEditor && !FEditor->isReadOnly()) {
            const QString paste = CompletionPasteText(
                FRows.at(focused), FTablePrefix, FUseQuote, PasteType == TPasteType::ptType);
            // The full word is replaced, including the part after the caret, while the filter
            // looks at the shorter form.
            const TCompletionWord word = GetLastWord(true);
            const QString text = FEditor->text();
            // Groups removal and insertion, so that one undo brings back the typed word.
            FEditor->beginUndoAction();
            FEditor->SendScintilla(TAutoCompleteSci::SCI_SETSEL,
                (unsigned long)AutoCompleteBytePosition(text, word.Start),
                AutoCompleteBytePosition(text, word.End));
            FEditor->replaceSelectedText(paste);
            FEditor->endUndoAction();
            FLastPasted = paste;
        }
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TfmCustomSQLAutoComplete.PasteText()"));
    }
    ClosePopup();
}

// Runs once: FClosing is set first, as hiding can raise events that lead back here, and it keeps
// the event filter and UpdateFilter idle until the deletion. A failure to store the settings does
// not stop the closing.
void TfmCustomSQLAutoComplete::ClosePopup()
{
    if (FClosing)
        return;
    FClosing = true;
    try {
        TFormStorage storage(kAutoCompleteFormName);
        storage.WriteValue(QStringLiteral("Width"), width());
        storage.WriteValue(QStringLiteral("Height"), height());
        storage.WriteValue(kAutoCompleteFormName + QStringLiteral("_UseQuote"), FUseQuote);
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TfmCustomSQLAutoComplete.FormDestroy()"));
    }
    hide();
    // FLastPasted stays empty when the popup was dismissed without a paste, and the editor is then
    // not notified.
    if (FEditor && !FLastPasted.trimmed().isEmpty()) {
        FEditor->viewport()->update();
        FEditor->NotifyAutoCompleted(FLastPasted);
    }
    // Deferred because the call may come from the popup's own event filter or a signal of its
    // grid, which must return before the object goes.
    deleteLater();
}

void TfmCustomSQLAutoComplete::Place()
{
    if (!FEditor)
        return;
    const long caret = FEditor->SendScintilla(TAutoCompleteSci::SCI_GETCURRENTPOS);
    const int x = int(FEditor->SendScintilla(TAutoCompleteSci::SCI_POINTXFROMPOSITION, 0, caret));
    const int y = int(FEditor->SendScintilla(TAutoCompleteSci::SCI_POINTYFROMPOSITION, 0, caret));
    // Just under the caret's line, whatever the font's line height.
    const long line = FEditor->SendScintilla(TAutoCompleteSci::SCI_LINEFROMPOSITION, caret);
    const int height =
        int(FEditor->SendScintilla(TAutoCompleteSci::SCI_TEXTHEIGHT, (unsigned long)line));
    // The point is relative to the viewport, but the popup is a window of its own and moves in
    // screen coordinates.
    QPoint at = FEditor->viewport()->mapToGlobal(QPoint(x, y + height + 3));
    const int right = FEditor->mapToGlobal(QPoint(FEditor->width(), 0)).x();
    const int left = FEditor->mapToGlobal(QPoint(0, 0)).x();
    // Shifted left to end at the editor's right edge. With an editor from 100 to 900, a width of
    // 600 and the caret at 500, the popup starts at 300. In an editor narrower than the popup the
    // left edge wins.
    if (at.x() + width() > right)
        at.setX(std::max(left, right - width()));
    move(at);
}

// Walks up through parent widgets, across window borders too, so a menu owned by the grid counts
// as part of the popup.
bool TfmCustomSQLAutoComplete::IsOwnWidget(QObject* AObject) const
{
    for (auto* widget = qobject_cast<QWidget*>(AObject); widget; widget = widget->parentWidget()) {
        if (widget == this)
            return true;
    }
    return false;
}

bool TfmCustomSQLAutoComplete::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (FClosing)
        return false;
    switch (AEvent->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress: {
        const auto button = static_cast<QMouseEvent*>(AEvent)->button();
        // Qt also sends a press to the native window object, which is no widget; without the type
        // test a click inside the popup would close it. The event is not consumed, so the clicked
        // widget still gets it.
        if ((button == Qt::LeftButton || button == Qt::RightButton) && AWatched->isWidgetType()
            && !IsOwnWidget(AWatched))
            ClosePopup();
        break;
    }
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        // Escape anywhere closes the popup, and does nothing else.
        if (static_cast<QKeyEvent*>(AEvent)->key() == Qt::Key_Escape) {
            // Accepting the override keeps Escape from triggering a shortcut; Qt then sends it as
            // a key press, and that closes the popup.
            AEvent->accept();
            if (AEvent->type() != QEvent::ShortcutOverride)
                ClosePopup();
            return true;
        }
        break;
    case QEvent::ApplicationDeactivate:
        if (AWatched == qApp)
            ClosePopup();
        break;
    default:
        break;
    }
    return false;
}

}  // namespace tb
