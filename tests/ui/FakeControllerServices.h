/*
 * One object stands behind seven service interfaces and passes a plain pointer to itself to the
 * setter of each one switched on. What controllers then ask of it goes through plain fields: tests
 * set the answers beforehand, read the calls afterwards, and can use the toolbar, menu and
 * selection callback it was handed. The free functions at the end turn actions and menus into text
 * that a test can compare in one go. Destruction clears all seven registrations, whoever holds
 * them, so keep one registered object at a time.
 */
#pragma once
// Stand-ins for the services behind the entity controllers' shared buttons
// whose real dialogs live in libraries not built yet (export, import, mass
// change, reports, stored SQL, add-ons) and a copy and paste that records
// what it was asked: each writes one line per call into Calls and answers
// as its fields say. Register() hands them to the controllers; the
// destructor takes every registration back.

#include "foundation/IdList.h"
#include "ui/ControllerBaseEntity.h"
#include "ui/ControllerServices.h"

#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtGui/QAction>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolBar>

namespace tb::test {

// The format is that of TIdList::ToString, so expected lines in Calls depend on it.
inline QString IdsText(const TIntList& AIds)
{
    TIdList ids;
    for (qint32 id : AIds)
        ids.Add(id);
    return ids.ToString();
}

class FakeControllerServices : public ICopyPasteService,
                               public IExportDialogService,
                               public IImportDialogService,
                               public IMassChangerDialogService,
                               public IReportService,
                               public ICustomSqlToolbarService,
                               public IPluginToolbarService {
public:
    // Which services Register() hands out.
    struct TWhich {
        bool copyPaste = true;
        bool exportDialog = true;
        bool importDialog = true;
        bool massChanger = true;
        bool reports = true;
        bool customSql = true;
        bool plugins = true;
    };

    ~FakeControllerServices() override
    {
        // The flags are positional. One added to TWhich but not here would keep its default of
        // true and register an object that is being destroyed.
        Register({false, false, false, false, false, false, false});
    }

    // TWhich() as a default argument below would need the nested initializers before the outer
    // class is complete, which GCC and Clang reject.
    void Register() { Register(TWhich()); }
    void Register(const TWhich& AWhich)
    {
        // False withdraws a service instead of leaving it alone: Register() and then
        // Register({true, false, false, false, false, false, false}) leaves only copy and paste.
        SetCopyPasteService(AWhich.copyPaste ? this : nullptr);
        SetExportDialogService(AWhich.exportDialog ? this : nullptr);
        SetImportDialogService(AWhich.importDialog ? this : nullptr);
        SetMassChangerDialogService(AWhich.massChanger ? this : nullptr);
        SetReportService(AWhich.reports ? this : nullptr);
        SetCustomSqlToolbarService(AWhich.customSql ? this : nullptr);
        SetPluginToolbarService(AWhich.plugins ? this : nullptr);
    }

    bool Copy(QWidget*, const QString& AClass, const TIntList& AIds) override
    {
        Calls << QStringLiteral("copy %1 %2").arg(AClass, IdsText(AIds));
        // A failed copy keeps the earlier state, so pasting stays possible after one success.
        if (CopySucceeds)
            ClipboardHolds = true;
        return CopySucceeds;
    }
    // Not recorded, so repeated checks do not change Calls.
    bool IsCanPaste(QObject*, const QString&) override { return ClipboardHolds; }
    TIntList Paste(QWidget*, const QString& AClass, TSharedDisplayerBase*) override
    {
        Calls << QStringLiteral("paste %1").arg(AClass);
        return {};
    }

    void Run(TControllerBaseEntity&, const TExportDialogRun& ARun) override
    {
        Calls << QStringLiteral("export %1 %2 %3 %4")
                     .arg(
                         ARun.ExporterClass, ARun.ModelClass, ARun.ViewClass, IdsText(ARun.IdList));
    }
    bool Run(TControllerBaseEntity&, const TImportDialogRun& ARun) override
    {
        Calls << QStringLiteral("import %1 %2 %3")
                     .arg(ARun.ImporterClass, ARun.ModelClass, ARun.ViewClass);
        return ImportRuns;
    }
    bool Run(TControllerBaseEntity&, const TMassChangerDialogRun& ARun) override
    {
        Calls << QStringLiteral("mass change %1 %2 %3")
                     .arg(ARun.FrameClass, ARun.ModelClass, IdsText(ARun.IdList));
        return MassChangeApplies;
    }

    QStringList GetCustomReportsByRelation(TCustomReportRelation ARelation) override
    {
        Calls << QStringLiteral("reports of %1").arg(int(ARelation));
        return Reports;
    }
    void ShowCustomReport(
        const QString& AReportName, const QString& AValueName, const QString& AValue) override
    {
        // The brackets keep an empty value visible, and the three-argument arg() fills in one
        // pass, so a "%1" inside a value stays as it is.
        Calls << QStringLiteral("show %1 %2=[%3]").arg(AReportName, AValueName, AValue);
    }
    std::unique_ptr<ICustomReport> LoadReport(const QString&) override { return nullptr; }

    void RegisterCustomSqlToolbar(
        TCustomSqlRelation ARelation, ICustomSqlToolbar* AToolbar) override
    {
        Calls << QStringLiteral("stored SQL toolbar %1").arg(int(ARelation));
        Toolbar = AToolbar;
    }
    void UnregisterCustomSqlToolbar(ICustomSqlToolbar* AToolbar) override
    {
        // Only the latest toolbar is kept: after A and B register, removing A leaves B.
        if (Toolbar == AToolbar)
            Toolbar = nullptr;
    }
    bool SameParamName(const QString& A, const QString& B) const override { return A == B; }

    void RegisterPluginToolbar(
        int AFormId, QToolBar* ABar, std::function<bool()> AHasSelection, QMenu* ASubMenu) override
    {
        Calls << QStringLiteral("add-ons of %1").arg(AFormId);
        Bar = ABar;
        // Unlike the two QPointers, this does not turn null when its widgets go; call it only
        // while what it captured is alive.
        HasSelection = std::move(AHasSelection);
        AddonsMenu = ASubMenu;
    }

    QStringList Calls;
    bool CopySucceeds = true;
    bool ClipboardHolds = false;
    bool ImportRuns = true;
    bool MassChangeApplies = true;
    QStringList Reports;
    ICustomSqlToolbar* Toolbar = nullptr;
    QPointer<QToolBar> Bar;
    std::function<bool()> HasSelection;
    QPointer<QMenu> AddonsMenu;
};

// The names of a bar's items in order, "|" for a group's separator, the
// hidden ones left out.
inline QString ShownItems(const QList<QAction*>& AActions)
{
    // Separators are held back at the start and after another one: separator, a, separator, hidden
    // b, separator, c, separator gives "a | c".
    QStringList names;
    for (QAction* action : AActions) {
        if (action->isSeparator()) {
            if (!names.isEmpty() && names.last() != QStringLiteral("|"))
                names << QStringLiteral("|");
        } else if (action->isVisible()) {
            names << action->objectName();
        }
    }
    while (!names.isEmpty() && names.last() == QStringLiteral("|"))
        names.removeLast();
    return names.join(u' ');
}

// A menu's entries by their texts.
inline QStringList MenuTexts(const QMenu* AMenu)
{
    // A null menu gives an empty list; hidden entries and separators are included.
    QStringList texts;
    if (AMenu)
        for (const QAction* action : AMenu->actions())
            texts << action->text();
    return texts;
}

}  // namespace tb::test
