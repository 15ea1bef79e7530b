/*
 * Turns a combo box into a path completer by filtering its events: typing schedules Lookup, which
 * swaps the combo's items for matching folder entries, and Down and Up go to walk. The combo's
 * item list thus holds either the saved paths or the suggestions, and a mouse press on the combo
 * puts the saved ones back.
 */
#include "ui/ComboBoxFilePathAutoComplete.h"

#include "foundation/KqAssert.h"

#include <QtCore/QDir>
#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>

namespace tb {

TComboBoxFilePathAutoComplete::TComboBoxFilePathAutoComplete(QComboBox* AOwner)
    : QObject(AOwner), FEdit(AOwner)
{
    KqAssert(AOwner != nullptr, QStringLiteral("AOwner has wrong class"));
    if (!FEdit)
        return;
    // Has to come first: a combo that isn't editable has no line edit to filter. Qt's own
    // completer is removed so that it doesn't compete with the suggestions.
    FEdit->setEditable(true);
    FEdit->setInsertPolicy(QComboBox::NoInsert);
    FEdit->setCompleter(nullptr);
    FEdit->installEventFilter(this);
    FEdit->lineEdit()->installEventFilter(this);
    SaveEditItems();
}

// Call this while the combo holds its own items; after a Lookup it would save the suggestions
// instead.
void TComboBoxFilePathAutoComplete::SaveEditItems()
{
    FSavedItems.clear();
    for (int i = 0; i < FEdit->count(); ++i)
        FSavedItems.append(FEdit->itemText(i));
}

void TComboBoxFilePathAutoComplete::RestosreEditItems()
{
    // Clearing and refilling the combo overwrites the edit text, so it is kept and put back.
    const QString text = FEdit->currentText();
    FEdit->clear();
    FEdit->addItems(FSavedItems);
    FEdit->setEditText(text);
}

void TComboBoxFilePathAutoComplete::schedule()
{
    // After the key has changed the text.
    QTimer::singleShot(1, this, [this] { Lookup(); });
}

void TComboBoxFilePathAutoComplete::Lookup()
{
    const QString text = FEdit->currentText();
    if (text.trimmed().isEmpty())
        return;
    // For "/home/us" the folder is "/home/", and "/home/user" is kept while "/home/ann" is not.
    // Without a slash lastIndexOf gives -1, so the folder is empty and nothing is suggested.
    const QString typedFolder = text.left(text.lastIndexOf(QLatin1Char('/')) + 1);
    QString folder = typedFolder;
    while (folder.contains(QStringLiteral("//")))
        folder.replace(QStringLiteral("//"), QStringLiteral("/"));
    QStringList entries;
    const QDir dir(folder);
    // An empty path would make QDir list the current directory.
    if (!folder.isEmpty() && dir.exists()) {
        for (const QString& name :
            dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::NoSort)) {
            const QString entry = folder + name;
            // A text that is its folder alone (doubled slashes and all) keeps every entry.
            if (text.size() <= typedFolder.size() || entry.startsWith(text, Qt::CaseInsensitive))
                entries.append(entry);
        }
    }
    FDisableItemsRestore = true;
    const int caret = FEdit->lineEdit()->cursorPosition();
    FEdit->clear();
    FEdit->addItems(entries);
    // addItems on an empty combo selects the first entry. Deselecting it clears the edit text, so
    // the text and then the caret are restored afterwards.
    FEdit->setCurrentIndex(-1);
    walkIndex_ = -1;
    FEdit->setEditText(text);
    FEdit->lineEdit()->setCursorPosition(caret);
    if (entries.isEmpty())
        FEdit->hidePopup();
    else
        FEdit->showPopup();
    FDisableItemsRestore = false;
}

void TComboBoxFilePathAutoComplete::walk(bool ADown)
{
    const int count = FEdit->count();
    const int at = walkIndex_;
    int next = at;
    if (ADown) {
        // The typed text is saved only on leaving it; further down the edit holds a suggestion.
        // With two entries, Down goes to 0, then 1, and stays there; Up goes to 0, then back to
        // the typed text.
        if (at < 0)
            FSavedValue = FEdit->currentText();
        if (at < count - 1)
            next = at + 1;
    } else {
        next = at <= 0 ? -1 : at - 1;
    }
    walkIndex_ = next;
    const QString text = next < 0 ? FSavedValue : FEdit->itemText(next);
    FEdit->setEditText(text);
    FEdit->lineEdit()->setCursorPosition(static_cast<int>(text.size()));
    if (FEdit->view() && next >= 0)
        FEdit->view()->setCurrentIndex(FEdit->model()->index(next, 0));
}

bool TComboBoxFilePathAutoComplete::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AEvent->type() == QEvent::MouseButtonPress && AWatched == FEdit && !FDisableItemsRestore) {
        // The user opens the drop-down: the recent paths, not the suggestions.
        RestosreEditItems();
        return false;
    }
    if (AEvent->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(AEvent);
    switch (key->key()) {
    case Qt::Key_Down:
    case Qt::Key_Up:
        walk(key->key() == Qt::Key_Down);
        // Consumed, or the combo would also change its current item by itself.
        return true;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        walkIndex_ = -1;
        schedule();
        return false;
    default:
        // Keys without text, and control characters such as Enter (13) or Escape (27), start no
        // lookup.
        if (!key->text().isEmpty() && key->text().at(0).unicode() >= 32) {
            walkIndex_ = -1;
            schedule();
        }
        return false;
    }
}

}  // namespace tb
