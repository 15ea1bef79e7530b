/*
 * Runs the export wizard: target file, CSV delimiter, fields, options and results, all working on
 * one TSharedExporterBase that the caller owns. LoadFrames copies the job's settings into the
 * pages and PostSettings copies them back. GoToPage checks the earlier pages before it moves
 * forward, and GoNextPage runs the export when the options page is left. The results page then
 * shows the written file or the failure, with warnings, and carries out the chosen finishing
 * action. In configuration creation mode the same pages are used, but nothing is exported and the
 * last step saves the configuration instead.
 */
#include "importexport/ui/ExportView.h"

#include "importexport/SharedExporterBase.h"
#include "importexport/SharedModelExportDataBase.h"
#include "importexport/WriterToCSV.h"
#include "importexport/ui/FrameRegionalSettings.h"
#include "importexport/ui/FrameSaveLoadConfig.h"
#include "importexport/ui/FrameSharedExportFields.h"
#include "importexport/ui/ImportFrameFactory.h"
#include "importexport/ui/ImportWizardQuestions.h"

#include "app/AnalyticTracker.h"
#include "app/ConnectionSplash.h"
#include "app/MessageDialogs.h"
#include "app/MsgDlgBtnEx.h"
#include "app/ProgressDual.h"
#include "app/SharedIcons.h"
#include "foundation/LogFacade.h"
#include "foundation/SharedTexts.h"
#include "model/ConnectionInfoBase.h"
#include "model/StoreConnection.h"
#include "platform/widgets/GradientPanel.h"
#include "settings/ConfigItem.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtGui/QClipboard>
#include <QtGui/QDesktopServices>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QVBoxLayout>

namespace tb {

namespace se = sharedexport;

namespace {

QString exportViewText(const char* AName, const char* ADefault)
{
    return SharedCV(QLatin1String(AName), QLatin1String(ADefault));
}

// The shared texts mark the value with %s rather than Qt's %1, so QString::arg would not fill them
// in. Every occurrence is replaced.
QString fillPercentS(QString AText, const QString& AValue)
{
    return AText.replace(QStringLiteral("%s"), AValue);
}

// The desktop's file manager shows the file selected; without one that
// answers, the folder opens.
bool desktopOpenUrl(const QUrl& AUrl, bool ASelectInFolder)
{
    if (ASelectInFolder) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                QStringLiteral("/org/freedesktop/FileManager1"),
                QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        // ShowItems takes a list of file URIs and a startup id, which is left empty here.
        call << QStringList{AUrl.toString()} << QString();
        // The call blocks the GUI thread, so the wait is limited to 3000 ms. An error or a timeout
        // gives a reply of another type and leads to opening the folder below.
        const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 3000);
        if (reply.type() == QDBusMessage::ReplyMessage)
            return true;
        return QDesktopServices::openUrl(
            QUrl::fromLocalFile(QFileInfo(AUrl.toLocalFile()).absolutePath()));
    }
    return QDesktopServices::openUrl(AUrl);
}

// One opener serves both the results page and the online-sheet details, so replacing it redirects
// everything that this code opens on the desktop.
TFrameExportPreview::TUrlOpener& urlOpenerSlot()
{
    static TFrameExportPreview::TUrlOpener opener = desktopOpenUrl;
    return opener;
}

}  // namespace

// The namespace is cut off after the last colon: tb::TModelExportDataX becomes TModelExportDataX,
// and a name without a colon stays whole because lastIndexOf gives -1 and mid then starts at 0. A
// class with another prefix is named after its entity. The result is part of stored setting names,
// so a change here makes the saved values unreachable.
QString ExportModelClassName(const TSharedExporterBase& AExporter)
{
    QString name = QLatin1String(AExporter.ModelExportData()->metaObject()->className());
    name = name.mid(name.lastIndexOf(u':') + 1);
    if (!name.startsWith(QLatin1String("TModelExportData")))
        name = QStringLiteral("TModelExportData") + AExporter.ModelExportData()->EntityName();
    return name;
}

// --- The target page ----------------------------------------------------------------

TFrameExportSelectTarget::TFrameExportSelectTarget(QWidget* AParent, TSharedExporterBase* AExporter)
    : TConnectionInfoFrame(AParent), FExporter(AExporter)
{
    setObjectName(QStringLiteral("FrameExportSelectTarget"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The factory may be absent or may return no frame. Then a plain path field is made instead,
    // so exactly one of the two inputs exists, and FilePath and SetFilePath choose between them by
    // testing the frame.
    if (IImportFrameFactory* factory = ImportFrameFactory())
        FFrameSelectFileSource = factory->CreateSourceFrame(this, true, TImportFrameFileKinds::CSV);
    if (FFrameSelectFileSource != nullptr) {
        layout->addWidget(FFrameSelectFileSource->FrameWidget(), 1);
        FFrameSelectFileSource->SetSilentMode(FExporter->ConfigCreationMode());
    } else {
        auto* group = new QGroupBox(QStringLiteral("File"), this);
        auto* inner = new QVBoxLayout(group);
        FPathEdit = new QLineEdit(group);
        FPathEdit->setObjectName(QStringLiteral("TargetFilePath"));
        inner->addWidget(FPathEdit);
        inner->addStretch(1);
        layout->addWidget(group, 1);
    }
    FLoadConfigFrame = new TFrameLoadConfig(this, AExporter);
    FLoadConfigFrame->setFixedHeight(90);
    layout->addWidget(FLoadConfigFrame);
}

QString TFrameExportSelectTarget::FilePath() const
{
    return FFrameSelectFileSource ? FFrameSelectFileSource->FilePath() : FPathEdit->text();
}

void TFrameExportSelectTarget::SetFilePath(const QString& APath)
{
    if (FFrameSelectFileSource != nullptr)
        FFrameSelectFileSource->SetFilePath(APath);
    else
        FPathEdit->setText(APath);
}

void TFrameExportSelectTarget::LoadFromExporter()
{
    // Only the file choice is offered: an online-sheet target of a loaded
    // configuration goes back to the file on the first post.
    SetFilePath(FExporter->WriterToCSV().FileName());
    if (FFrameSelectFileSource == nullptr)
        return;
    // The server settings are loaded only when the upload is on; otherwise the frame keeps what it
    // already shows.
    FFrameSelectFileSource->SetUploadToFtp(FExporter->UploadToFtp());
    if (FExporter->UploadToFtp()) {
        FFrameSelectFileSource->SetUploadFtpSettings(FExporter->FtpSettings());
        FFrameSelectFileSource->SetUploadFtpPath(FExporter->FtpPath());
    }
}

// Posting makes the job a CSV export whatever its target was before. With the upload switched off,
// the method returns before the server settings, so the job keeps the ones it had.
void TFrameExportSelectTarget::Post()
{
    FExporter->SetExportTarget(se::etCSV);
    FExporter->WriterToCSV().SetFileName(FilePath());
    if (FFrameSelectFileSource == nullptr)
        return;
    FExporter->SetUploadToFtp(FFrameSelectFileSource->UploadToFtp());
    if (!FExporter->UploadToFtp())
        return;
    // What the page edits; the rest of the job's settings (permissions,
    // key, proxy) stays.
    const TFTPClientSettings page = FFrameSelectFileSource->UploadFtpSettings();
    // This is a reference into the job, so the assignments below take effect at once and no setter
    // call follows.
    TFTPClientSettings& settings = FExporter->FtpSettings();
    settings.FileProtocol = page.FileProtocol;
    settings.Server = page.Server;
    settings.Port = page.Port;
    settings.Username = page.Username;
    settings.Password = page.Password;
    settings.PassiveMode = page.PassiveMode;
    settings.ConnectTimeout = page.ConnectTimeout;
    FExporter->SetFtpPath(FFrameSelectFileSource->UploadFtpPath());
}

// An online-sheet target passes without a file check, and any target other than that or CSV fails.
// For CSV the source frame decides, or the exporter itself when only the plain path field exists.
bool TFrameExportSelectTarget::Check(bool ASilent)
{
    if (FExporter->ExportTarget() != se::etCSV)
        return FExporter->ExportTarget() == se::etGSheet;
    if (FFrameSelectFileSource == nullptr)
        return FExporter->FileNameIsValid();
    // Silence is switched on just for this check and then put back to the mode's normal state. In
    // configuration creation mode the frame stays silent throughout.
    FFrameSelectFileSource->SetSilentMode(ASilent || FExporter->ConfigCreationMode());
    const bool result = FFrameSelectFileSource->CanSaveFile();
    FFrameSelectFileSource->SetSilentMode(FExporter->ConfigCreationMode());
    return result;
}

// --- The options page ----------------------------------------------------------------

TFrameExportOptions::TFrameExportOptions(QWidget* AParent, TSharedExporterBase* AExporter)
    : TConnectionInfoFrame(AParent), FExporter(AExporter)
{
    setObjectName(QStringLiteral("FrameExportOptions"));
    TSharedModelExportDataBase& model = *FExporter->ModelExportData();
    auto* layout = new QVBoxLayout(this);
    const QStringList parts = GetExportTypeOptionText().split(u'\n');
    FMethodGroup = new QGroupBox(parts.value(0), this);
    FMethodGroup->setObjectName(QStringLiteral("exportmethod"));
    auto* methods = new QVBoxLayout(FMethodGroup);
    FAll = new QRadioButton(
        QString(parts.value(1))
            .replace(QStringLiteral("%d"), QString::number(model.GetAllRecordsCount())),
        FMethodGroup);
    methods->addWidget(FAll);
    // Without selected ids this button is not made and FSelected stays null, which Load has to
    // test before using it.
    if (model.IdList().Count() > 0) {
        FSelected = new QRadioButton(
            QString(parts.value(2))
                .replace(QStringLiteral("%d"), QString::number(model.IdList().Count())),
            FMethodGroup);
        methods->addWidget(FSelected);
    }
    layout->addWidget(FMethodGroup);

    auto* advanced = new QGroupBox(exportViewText("cvAdvancedOptions", "Advanced options"), this);
    auto* form = new QFormLayout(advanced);
    FValuesSeparator = new QLineEdit(advanced);
    FValuesSeparator->setObjectName(QStringLiteral("multiple_values_separator"));
    FValuesSeparator->setMaxLength(1000);
    form->addRow(
        exportViewText("cvMultipleValuesSeparator", "Multiple values separator"), FValuesSeparator);
    FRecordsSeparator = new QLineEdit(advanced);
    FRecordsSeparator->setObjectName(QStringLiteral("multiple_records_separator"));
    FRecordsSeparator->setMaxLength(1000);
    form->addRow(exportViewText("cvMultipleRecordsSeparator", "Multiple records separator"),
        FRecordsSeparator);
    layout->addWidget(advanced);
    FRegional = TFrameRegionalSettings::CreateFrame(this);
    layout->addWidget(FRegional);
    layout->addStretch(1);
    // Load writes to every input, so it can run only after all of them have been created.
    Load();
}

QString TFrameExportOptions::GetExportTypeOptionText() const
{
    // The caption and the two items, one a line.
    const QString standard = QStringLiteral(
        "Records you would like to export\nAll (%d records)\nSelected only (%d records)");
    const QString text = SharedCV(QStringLiteral("cvExportTypeOptionText"), standard);
    // A replacement text with fewer than three lines would leave a button without a caption, so
    // the standard text is used as a whole instead. Lines after the third are ignored.
    return text.split(u'\n').size() >= 3 ? text : standard;
}

void TFrameExportOptions::Load()
{
    const TSharedModelExportDataBase& model = *FExporter->ModelExportData();
    // When no ids were passed, "All" is checked even if the model says otherwise, as there is no
    // other button. The next Post then stores that choice in the model.
    if (model.ExportAll() || FSelected == nullptr)
        FAll->setChecked(true);
    else
        FSelected->setChecked(true);
    FValuesSeparator->setText(model.MultipleValuesSeparator());
    FRecordsSeparator->setText(model.MultipleRecordsSeparator());
    FRegional->SetFormatSettings(model.FormatSettings());
}

void TFrameExportOptions::Post()
{
    TSharedModelExportDataBase& model = *FExporter->ModelExportData();
    // The two buttons exclude each other, so "All" being unchecked means that "Selected only" is
    // checked.
    model.SetExportAll(FAll->isChecked());
    model.SetMultipleValuesSeparator(FValuesSeparator->text());
    model.SetMultipleRecordsSeparator(FRecordsSeparator->text());
    model.SetFormatSettings(FRegional->FormatSettings());
}

// --- The online-sheet result ----------------------------------------------------------

TFrameExportGSheetsDetails::TFrameExportGSheetsDetails(QWidget* AParent) : TCustomBaseFrame(AParent)
{
    setObjectName(QStringLiteral("FrameExportGSheetsDetails"));
    auto* layout = new QVBoxLayout(this);
    FFilenameLabel = new QLabel(this);
    FFilenameLabel->setObjectName(QStringLiteral("Filename"));
    QFont big = FFilenameLabel->font();
    // The title is scaled from the widget's own font, so it follows the desktop's size: 10 points
    // become 14.
    big.setPointSizeF(big.pointSizeF() * 1.4);
    big.setBold(true);
    FFilenameLabel->setFont(big);
    connect(FFilenameLabel, &QLabel::linkActivated, this, [](const QString& ALink) {
        // A blank link is ignored. QUrl::fromUserInput also accepts an address without a scheme
        // and completes it.
        if (!ALink.trimmed().isEmpty())
            urlOpenerSlot()(QUrl::fromUserInput(ALink.trimmed()), false);
    });
    layout->addWidget(FFilenameLabel);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    layout->addWidget(line);
    auto* form = new QFormLayout;
    // Adds a captioned row and returns its empty value label, which the setters below fill once
    // the results are known.
    const auto row = [this, form](const QString& ACaption) {
        auto* label = new QLabel(this);
        form->addRow(ACaption, label);
        return label;
    };
    FSheetTitle = row(exportViewText("cvSheetTitle:", "Sheet title:"));
    FStartTime = row(exportViewText("cvStartTime:", "Start time:"));
    FExportedRows = row(exportViewText("cvExportedRows:", "Exported rows:"));
    FExecutionTime = row(exportViewText("cvExecutionTime:", "Execution time:"));
    layout->addLayout(form);
    auto* explore = new QGroupBox(exportViewText("cvExploreFile", "Explore File"), this);
    auto* buttons = new QHBoxLayout(explore);
    FCopyUrl =
        new QPushButton(exportViewText("cvCopyURLToClipboard", "Copy URL to Clipboard"), explore);
    connect(FCopyUrl, &QPushButton::clicked, this, &TFrameExportGSheetsDetails::CopyUrlToClipboard);
    buttons->addWidget(FCopyUrl);
    FViewFile = new QPushButton(exportViewText("cvViewExportFile", "View Export File"), explore);
    connect(FViewFile, &QPushButton::clicked, this, &TFrameExportGSheetsDetails::ViewExportFile);
    buttons->addWidget(FViewFile);
    buttons->addStretch(1);
    layout->addWidget(explore);
    layout->addStretch(1);
}

void TFrameExportGSheetsDetails::SetFilename(const QString& AValue)
{
    FFileName = AValue;
    FFilenameLabel->setText(AValue);
}

void TFrameExportGSheetsDetails::SetSheetTitle(const QString& AValue)
{
    FSheetTitle->setText(AValue);
}

void TFrameExportGSheetsDetails::SetStartTime(const QString& AValue)
{
    FStartTime->setText(AValue);
}

void TFrameExportGSheetsDetails::SetExportedRows(int AValue)
{
    FExportedRows->setText(QString::number(AValue));
}

void TFrameExportGSheetsDetails::SetExecutionTime(const QString& AValue)
{
    FExecutionTime->setText(AValue);
}

void TFrameExportGSheetsDetails::CopyUrlToClipboard()
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(FFileURL);
}

void TFrameExportGSheetsDetails::ViewExportFile()
{
    const QString url = FFileURL.trimmed();
    if (!url.isEmpty())
        urlOpenerSlot()(QUrl::fromUserInput(url), false);
}

// --- The results page ----------------------------------------------------------------

void TFrameExportPreview::SetUrlOpener(TUrlOpener AOpener)
{
    // An empty opener restores the desktop one. The slot therefore always holds a callable, and
    // its users call it without testing it.
    urlOpenerSlot() = AOpener ? std::move(AOpener) : TUrlOpener(desktopOpenUrl);
}

TFrameExportPreview::TFrameExportPreview(QWidget* AParent, TSharedExporterBase* AExporter)
    : TConnectionInfoFrame(AParent), FExporter(AExporter)
{
    setObjectName(QStringLiteral("FrameExportPreview"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FWarnings = new QLabel(this);
    FWarnings->setObjectName(QStringLiteral("ExportWarnings"));
    FWarnings->setWordWrap(true);
    FWarnings->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Stays hidden until ShowRunMessages has something to report, so an export without warnings
    // leaves no gap above the text.
    FWarnings->hide();
    layout->addWidget(FWarnings);
    FSynMemo = new QPlainTextEdit(this);
    FSynMemo->setObjectName(QStringLiteral("ExportedFileMemo"));
    FSynMemo->setReadOnly(true);
    FSynMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(FSynMemo, 1);
    // The memo and these details take the same place in the layout; PrepareFrame shows one of them
    // according to the export target.
    FFrameExportGSheetsDetails = new TFrameExportGSheetsDetails(this);
    FFrameExportGSheetsDetails->setContentsMargins(20, 20, 0, 0);
    FFrameExportGSheetsDetails->hide();
    layout->addWidget(FFrameExportGSheetsDetails, 1);

    FOnFinishActionLayout = new QGroupBox(exportViewText("cvWhatDoYouWantToDoWhenExportFinished?",
                                              "What do you want to do when export finished?"),
        this);
    auto* actions = new QHBoxLayout(FOnFinishActionLayout);
    FAfterExitRadioGroup = new QButtonGroup(this);
    const QString items[] = {exportViewText("cvNothing", "Nothing"),
        exportViewText(
            "cvOpenDirectoryContainingResultFile", "Open directory containing result file"),
        exportViewText("cvOpenResultFile", "Open result file")};
    // The button id is its position in the list, and that number is both what gets stored and what
    // ExecuteOnFinishAction tests: 0 nothing, 1 folder, 2 file. Reordering the items would change
    // the meaning of choices already saved.
    for (int i = 0; i < 3; ++i) {
        auto* item = new QRadioButton(items[i], FOnFinishActionLayout);
        FAfterExitRadioGroup->addButton(item, i);
        actions->addWidget(item);
    }
    actions->addStretch(1);
    layout->addWidget(FOnFinishActionLayout);

    FFrameSaveConfig = new TFrameSaveConfig(this, AExporter);
    FFrameSaveConfig->setFixedHeight(90);
    layout->addWidget(FFrameSaveConfig);

    // Opening the folder is the default. A stored "2" selects the file, while a missing value, a
    // text that is not a number, or one out of range such as "7" falls back to 1. Configuration
    // creation does not read the stored choice at all.
    int index = 1;
    if (!FExporter->ConfigCreationMode()) {
        TConfigItem* profile = Fci && Fci->smc() ? Fci->smc()->Profile() : nullptr;
        bool ok = false;
        const int stored = profile ? profile->GetCustomSetting(ActionSettingName()).toInt(&ok) : 1;
        index = ok && stored >= 0 && stored <= 2 ? stored : 1;
    }
    FAfterExitRadioGroup->button(index)->setChecked(true);
}

// The model's class name is part of the key, so each kind of export remembers its own finishing
// action.
QString TFrameExportPreview::ActionSettingName() const
{
    return ExportModelClassName(*FExporter) + QStringLiteral("AfterExportWizardExitActionIndex");
}

// Called when the options page is left, before the results page is shown. Run messages appear only
// for a real file export, because in configuration creation mode the result passed in does not
// come from a run.
void TFrameExportPreview::PrepareFrame(se::TExportResult AResult)
{
    const bool sheet = FExporter->ExportTarget() == se::etGSheet;
    FSynMemo->setVisible(!sheet);
    FOnFinishActionLayout->setVisible(!sheet);
    FFrameExportGSheetsDetails->setVisible(sheet);
    if (!sheet && !FExporter->ConfigCreationMode())
        ShowRunMessages(AResult);
    FFrameSaveConfig->ReloadConfigList();
    // The name is set after the list has been reloaded, so that refilling the list cannot replace
    // it.
    FFrameSaveConfig->ComboBox()->setEditText(FExporter->CurrentConfig());
}

void TFrameExportPreview::ShowRunMessages(se::TExportResult AResult)
{
    const QString failure = FExporter->LastMessage();
    QStringList warnings;
    if (AResult != se::erSuccess) {
        // The plus signs bind tighter than the conditional, so the exporter's message follows only
        // the failure text; a cancelled export shows its one sentence alone.
        FSynMemo->setPlainText(AResult == se::erCancel
                ? exportViewText("cvExportCancelled", "The export was cancelled.")
                : exportViewText("cvExportFailed", "The export failed.") + u'\n' + failure);
        // Without a finished file there is nothing to open, so the choice of finishing action is
        // hidden.
        FOnFinishActionLayout->setVisible(false);
    } else {
        LoadExportedFile();
    }
    // Warnings are gathered whatever the result was. A failed upload is one of them rather than a
    // failed export, since the local file has been written by then.
    if (!FExporter->UploadWarning().isEmpty())
        warnings.append(exportViewText("cvUploadFailed", "The file was written but not uploaded: ")
            + FExporter->UploadWarning());
    if (FExporter->ValueErrorCount() > 0)
        warnings.append(QStringLiteral("%1 values could not be computed and were left empty.")
                            .arg(FExporter->ValueErrorCount()));
    if (FExporter->BrokenValueCount() > 0)
        warnings.append(QStringLiteral("%1 values hold the delimiter or a line break and were "
                                       "written without quotes.")
                            .arg(FExporter->BrokenValueCount()));
    // The text is set even when it is empty, so nothing from an earlier run can remain in the
    // label.
    FWarnings->setText(warnings.join(u'\n'));
    FWarnings->setVisible(!warnings.isEmpty());
}

void TFrameExportPreview::LoadExportedFile()
{
    try {
        QFile file(FExporter->WriterToCSV().FileName());
        // A file that cannot be opened is only logged, and the memo keeps the text it had.
        if (!file.open(QIODevice::ReadOnly)) {
            LogStr(QStringLiteral("TFrameExportPreview.LoadExportedFile: cannot open ")
                + file.fileName());
            return;
        }
        // The size is tested before reading, so a huge file is never loaded into memory. A file of
        // exactly the limit is still shown.
        if (file.size() > kMaxPreviewBytes) {
            FSynMemo->setPlainText(exportViewText("cvFileIsTooLargeForPreviewAndItWasNotLoaded.",
                "File is too large to preview, so it was not loaded."));
            return;
        }
        // The bytes are decoded as UTF-8 for display, whatever character set the file was written
        // in.
        FSynMemo->setPlainText(QString::fromUtf8(file.readAll()));
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFrameExportPreview.LoadExportedFile"));
    }
}

// Opens what the user chose and then remembers the choice for the next export of the same model.
// GoNextPage calls this only for file exports outside configuration creation mode, so creating a
// configuration leaves the remembered choice alone.
void TFrameExportPreview::ExecuteOnFinishAction()
{
    const int index = FAfterExitRadioGroup->checkedId();
    const QString fileName = FExporter->WriterToCSV().FileName();
    if (index == 1) {
        urlOpenerSlot()(QUrl::fromLocalFile(fileName), true);
    } else if (index == 2 && QFileInfo::exists(fileName)) {
        // When no application opens the file, the user is told and gets its folder instead. That
        // second call passes false because it already names the folder itself and needs no file
        // selected in it.
        if (!urlOpenerSlot()(QUrl::fromLocalFile(fileName), false)) {
            ImportWizardAttention(fillPercentS(
                exportViewText("cvUnableToOpenFile", "Unable to open file \"%s\"."), fileName));
            urlOpenerSlot()(QUrl::fromLocalFile(QFileInfo(fileName).absolutePath()), false);
        }
    }
    TConfigItem* profile = Fci && Fci->smc() ? Fci->smc()->Profile() : nullptr;
    // checkedId gives -1 when no button is checked, and that value must not be stored.
    if (profile != nullptr && index >= 0)
        profile->SetCustomSetting(ActionSettingName(), QString::number(index));
}

bool TFrameExportPreview::TrySaveConfig()
{
    return FFrameSaveConfig->TrySaveConfig(FExporter->ConfigCreationMode());
}

// --- The view ----------------------------------------------------------------

TExportView::TExportView(
    QObject* AOwner, TSharedExporterBase* AExporter, TOnExit AOnExit, QWidget* AParent)
    : TSharedImportExportViewBase(AOwner, std::move(AOnExit), AParent), FExporter(AExporter)
{
    // These callbacks capture the view, while the exporter belongs to the caller and can outlive
    // it. Any callback added here must also be cleared in the destructor.
    FExporter->SetOnLoadConfig([this] { LoadFrames(); });
    FExporter->SetOnExportProgressChange(
        [this](int APos, int ATotal) { return ExportProgressChange(APos, ATotal); });
    FExporter->ModelExportData()->SetExtendedExpressionApproval(
        [this](const QList<se::TExportFieldInfo>& AFields) { return ApproveCarriedSql(AFields); });
}

// Empty functions replace the callbacks, because the exporter would otherwise keep calling into a
// view that no longer exists.
TExportView::~TExportView()
{
    FExporter->SetOnLoadConfig({});
    FExporter->SetOnExportProgressChange({});
    FExporter->ModelExportData()->SetExtendedExpressionApproval({});
}

// The question lists each column's caption with its full expression below it, so the user sees
// exactly which SQL is about to run. Only a confirmed question returns true.
bool TExportView::ApproveCarriedSql(const QList<se::TExportFieldInfo>& AFields)
{
    QString text = SharedCV(QStringLiteral("cvExportCarriedSqlQuestionHead"),
        QStringLiteral("The loaded configuration computes these columns with SQL queries that "
                       "run on the shop for every exported record:"));
    for (const se::TExportFieldInfo& info : AFields)
        text += QStringLiteral("\n\n") + info.Caption + QStringLiteral(":\n") + info.Expression;
    text += QStringLiteral("\n\n")
        + SharedCV(QStringLiteral("cvExportCarriedSqlQuestion"),
            QStringLiteral("Do you want to run them? Without them these columns stay empty."));
    return ImportWizardConfirm(FTbPageControl, text);
}

// QList::value gives null for an index without a page, which is the case for every page until
// CreatePages has run.
TTbTabSheetBase* TExportView::Page(TPage APage) const
{
    return FPages.value(int(APage));
}

// Gives -1 for a sheet that is not one of the wizard's pages. GoToPage then skips the delimiter
// and field checks, as they apply only to later positions.
int TExportView::PageIndex(TTbTabSheetBase* ASheet) const
{
    return int(FPages.indexOf(ASheet));
}

TFrameExportOptions* TExportView::CreateOptionsFrame(QWidget* AParent)
{
    return new TFrameExportOptions(AParent, FExporter);
}

// The order of the appends is a contract: Page uses the TPage value as an index into FPages, and
// the navigation compares the same values with the active page index. A new page needs its place
// both here and in the enumeration, and its own case in the switches below.
void TExportView::CreatePages()
{
    TTbTabSheetBase* target = AddPage(exportViewText("cvFileForExport", "File for export"),
        QStringLiteral("si_file_for_export_32_png"), true);
    FFrameSelectTarget = new TFrameExportSelectTarget(target, FExporter);
    target->LayoutControl()->addWidget(FFrameSelectTarget);
    FPages.append(target);

    TTbTabSheetBase* delimiter = AddPage(exportViewText("cvCsvDelimiter", "CSV delimiter"),
        QStringLiteral("si_csv_text_32_png"), true);
    // Without a factory, or when it makes no frame, this page stays empty and FFrameDelimiter
    // stays null. That is why loading, posting and checking each test it first.
    if (IImportFrameFactory* factory = ImportFrameFactory())
        FFrameDelimiter = factory->CreateDelimiterFrame(delimiter, true);
    // The delimiter frame places itself in a page without a layout.
    if (FFrameDelimiter != nullptr && delimiter->layout() == nullptr)
        delimiter->LayoutControl()->addWidget(FFrameDelimiter->FrameWidget());
    FPages.append(delimiter);

    TTbTabSheetBase* fields = AddPage(exportViewText("cvFieldsToExport", "Fields to export"),
        QStringLiteral("si_database_32_png"), true);
    FFrameFields = new TFrameSharedExportFields(fields, FExporter->ModelExportData());
    fields->LayoutControl()->addWidget(FFrameFields);
    FPages.append(fields);

    TTbTabSheetBase* options = AddPage(exportViewText("cvExportOption", "Export options"),
        QStringLiteral("si_options_2_32_png"), true);
    FFrameOptions = CreateOptionsFrame(options);
    options->LayoutControl()->addWidget(FFrameOptions);
    FPages.append(options);

    TTbTabSheetBase* results =
        AddPage(exportViewText("cvExportResultsPreview", "Export results preview"), {}, false);
    FFrameExportPreview = new TFrameExportPreview(results, FExporter);
    results->LayoutControl()->addWidget(FFrameExportPreview);
    FPages.append(results);
}

// Runs when the exporter reports a loaded configuration and refreshes every input page from the
// job. The results page is not included, as PrepareFrame fills it after the run.
void TExportView::LoadFrames()
{
    FFrameSelectTarget->LoadFromExporter();
    if (FFrameDelimiter != nullptr) {
        FFrameDelimiter->SetDelimeterSetting(FExporter->WriterToCSV().DelimeterSetting());
        FFrameDelimiter->SetItIsExport(true);
    }
    // The argument tells the fields page whether the job currently works with a named
    // configuration.
    FFrameFields->LoadFromExporter(!FExporter->CurrentConfig().isEmpty());
    FFrameOptions->Load();
}

// Copies the pages into the job, the reverse of LoadFrames, unless the exporter refuses changes at
// the moment.
void TExportView::PostSettings()
{
    if (!FExporter->CanPostSettings())
        return;
    // The target page goes first because its Post sets the export target, and the delimiter
    // condition below reads that target.
    FFrameSelectTarget->Post();
    if (FExporter->ExportTarget() == se::etCSV && FFrameDelimiter != nullptr)
        FExporter->WriterToCSV().SetDelimeterSetting(FFrameDelimiter->DelimeterSetting());
    FFrameOptions->Post();
}

void TExportView::ClickTile(TPage APage)
{
    DoTileClick(TileOf(Page(APage)));
}

// Forward moves are checked page by page, and the first page that fails becomes the active one. A
// jump from the target straight to the options tests the target, the delimiter and the fields in
// that order, while going to the delimiter page tests only the target.
void TExportView::GoToPage(TTbTabSheetBase* ASheet)
{
    const int target = PageIndex(ASheet);
    const int active = FTbPageControl->ActivePageIndex();
    // The check is silent once the user is past the target page. Leaving the target page itself
    // lets the source frame speak up, except in configuration creation mode.
    if (!FFrameSelectTarget->Check(pgTarget < active)) {
        FTbPageControl->SetActivePage(Page(pgTarget));
        return;
    }
    if (target > pgDelimiter && FFrameDelimiter != nullptr
        && !FFrameDelimiter->IsValideSettings(true)) {
        FTbPageControl->SetActivePage(Page(pgDelimiter));
        return;
    }
    if (target > pgFields && !FFrameFields->Check()) {
        FTbPageControl->SetActivePage(Page(pgFields));
        return;
    }
    TSharedImportExportViewBase::GoToPage(ASheet);
}

// Repeats the test as long as the user chooses to try again, which gives time to close the file in
// another program. False means that the user gave up, and the wizard then stays on the options
// page. An online sheet has no local file to test.
bool TExportView::CheckTargetFile()
{
    if (FExporter->ExportTarget() == se::etGSheet)
        return true;
    const QString path = FExporter->WriterToCSV().FileName();
    for (;;) {
        // Only whether the file can be replaced: the old file stays until a
        // run that succeeds puts the new one in its place.
        QString error;
        if (FExporter->CheckTargetFile(error))
            return true;
        LogStr(QStringLiteral("The export target %1 cannot be written: %2").arg(path, error));
        const QString text =
            fillPercentS(exportViewText("cvCannotCreateFileTryAgain",
                             "Cannot create file \"%s\". The process cannot access "
                             "the file because it is being used by another process. "
                             "Please close the file and click \"Try Again\" button."),
                path);
        if (!ImportWizardTryAgain(FTbPageControl, text))
            return false;
    }
}

void TExportView::GoNextPage()
{
    switch (FTbPageControl->ActivePageIndex()) {
    case pgTarget:
        // The target is set before the move because Check, called from GoToPage, tests the file
        // only for a CSV target.
        FExporter->SetExportTarget(se::etCSV);
        GoToPage(Page(pgDelimiter));
        break;
    case pgDelimiter:
        GoToPage(Page(pgFields));
        break;
    case pgFields:
        GoToPage(Page(pgOptions));
        break;
    case pgOptions:
        if (!CheckTargetFile())
            return;
        // The timer is stopped and disconnected before the export begins, so no timeout of it is
        // handled while the job is running or while the results are shown.
        FPostTimer->stop();
        FPostTimer->disconnect();
        // The export runs to its end while this argument is evaluated, so the results page is
        // already filled when it becomes active. Configuration creation passes success without
        // running anything.
        FFrameExportPreview->PrepareFrame(
            FExporter->ConfigCreationMode() ? se::erSuccess : FExporter->ExecuteExport(false));
        FTbPageControl->SetActivePage(Page(pgResults));
        break;
    case pgResults:
        if (FExporter->ConfigCreationMode()) {
            // If the configuration was not saved, the wizard stays open on this page, so the
            // settings are not lost.
            if (!FFrameExportPreview->TrySaveConfig())
                return;
        } else if (FExporter->ExportTarget() != se::etGSheet) {
            FFrameExportPreview->ExecuteOnFinishAction();
        }
        TSharedImportExportViewBase::GoNextPage();
        break;
    default:
        break;
    }
}

// Going back sets the page directly and skips the checks in GoToPage, so the user can leave a page
// with unfinished input. From the fields page an online-sheet export skips the CSV delimiter page.
// The first page and the results page have no step back, and after a run the options cannot be
// reached this way.
void TExportView::GoPreviousPage()
{
    switch (FTbPageControl->ActivePageIndex()) {
    case pgDelimiter:
        FTbPageControl->SetActivePage(Page(pgTarget));
        break;
    case pgFields:
        FTbPageControl->SetActivePage(
            Page(FExporter->ExportTarget() == se::etGSheet ? pgTarget : pgDelimiter));
        break;
    case pgOptions:
        FTbPageControl->SetActivePage(Page(pgFields));
        break;
    default:
        break;
    }
}

// The base class updates the buttons first, and the caption and icon set here then replace its
// choice. The button names what the click will do: "Export" where GoNextPage starts the run, and
// "Save" or "Finish" on the last page, depending on the mode.
void TExportView::UpdateNavigation()
{
    TSharedImportExportViewBase::UpdateNavigation();
    const bool creation = FExporter->ConfigCreationMode();
    switch (FTbPageControl->ActivePageIndex()) {
    case pgOptions:
        if (!creation) {
            FButtonNext->SetCaption(exportViewText("cvExport", "Export"));
            FButtonNext->setIcon(SharedIcon(QStringLiteral("si_pagination_goto_last_page_32_png")));
            return;
        }
        FButtonNext->SetCaption(exportViewText("cvNext", "Next"));
        return;
    case pgResults:
        FButtonNext->SetCaption(
            creation ? exportViewText("cvSave", "Save") : exportViewText("cvFinish", "Finish"));
        FButtonNext->setIcon(SharedIcon(QStringLiteral("si_exit_32_png")));
        return;
    default:
        FButtonNext->SetCaption(exportViewText("cvNext", "Next"));
        FButtonNext->setIcon(SharedIcon(QStringLiteral("si_pagination_goto_next_page_32_png")));
        return;
    }
}

// Tells the exporter whether Cancel was pressed. The window is created by the first call that
// still has work left: for 100 records, a call with 0 opens it, one with 50 updates it and one
// with 100 closes it. An export whose first call already reports the total never opens a window.
bool TExportView::ExportProgressChange(int APos, int ATotal)
{
    const QString label =
        exportViewText("cvdOfTotaldRecordsExported", "%d of total %d records were exported");
    if (!FProgress) {
        if (APos < ATotal) {
            FProgress.reset(
                TfmProgressDual::CreateForm_1Progress(exportViewText("cvProgress", "Progress")));
            FProgress->StartFirstProcess(ATotal, APos, label);
        }
        return false;
    }
    // The button is read before the window may be destroyed below, so a cancel pressed at the very
    // end is still reported.
    const bool cancelled = FProgress->CancelButtonPressed();
    if (APos >= ATotal)
        FProgress.reset();
    else if (!cancelled)
        FProgress->ChangeProgressFirst(APos, label);
    return cancelled;
}

// --- The dialog ----------------------------------------------------------------

TExportDialog::TExportDialog(
    QWidget* AOwner, const TViewClass& AViewClass, TSharedExporterBase* AExporter)
    : TConnectionInfoDialog(AOwner, exportViewText("cvExportWizard", "Export wizard")),
      FExporter(AExporter)
{
    setSizeGripEnabled(true);
    // The view has its own navigation buttons, so the dialog's standard button bar is not needed.
    if (pnlDialogBottom())
        pnlDialogBottom()->hide();
    setMinimumSize(1100, 700);
    setWindowTitle(AExporter->ModelExportData()->EntityCaption());
    // When the view ends, the dialog closes with mrOk, and this is the result that CanClose
    // accepts without asking.
    FView = AViewClass(
        this, AExporter, [this](TSharedImportExportViewBase*) { SetModalResult(mrOk); },
        ContentPanel());
    if (TGoogleAnalyticTracker* tracker = AnalyticTrackerIfCreated())
        tracker->SendEvent(TActionTypes::atOpen,
            QStringLiteral("TExportDialog") + AExporter->ModelExportData()->EntityName());
}

TExportDialog::~TExportDialog()
{
    // The view is deleted here, while the dialog is still complete; its destructor takes its
    // callbacks off the exporter.
    delete FView;
}

// The model's class name makes the settings separate for each kind of export.
QString TExportDialog::GetSettingsName() const
{
    return QStringLiteral("TExportDialogTSharedExporterBase") + ExportModelClassName(*FExporter);
}

bool TExportDialog::CanClose(int AResult)
{
    // Every way out other than finishing the wizard asks first. After a yes, or after finishing,
    // the base class still has the last word.
    if (AResult != mrOk
        && !ImportWizardConfirm(this,
            exportViewText(
                "cvDoYouWantToCloseExportWizard?", "Do you want to close export wizard ?")))
        return false;
    return TConnectionInfoDialog::CanClose(AResult);
}

// Returns true only when the wizard was finished. The dialog lives on the stack and keeps a
// pointer to the exporter, so the caller must keep the exporter alive until this returns.
bool TExportDialog::Run(
    QWidget* AOwner, TSharedExporterBase* AExporter, const TViewClass& AViewClass)
{
    TExportDialog dialog(AOwner, AViewClass, AExporter);
    // The splash is hidden before the modal loop starts, as it could otherwise stay in front of
    // the dialog.
    TfmConnectionSplash::HideSplash();
    return dialog.ShowModalOK();
}

}  // namespace tb
