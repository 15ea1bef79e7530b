#include "app/ManagerActions.h"

#include "app/CommandGlyph.h"
#include "app/MainWindow.h"
#include "app/MainWindowTexts.h"
#include "foundation/UserRights.h"
#include "platform/ribbon/Ribbon.h"

#include <QtGui/QAction>
#include <QtWidgets/QMenu>

namespace tb {

namespace {

struct TEntityCommand {
    const char* Group;
    const char* Name;
    const char* Caption;
    const char* Hint;
    int Right;
    const char* Image;
};

// In the order the buttons stand on the ribbon.
const TEntityCommand kCommands[] = {
    {"gtCatalog", "acProductSM", "Categories && Products", "Show Categories & products",
        kProductViewRight, "si_product_entity"},
    {"gtCatalog", "acImportExportProductsWizard", "Import/Export Products",
        "Import/Export Products", 0, "si_importexport"},
    {"gtCatalog", "acFilters", "Filters", "Show filters", kFilterGroupViewRight, "si_filter"},
    {"gtCatalog", "acAttribute", "Attributes", "Show Attributes", kAttributeViewRight,
        "si_attributes_entity"},
    {"gtCatalog", "acManufacturer", "Manufacturers", "Show manufacturers", kManufacturerViewRight,
        "si_manufacturer_entity"},
    {"gtCatalog", "acOptionSM", "Options && Values", "Show options & values", kOptionViewRight,
        "si_option_entity"},
    {"gtCatalog", "acLanguage", "Store Language", "Select Store Language", 0, "si_languages"},
    {"gtCustomersAndOrders", "acCustomerSM", "Customers", "Show customers", kCustomerViewRight,
        "si_customer_entity"},
    {"gtCustomersAndOrders", "acOrder", "Orders", "Show Orders", kOrderViewRight,
        "si_order_entity"},
    {"gtCustomersAndOrders", "acPOS", "Point of Sale", "Launch Point of Sale", 0, "si_POS"},
    {"gtInfo", "acShowCMS", "Pages", "Show Pages Editor", kInformationViewRight, "si_pages"},
    // The older windows beside their newer replacements, in the Window menu.
    {"gtOlderWindows", "acOption", "Options && Values", "Show Options & Values", kOptionViewRight,
        "si_option_entity"},
    {"gtOlderWindows", "acCustomer", "Customers", "Show Customers", kCustomerViewRight,
        "si_customer_entity"},
    {"gtOlderWindows", "acManufacturerOld", "Manufacturers", "Show Manufacturers",
        kManufacturerViewRight, "si_manufacturer_entity"},
};

}  // namespace

TdmManagerActions::TdmManagerActions(TfmMain* AOwner) : QObject(AOwner)
{
    setObjectName(QStringLiteral("dmManagerActions"));
    for (const TEntityCommand& command : kCommands) {
        auto* action = new QAction(QString::fromLatin1(command.Caption), this);
        action->setObjectName(QString::fromLatin1(command.Name));
        action->setToolTip(QString::fromLatin1(command.Hint));
        FActions.append(action);
        AOwner->addAction(action);
    }
    Action(QStringLiteral("acPOS"))->setShortcut(QKeySequence(Qt::Key_F11));
    AddButtons(AOwner);
    AOwner->AddAdditionalActions(FActions);
    // The recent-actions list sees the shop's actions too.
    AOwner->InitRecentActions();
    for (const TEntityCommand& command : kCommands) {
        QAction* action = Action(QString::fromLatin1(command.Name));
        AOwner->SetCommandRight(action, command.Right);
        AOwner->SetCommandOpener(action, action->objectName());
    }
}

QAction* TdmManagerActions::Action(const QString& AName) const
{
    for (QAction* action : FActions) {
        if (action->objectName() == AName)
            return action;
    }
    return nullptr;
}

void TdmManagerActions::AddButtons(TfmMain* AMain)
{
    TRibbonTab* store = AMain->Ribbon()->TabByName(QStringLiteral("tabStore"));
    for (const TEntityCommand& command : kCommands) {
        TRibbonGroup* group = nullptr;
        if (qstrcmp(command.Group, "gtOlderWindows") == 0) {
            // The ribbon places only the newer windows; the older ones are
            // offered from the Window menu.
            if (QMenu* windows = AMain->WindowMenu()) {
                if (!FOlderWindowsMenu) {
                    windows->addSeparator();
                    FOlderWindowsMenu = windows->addMenu(QStringLiteral("Older Windows"));
                    FOlderWindowsMenu->setObjectName(QStringLiteral("mnuOlderWindows"));
                }
                FOlderWindowsMenu->addAction(Action(QString::fromLatin1(command.Name)));
            }
            continue;
        } else if (qstrcmp(command.Group, "gtInfo") == 0) {
            if (!gtInfo) {
                gtInfo = store->AddGroup(QStringLiteral("Info"));
                gtInfo->setObjectName(QStringLiteral("gtInfo"));
            }
            group = gtInfo;
        } else {
            group = AMain->Group(QString::fromLatin1(command.Group));
        }
        const QString image = QString::fromLatin1(command.Image);
        AMain->AddButtonInToolBar(group, Action(QString::fromLatin1(command.Name)), image, image);
    }
}

QString TdmManagerActions::OpeningText(const QObject* ASender)
{
    if (const auto* action = qobject_cast<const QAction*>(ASender)) {
        QString caption = action->text();
        caption.replace(QStringLiteral("&&"), QStringLiteral("&"));
        return kOpening + QStringLiteral(" \"") + caption + QStringLiteral("\"...");
    }
    return kPleaseWait;
}

}  // namespace tb
