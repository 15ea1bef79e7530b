/*
 * Keeps a list of the sources that may hold unposted edits and settles those edits before a
 * reconnect or a close. Both entry points hand their sources, log texts and question to
 * ResolveUnposted, which collects the holders, asks once for all of them, then posts or drops.
 * True lets the caller go on; false means it must leave things as they are. The list and the
 * open-question flag are shared by all calls.
 */
#include "app/UnpostedEdits.h"

#include "app/UiServices.h"
#include "foundation/Log.h"
#include "foundation/ScopeGuard.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace tb {

namespace {

const QString kUnpostedContext = QStringLiteral("ResolveUnpostedBeforeReconnect");

std::vector<IUnpostedEdits*>& UnpostedSources()
{
    static std::vector<IUnpostedEdits*> sources;
    return sources;
}

// The question may run an event loop in which another reconnect or close is requested; this flag
// turns that one away.
bool GUnpostedQuestionOpen = false;

// Compares addresses only and never follows ASource, so it can be asked about a source that has
// already gone.
bool UnpostedSourceListed(IUnpostedEdits* ASource)
{
    const auto& sources = UnpostedSources();
    return std::find(sources.cbegin(), sources.cend(), ASource) != sources.cend();
}

}  // namespace

void RegisterUnpostedEdits(IUnpostedEdits* ASource)
{
    if (ASource && !UnpostedSourceListed(ASource))
        UnpostedSources().push_back(ASource);
}

void UnregisterUnpostedEdits(IUnpostedEdits* ASource)
{
    auto& sources = UnpostedSources();
    sources.erase(std::remove(sources.begin(), sources.end(), ASource), sources.end());
}

namespace {

// What the log says of the edits of one kind of event.
struct TUnpostedEvent {
    QString Context;
    QString Dropped;  // %1: the editors
    QString Kept;
    QString PostFailed;
    TUnpostedChoice (IUiQuestions::*Ask)(const QStringList& AEditors);
};

// Sources are not owned. Each is looked up in the list again before it is posted or dropped,
// because the question or an earlier source's work may have made it unregister.
bool ResolveUnposted(
    const std::vector<IUnpostedEdits*>& ASources, IUiQuestions* AAsk, const TUnpostedEvent& AEvent)
{
    // Comes before the check for a null AAsk, so a call with nobody to ask cannot drop edits the
    // user is still being asked about.
    if (GUnpostedQuestionOpen)
        return false;
    std::vector<IUnpostedEdits*> holding;
    QStringList editors;
    for (IUnpostedEdits* source : ASources) {
        const QStringList names = source->UnpostedEditors();
        if (names.isEmpty())
            continue;
        holding.push_back(source);
        // Two windows that both report "product" give one name in the question but two entries in
        // holding, so both are posted or dropped.
        for (const QString& name : names)
            if (!editors.contains(name))
                editors.append(name);
    }
    if (holding.empty())
        return true;
    if (!AAsk) {
        WriteLog(AEvent.Dropped.arg(editors.join(QStringLiteral(", "))), AEvent.Context);
        for (IUnpostedEdits* source : holding)
            if (UnpostedSourceListed(source))
                source->DiscardUnposted();
        return true;
    }
    TUnpostedChoice choice = TUnpostedChoice::Cancel;
    {
        GUnpostedQuestionOpen = true;
        // Clears the flag even when the question throws; otherwise every later call would answer
        // false.
        const TScopeExit closed([] { GUnpostedQuestionOpen = false; });
        choice = (AAsk->*AEvent.Ask)(editors);
    }
    switch (choice) {
    case TUnpostedChoice::Cancel:
        WriteLog(AEvent.Kept, AEvent.Context);
        return false;
    case TUnpostedChoice::Post:
        // Stops at the first failure. With three holders and the second failing, the first stays
        // posted and the third is not tried.
        for (IUnpostedEdits* source : holding) {
            if (UnpostedSourceListed(source) && !source->PostUnposted()) {
                WriteLog(AEvent.PostFailed, AEvent.Context);
                return false;
            }
        }
        return true;
    case TUnpostedChoice::Discard:
        for (IUnpostedEdits* source : holding)
            if (UnpostedSourceListed(source))
                source->DiscardUnposted();
        return true;
    }
    return false;
}

}  // namespace

bool ResolveUnpostedBeforeReconnect(IUiQuestions* AAsk)
{
    // A copy: posting or dropping may make a window leave the list.
    const std::vector<IUnpostedEdits*> sources = UnpostedSources();
    return ResolveUnposted(sources, AAsk,
        {kUnpostedContext,
            QStringLiteral("Reconnecting with nobody to ask: the changes not posted in the "
                           "%1 editor(s) are dropped"),
            QStringLiteral("Reconnect left undone: the changes not posted stay"),
            QStringLiteral("Reconnect left undone: a post before it failed"),
            &IUiQuestions::AskUnpostedBeforeReconnect});
}

bool ResolveUnpostedBeforeClose(IUnpostedEdits& AWindow, IUiQuestions* AAsk)
{
    // A window that has not joined the list yet holds nothing to lose.
    if (!UnpostedSourceListed(&AWindow))
        return true;
    return ResolveUnposted({&AWindow}, AAsk,
        {QStringLiteral("ResolveUnpostedBeforeClose"),
            QStringLiteral("Closing a window with nobody to ask: the changes not posted in the "
                           "%1 editor(s) are dropped"),
            QStringLiteral("Close left undone: the changes not posted stay"),
            QStringLiteral("Close left undone: the post before it failed"),
            &IUiQuestions::AskUnpostedBeforeClose});
}

}  // namespace tb
