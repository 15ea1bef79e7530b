/*
 * Holds numbered callbacks in one static list and runs them in the order they were appended.
 * Adding hands out a number and removing drops the entry that carries it. A run walks a copy, so
 * an observer removed during the run may still be called in it, and one added then waits for the
 * next run.
 */
#include "app/MainWindowConnected.h"

#include "foundation/LogFacade.h"

#include <QtCore/QList>
#include <QtCore/QPair>

namespace tb {

namespace {

struct TMainWindowConnectedObservers {
    QList<QPair<int, std::function<void()>>> Entries;
    int NextNumber = 1;
};

TMainWindowConnectedObservers& MainWindowConnectedObservers()
{
    static TMainWindowConnectedObservers observers;
    return observers;
}

}  // namespace

int AddMainWindowConnectedObserver(std::function<void()> AObserver)
{
    TMainWindowConnectedObservers& observers = MainWindowConnectedObservers();
    // Numbers count up from 1 and are not handed out again after a removal, so a stale number does
    // not remove a newer observer.
    const int number = observers.NextNumber++;
    observers.Entries.append({number, std::move(AObserver)});
    return number;
}

void RemoveMainWindowConnectedObserver(int AObserver)
{
    MainWindowConnectedObservers().Entries.removeIf(
        [AObserver](const auto& AEntry) { return AEntry.first == AObserver; });
}

void RunMainWindowConnectedObservers()
{
    // A copy: an observer may add or remove observers.
    const auto entries = MainWindowConnectedObservers().Entries;
    for (const auto& entry : entries) {
        try {
            if (entry.second)
                entry.second();
        } catch (const std::exception& E) {
            LogException(E, QStringLiteral("TfmMain.RunConnectedObservers"));
        }
    }
}

}  // namespace tb
