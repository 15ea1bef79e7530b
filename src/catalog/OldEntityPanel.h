#pragma once
// The list side of an older entity window: the toolbar ("Refresh", the add
// command, "Edit", "Delete"), the grid and the paging panel under it, laid
// into a dock panel's widget, and the keys every older list shares: Ctrl+N
// adds, Ctrl+E edits, Ctrl+R refreshes (with Shift held: back to page 1 and
// read afresh from the database), Delete deletes, a double click edits.
// Thread: main thread.

#include "db/SimpleSQLProcessor.h"
#include "model/BaseModel.h"
#include "ui/ControllerBaseEntityOld.h"

#include <QtCore/QPointer>
#include <QtCore/QString>

class QAction;
class QToolBar;
class QWidget;

namespace tb {

class TTbGridDBTableView;

// The caption pair of the base controller ("single\r\nmulti") from a
// dynamic caption of four lines (captions, then hints).
QString OldActionText(const QString& AName, const QString& ADefault);
// The ids as "1,2,3".
QString OldIdList(const QList<int>& AIds);
// Whether the shop table (named without its prefix) exists.
bool OldShopTableExists(
    TSimpleSQLProcessor& AProcessor, const QString& APrefix, const QString& ATable);

class TChangesInspector;
class TOCConnectionInfo;

// The store language the lists show (the setting "CurrentLanguage", else 1).
int OldCurrentLanguage(const TOCConnectionInfo& ACi);
// A shop table (named without its prefix), back-quoted with the prefix.
QString OldShopTable(const TOCConnectionInfo& ACi, const QString& ATable);
// Publishes the kinds now, with the inspector (when there is one) paused:
// what the listeners reload is no edit.
void OldPublishNow(TChangesInspector* AInspector, const TEntityChanges& AKinds);

// An older entity controller over its list model M, edit model E and
// editor frame F.
template <class M, class E, class F> class TOldEntityController : public TControllerBaseEntityOld {
public:
    using TControllerBaseEntityOld::TControllerBaseEntityOld;
    M& Model() const { return static_cast<M&>(*ControllerModel()); }
    E& EditModel() const { return static_cast<E&>(*ModelEdit()); }
    F* Frame() const { return static_cast<F*>(Editor()); }

protected:
    std::unique_ptr<TBaseModel> GetModelClass() override { return MakeModel<M>(this); }
    std::unique_ptr<TModelEditBase> GetModelEditClass() override
    {
        return std::make_unique<E>(this);
    }
    TFrameBaseModelEditor* GetEditorFrameClass(QWidget* AParent) override { return new F(AParent); }
};

struct TOldGridColumn {
    QString Field;
    QString Caption;
    int Width = 0;  // 0: the width an id column or a text column gets
};

class TOldEntityPanel {
public:
    // AParent: the dock panel's widget (with a layout); AName names the
    // toolbar and the grid view ("gtv" + AName).
    TOldEntityPanel(QWidget* AParent, const QString& AName, const QString& AAddCaption,
        const QList<TOldGridColumn>& AColumns);

    // What the controller is made with.
    TControllerInfo Info(QObject* AOwner, QWidget* AEditorParent) const;
    // Ties the commands and keys to the controller; AAddHint is the balloon
    // of a new record.
    void Wire(TControllerBaseEntityOld* AController, const QString& AAddHint);

    QToolBar* Bar = nullptr;
    QAction* RefreshAction = nullptr;
    QAction* AddAction = nullptr;
    QAction* EditAction = nullptr;
    QAction* DeleteAction = nullptr;
    TTbGridDBTableView* View = nullptr;
    QWidget* Limit = nullptr;

private:
    QPointer<TControllerBaseEntityOld> FController;
};

}  // namespace tb
