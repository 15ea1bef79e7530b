#pragma once
// TComboBoxFilePathAutoComplete: completes a local file path while it is
// typed into a combo box (the file fields of the import sources): after
// each change the folder part of the text is listed, the entries that start
// with the typed text (any letter case) fill the drop-down, and Down / Up
// walk through them and back to the text as typed. The combo's own items
// (the recent paths) are set aside and come back whenever the drop-down is
// opened by the user rather than by the completion.
// Thread: main thread.

#include <QtCore/QObject>
#include <QtCore/QStringList>

class QComboBox;

namespace tb {

class TComboBoxFilePathAutoComplete : public QObject {
public:
    // The owner must be an editable combo box.
    explicit TComboBoxFilePathAutoComplete(QComboBox* AOwner);

    void SaveEditItems();
    void RestosreEditItems();
    // The completion of the text now in the combo (what each key schedules).
    void Lookup();
    const QStringList& SavedItems() const { return FSavedItems; }

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void schedule();
    void walk(bool ADown);

    QComboBox* FEdit;
    QString FSavedValue;
    bool FDisableItemsRestore = false;
    int walkIndex_ = -1;  // the suggestion walked to, -1: the text as typed
    QStringList FSavedItems;
};

}  // namespace tb
