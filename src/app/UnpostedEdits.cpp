#include "app/UnpostedEdits.h"

#include "app/MessageDialogs.h"
#include "foundation/Log.h"
#include "foundation/ScopeGuard.h"

#include <algorithm>
#include <vector>

namespace tb {

namespace {

const QString kUnpostedContext = QStringLiteral("ResolveUnpostedBeforeReconnect");

std::vector<IUnpostedEdits*>& UnpostedSources()
{
    static std::vector<IUnpostedEdits*> sources;
    return sources;
}

bool GUnpostedQuestionOpen = false;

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

bool ResolveUnpostedBeforeReconnect(bool AMayAsk)
{
    if (GUnpostedQuestionOpen)
        return false;
    // A copy: posting or dropping may make a window leave the list.
    const std::vector<IUnpostedEdits*> sources = UnpostedSources();
    std::vector<IUnpostedEdits*> holding;
    QStringList editors;
    for (IUnpostedEdits* source : sources) {
        const QStringList names = source->UnpostedEditors();
        if (names.isEmpty())
            continue;
        holding.push_back(source);
        for (const QString& name : names)
            if (!editors.contains(name))
                editors.append(name);
    }
    if (holding.empty())
        return true;
    if (!AMayAsk) {
        WriteLog(QStringLiteral("Reconnecting with nobody to ask: the changes not posted in the "
                                "%1 editor(s) are dropped")
                     .arg(editors.join(QStringLiteral(", "))),
            kUnpostedContext);
        for (IUnpostedEdits* source : holding)
            if (UnpostedSourceListed(source))
                source->DiscardUnposted();
        return true;
    }
    TUnpostedChoice choice = TUnpostedChoice::Cancel;
    {
        GUnpostedQuestionOpen = true;
        const TScopeExit closed([] { GUnpostedQuestionOpen = false; });
        choice = AskUnpostedBeforeReconnect(editors);
    }
    switch (choice) {
    case TUnpostedChoice::Cancel:
        WriteLog(
            QStringLiteral("Reconnect left undone: the changes not posted stay"), kUnpostedContext);
        return false;
    case TUnpostedChoice::Post:
        for (IUnpostedEdits* source : holding) {
            if (UnpostedSourceListed(source) && !source->PostUnposted()) {
                WriteLog(QStringLiteral("Reconnect left undone: a post before it failed"),
                    kUnpostedContext);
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

}  // namespace tb
