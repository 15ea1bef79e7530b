#pragma once
// The stored queries in the entity windows' "Custom SQLs" menus (the
// framework's ICustomSqlToolbarService): every window that registers for a
// relation gets one entry per query of that relation, rebuilt whenever the
// folder manager reports a change, hidden when empty. An entry is enabled
// while the user holds right 5 and the window has rows selected; it runs
// the query with the window's selected ids and shows the outcome: the rows
// in a "Custom SQL Result" window, a five-second notice, or the run log in
// a text window. Every stored query of a menu runs for a user with right 5,
// UPDATE and DELETE ones too: the queries are the administrator's, and
// right 6 guards writing them, not running them.
//
// RegisterCustomSqlWindows registers this service, the parameter dialog,
// the wait splash and the Custom SQL window at start, with their
// screenshot-tour steps.
// Thread: main thread.

#include "ui/ControllerServices.h"

#include <QtCore/QPointer>

#include <functional>
#include <vector>

class QAction;

namespace tb {

class TCustomSql;
class TCustomSqlManagerBase;
class TTbConnection;
class TUiServices;

class TCustomSqlToolbarService : public ICustomSqlToolbarService {
public:
    explicit TCustomSqlToolbarService(TUiServices& AUi);
    ~TCustomSqlToolbarService() override;

    void RegisterCustomSqlToolbar(
        TCustomSqlRelation ARelation, ICustomSqlToolbar* AToolbar) override;
    void UnregisterCustomSqlToolbar(ICustomSqlToolbar* AToolbar) override;
    bool SameParamName(const QString& A, const QString& B) const override;

    // Rebuilds every registered menu from the manager's queries.
    void UpdateToolbars();
    // The entries' enabled state for the toolbar's rows and the user's rights now.
    void UpdateEnabled(ICustomSqlToolbar* AToolbar);
    // Runs the query as its menu entry does for that toolbar.
    TCustomSqlExecuteResult Run(TCustomSql* ASql, ICustomSqlToolbar* AToolbar);
    qsizetype RegistrationCount() const { return qsizetype(FRegistrations.size()); }
    // The toolbar registered with that menu; null when none is.
    ICustomSqlToolbar* ToolbarOf(const QMenu* AMenu) const;

private:
    struct TRegistration {
        TCustomSqlRelation Relation;
        ICustomSqlToolbar* Toolbar;
        QPointer<QMenu> Menu;
    };
    TCustomSqlManagerBase& Manager();
    void BuildMenu(TRegistration& ARegistration);
    void DropGone();
    bool IsRegistered(ICustomSqlToolbar* AToolbar) const;

    TUiServices& FUi;
    std::vector<TRegistration> FRegistrations;
    TCustomSqlManagerBase* FListened = nullptr;
    int FListenedGeneration = -1;
    int FListenerId = 0;
};

// Registers the menu service, the parameter dialog (run through the
// context's questions) and the wait splash for as long as it lives.
class TCustomSqlServices {
public:
    // AConnection: the store connection queries run on when they name none
    // (the main connection when empty).
    explicit TCustomSqlServices(TUiServices& AUi, std::function<TTbConnection*()> AConnection = {});
    ~TCustomSqlServices();
    TCustomSqlServices(const TCustomSqlServices&) = delete;
    TCustomSqlServices& operator=(const TCustomSqlServices&) = delete;
    TCustomSqlToolbarService& Service() { return FService; }
    // The program's set (the tour's steps use it); null before the registration.
    static TCustomSqlServices* Registered();

private:
    TCustomSqlToolbarService FService;
};

// The program's registration at start (the services live until the end)
// and the screenshot-tour steps: the parameter dialog and the result window.
void RegisterCustomSqlWindows(TUiServices& AUi);

}  // namespace tb
