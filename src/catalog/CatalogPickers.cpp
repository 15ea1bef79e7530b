#include "catalog/CatalogPickers.h"

#include "app/MainWindow.h"
#include "app/ScreenshotTour.h"
#include "catalog/HelperEditPropCategory.h"
#include "ui/ControllerBaseEntity.h"
#include "ui/PopupEdit.h"
#include "ui/SearchDialog.h"

#include <QtGui/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>

namespace tb {

namespace {

// The search dialog of the first entity window the command opens, searched for "*".
QWidget* ShowSearchDialog(TfmMain& AMain, const QString& AActionName)
{
    if (QAction* action = AMain.Action(AActionName))
        action->trigger();
    QApplication::processEvents();
    // The window the command brought forward (other entity windows may be
    // open). The controllers carry no meta-object of their own: found by
    // their C++ type.
    QMdiSubWindow* window = AMain.MdiArea() ? AMain.MdiArea()->currentSubWindow() : nullptr;
    if (!window)
        return nullptr;
    TControllerBaseEntity* controller = nullptr;
    for (QObject* child : window->findChildren<QObject*>()) {
        controller = dynamic_cast<TControllerBaseEntity*>(child);
        if (controller)
            break;
    }
    if (!controller || !controller->SearchController())
        return nullptr;
    TSearchDialogController* search = controller->SearchController();
    search->CreateDialog(sdmFull);
    TSharedSearchDialog* dialog = search->Dialog();
    if (!dialog)
        return nullptr;
    dialog->show();
    dialog->ShowDialog();
    // Over the middle of the main window, as it opens for a user.
    dialog->resize(900, 690);
    dialog->move(AMain.mapToGlobal(AMain.rect().center()) - dialog->rect().center());
    dialog->SearchEdit()->setEditText(QStringLiteral("*"));
    dialog->Search();
    return dialog;
}

// An edit of a category with its popup open, over the main window.
QWidget* ShowCategoryPopup(TfmMain& AMain)
{
    auto properties = std::make_shared<TTbPopupEditPropertiesCategory>();
    auto* edit = new TTbPopupEdit(&AMain, properties.get());
    // The connection holds the properties until the edit is gone.
    QObject::connect(edit, &QObject::destroyed, [properties] {});
    edit->setGeometry(40, 140, 360, 24);
    edit->show();
    edit->SetEditValue(0);
    edit->DropDown();
    TTbPopupWindow* popup = edit->PopupWindow();
    popup->resize(360, 420);
    // The tour closes the popup when it moves on: the edit goes with it.
    auto closed = popup->OnHidden;
    popup->OnHidden = [closed, edit] {
        if (closed)
            closed();
        edit->deleteLater();
    };
    return popup;
}

}  // namespace

void RegisterCatalogPickers()
{
    AddScreenshotStep(QStringLiteral("search-dialog"),
        [](TfmMain& AMain) { return ShowSearchDialog(AMain, QStringLiteral("acManufacturer")); });
    AddScreenshotStep(QStringLiteral("category-popup"), ShowCategoryPopup);
}

}  // namespace tb
