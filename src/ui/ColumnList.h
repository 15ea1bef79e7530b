#pragma once
// TColumnList: the column chooser on a displayer's main bar ("Columns for
// preview"): a check list of the list's columns that pops up under its
// button; the user ticks the columns to show, reorders them by dragging
// (the dragged row takes the target's place) and closes the list; unticked
// columns are skipped (hidden, and not fetched when optional). Ctrl+A and
// Ctrl+N tick and untick every row; the counter reads "Selected : n".
//
// Its stored setting is the line "SkippedColumns": every skipped field as
// Base64 of its UTF-8 bytes, joined by ",", or the marker
// ":ThereAreNoSkippedColumnsForThisDisplayer" (in any letter case) when none
// is skipped, so that a choice of nothing skipped differs from no choice.
// Thread: main thread.

#include "foundation/OwnedObject.h"

#include <QtCore/QObject>
#include <QtCore/QStringList>

#include <functional>

class QFrame;
class QLabel;
class QListWidget;
class QToolBar;
class QToolButton;

namespace tb {

class TTbBarManager;

class TColumnList : public QObject {
public:
    using TNotify = std::function<void(QObject* Sender)>;
    using TSortEvent = std::function<void(int AFromIndex, int AToIndex)>;

    static TColumnList* CreateColumnList(
        QObject* AOwner, QToolBar* ABar, TTbBarManager* ABarManager);
    TColumnList(QObject* AOwner, QToolBar* ABar);
    ~TColumnList() override;

    QStringList& SkippedColumns() { return FSkippedColumns; }
    const QStringList& SkippedColumns() const { return FSkippedColumns; }
    bool IsSkipped(const QString& AFieldName) const { return FSkippedColumns.contains(AFieldName); }
    // True until stored settings with a value were loaded.
    bool IsFirstRun() const { return FIsFirstRun; }
    // Adds a row, ticked unless the field is skipped.
    void AddColumn(const QString& AFieldName, const QString& ACaption);
    QStringList ListedFields() const;
    void SetChecked(const QString& AFieldName, bool AChecked);
    void SetAllChecked(bool AChecked);
    int CheckedCount() const;
    QString CounterText() const;
    // The dragged row takes the target's place; the sort event hears both
    // old indexes.
    void MoveRow(int AFromIndex, int ATargetIndex);

    void SetOnAfterHide(TNotify A) { FOnAfterHide = std::move(A); }
    void SetOnBeforePopup(TNotify A) { FOnBeforePopup = std::move(A); }
    void SetOnSort(TSortEvent A) { FOnSort = std::move(A); }

    // What the button does: fills the list (before-popup), sizes the
    // window and shows it under the button; closing it rebuilds the skipped
    // list from the unticked rows and calls after-hide.
    void Popup();
    void Hide();
    QFrame* Window() const { return FWindow; }
    QListWidget* List() const { return FList; }
    QToolButton* Button() const { return FButton; }
    // 250 wide; (rows, at most 8, + 1) x 21 + 10 high.
    static QSize WindowSizeFor(int ARows);

    void LoadSettingsFromString(const QString& AText);
    QString SaveSettingsToString() const;

private:
    void updateCounter();

    QStringList FSkippedColumns;
    bool FIsFirstRun = true;
    QToolButton* FButton = nullptr;
    TOwnedObject<QFrame> FWindow;
    QListWidget* FList = nullptr;
    QLabel* FLabel = nullptr;
    TNotify FOnAfterHide;
    TNotify FOnBeforePopup;
    TSortEvent FOnSort;
    bool FFilling = false;
};

}  // namespace tb
