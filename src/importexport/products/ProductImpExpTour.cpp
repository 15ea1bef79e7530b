// The screenshot tour's pictures of the product wizard on the sample shop:
// the export's fields page with the shop's product fields, and the export's
// preview page showing a file the product export just wrote.

#include "app/ScreenshotTour.h"
#include "importexport/products/ProductImportExport.h"
#include "importexport/products/engine/ModelProductsExport.h"
#include "importexport/ui/BaseImportExportWizard.h"

#include "foundation/LogFacade.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QPlainTextEdit>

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

TProductTourRun* MakeProductTourRun()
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
    run->Wizard = new TfmBaseImportExportWizard(run->Options);
    run->setParent(run->Wizard);
    run->Wizard->resize(960, 680);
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

}  // namespace

void RegisterProductImpExpTour()
{
    AddScreenshotStep(QStringLiteral("products-export-fields"), [](TfmMain&) -> QWidget* {
        return ShowProductTourPage(MakeProductTourRun()->Wizard, kWpExpFields);
    });
    AddScreenshotStep(
        QStringLiteral("products-export-preview"), [](TfmMain&) { return TourExportPreview(); });
}

}  // namespace tb
