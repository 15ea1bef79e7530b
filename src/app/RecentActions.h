#pragma once
// The most used commands in the side pane of the ribbon's application menu:
// every execution of a watched action counts, the counts survive restarts in
// the setting "RecentActionsIndex" (comma text of "position=count" pairs, the
// position being the action's index in the watched list), and the pane
// shows the entries with the highest counts. Main thread.

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QStringList>

class QAction;

namespace tb {

class TRibbonApplicationMenu;

class TRecentActions : public QObject {
    Q_OBJECT

public:
    // Throws when the list or the menu is missing. Loads the stored counts.
    TRecentActions(const QList<QAction*>& AActionsList, TRibbonApplicationMenu* AMenu,
        int AMaxRecentCount, QObject* AParent = nullptr);
    // Stores the counts and saves the settings.
    ~TRecentActions() override;

    void AddRecentList(QAction* AAction);
    void ClearRecentList();
    void RefreshExpraPane();
    QString ActionsListToString() const;
    void SetActionsListToString(const QString& AText);
    // The "position=count" entries, highest count first.
    QStringList Entries() const { return fRecentActions; }

private:
    void Sort();
    static int CountOf(const QString& AEntry);

    QList<QAction*> fActionsList;
    TRibbonApplicationMenu* fBarApplicationMenu;
    QStringList fRecentActions;
    // The watched position each side-pane row shows.
    QList<int> fPanePositions;
    int fMaxRecentCount;
};

}  // namespace tb
