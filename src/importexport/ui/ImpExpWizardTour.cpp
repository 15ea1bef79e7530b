// The screenshot tour's pictures of the older import/export wizard: until an
// entity window opens it, the tour shows it over a sample of a supplier's
// files (no import is run): the welcome page, the XML mapping page, the links
// and the import preview.

#include "app/ScreenshotTour.h"
#include "importexport/ConverterToCSV.h"
#include "importexport/ui/BaseImportExportWizard.h"
#include "importexport/ui/FrameCsvFilePreview.h"
#include "importexport/ui/ImportFrameFactory.h"
#include "platform/dataset/MemDataSet.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <memory>

namespace tb {

namespace {

// The columns are name, model, price and picture file, and the XML, CSV and preview samples all
// read them by these positions. The text goes into the files unescaped, so a value must hold no
// quote, ampersand or angle bracket, and no semicolon outside the name. TourImportPreview takes
// the rows modulo 6, so its divisor must follow the number of rows here.
const char* const kWizardTourProducts[][4] = {
    {"Chamomile Tea 100 g", "TEA-100", "4.90", "tea-100.jpg"},
    {"Stoneware Mug", "MUG-350", "12.50", "mug-350.jpg"},
    {"Cast Iron Teapot", "POT-900", "39.00", "pot-900.jpg"},
    {"Bamboo Tea Tray", "TRAY-40", "24.00", "tray-40.jpg"},
    {"Green Tea Sencha", "TEA-220", "6.40", "tea-220.jpg"},
    {"Glass Infuser", "INF-12", "8.90", "inf-12.jpg"},
};

// What one pictured wizard lives on: its options, its sample files and the
// table of its preview; freed with the wizard.
class TWizardTourRun : public QObject {
public:
    explicit TWizardTourRun(QObject* AParent) : QObject(AParent) { }
    TWizardOptions Options;
    // Removes the sample files from disk when the run object is destroyed, so they stay readable
    // as long as the wizard is alive.
    QTemporaryDir Folder;
    // The preview frame gets a plain pointer to this table; ownership stays here.
    std::unique_ptr<TMemDataSet> Preview;
    TfmBaseImportExportWizard* Wizard = nullptr;

    // Returns the path also when the file cannot be opened; the caller then passes on a path with
    // nothing written behind it. The local QFile closes on return, so the content is flushed
    // before a frame reads it.
    QString Write(const QString& AName, const QByteArray& AContent)
    {
        const QString path = Folder.filePath(AName);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(AContent);
        return path;
    }
};

// The wizard of a new run (its run object a child of the wizard).
TWizardTourRun* MakeTourRun()
{
    // The options must outlive the wizard's members: held by a run object
    // that the wizard frees last, as its child.
    auto* holder = new TWizardTourRun(nullptr);
    holder->Options.WizardCaption = QStringLiteral("cvImportExportProducts");
    holder->Options.WelComeInfo = QStringLiteral("cvWelcomeProductInfo");
    holder->Options.ExportButtonCaption = QStringLiteral("cvExportProducts");
    holder->Options.ImportButtonCaption = QStringLiteral("cvImportProducts");
    holder->Options.FieldList = QStringLiteral("name\r\nmodel\r\nprice\r\nimage\r\nquantity\r\n");
    // The wizard is made from options that live in the holder, so the holder has to exist first,
    // without a parent, and becomes the wizard's child on the next line. The options are filled
    // before this call so that the constructor already finds them.
    holder->Wizard = new TfmBaseImportExportWizard(holder->Options);
    holder->setParent(holder->Wizard);
    holder->Wizard->resize(960, 680);
    return holder;
}

// Last step of each picture: the page is chosen before the window is shown, so the wizard does not
// first appear on another page. Freeing the wizard also frees its run object, so callers keep no
// pointer to either.
QWidget* ShowTourWizard(TfmBaseImportExportWizard* AWizard, TImpExpWizardPage APage)
{
    AWizard->SetCurrPage(AWizard->WizardPage(APage));
    AWizard->show();
    FreeAfterScreenshot(AWizard);
    return AWizard;
}

QByteArray TourCsv()
{
    // The column order here fixes the numbers TourRelations links by: 0 name, 1 SKU, 2 price, 3
    // picture. Just the name is quoted, so the first product becomes "Chamomile Tea 100
    // g";TEA-100;4.90;tea-100.jpg.
    QByteArray csv = "Product Name;SKU;Price;Picture\r\n";
    for (const auto& row : kWizardTourProducts)
        csv += QByteArray("\"") + row[0] + "\";" + row[1] + ";" + row[2] + ";" + row[3] + "\r\n";
    return csv;
}

QWidget* TourXmlMapping()
{
    TWizardTourRun* run = MakeTourRun();
    TfmBaseImportExportWizard* wizard = run->Wizard;
    wizard->acImport()->trigger();
    QByteArray feed = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Products>\n";
    for (const auto& row : kWizardTourProducts)
        feed += QByteArray("  <Product><name>") + row[0] + "</name><model>" + row[1]
            + "</model><price>" + row[2] + "</price><image>" + row[3] + "</image></Product>\n";
    feed += "</Products>\n";
    const QString file = run->Write(QStringLiteral("feed.xml"), feed);
    // With no maker registered, or when it returns null, the page is still pictured, without the
    // mapping frame.
    if (XMLMappingFrameFactory())
        if (IXMLtoCSVConverter* frame =
                XMLMappingFrameFactory()(wizard->Panel(TImpExpWizardPanel::ImportXML))) {
            // The target fields are given before the file is opened. The feed has no quantity
            // element, so that field has no counterpart in the sample.
            frame->AddFields({QStringLiteral("name"), QStringLiteral("model"),
                QStringLiteral("price"), QStringLiteral("image"), QStringLiteral("quantity")});
            frame->OpenFile(file);
        }
    return ShowTourWizard(wizard, kWpImpXML);
}

QWidget* TourRelations()
{
    TWizardTourRun* run = MakeTourRun();
    TfmBaseImportExportWizard* wizard = run->Wizard;
    wizard->acImport()->trigger();
    const QString file = run->Write(QStringLiteral("supplier.csv"), TourCsv());
    // Must agree with the separator and quote that TourCsv writes; both previews below parse the
    // file with it.
    const TDelimeterSetting dialect =
        TDelimeterSetting::Create(QStringLiteral(";"), QStringLiteral("\""));
    // Calling an empty std::function would throw, hence the test. Without a maker no frame is set
    // here, and the links below depend on what RelationsFrame returns.
    if (ImpExpRelationsFrameFactory())
        wizard->SetRelationsFrame(
            ImpExpRelationsFrameFactory()(wizard->Panel(TImpExpWizardPanel::ImportRelations)));
    if (IImpExpRelationsFrame* relations = wizard->RelationsFrame()) {
        relations->SetMainTableFields({QStringLiteral("name"), QStringLiteral("model"),
            QStringLiteral("price"), QStringLiteral("image"), QStringLiteral("quantity")});
        // The flag says whether a field may identify a record. Just model may, which is why it is
        // also the one field checked as identification below.
        relations->FillFieldsList({{QStringLiteral("name"), false}, {QStringLiteral("model"), true},
            {QStringLiteral("price"), false}, {QStringLiteral("image"), false},
            {QStringLiteral("quantity"), false}});
        relations->FillCSVPreviewData(file, fcsUtf8, true, dialect);
        TImportRelations links;
        // The first number is the zero-based CSV column, so name takes column 0, "Product Name",
        // and image takes column 3, "Picture". Quantity gets no link because the file has no such
        // column.
        links.insert(QStringLiteral("name"), TImportRelation{0, {}, false});
        links.insert(QStringLiteral("model"), TImportRelation{1, {}, false});
        links.insert(QStringLiteral("price"), TImportRelation{2, {}, false});
        links.insert(QStringLiteral("image"), TImportRelation{3, {}, false});
        relations->SetRelations(links);
        relations->SetIdentificationFields({QStringLiteral("model")});
    }
    // A separate frame from the relations one, so it is given the same file, charset and dialect
    // again; the two would otherwise show different readings of it.
    if (TFrameCsvFilePreview* preview = wizard->CsvPreviewFrame())
        preview->FillPreviewData(file, fcsUtf8, true, dialect);
    return ShowTourWizard(wizard, kWpImpRelations);
}

QWidget* TourImportPreview()
{
    TWizardTourRun* run = MakeTourRun();
    TfmBaseImportExportWizard* wizard = run->Wizard;
    wizard->acImport()->trigger();
    IImportPreviewFrame* frame = wizard->PreviewFrame();
    if (frame) {
        run->Preview = std::make_unique<TMemDataSet>();
        // The order of these fields is the order in which appendRecord receives its values below;
        // change both together. The definitions are added before the table is opened.
        for (const char* name : {"name", "model", "price", "image"}) {
            TDataFieldDef def;
            def.name = QString::fromLatin1(name);
            def.dataType = ftWideString;
            def.size = 255;
            run->Preview->addFieldDef(def);
        }
        run->Preview->open();
        // Six products make 30 rows: the remainder picks the product and the quotient numbers its
        // round. For i = 13 the product is row 1 and the round 13 / 6 + 1 = 3, giving "Stoneware
        // Mug 3" with model "MUG-350-13", so names and models do not repeat.
        for (int i = 0; i < 30; ++i) {
            const auto& row = kWizardTourProducts[i % 6];
            run->Preview->appendRecord(
                {QString::fromLatin1(row[0]) + QStringLiteral(" %1").arg(i / 6 + 1),
                    QString::fromLatin1(row[1]) + QStringLiteral("-%1").arg(i),
                    QString::fromLatin1(row[2]), QString::fromLatin1(row[3])});
        }
        frame->SetImportMemData(run->Preview.get());
        // Stated by hand, so it must match the number of records the loop appends.
        frame->ShowTotalRowCount(30);
        // Fixed sample text: no import produced it, and the price in the table's rows is an
        // ordinary one.
        frame->SetErrorLines({QStringLiteral("Row 12: the price \"4,90 EUR\" is not a number; "
                                             "the row is imported without it.")});
        // Comes after the table, the count and the error lines have been handed over, so the grid
        // is set up with the data in place.
        frame->InitImportGrid();
    }
    return ShowTourWizard(wizard, kWpImpPreview);
}

}  // namespace

void RegisterImpExpWizardTour()
{
    // Makes a second call do nothing, so the steps are not added to the tour twice.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    // Registration builds no window: each lambda makes a new wizard with its own run object when
    // its step is carried out, so the pictures share no state.
    AddScreenshotStep(QStringLiteral("impexp-wizard-welcome"),
        [](TfmMain&) -> QWidget* { return ShowTourWizard(MakeTourRun()->Wizard, kWpWelcome); });
    AddScreenshotStep(
        QStringLiteral("impexp-wizard-xml-mapping"), [](TfmMain&) { return TourXmlMapping(); });
    AddScreenshotStep(
        QStringLiteral("impexp-wizard-relations"), [](TfmMain&) { return TourRelations(); });
    AddScreenshotStep(QStringLiteral("impexp-wizard-import-preview"),
        [](TfmMain&) { return TourImportPreview(); });
}

}  // namespace tb
