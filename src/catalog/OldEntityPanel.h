#pragma once
// The list side of an older entity window: the toolbar ("Refresh", the add
// command, "Edit", "Delete"), the grid and the paging panel under it, laid
// into a dock panel's widget, and the keys every older list shares: Ctrl+N
// adds, Ctrl+E edits, Ctrl+R refreshes (with Shift held: back to page 1 and
// read afresh from the database), Delete deletes, a double click edits.
// Thread: main thread.

#include "model/BaseModel.h"
#include "ui/ControllerBaseEntityOld.h"

#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QToolBar;
class QWidget;

namespace tb {

class IModel;
class TEditorFieldsFrame;
class TOcImageViewer;
class TTbGridDBTableView;

// The caption pair of the base controller ("single\r\nmulti") from a
// dynamic caption of four lines (captions, then hints).
QString OldActionText(const QString& AName, const QString& ADefault);
// Each language tab of the frame shows its language's flag: the tabs of
// the current store language (ACurrentTabs) and the further languages' own.
void OldShowLanguageFlags(TFrameBaseModelEditor& AFrame, const QList<QWidget*>& ACurrentTabs);
// The required name row of a language tab, over that language's row of the
// frame's model; AKeep keeps the row's field access alive.
TEditorFieldsFrame* OldAddLanguageName(TFrameBaseModelEditor& AFrame, QWidget* ATab,
    int ALanguageId, std::vector<std::unique_ptr<TDataSetFields>>& AKeep);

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

// The picture of an older editor's image row, beside its rows: "Get image
// from local drive" sets the row to a picture of this computer (uploaded
// when the record is saved), "Get image from FTP" to a picture of the
// shop's image folder, "Delete" clears it, "Refresh" shows it again. Each
// action does nothing while no row is set.
class TFramePreviewEntityImage : public QWidget {
public:
    explicit TFramePreviewEntityImage(QWidget* AParent);
    // The row shown and set: a field of AFields; AOnChanged runs after an
    // action set it (the frame shows the new text).
    void SetField(IModel* AFields, const QString& AField, std::function<void()> AOnChanged);
    void Refresh();
    // The actions, by the button numbers of the image row (0 local drive,
    // 1 the shop's folder; their file choosers are asked in the window's
    // context), and "Delete".
    void SetImage(int AButton);
    void Delete();
    TOcImageViewer* Viewer() const { return FViewer; }

private:
    void SetValue(const QString& AValue);

    TOcImageViewer* FViewer;
    IModel* FFields = nullptr;
    QString FField;
    std::function<void()> FOnChanged;
};

struct TOldGridColumn {
    QString Field;
    QString Caption;
    int Width = 0;  // 0: the width an id column or a text column gets
};

// A QObject so that its window holds it as it holds its controllers; the
// frame it fills the dock panel with goes with it.
class TOldEntityPanel : public QObject {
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
    // The "Reports" and "Addons" sub-menus at the bar's end, each hidden
    // until its service fills it.
    QMenu* AddReportsMenu();
    QMenu* AddAddonsMenu();

    QToolBar* Bar = nullptr;
    QAction* RefreshAction = nullptr;
    QAction* AddAction = nullptr;
    QAction* EditAction = nullptr;
    QAction* DeleteAction = nullptr;
    TTbGridDBTableView* View = nullptr;
    QWidget* Limit = nullptr;

private:
    QMenu* AddSubMenu(const QString& AName, const QString& ACaption, const QString& AIcon);

    std::unique_ptr<QWidget> FBox;
    QPointer<TControllerBaseEntityOld> FController;
};

}  // namespace tb
