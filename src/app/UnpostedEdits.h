#pragma once
// The edits the open windows hold and have not posted yet, as a reconnect
// of the main connection or a window's close meets them: a reconnect
// rebuilds every window's editors on the new connection, a close frees
// them, so what they hold would be lost. Windows
// register themselves as a source; before the connection goes, the core
// asks the user once for all of them whether to post the edits, drop them
// or stay on the current connection with them. A run with nobody to ask (a
// scheduled task) drops them and says so in the main log.
// GUI thread.

#include <QtCore/QStringList>

namespace tb {

class IUiQuestions;

class IUnpostedEdits {
public:
    virtual ~IUnpostedEdits() = default;
    // What is being typed is taken in first; then the names of the editors
    // holding edits not posted yet, in lower case ("product"), or none.
    virtual QStringList UnpostedEditors() = 0;
    // Posts them; false when a post was refused or failed (the editor shows
    // why and keeps the edits).
    virtual bool PostUnposted() = 0;
    virtual void DiscardUnposted() = 0;
};

// A source is listed once; it unregisters before it is destroyed.
void RegisterUnpostedEdits(IUnpostedEdits* ASource);
void UnregisterUnpostedEdits(IUnpostedEdits* ASource);

// Before a reconnect: true when it may go on (nothing held, or the edits
// were posted or dropped as the user chose); false when the user keeps the
// current connection with the edits, or a post failed. AAsk asks the user;
// without it (nobody to ask) the edits are dropped with a line in the main
// log. A call made while the question of another one is open answers false.
bool ResolveUnpostedBeforeReconnect(IUiQuestions* AAsk);

// Before a window is closed, for the edits it holds: true when it may close
// (nothing held, or the edits were posted or dropped as the user chose);
// false when the user keeps the window open with them, or their post
// failed (the editor shows why and keeps them). Without AAsk the edits are
// dropped with a line in the main log.
bool ResolveUnpostedBeforeClose(IUnpostedEdits& AWindow, IUiQuestions* AAsk);

}  // namespace tb
