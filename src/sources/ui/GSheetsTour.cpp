#include "sources/ui/GSheetsTour.h"

#include "app/AppSettings.h"
#include "app/MainWindow.h"
#include "app/ScreenshotTour.h"
#include "importexport/SharedImporterBase.h"
#include "importexport/SharedModelImportDataBase.h"
#include "importexport/ui/ImportDialogService.h"
#include "importexport/ui/ImportView.h"
#include "settings/ManagerSettings.h"
#include "sources/FileSourceGSheetsSettings.h"
#include "sources/cloud/CloudStorageManager.h"
#include "sources/cloud/GoogleDriveService.h"
#include "sources/cloud/ViewModelGoogleDrive.h"
#include "sources/ui/FileSourceGSheets.h"
#include "sources/ui/FrameSelectAccount.h"
#include "sources/ui/FrameSelectFileSource.h"
#include "sources/ui/GDriveExplorer.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QPointer>
#include <QtCore/QThread>
#include <QtWidgets/QLabel>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

#include <memory>
#include <optional>

namespace tb {

namespace {

const QString kGSheetsTourAccount = QStringLiteral("Shop price lists");
const QString kGSheetsTourBookTitle = QStringLiteral("Price list spring 2024");

// What the tour was given, and the account it added to the list.
struct TGSheetsTourGoogle {
    QString book;
    std::shared_ptr<TOAuth2> oauth;
};

// Points the program at the tour's Google server and adds the account
// (once); null when the tour has none.
const TGSheetsTourGoogle* gsheetsTourGoogle()
{
    static std::optional<TGSheetsTourGoogle> google;
    static bool tried = false;
    if (tried)
        return google ? &*google : nullptr;
    tried = true;
    const QJsonObject given =
        QJsonDocument::fromJson(qgetenv("TILLBAY_SCREENSHOT_GOOGLE")).object();
    if (given.isEmpty())
        return nullptr;
    const auto text = [&given](const char* AName) {
        return given.value(QLatin1String(AName)).toString();
    };
    const QString url = text("url");
    TCustomManagerSettings& settings = ManagerSettings();
    settings.SetSettings(ServiceKeys::GoogleClientId, text("clientId"));
    settings.SetSettings(ServiceKeys::GoogleClientSecret, text("clientSecret"));
    for (const QString& key : {ServiceKeys::GoogleAuthUrl, ServiceKeys::GoogleTokenUrl,
             ServiceKeys::GoogleIssuer, ServiceKeys::GoogleApiUrl, ServiceKeys::GoogleSheetsUrl})
        settings.SetSettings(key, url);
    settings.SetSettings(ServiceKeys::CaFile, text("caFile"));
    GetCloudStorageManager().AddCloudStorage(std::make_shared<TCloudStorageService>(
        TCloudServiceKind::cskGDrive, text("token"), QString(), kGSheetsTourAccount));
    google = TGSheetsTourGoogle{
        text("book"), GetCloudStorageManager().GetServiceOAuth2(kGSheetsTourAccount)};
    if (!google->oauth)
        google.reset();
    return google ? &*google : nullptr;
}

// The source settings of the tour's spreadsheet on its "Prices" sheet.
QString gsheetsTourSettings(const TGSheetsTourGoogle& AGoogle, TActionKind AKind)
{
    TFileSourceGSheetsSettings settings;
    settings.SetServiceName(kGSheetsTourAccount);
    settings.FFileID = AGoogle.book;
    settings.FFileName = kGSheetsTourBookTitle;
    settings.FActiveSheet = QStringLiteral("Prices");
    settings.FSheets = {QStringLiteral("Prices"), QStringLiteral("Stock")};
    settings.FActionKind = AKind;
    return settings.SaveSettings();
}

// Turns the event loop until ADone holds (at most ten seconds).
bool gsheetsTourWait(const std::function<bool()>& ADone)
{
    QElapsedTimer clock;
    clock.start();
    while (!ADone()) {
        if (clock.elapsed() > 10000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
    return true;
}

// Keeps an object alive as long as the widget it is given to.
template <class T> class TGSheetsTourKeeper : public QObject {
public:
    TGSheetsTourKeeper(QObject* AParent, std::unique_ptr<T> AObject)
        : QObject(AParent), FObject(std::move(AObject))
    {
    }
    T* Get() const { return FObject.get(); }

private:
    std::unique_ptr<T> FObject;
};

// The browser as the "..." of "Cloud file" opens it, in My Drive > Prices
// > 2024 with the spring price list chosen.
QWidget* gsheetsTourDriveExplorer(TfmMain& AMain)
{
    const TGSheetsTourGoogle* google = gsheetsTourGoogle();
    if (google == nullptr)
        return nullptr;
    auto* explorer = new TGDriveExplorer(&AMain);
    auto* keeper = new TGSheetsTourKeeper<TViewModelGoogleDrive>(
        explorer, std::make_unique<TViewModelGoogleDrive>(google->oauth));
    TViewModelGoogleDrive* model = keeper->Get();
    model->AddFilterMimeType(kFolderMimeType);
    model->AddFilterMimeType(kSpreadsheetMimeType);
    explorer->SetViewModel(model);
    FreeAfterScreenshot(explorer);
    explorer->show();
    // The whole dialog, its OK and Cancel too, inside the main window's picture.
    explorer->resize(860, 640);
    explorer->move(AMain.geometry().topLeft());
    const auto loaded = [explorer] {
        return !explorer->Loading() && !explorer->tmrLoadData.isActive()
            && !explorer->lbPath()->text().isEmpty();
    };
    gsheetsTourWait(loaded);
    for (const QString& folder : {QStringLiteral("Prices"), QStringLiteral("2024")}) {
        const QList<QTreeWidgetItem*> found =
            explorer->lvFiles()->findItems(folder, Qt::MatchExactly, 0);
        if (found.isEmpty())
            break;
        emit explorer->lvFiles()->itemDoubleClicked(found.first(), 0);
        gsheetsTourWait(loaded);
    }
    const QList<QTreeWidgetItem*> book =
        explorer->lvFiles()->findItems(kGSheetsTourBookTitle, Qt::MatchExactly, 0);
    if (!book.isEmpty())
        explorer->lvFiles()->setCurrentItem(book.first());
    return explorer;
}

// The product import wizard on the tour's spreadsheet: its sheet page with
// the "Prices" sheet chosen and previewed, or (ALinks) the next page, the
// sheet's columns linked to the product's fields.
QWidget* gsheetsTourImportSheetPage(TfmMain& AMain, bool ALinks)
{
    const TGSheetsTourGoogle* google = gsheetsTourGoogle();
    const TSharedImporterBase::TModelClass model =
        ImportModelClass(QStringLiteral("TModelImportDataProduct"));
    const TImportDialog::TViewClass view = ImportViewClass(QStringLiteral("TImportProductView"));
    if (google == nullptr || !model || !view)
        return nullptr;
    auto* job = new TSharedImporterBase(&AMain, QString(), false, model);
    for (sharedimport::TImportFieldInfo& info : job->ModelImportData()->Fields().Items()) {
        info.SourceFieldName.clear();
        info.Expression.clear();
    }
    // The job saves its settings as the "Default" the tour's other import
    // pictures load: they get back what they had before it goes.
    UndoAfterScreenshot([job = QPointer<TSharedImporterBase>(job), source = job->ImportSource(),
                            text = job->LastGSheetSettings()] {
        if (job) {
            job->SetImportSource(source);
            job->SetLastGSheetSettings(text);
        }
    });
    job->SetImportSource(sharedimport::fsGSheets);
    job->SetLastGSheetSettings(gsheetsTourSettings(*google, akImport));
    auto* dialog = new TImportDialog(&AMain, view, job);
    job->setParent(dialog);
    FreeAfterScreenshot(dialog);
    dialog->View()->LoadFrames();
    dialog->show();
    dialog->resize(dialog->minimumSize().expandedTo(QSize(900, 620)));
    dialog->move(AMain.geometry().topLeft());
    dialog->View()->NextClick();
    if (ALinks)
        dialog->View()->NextClick();
    QCoreApplication::processEvents();
    return dialog;
}

// The export target's sheet controls on the tour's spreadsheet: the
// account, the spreadsheet, the sheet and what becomes of it.
void gsheetsTourExportTarget(QWidget& APage)
{
    const TGSheetsTourGoogle* google = gsheetsTourGoogle();
    auto* layout = new QVBoxLayout(&APage);
    layout->setContentsMargins(8, 4, 8, 8);
    auto* host = new QWidget(&APage);
    layout->addWidget(host);
    new QVBoxLayout(host);
    TFrameSelectFileSource* frame = TFrameSelectFileSource::CreateFrame(host, stSave);
    host->layout()->addWidget(frame);
    if (google == nullptr)
        return;
    auto* keeper =
        new TGSheetsTourKeeper<TFileSourceGSheets>(frame, std::make_unique<TFileSourceGSheets>());
    TFileSourceGSheets* source = keeper->Get();
    frame->SetFileSourceGSheets(source);
    frame->SetGSheetsSettings(gsheetsTourSettings(*google, akExport));
    frame->SetFileSource(fsGSheets);
    frame->rbAppendToSheet()->setChecked(true);
    gsheetsTourWait([] { return TFrameSelectAccount::RunningChecks() == 0; });
}

}  // namespace

void RegisterGSheetsTour()
{
    if (qEnvironmentVariableIsEmpty("TILLBAY_SCREENSHOT_GOOGLE"))
        return;
    AddScreenshotStep(QStringLiteral("gdrive-explorer-folder"), gsheetsTourDriveExplorer);
    AddScreenshotStep(QStringLiteral("products-import-sheet-options"),
        [](TfmMain& AMain) { return gsheetsTourImportSheetPage(AMain, false); });
    AddScreenshotStep(QStringLiteral("products-import-sheet-links"),
        [](TfmMain& AMain) { return gsheetsTourImportSheetPage(AMain, true); });
    AddScreenshotPageStep(QStringLiteral("export-target-sheet-account"),
        QStringLiteral("Export target: a sheet of a Google spreadsheet"), gsheetsTourExportTarget);
}

}  // namespace tb
