#pragma once
// TColumnList: the column chooser on a displayer's main bar: a check list
// of the list's columns that pops up from its button; unchecked columns are
// skipped (hidden, and not fetched when optional). Its stored setting is
// the line "SkippedColumns": the skipped fields as a Base64 comma list, or
// ":ThereAreNoSkippedColumnsForThisDisplayer" when none is skipped.
// Thread: main thread.

#include <QtCore/QObject>
#include <QtCore/QStringList>

#include <functional>

class QListWidget;
class QMenu;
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

    QStringList& SkippedColumns() { return FSkippedColumns; }
    const QStringList& SkippedColumns() const { return FSkippedColumns; }
    bool IsSkipped(const QString& AFieldName) const { return FSkippedColumns.contains(AFieldName); }
    // True until stored settings with a value were loaded.
    bool IsFirstRun() const { return FIsFirstRun; }
    // Adds a row, checked unless the field is skipped.
    void AddColumn(const QString& AFieldName, const QString& ACaption);
    QStringList ListedFields() const;
    void SetChecked(const QString& AFieldName, bool AChecked);

    void SetOnAfterHide(TNotify A) { FOnAfterHide = std::move(A); }
    void SetOnBeforePopup(TNotify A) { FOnBeforePopup = std::move(A); }
    void SetOnSort(TSortEvent A) { FOnSort = std::move(A); }

    // What the button does: fills the list (before-popup) and shows it; Hide
    // rebuilds the skipped list from the unchecked rows and calls after-hide.
    void Popup();
    void Hide();
    QToolButton* Button() const { return FButton; }

    void LoadSettingsFromString(const QString& AText);
    QString SaveSettingsToString() const;

private:
    QStringList FSkippedColumns;
    bool FIsFirstRun = true;
    QToolButton* FButton = nullptr;
    QMenu* FMenu = nullptr;
    QListWidget* FList = nullptr;
    TNotify FOnAfterHide;
    TNotify FOnBeforePopup;
    TSortEvent FOnSort;
    bool FFilling = false;
};

}  // namespace tb
