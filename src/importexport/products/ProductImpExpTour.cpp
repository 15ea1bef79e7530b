// The screenshot tour's pictures of the product wizard on the sample shop:
// the export's fields page with the shop's product fields, the export's
// preview page showing a file the product export just wrote, the import's
// product options page, and the results of a saved import of the sample
// shop's own export, run as the product window's drop-down runs it (which
// then lists that configuration and a second one).

#include "app/MainWindow.h"
#include "app/ScreenshotTour.h"
#include "app/UiServices.h"
#include "foundation/StringListCollection.h"
#include "importexport/ImpExpOptions.h"
#include "importexport/PreImportModel.h"
#include "importexport/SavedConfigurations.h"
#include "importexport/products/FrameProductsImpExpOptions.h"
#include "importexport/products/ProductImportExport.h"
#include "importexport/products/engine/ModelProductsExport.h"
#include "importexport/ui/BaseImportExportWizard.h"
#include "products/Products.h"
#include "products/QuickImportResults.h"
#include "settings/ManagerSettings.h"

#include "foundation/Log.h"
#include "foundation/LogFacade.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QLayout>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QScrollArea>

#include <algorithm>
#include <memory>

namespace tb {

namespace {

// The fields of the pictured export: what a shop owner checks prices with.
const QStringList& ProductTourFields()
{
    static const QStringList fields{QStringLiteral("product_id"), QStringLiteral("model"),
        QStringLiteral("name_(en-gb)"), QStringLiteral("price"), QStringLiteral("quantity"),
        QStringLiteral("category_(en-gb)"), QStringLiteral("special_price"),
        QStringLiteral("options_values_names_(en-gb)")};
    return fields;
}

// The wizard of a pictured export and what it lives on (freed with it).
class TProductTourRun : public QObject {
public:
    TWizardOptions Options;
    QTemporaryDir Folder;
    TModelProductsExport Export;
    TfmBaseImportExportWizard* Wizard = nullptr;
};

TProductTourRun* MakeProductTourRun(bool AImport = false)
{
    // The options must outlive the wizard's members: the run is the
    // wizard's child, freed last.
    auto* run = new TProductTourRun;
    run->Options.WizardCaption = QStringLiteral("cvImportExportProducts");
    run->Options.WelComeInfo = QStringLiteral("cvWelcomeProductInfo");
    run->Options.ExportButtonCaption = QStringLiteral("cvExportProducts");
    run->Options.ImportButtonCaption = QStringLiteral("cvImportProducts");
    try {
        run->Options.FieldList = run->Export.GetFieldList();
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("ProductImpExpTour"));
    }
    if (AImport) {
        run->Options.ImportButtonEnabled = true;
        run->Options.FrameImportOptionsClass = [](QWidget* AParent) -> IImpExpOptionsFrame* {
            return TFrameProductsImportOptions::CreateImportOptionsFrame(AParent);
        };
    }
    run->Wizard = new TfmBaseImportExportWizard(run->Options);
    run->setParent(run->Wizard);
    run->Wizard->resize(960, 680);
    if (AImport) {
        run->Wizard->acImport()->trigger();
        return run;
    }
    run->Wizard->acExport()->trigger();
    if (IImpExpExportFieldsFrame* fields = run->Wizard->ExportFieldsFrame())
        fields->SelectFields(ProductTourFields());
    return run;
}

QWidget* ShowProductTourPage(TfmBaseImportExportWizard* AWizard, TImpExpWizardPage APage)
{
    AWizard->SetCurrPage(AWizard->WizardPage(APage));
    AWizard->show();
    FreeAfterScreenshot(AWizard);
    return AWizard;
}

QWidget* TourExportPreview()
{
    TProductTourRun* run = MakeProductTourRun();
    TExportProductsOptions& o = run->Export.Options();
    o.FileName = run->Folder.filePath(QStringLiteral("products.csv"));
    o.FieldList = ProductTourFields();
    o.FieldLabelList = ProductTourFields();
    o.DelimiterSettings = TDelimeterSetting::Create(QStringLiteral(";"), QStringLiteral("\""));
    o.MultiValueSeparator = QStringLiteral("|");
    const TExportResult result = run->Export.ExecuteExport();
    QString text = result.Error;
    QFile file(o.FileName);
    if (result.Success && file.open(QIODevice::ReadOnly))
        text = QString::fromUtf8(file.readAll());
    if (auto* preview = run->Wizard->findChild<QPlainTextEdit*>(QStringLiteral("mmExportPreview")))
        preview->setPlainText(text);
    return ShowProductTourPage(run->Wizard, kWpExpPreview);
}

// A saved product import of the file the product export writes for the
// sample shop (models, names, prices, quantities, categories), beside a
// second configuration; the import runs and its log is answered.
QString RunOwnExportImportForTour(const QString& AFolder)
{
    const QStringList fields{QStringLiteral("model"), QStringLiteral("name_(en-gb)"),
        QStringLiteral("price"), QStringLiteral("quantity"), QStringLiteral("category_(en-gb)")};
    TModelProductsExport exporter;
    exporter.GetFieldList();
    TExportProductsOptions& o = exporter.Options();
    o.FileName = AFolder + QStringLiteral("/sample-shop-products.csv");
    o.FieldList = fields;
    o.FieldLabelList = fields;
    o.DelimiterSettings = TDelimeterSetting::Create(QStringLiteral(";"), QStringLiteral("\""));
    o.MultiValueSeparator = QStringLiteral("|");
    const TExportResult exported = exporter.ExecuteExport();
    if (!exported.Success)
        return exported.Error;
    TImportRelations relations;
    for (int i = 0; i < fields.size(); ++i)
        relations.insert(fields.at(i), TImportRelation{i, {}, false});
    const QString sep = OptionSeparator();
    const auto configuration = [&](const QString& AName, const QString& AFile) {
        return QStringList{
            QStringLiteral("FileForImport=0") + sep + sep + AFile + sep + QStringLiteral("4") + sep,
            QStringLiteral("ImportRelations=") + ImportRelationsToOptionText(relations),
            QStringLiteral("QuoteCharacter=\""), QStringLiteral("Delimiter=;"),
            QStringLiteral("ImportMethod=0"), QStringLiteral("MVSeparator=|"),
            QStringLiteral("UseQuoteCharacter=True"), QStringLiteral("FirstRowIsNames=True"),
            QStringLiteral("IdentificationFields=model"),
            QStringLiteral("AdditionalOptions=")
                + JoinOptionTokens({QStringLiteral("UploadImages"), QStringLiteral("False")}),
            QStringLiteral("ConfigName=") + AName};
    };
    const QString key = QStringLiteral("Products_Import_Config_List");
    TStringListCollection configs;
    LoadConfigurationFromRegistry(configs, key);
    configs.GetListByName(QStringLiteral("Sample shop export")) =
        TStringList(configuration(QStringLiteral("Sample shop export"), o.FileName));
    configs.GetListByName(QStringLiteral("Supplier prices")) =
        TStringList(configuration(QStringLiteral("Supplier prices"), o.FileName));
    SaveConfigurationToRegistry(configs, key, &ManagerSettings().SecretStore());
    QString log;
    if (IProductImportExportService* service = ProductImportExportService())
        service->ExecuteImport(QStringLiteral("Sample shop export"), log, -1);
    return log;
}

}  // namespace

void RegisterProductImpExpTour()
{
    AddScreenshotStep(QStringLiteral("products-export-fields"), [](TfmMain&) -> QWidget* {
        return ShowProductTourPage(MakeProductTourRun()->Wizard, kWpExpFields);
    });
    AddScreenshotStep(
        QStringLiteral("products-export-preview"), [](TfmMain&) { return TourExportPreview(); });
    AddScreenshotStep(QStringLiteral("products-import-options"), [](TfmMain&) -> QWidget* {
        return ShowProductTourPage(MakeProductTourRun(true)->Wizard, kWpImpOptions);
    });
    // The same page as a profile without working FTP settings sees it: the
    // warning over the picture options (the sample shop itself needs none).
    AddScreenshotStep(QStringLiteral("products-import-ftp-warning"), [](TfmMain&) -> QWidget* {
        TfmBaseImportExportWizard* wizard = MakeProductTourRun(true)->Wizard;
        QWidget* shown = ShowProductTourPage(wizard, kWpImpOptions);
        auto* panel = wizard->findChild<QWidget*>(QStringLiteral("pnlFtpWarningMsg"));
        if (panel == nullptr || panel->layout() == nullptr || panel->layout()->count() == 0) {
            WriteLog(QStringLiteral("The FTP warning frame is not registered"),
                QStringLiteral("RegisterProductImpExpTour"));
            return shown;
        }
        panel->show();
        QCoreApplication::processEvents();
        // The whole wizard, its title and buttons in the picture: its
        // options page scrolls down to the warning.
        for (QWidget* up = panel->parentWidget(); up; up = up->parentWidget()) {
            if (auto* scroll = qobject_cast<QScrollArea*>(up)) {
                scroll->ensureWidgetVisible(panel, 0, 24);
                break;
            }
        }
        return shown;
    });
    AddScreenshotStep(
        QStringLiteral("products-quick-import-own-export"), [](TfmMain& AMain) -> QWidget* {
            QTemporaryDir folder;
            auto* dialog = new TfmQuickImportResults(&AMain);
            dialog->SetResults(RunOwnExportImportForTour(folder.path()), true);
            FreeAfterScreenshot(dialog);
            dialog->show();
            dialog->move(AMain.geometry().center() - dialog->rect().center());
            return dialog;
        });
    // The product window's drop-down with the two saved configurations.
    AddScreenshotStep(QStringLiteral("products-import-menu-saved"), [](TfmMain& AMain) -> QWidget* {
        TfmProducts* window = ShowProducts(UiServicesOf(&AMain));
        TControllerProduct* products = window ? window->Products() : nullptr;
        QWidget* shown = products ? PopUpImportMenuForTour(*products) : nullptr;
        auto* menu = qobject_cast<QMenu*>(shown);
        QMenu* list = products ? products->ImportConfList() : nullptr;
        if (menu == nullptr || list == nullptr)
            return shown;
        // The saved configurations' list opens under the drop-down, inside the
        // screen (the button sits at its right edge).
        menu->setActiveAction(list->menuAction());
        const QRect row = menu->actionGeometry(list->menuAction());
        QPoint at = menu->mapToGlobal(row.bottomLeft());
        at.rx() = std::max(0, at.x() + row.width() - list->sizeHint().width());
        list->popup(at);
        QCoreApplication::processEvents();
        return list;
    });
}

}  // namespace tb
