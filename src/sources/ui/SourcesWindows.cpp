/*
 * Registers the windows and frames of the import sources with the parts of the program that open
 * them, and adds pages for the screenshot tour. Each fillTour function receives a page, builds one
 * real frame or dialog on it and puts in sample data, so the pictures show the production widgets.
 * Frames that work on an object from outside, such as a data set, a sheet source or an expression
 * engine, get it by pointer or reference, and a TTourKeeper parented to the frame keeps that
 * object alive. The XML pages share a feed written to a temporary file, which the page that asked
 * for it deletes.
 */
#include "sources/ui/SourcesWindows.h"

#include "app/ScreenshotTour.h"
#include "foundation/PathUtils.h"
#include "platform/dataset/MemDataSet.h"
#include "sources/ExpressionEngine.h"
#include "sources/ui/ExpressionEditor.h"
#include "sources/ui/FrameCloudStorage.h"
#include "sources/ui/FrameDelimiter.h"
#include "sources/ui/FrameHttpSslSettings.h"
#include "sources/ui/FramePreviewImport.h"
#include "sources/ui/FrameSelectFileSource.h"
#include "sources/ui/FrameXMLtoCSV.h"
#include "sources/ui/GDriveExplorer.h"
#include "sources/ui/GSheetsTour.h"
#include "sources/ui/SampleSheetSource.h"
#include "sources/ui/SourceFramesFactory.h"
#include "sources/ui/XMLPreview.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QVBoxLayout>

namespace tb {

namespace {

// Keeps an object alive as long as the widget it is given to.
template <class T> class TTourKeeper : public QObject {
public:
    // Pass the widget that uses the object as the parent. Qt deletes child objects in the base
    // class destructor, so the object outlives the widget's own destructor.
    TTourKeeper(QObject* AParent, std::unique_ptr<T> AObject)
        : QObject(AParent), FObject(std::move(AObject))
    {
    }
    T* Get() const { return FObject.get(); }

private:
    std::unique_ptr<T> FObject;
};

// Call it once for a page: a QWidget accepts only one layout, and a second one would not be
// installed.
QVBoxLayout* tourPageLayout(QWidget& APage)
{
    auto* layout = new QVBoxLayout(&APage);
    layout->setContentsMargins(8, 4, 8, 8);
    return layout;
}

// The frame sits in a host widget with its own layout, which leaves the page's layout free for
// additions below it, such as the failure label of the download page.
TFrameSelectFileSource* tourSourceFrame(QWidget& APage, TDialogType AType)
{
    QVBoxLayout* layout = tourPageLayout(APage);
    auto* host = new QWidget(&APage);
    layout->addWidget(host);
    new QVBoxLayout(host);
    TFrameSelectFileSource* frame = TFrameSelectFileSource::CreateFrame(host, AType);
    host->layout()->addWidget(frame);
    return frame;
}

void fillTourSourceOpen(QWidget& APage)
{
    TFrameSelectFileSource* frame = tourSourceFrame(APage, stOpen);
    frame->editFileName()->setEditText(QStringLiteral("/home/shop/price-lists/supplier-*.csv"));
}

void fillTourSourceFailedDownload(QWidget& APage)
{
    TFrameSelectFileSource* frame = tourSourceFrame(APage, stOpen);
    frame->SetShowSslSni(true);
    frame->SetFileSource(fsHttp);
    frame->edtHTTPFilePath()->setEditText(QStringLiteral("http://127.0.0.1:9/supplier/export.php"));
    // One quick attempt at a port nothing listens on: the message the
    // user reads beside the address box after a failed download.
    frame->Logic().Timings().MaxAttempts = 1;
    frame->Logic().Timings().RetryWaitSec = 0;
    frame->SetSilentMode(true);
    frame->DownloadFileIfNeed();
    // The label takes its text once, so it has to be made after the download attempt has left its
    // message.
    auto* hint = new QLabel(frame->LastMessage().trimmed(), &APage);
    hint->setObjectName(QStringLiteral("lbDownloadFailed"));
    hint->setWordWrap(true);
    hint->setStyleSheet(QStringLiteral(
        "background: #fdecea; color: #8a1f11; border: 1px solid #e0a0a0; padding: 6px;"));
    APage.layout()->addWidget(hint);
}

void fillTourSourceSave(QWidget& APage)
{
    TFrameSelectFileSource* frame = tourSourceFrame(APage, stSave);
    frame->editFileName()->setEditText(QStringLiteral("/home/shop/exports/products.csv"));
    frame->cbUploadToFTP()->setChecked(true);
    frame->edtFTPServerAddress()->setEditText(QStringLiteral("ftp.example.com"));
    frame->edtFTPLogin()->setEditText(QStringLiteral("shop"));
    frame->beUploadFTPPath()->setText(QStringLiteral("/exports"));
}

void fillTourSourceSheet(QWidget& APage)
{
    TFrameSelectFileSource* frame = tourSourceFrame(APage, stSave);
    // The frame is given only a pointer to the sample source, so the source is tied to the frame
    // and not to this function.
    auto* keeper =
        new TTourKeeper<TSampleSheetSource>(frame, std::make_unique<TSampleSheetSource>());
    TSampleSheetSource* sheet = keeper->Get();
    // The account comes before the file and the sheet title, because SetServiceName clears both
    // when the account changes. In the reverse order the picture would show no spreadsheet.
    sheet->SetServiceName(sheet->Accounts.value(0));
    sheet->SetFile(sheet->PickedFileID, sheet->PickedFileName);
    sheet->SetSheetTitle(QStringLiteral("Prices"));
    frame->SetFileSourceGSheets(sheet);
    // Saved only now, so that the settings carry the account, the file and the sheet title set
    // above.
    frame->SetGSheetsSettings(sheet->SaveSettings());
    frame->SetFileSource(fsGSheets);
}

// The import page's frame as the wizard gets it, its Google sheet chosen:
// the account chooser (no account yet), the spreadsheet and the sheet.
void fillTourSourceImportSheet(QWidget& APage)
{
    QVBoxLayout* layout = tourPageLayout(APage);
    auto* host = new QWidget(&APage);
    layout->addWidget(host);
    new QVBoxLayout(host);
    // The factory returns an interface, but the tour needs the concrete frame to choose the sheet
    // source. A temporary factory will do, because the class holds no data and the frame belongs
    // to the host. If creation failed, the factory has logged it and returned null, and the page
    // keeps an empty host.
    auto* frame = dynamic_cast<TFrameSelectFileSource*>(
        TSourceFramesFactory().CreateSourceFrame(host, false, TImportFrameFileKinds::ImportPage));
    if (frame == nullptr)
        return;
    host->layout()->addWidget(frame);
    frame->SetFileSource(fsGSheets);
}

// Shows the same frame class twice, once in each mode. The export one gets a tab as delimiter and
// no quoting, so the two pictures differ in their values as well as in their mode.
void fillTourDialect(QWidget& APage)
{
    QVBoxLayout* layout = tourPageLayout(APage);
    auto* importHost = new QWidget(&APage);
    new QVBoxLayout(importHost);
    TFrameDelimiter* import = TFrameDelimiter::CreateFrame(importHost);
    importHost->layout()->addWidget(import);
    import->SetItIsExport(false);
    auto* exportHost = new QWidget(&APage);
    new QVBoxLayout(exportHost);
    TFrameDelimiter* exportFrame = TFrameDelimiter::CreateFrame(exportHost);
    exportHost->layout()->addWidget(exportFrame);
    exportFrame->SetItIsExport(true);
    exportFrame->SetDelimiter(QStringLiteral("\t"));
    exportFrame->SetUseQuote(false);
    layout->addWidget(new QLabel(QStringLiteral("Import"), &APage));
    layout->addWidget(importHost);
    layout->addWidget(new QLabel(QStringLiteral("Export, values not quoted"), &APage));
    layout->addWidget(exportHost);
}

void fillTourPreview(QWidget& APage)
{
    QVBoxLayout* layout = tourPageLayout(APage);
    auto* host = new QWidget(&APage);
    new QVBoxLayout(host);
    layout->addWidget(host);
    TFramePreviewImport* frame = TFramePreviewImport::CreateFrame(host);
    host->layout()->addWidget(frame);
    auto data = std::make_unique<TMemDataSet>();
    data->addFieldDef(fieldDef(QStringLiteral("model"), ftWideString, 64));
    data->addFieldDef(fieldDef(QStringLiteral("name"), ftWideString, 255));
    data->addFieldDef(fieldDef(QStringLiteral("price"), ftWideString, 32));
    data->addFieldDef(fieldDef(QStringLiteral("quantity"), ftWideString, 16));
    data->addFieldDef(fieldDef(QStringLiteral("supplier_note"), ftWideString, 255));
    data->open();
    const char* const names[] = {"Garden chair", "Folding table", "Parasol 3 m", "Lantern",
        "Cushion, grey", "Plant pot 40 cm", "Watering can", "Hammock"};
    // Makes 40 rows by arithmetic, so each run gives the same picture. Row i = 9 becomes model
    // GT-1009, name "Folding table 2" (9 % 8 = 1 picks the name, 9 / 8 + 1 = 2 the suffix), price
    // 36.90 (9 + 27) and quantity 13 (63 % 50). Its note is empty, since only every fifth row,
    // starting with the first, has one.
    for (int i = 0; i < 40; ++i)
        data->appendRecord({QStringLiteral("GT-%1").arg(1000 + i),
            QLatin1String(names[i % 8]) + QStringLiteral(" %1").arg(i / 8 + 1),
            QStringLiteral("%1.90").arg(9 + i * 3), QString::number((i * 7) % 50),
            i % 5 == 0 ? QStringLiteral("new in range") : QString()});
    frame->SetFieldTag(QStringLiteral("supplier_note"), -1);
    // The move leaves data null, so the frame is given the pointer from the keeper. Being a child
    // of the frame, the keeper holds the rows for as long as the frame can show them.
    auto* keeper = new TTourKeeper<TMemDataSet>(frame, std::move(data));
    frame->SetImportMemData(keeper->Get());
    // This total is a sample figure, separate from the 40 rows in the data set. The line range set
    // below, 3 to 1200, is chosen to fit within it.
    frame->ShowTotalRowCount(1250);
    frame->InitImportGrid();
    frame->cbStartImportFromRow()->setChecked(true);
    frame->seFirstImportLineNumber()->setValue(3);
    frame->seLastImportLineNumber()->setValue(1200);
}

// A supplier's feed in the Param Name/Value layout, with the shop's fields
// linked as a user links them.
QString tourXmlFeed()
{
    // The columns are title, SKU, price and picture, in the order in which the loop below reads
    // them. The texts go into XML attributes without escaping, so a new one must not contain a
    // double quote, an ampersand or a less-than sign.
    static const char* const products[][4] = {
        {"Chamomile Tea 100 g", "TEA-100", "4.90", "tea-100.jpg"},
        {"Stoneware Mug", "MUG-350", "12.50", "mug-350.jpg"},
        {"Cast Iron Teapot", "POT-900", "39.00", "pot-900.jpg"},
        {"Bamboo Tea Tray", "TRAY-40", "24.00", "tray-40.jpg"},
        {"Glass Infuser", "INF-12", "7.25", "inf-12.jpg"},
        {"Loose Leaf Sampler", "SMP-6", "18.80", "smp-6.jpg"},
    };
    QByteArray xml("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<catalog>\n  <offers>\n");
    for (const auto& p : products)
        xml += QByteArray("    <offer>\n      <Param Name=\"Title\" Value=\"") + p[0]
            + "\"/>\n      <Param Name=\"Sku\" Value=\"" + p[1]
            + "\"/>\n      <Param Name=\"Price\" Value=\"" + p[2]
            + "\"/>\n      <Param Name=\"Picture\" Value=\"" + p[3] + "\"/>\n    </offer>\n";
    xml += "  </offers>\n</catalog>\n";
    // The caller has to delete this file. The path is returned even if the file could not be
    // opened for writing, so callers must cope with a feed that does not load. On success, the
    // QFile destructor closes the file on return, so the content is written out before the caller
    // reads it.
    const QString file = CreateTempFileName(QStringLiteral("tour-feed"));
    QFile out(file);
    if (out.open(QIODevice::WriteOnly))
        out.write(xml);
    return file;
}

void fillTourXmlMapping(QWidget& APage)
{
    QVBoxLayout* layout = tourPageLayout(APage);
    TFrameXMLtoCSV* frame = TFrameXMLtoCSV::CreateFrame(&APage);
    layout->addWidget(frame);
    const QString feed = tourXmlFeed();
    frame->AddFields({QStringLiteral("name"), QStringLiteral("model"), QStringLiteral("price"),
        QStringLiteral("image"), QStringLiteral("quantity")});
    frame->OpenFile(feed);
    QFile::remove(feed);
    TXMLtoCSVModel& model = frame->Model();
    // The feed repeats one element name, Param, and tells the values apart by an attribute. With
    // these two settings the element with Name="Sku" and Value="TEA-100" is addressed as
    // Param.Sku, the form the links below use, so they are set before the paths are looked up.
    model.SetAttributeWithName(QStringLiteral("Name"));
    model.SetAttributeWithValue(QStringLiteral("Value"));
    // The column quantity, added above, has no link here because the feed has no such value, so
    // the picture also shows a column left unlinked.
    const std::pair<const char*, const char*> links[] = {{"Param.Title", "name"},
        {"Param.Sku", "model"}, {"Param.Price", "price"}, {"Param.Picture", "image"}};
    for (const auto& [caption, field] : links)
        model.AssignNodeToColumn(
            model.Structure()->GetNodeIndexFromPath(QString::fromLatin1(caption), true),
            QString::fromLatin1(field), {}, false, 100);
    frame->Refresh();
}

void fillTourXmlPreview(QWidget& APage)
{
    QVBoxLayout* layout = tourPageLayout(APage);
    auto* preview = new TfmXMLPreview(&APage);
    // Makes the window an ordinary child widget. With window flags it would open as a separate
    // top-level window, even though it has a parent, and would be missing from the page.
    preview->setWindowFlags(Qt::Widget);
    layout->addWidget(preview);
    APage.setMinimumSize(820, 560);
    // The model lives only until this function returns, so the preview is handed its text and not
    // the model.
    TXMLtoCSVModel model;
    const QString feed = tourXmlFeed();
    // If the feed cannot be opened, the preview stays without text; the temporary file is removed
    // in both cases.
    if (model.OpenFile(feed))
        preview->SetText(model.PreviewText());
    QFile::remove(feed);
}

// The expression editor with the sample values of a price rule: the field
// value is not set yet, so F9 prepares the text without running it.
void fillTourExpressionEditor(QWidget& APage)
{
    auto engine = std::make_unique<TExpressionEngine>();
    engine->SetMacroValueNamePrefix(QStringLiteral("["));
    engine->SetMacroValueNameSufix(QStringLiteral("]"));
    // The names, descriptions and values are three lists matched by position: the third entries
    // together give "special", "Special price" and 129.00. An entry added to one list needs its
    // partner at the same place in the other two.
    engine->MacroIndexNamesList() = {QStringLiteral("price"), QStringLiteral("quantity"),
        QStringLiteral("special"), QStringLiteral("model")};
    engine->MacroDescriptionsList() = {QStringLiteral("Price"), QStringLiteral("Quantity"),
        QStringLiteral("Special price"), QStringLiteral("Model")};
    engine->SetMacroValuesList({QStringLiteral("149.99"), QStringLiteral("0"),
        QStringLiteral("129.00"), QStringLiteral("GT-1001")});
    // The editor takes the engine by reference, and it must exist first because it is the keeper's
    // parent. Moving the unique_ptr into the keeper does not move the engine itself, so the
    // reference stays valid.
    auto* editor = new TfmExpressionEditor(*engine, nullptr, &APage);
    new TTourKeeper<TExpressionEngine>(editor, std::move(engine));
    editor->setWindowFlags(Qt::Widget);
    // Room for the sample values, the result and the whole help text.
    editor->setMinimumSize(900, 640);
    tourPageLayout(APage)->addWidget(editor);
    // The sample quantity is 0, so the condition holds and the expression selects [FIELD_VALUE].
    // With a quantity of 1 or more it would give 129.00 * 1.05 = 135.45.
    editor->SetExpressionText(
        QStringLiteral("IF([quantity] < 1, [FIELD_VALUE], [special] * 1.05)"));
    editor->show();
    // Runs after the text is set, since it works on the expression the editor holds at that
    // moment.
    editor->ExecuteExpression();
}

}  // namespace

// The registrations other parts of the program rely on come first, followed by the tour's pages.
// Each page step has an identifier, a visible title and a function that fills the page it is
// given.
void RegisterSourcesWindows()
{
    // The import/export wizards make their frames through it.
    RegisterSourceFramesFactory();
    // The older import wizard places the XML mapping frame through it.
    RegisterXMLMappingFrame();
    // The value expressions' editor, which the evaluator opens.
    RegisterExpressionEditor();
    // The frames on test pages until the windows that embed them come.
    AddScreenshotPageStep(QStringLiteral("https-options"), QStringLiteral("HTTPS options"),
        [](QWidget& APage) { TFrameHttpSslSettings::CreateFrame(&APage); });
    AddScreenshotPageStep(QStringLiteral("import-source-open"),
        QStringLiteral("Import source: a local file"), fillTourSourceOpen);
    AddScreenshotPageStep(QStringLiteral("import-source-download-failed"),
        QStringLiteral("Import source: a web address that failed"), fillTourSourceFailedDownload);
    // This page goes through the frame factory and so shows the real sheet source, while
    // export-target-sheet below attaches the sample one, because the factory gives export frames
    // no sheet source.
    AddScreenshotPageStep(QStringLiteral("import-source-sheet"),
        QStringLiteral("Import source: a Google sheet"), fillTourSourceImportSheet);
    AddScreenshotPageStep(QStringLiteral("export-target-upload"),
        QStringLiteral("Export target: a local file uploaded by FTP"), fillTourSourceSave);
    AddScreenshotPageStep(QStringLiteral("export-target-sheet"),
        QStringLiteral("Export target: a spreadsheet of a sheet source"), fillTourSourceSheet);
    AddScreenshotPageStep(
        QStringLiteral("csv-dialect"), QStringLiteral("CSV dialect"), fillTourDialect);
    AddScreenshotPageStep(
        QStringLiteral("import-preview"), QStringLiteral("Import preview"), fillTourPreview);
    AddScreenshotPageStep(QStringLiteral("xml-mapping"),
        QStringLiteral("XML feed: nodes linked to the import's columns"), fillTourXmlMapping);
    AddScreenshotPageStep(
        QStringLiteral("xml-preview"), QStringLiteral("XML feed: preview"), fillTourXmlPreview);
    AddScreenshotPageStep(QStringLiteral("expression-editor"),
        QStringLiteral("Expression editor with sample values"), fillTourExpressionEditor);
    // The cloud accounts' preferences page, the add-account dialog and the
    // sign-in's waiting dialog (the tour shows them on test pages until the
    // export wizard's spreadsheet target hosts the account picker).
    RegisterCloudStorageWindows();
    RegisterGDriveExplorer();
    RegisterGSheetsTour();
}

}  // namespace tb
