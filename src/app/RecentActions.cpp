/*
 * Counts how often watched actions are triggered and offers the frequent ones as rows in the
 * application menu's side pane. The constructor reads the stored counts and connects the signals,
 * and the destructor writes the counts back. Each trigger updates fRecentActions through
 * AddRecentList, while the rows are rebuilt only when the menu is about to show. Entries refer to
 * actions by list index, so a change in the order of the watched list changes what stored counts
 * refer to.
 */
#include "app/RecentActions.h"

#include "foundation/Exception.h"
#include "foundation/LogFacade.h"
#include "platform/ribbon/RibbonApplicationMenu.h"
#include "settings/ManagerSettings.h"

#include <QtGui/QAction>

#include <algorithm>

namespace tb {

namespace {

const QString kRecentActionsIndex = QStringLiteral("RecentActionsIndex");

// The part before the first '=': "3=7" gives "3".
QString NameOf(const QString& AEntry)
{
    return AEntry.section(u'=', 0, 0);
}

}  // namespace

TRecentActions::TRecentActions(const QList<QAction*>& AActionsList, TRibbonApplicationMenu* AMenu,
    int AMaxRecentCount, QObject* AParent)
    : QObject(AParent), fActionsList(AActionsList), fBarApplicationMenu(AMenu),
      fMaxRecentCount(AMaxRecentCount)
{
    if (AActionsList.isEmpty())
        throw Exception(QStringLiteral("Not assigned ActionsList "));
    if (!AMenu)
        throw Exception(QStringLiteral("Not assigned Ribbon.ApplicationButton.Menu"));
    for (QAction* action : std::as_const(fActionsList))
        connect(action, &QAction::triggered, this, [this, action] { AddRecentList(action); });
    connect(AMenu, &TRibbonApplicationMenu::aboutToShow, this, &TRecentActions::RefreshExpraPane);
    connect(AMenu, &TRibbonApplicationMenu::sidePaneItemClicked, this, [this](int AIndex) {
        // The row names the action it shows, also when an entry before it
        // showed nothing.
        if (AIndex < 0 || AIndex >= fPanePositions.size())
            return;
        // Triggering the action emits its triggered signal, so a click in the pane is counted by
        // AddRecentList like any other execution.
        fActionsList[fPanePositions[AIndex]]->trigger();
    });
    if (ManagerSettings().ValuePresent(kRecentActionsIndex))
        SetActionsListToString(ManagerSettings().GetSettings(kRecentActionsIndex));
}

TRecentActions::~TRecentActions()
{
    // An exception leaving a destructor would end the program, so a failed save is only logged.
    try {
        ManagerSettings().SetSettings(kRecentActionsIndex, ActionsListToString());
        ManagerSettings().SaveToRegistry();
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TRecentActions.Destroy()"));
    }
}

int TRecentActions::CountOf(const QString& AEntry)
{
    bool ok = false;
    // Takes everything after the first '=': "3=7" gives 7, while "3=x" and "3=7=1" fail to convert
    // and count as 0.
    const int count = AEntry.section(u'=', 1).toInt(&ok);
    return ok ? count : 0;
}

void TRecentActions::Sort()
{
    // The stable sort keeps entries with equal counts in their earlier order, so a new entry with
    // count 1 lands behind older ones with count 1.
    std::stable_sort(fRecentActions.begin(), fRecentActions.end(),
        [](const QString& A, const QString& B) { return CountOf(A) > CountOf(B); });
}

void TRecentActions::AddRecentList(QAction* AAction)
{
    const int position = int(fActionsList.indexOf(AAction));
    // An action outside the list or with "tbTag" set to -1 is not counted. An action without that
    // property reads as 0 and is counted.
    if (position < 0 || AAction->property("tbTag").toInt() == -1)
        return;
    const QString name = QString::number(position);
    for (int i = 0; i < fRecentActions.size(); ++i) {
        if (NameOf(fRecentActions[i]) != name)
            continue;
        const int count = CountOf(fRecentActions[i]) + 1;
        fRecentActions[i] = name + u'=' + QString::number(count);
        // One place up per execution, past a neighbour with fewer runs.
        if (i > 0 && CountOf(fRecentActions[i - 1]) < count)
            fRecentActions.swapItemsAt(i, i - 1);
        return;
    }
    fRecentActions.append(name + QStringLiteral("=1"));
    Sort();
}

void TRecentActions::ClearRecentList()
{
    fRecentActions.clear();
    fPanePositions.clear();
    fBarApplicationMenu->ClearSidePane();
}

void TRecentActions::RefreshExpraPane()
{
    try {
        fBarApplicationMenu->ClearSidePane();
        fPanePositions.clear();
        for (int i = 0; i < fRecentActions.size() && i <= fMaxRecentCount; ++i) {
            bool ok = false;
            const int position = NameOf(fRecentActions[i]).toInt(&ok);
            // An entry that does not fit the current list gets no row but stays in fRecentActions,
            // so row numbers and entry numbers can differ.
            if (!ok || position < 0 || position >= fActionsList.size())
                continue;
            QAction* action = fActionsList[position];
            QString caption = action->text();
            // Strips the shortcut markers but keeps real ampersands by parking them as character
            // 1: "Save && &Close" becomes "Save & Close".
            caption.replace(QStringLiteral("&&"), QStringLiteral("\x01"))
                .remove(u'&')
                .replace(QChar(1), u'&');
            fBarApplicationMenu->AddSidePaneItem(action->icon(), caption, action->toolTip());
            // Added right after its row, so the index of a clicked row finds its action here.
            fPanePositions << position;
        }
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TRecentActions.RefreshExpraPane()"));
    }
}

QString TRecentActions::ActionsListToString() const
{
    return fRecentActions.join(u',');
}

void TRecentActions::SetActionsListToString(const QString& AText)
{
    fRecentActions.clear();
    for (const QString& entry : AText.split(u',', Qt::SkipEmptyParts)) {
        if (entry.contains(u'='))
            fRecentActions << entry.trimmed();
    }
    // The stored text may be in any order, and AddRecentList's one-place move relies on neighbours
    // already being sorted.
    Sort();
}

}  // namespace tb
