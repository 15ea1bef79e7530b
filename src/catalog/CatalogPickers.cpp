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

namespace tb {

namespace {

// The search dialog of the first entity window the command opens, searched for "*".
QWidget* ShowSearchDialog(TfmMain& AMain, const QString& AActionName)
{
    if (QAction* action = AMain.Action(AActionName))
        action->trigger();
    QApplication::processEvents();
    // The controllers carry no meta-object of their own: found by their C++ type.
    TControllerBaseEntity* controller = nullptr;
    for (QObject* child : AMain.findChildren<QObject*>()) {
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
    dialog->resize(900, 640);
    dialog->show();
    dialog->ShowDialog();
    dialog->SearchEdit()->setEditText(QStringLiteral("*"));
    dialog->Search();
    return dialog;
}

// An edit of a category with its popup open, over the main window.
QWidget* ShowCategoryPopup(TfmMain& AMain)
{
    auto* properties = new TTbPopupEditPropertiesCategory;
    auto* edit = new TTbPopupEdit(&AMain, properties);
    QObject::connect(edit, &QObject::destroyed, [properties] { delete properties; });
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
