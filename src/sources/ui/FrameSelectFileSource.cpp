/*
 * Lets the user say where an import reads from or an export writes to: a local file, a web
 * address, an FTP server or an attached spreadsheet. The controls, FSettings and FLogic describe
 * the same choice; methods that need current values copy the controls to the settings, let the
 * settings or the logic work, and copy back what changed. The logic reaches the user through hooks
 * into the frame. FLoadingControls and FGSheetsSkipChange mute the signals that filling controls
 * sets off, and UpdateLayout shows the rows that fit the dialog type and the source.
 */
#include "sources/ui/FrameSelectFileSource.h"

#include "app/MessageDialogs.h"
#include "app/UiServices.h"
#include "foundation/Exception.h"
#include "foundation/LogFacade.h"
#include "settings/FileTransferService.h"
#include "sources/FileSourceGSheets.h"
#include "sources/FileSourceTexts.h"
#include "sources/ui/FrameHttpSslSettings.h"
#include "sources/ui/FrameSelectFile.h"
#include "sources/ui/SourceProgressWindow.h"
#include "ui/ComboBoxFilePathAutoComplete.h"
// The popup button's header needs the menu class whole.
#include <QtWidgets/QMenu>

#include "ui/EditPopupButton.h"

#include <QtCore/QFileInfo>
#include <QtWidgets/QApplication>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QStyle>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace tb {

namespace {

QToolButton* sourceEllipsis(const QString& AName, QWidget* AParent)
{
    auto* button = new QToolButton(AParent);
    button->setObjectName(AName);
    button->setText(QStringLiteral("..."));
    return button;
}

QComboBox* sourceHistoryCombo(const QString& AName, QWidget* AParent)
{
    auto* box = new QComboBox(AParent);
    box->setObjectName(AName);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return box;
}

// Adding the widgets to the row's layout makes the row their parent, whatever parent they were
// created with, so hiding the row hides them all. The widget at AStretchAt takes the spare width;
// an index past the end gives no widget a stretch.
QWidget* sourceRow(QWidget* AParent, std::initializer_list<QWidget*> AWidgets, int AStretchAt = 0)
{
    auto* row = new QWidget(AParent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    int i = 0;
    for (QWidget* widget : AWidgets)
        layout->addWidget(widget, i++ == AStretchAt ? 1 : 0);
    return row;
}

QStringList sourceComboItems(const QComboBox* ABox)
{
    QStringList items;
    for (int i = 0; i < ABox->count(); ++i)
        items << ABox->itemText(i);
    return items;
}

void sourceSetComboItems(QComboBox* ABox, const QStringList& AItems)
{
    // In an editable box, clear empties the text and adding items puts the first one in, so the
    // text is kept and put back. Signals stay blocked so that no handler sees the steps between.
    const QString text = ABox->currentText();
    const QSignalBlocker block(ABox);
    ABox->clear();
    ABox->addItems(AItems);
    ABox->setEditText(text);
}

// A null ext leaves the default extension as found so far. The CSV row uses it, since
// SourceDialogFilter deals with the CSV extension on its own after the loop.
struct TSourceKindFilter {
    TDialogFileType type;
    const char* filter;  // the name of its text
    const char* mask;
    const char* ext;
};

// The order the filters are put in front of each other.
constexpr TSourceKindFilter kSourceKindFilters[] = {
    {dftODS, "cvODSFilter", "*.ods", "ods"},
    {dftXLS, "cvXLSFilter", "*.xls", "xls"},
    {dftXLSX, "cvXLSXFilter", "*.xlsx", "xlsx"},
    {dftZIP, "cvZIPFilter", "*.zip", "zip"},
    {dftSQL, "cvSQLFilter", "*.sql", "sql"},
    {dftXML, "cvXMLFilter", "*.xml", "xml"},
    {dftCSV, "cvCSVFilter", "*.csv", nullptr},
    {dftTXT, "cvTXTFilter", "*.txt", "txt"},
};

// Runs the storing or restoring of the frame's settings; a failure is
// logged under the method's name and the host goes on.
template <class F> void logFailure(const char* AMethod, F&& ABody)
{
    try {
        ABody();
    } catch (...) {
        LogException(std::current_exception(),
            QStringLiteral("TFrameSelectFileSource.") + QLatin1String(AMethod));
    }
}

// The settings object's view of a form storage.
TFileSourceFormStore formStore(TFormStorage& AStorage)
{
    // Both functions refer to AStorage itself and not to a copy, so the result must be used while
    // the storage exists; the callers here use it within a single call.
    return {[&AStorage](const QString& AName, const QVariant& ADefault) {
                return AStorage.ReadValue(AName, ADefault);
            },
        [&AStorage](
            const QString& AName, const QVariant& AValue) { AStorage.WriteValue(AName, AValue); }};
}

}  // namespace

// For CSV and TXT, the CSV filter goes in front of "All files", TXT in front of that, and the
// combined filter with *.csv;*.txt in front of them all. The extension goes from csv to txt and
// back to csv by the rule after the loop. Without CSV the last matching row decides, so ODS with
// XLSX gives xlsx. With no types, "All files" and csv remain.
QString SourceDialogFilter(TDialogFileTypes ATypes, QString* ADefaultExt)
{
    QString filter = QStringLiteral("All files (*.*)|*.*");
    QStringList masks;
    QString ext = QStringLiteral("csv");
    int kinds = 0;
    for (const TSourceKindFilter& kind : kSourceKindFilters) {
        if (!ATypes.Contains(kind.type))
            continue;
        ++kinds;
        filter = FileSourceText(QLatin1String(kind.filter)) + QLatin1Char('|') + filter;
        masks << QLatin1String(kind.mask);
        if (kind.ext != nullptr)
            ext = QLatin1String(kind.ext);
    }
    // CSV wins the default extension whenever it is offered.
    if (ATypes.Contains(dftCSV))
        ext = QStringLiteral("csv");
    // With a single kind, the combined filter would only repeat it.
    if (kinds > 1 && !masks.isEmpty()) {
        const QString list = masks.join(QLatin1Char(';'));
        filter = FileSourceText(QStringLiteral("cvAllFiltered"), {list, list}) + QLatin1Char('|')
            + filter;
    }
    if (ADefaultExt)
        *ADefaultExt = ext;
    return filter;
}

// --- TSourceRadioGroup -----------------------------------------------------------------

TSourceRadioGroup::TSourceRadioGroup(
    const QString& ACaption, const QStringList& AItems, QWidget* AParent)
    : QGroupBox(ACaption, AParent), FLayout(new QVBoxLayout(this)), FGroup(new QButtonGroup(this))
{
    for (const QString& item : AItems)
        AddItem(item);
    // A change toggles two buttons, the old one off and the new one on. Passing on only the second
    // gives one signal per change.
    connect(FGroup, &QButtonGroup::idToggled, this, [this](int AId, bool AOn) {
        if (AOn)
            emit itemIndexChanged(AId);
    });
}

int TSourceRadioGroup::ItemIndex() const
{
    // The group gives -1 while no button is checked, and the callers turn that into their first
    // choice.
    return FGroup->checkedId();
}

void TSourceRadioGroup::SetItemIndex(int AIndex)
{
    // value gives a null pointer for an index outside the list, so asking for an item that is not
    // there, such as the spreadsheet while none is attached, leaves the choice alone.
    if (QRadioButton* button = FButtons.value(AIndex))
        button->setChecked(true);
}

QString TSourceRadioGroup::ItemCaption(int AIndex) const
{
    QRadioButton* button = FButtons.value(AIndex);
    return button ? button->text() : QString();
}

void TSourceRadioGroup::AddItem(const QString& ACaption)
{
    auto* button = new QRadioButton(ACaption, this);
    button->setObjectName(
        objectName() + QStringLiteral("_Item") + QString::number(FButtons.size()));
    // The ID is the position the button is about to get, since the list grows only afterwards. ID
    // and position must stay equal, because ItemIndex returns the ID and the other methods take it
    // as a position.
    FGroup->addButton(button, int(FButtons.size()));
    FLayout->addWidget(button);
    FButtons << button;
}

void TSourceRadioGroup::RemoveItem(int AIndex)
{
    if (AIndex < 0 || AIndex >= FButtons.size())
        return;
    const bool wasChecked = FButtons[AIndex]->isChecked();
    QRadioButton* button = FButtons.takeAt(AIndex);
    FGroup->removeButton(button);
    delete button;
    // Brings the IDs back in step with the positions: when item 1 of three is removed, the button
    // with ID 2 moves to position 1 and gets ID 1.
    for (int i = AIndex; i < FButtons.size(); ++i)
        FGroup->setId(FButtons[i], i);
    // Removing the checked button leaves none checked, so the first one takes over, which also
    // sends itemIndexChanged.
    if (wasChecked && !FButtons.isEmpty())
        SetItemIndex(0);
}

// --- TFrameSelectFileSource ------------------------------------------------------------

TFrameSelectFileSource::TFrameSelectFileSource(QWidget* AParent)
    : TCustomBaseFrame(AParent), FSettings(std::make_unique<TFileSourceSettings>())
{
    setObjectName(QStringLiteral("FrameSelectFileSource"));
    // The logic gets a bare pointer to the settings owned by this frame, so both work on the same
    // values, and the settings must exist as long as the logic uses them.
    FLogic = std::make_unique<TFileSourceLogic>(FSettings.get());
    // The rows are made but not yet chosen for a dialog type; in a frame made by CreateFrame,
    // SetFrameDialogType does that through UpdateLayout.
    BuildControls();
    InstallHooks();
}

TFrameSelectFileSource::~TFrameSelectFileSource()
{
    try {
        // Done in the destructor body, while the child widgets still exist, because detaching
        // works on them and has to take the account frame out before Qt deletes the children. An
        // exception must not leave a destructor, so it is only logged.
        SetFileSourceGSheets(nullptr);
    } catch (...) {
        LogException(std::current_exception(), QStringLiteral("TFrameSelectFileSource.Destroy"));
    }
}

TFrameSelectFileSource* TFrameSelectFileSource::CreateFrame(
    QWidget* AParent, TDialogType ADialogType)
{
    auto* frame = CreateBaseFrame<TFrameSelectFileSource>(AParent);
    // A failure in here is logged and the frame is returned all the same, perhaps only partly set
    // up.
    try {
        // The name is copied once, so renaming the frame later does not change ComponentName.
        frame->FSettings->ComponentName = frame->objectName();
        frame->SetFileTypes(TFileSourceHelper::ImportFileTypes());
        frame->SetFrameDialogType(ADialogType);
    } catch (...) {
        LogException(
            std::current_exception(), QStringLiteral("TFrameSelectFileSource.CreateFrame"));
    }
    return frame;
}

TFrameSelectFileSource* TFrameSelectFileSource::CreateFrameCSV(
    QWidget* AParent, TDialogType ADialogType)
{
    auto* frame = CreateFrame(AParent, ADialogType);
    // Replaces the import types that CreateFrame has set, and with them the dialog filter and the
    // default extension.
    frame->SetFileTypes(TFileSourceHelper::CsvFileTypes());
    return frame;
}

TFrameSelectFileSource* TFrameSelectFileSource::CreateFrameSQL(
    QWidget* AParent, TDialogType ADialogType)
{
    auto* frame = CreateFrame(AParent, ADialogType);
    frame->SetFileTypes(TFileSourceHelper::SqlFileTypes());
    return frame;
}

void TFrameSelectFileSource::BuildControls()
{
    auto* root = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    FimgSource = new QLabel(this);
    FimgSource->setObjectName(QStringLiteral("imgSource"));
    FlFrameHint = new QLabel(this);
    FlFrameHint->setObjectName(QStringLiteral("lFrameHint"));
    FlFrameHint->setWordWrap(true);
    top->addWidget(FimgSource, 0, Qt::AlignTop);
    top->addWidget(FlFrameHint, 1);
    root->addLayout(top);

    auto* choices = new QHBoxLayout;
    // The items stand in the order of TFileSource, because the item index is cast to that type and
    // back. A fourth item, the spreadsheet, comes and goes with SetFileSourceGSheets.
    FChoiceSourceCB = new TSourceRadioGroup(QStringLiteral("Select import source"),
        {QStringLiteral("Local file"), QStringLiteral("HTTP URL to file"),
            QStringLiteral("FTP URL to file")},
        this);
    FChoiceSourceCB->setObjectName(QStringLiteral("ChoiceSourceCB"));
    FChoiceSourceCB->SetItemIndex(0);
    FChoiceTargetCB = new TSourceRadioGroup(
        QStringLiteral("Select export target"), {QStringLiteral("Local file")}, this);
    FChoiceTargetCB->setObjectName(QStringLiteral("ChoiceTargetCB"));
    FChoiceTargetCB->SetItemIndex(0);
    choices->addWidget(FChoiceSourceCB);
    choices->addWidget(FChoiceTargetCB);
    choices->addStretch();
    root->addLayout(choices);

    // Local file.
    FLocalGroup = new QGroupBox(QStringLiteral("Select file"), this);
    FLocalGroup->setObjectName(QStringLiteral("LocalFileGroup"));
    FeditFileName = sourceHistoryCombo(QStringLiteral("editFileName"), FLocalGroup);
    FbtSelectLocalFile = sourceEllipsis(QStringLiteral("btSelectLocalFile"), FLocalGroup);
    auto* localRow = new QHBoxLayout(FLocalGroup);
    localRow->addWidget(FeditFileName, 1);
    localRow->addWidget(FbtSelectLocalFile);
    root->addWidget(FLocalGroup);
    FComboBoxFilePathAutoComplete = new TComboBoxFilePathAutoComplete(FeditFileName);

    // Web address.
    FedtHTTPFilePath = sourceHistoryCombo(QStringLiteral("edtHTTPFilePath"), this);
    auto* httpCaption = new QLabel(QStringLiteral("URL to file"), this);
    httpCaption->setBuddy(FedtHTTPFilePath);
    FHttpRow = sourceRow(this, {httpCaption, FedtHTTPFilePath}, 1);
    FHttpRow->setObjectName(QStringLiteral("HttpRow"));
    root->addWidget(FHttpRow);

    // FTP settings.
    FFtpGroup = new QGroupBox(QStringLiteral("FTP settings"), this);
    FFtpGroup->setObjectName(QStringLiteral("FtpSettingsGroup"));
    auto* ftp = new QFormLayout(FFtpGroup);
    FedtFTPServerAddress = sourceHistoryCombo(QStringLiteral("edtFTPServerAddress"), FFtpGroup);
    FcbFTPProtocol = new QComboBox(FFtpGroup);
    FcbFTPProtocol->setObjectName(QStringLiteral("cbFTPProtocol"));
    // The order must match TFileProtocol, since ControlsToSettings casts the item index to it and
    // SettingsToControls casts the protocol back to an index.
    FcbFTPProtocol->addItems({QStringLiteral("FTP"), QStringLiteral("SFTP"), QStringLiteral("FTPS"),
        QStringLiteral("FTPES")});
    FseFTPPort = new QSpinBox(FFtpGroup);
    FseFTPPort->setObjectName(QStringLiteral("seFTPPort"));
    FseFTPPort->setRange(0, 65535);
    FseFTPPort->setValue(21);
    FedtFTPLogin = sourceHistoryCombo(QStringLiteral("edtFTPLogin"), FFtpGroup);
    FedtFTPPassword = new QLineEdit(FFtpGroup);
    FedtFTPPassword->setObjectName(QStringLiteral("edtFTPPassword"));
    FedtFTPPassword->setEchoMode(QLineEdit::Password);
    FcbUsePassiveMode =
        new QCheckBox(QStringLiteral("Use passi&ve mode (recommended) "), FFtpGroup);
    FcbUsePassiveMode->setObjectName(QStringLiteral("cbUsePassiveMode"));
    FcbUsePassiveMode->setChecked(true);
    FeditTimeout = new QSpinBox(FFtpGroup);
    FeditTimeout->setObjectName(QStringLiteral("editTimeout"));
    FeditTimeout->setRange(0, 3600);
    FeditTimeout->setSuffix(QStringLiteral(" sec"));
    ftp->addRow(QStringLiteral("Server address"), FedtFTPServerAddress);
    ftp->addRow(QStringLiteral("Protocol"),
        sourceRow(FFtpGroup,
            {FcbFTPProtocol, new QLabel(QStringLiteral("Port"), FFtpGroup), FseFTPPort}));
    ftp->addRow(QStringLiteral("Login"), FedtFTPLogin);
    ftp->addRow(QStringLiteral("Password"), FedtFTPPassword);
    ftp->addRow(QString(), FcbUsePassiveMode);
    ftp->addRow(QStringLiteral("Timeout"), FeditTimeout);
    root->addWidget(FFtpGroup);
    FedtFTPFilePath = new QLineEdit(this);
    FedtFTPFilePath->setObjectName(QStringLiteral("edtFTPFilePath"));
    FbtFTPFilePath = sourceEllipsis(QStringLiteral("btFTPFilePath"), this);
    FFtpFileRow = sourceRow(this,
        {new QLabel(QStringLiteral("File name (with path)"), this), FedtFTPFilePath,
            FbtFTPFilePath},
        1);
    FFtpFileRow->setObjectName(QStringLiteral("FtpFileRow"));
    root->addWidget(FFtpFileRow);

    // Upload after export.
    FcbUploadToFTP = new QCheckBox(QStringLiteral("Upload file via FTP"), this);
    FcbUploadToFTP->setObjectName(QStringLiteral("cbUploadToFTP"));
    root->addWidget(FcbUploadToFTP);
    FbeUploadFTPPath = new QLineEdit(this);
    FbeUploadFTPPath->setObjectName(QStringLiteral("beUploadFTPPath"));
    FbtUploadFTPPath = sourceEllipsis(QStringLiteral("btUploadFTPPath"), this);
    FUploadRow = sourceRow(this,
        {new QLabel(QStringLiteral("FTP Directory"), this), FbeUploadFTPPath, FbtUploadFTPPath}, 1);
    FUploadRow->setObjectName(QStringLiteral("UploadRow"));
    root->addWidget(FUploadRow);

    // Charset.
    FeditCharset = new QComboBox(this);
    FeditCharset->setObjectName(QStringLiteral("editCharset"));
    FeditCharset->addItems(TFileSourceSettings::CharsetCaptions());
    FeditCharset->setCurrentIndex(0);
    // Index 2 lies past the two widgets, so neither of them is given a stretch.
    FCharsetRow =
        sourceRow(this, {new QLabel(QStringLiteral("File charset"), this), FeditCharset}, 2);
    FCharsetRow->setObjectName(QStringLiteral("CharsetRow"));
    root->addWidget(FCharsetRow);

    // HTTPS options.
    FHttpSslSettingsPanel = new QGroupBox(QStringLiteral("SSL Settings"), this);
    FHttpSslSettingsPanel->setObjectName(QStringLiteral("HttpSslSettingsPanel"));
    // The layout installs itself on the panel through its parent argument, and layout() fetches it
    // below. CreateFrame's result may be null here, and the later uses of the SSL frame test for
    // that as well.
    new QVBoxLayout(FHttpSslSettingsPanel);
    FFrameHttpSslSettings = TFrameHttpSslSettings::CreateFrame(FHttpSslSettingsPanel);
    if (FFrameHttpSslSettings)
        FHttpSslSettingsPanel->layout()->addWidget(FFrameHttpSslSettings);
    root->addWidget(FHttpSslSettingsPanel);

    // The sheet source.
    FCloudGroup = new QGroupBox(QStringLiteral("Google spreadsheet"), this);
    FCloudGroup->setObjectName(QStringLiteral("CloudGroup"));
    auto* cloud = new QVBoxLayout(FCloudGroup);
    FpnlGAccount = new QWidget(FCloudGroup);
    FpnlGAccount->setObjectName(QStringLiteral("pnlGAccount"));
    auto* accountLayout = new QVBoxLayout(FpnlGAccount);
    accountLayout->setContentsMargins(0, 0, 0, 0);
    cloud->addWidget(FpnlGAccount);
    FteCloudFile = new QLineEdit(FCloudGroup);
    FteCloudFile->setObjectName(QStringLiteral("teCloudFile"));
    FteCloudFile->setReadOnly(true);
    FbtnCloudFile = sourceEllipsis(QStringLiteral("btnCloudFile"), FCloudGroup);
    cloud->addWidget(sourceRow(FCloudGroup,
        {new QLabel(QStringLiteral("Cloud file"), FCloudGroup), FteCloudFile, FbtnCloudFile}, 1));
    FSheetTitleCB = new QComboBox(FCloudGroup);
    FSheetTitleCB->setObjectName(QStringLiteral("SheetTitleCB"));
    FbtnLoadGSheetsTitles = new QToolButton(FCloudGroup);
    FbtnLoadGSheetsTitles->setObjectName(QStringLiteral("btnLoadGSheetsTitles"));
    FbtnLoadGSheetsTitles->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    FbtnLoadGSheetsTitles->setToolTip(QStringLiteral("Refresh spreadsheet titles"));
    FSheetTitleRow = sourceRow(FCloudGroup,
        {new QLabel(QStringLiteral("Sheet title"), FCloudGroup), FSheetTitleCB,
            FbtnLoadGSheetsTitles},
        1);
    cloud->addWidget(FSheetTitleRow);
    FSheetActionGroup = new QWidget(FCloudGroup);
    FSheetActionGroup->setObjectName(QStringLiteral("SheetActionGroup"));
    auto* actions = new QHBoxLayout(FSheetActionGroup);
    actions->setContentsMargins(0, 0, 0, 0);
    // The three buttons have one parent, which makes them exclusive without a button group.
    FrbReplace = new QRadioButton(QStringLiteral("Replace sheet values"), FSheetActionGroup);
    FrbReplace->setObjectName(QStringLiteral("rbReplaceSheetValues"));
    FrbReplace->setToolTip(QStringLiteral("Replaces data of the active sheet with exported data"));
    FrbAppend = new QRadioButton(QStringLiteral("Append to sheet"), FSheetActionGroup);
    FrbAppend->setObjectName(QStringLiteral("rbAppendToSheet"));
    FrbAppend->setToolTip(QStringLiteral("Adds exported data to the end of the active sheet"));
    FrbInsert = new QRadioButton(QStringLiteral("Insert new sheet"), FSheetActionGroup);
    FrbInsert->setObjectName(QStringLiteral("rbInsertNewSheet"));
    FrbInsert->setToolTip(QStringLiteral("Creates a new sheet with exported data"));
    // Checked before the signals are connected, so the default choice does not run
    // SheetActionClicked.
    FrbReplace->setChecked(true);
    actions->addWidget(FrbReplace);
    actions->addWidget(FrbAppend);
    actions->addWidget(FrbInsert);
    actions->addStretch();
    cloud->addWidget(FSheetActionGroup);
    FedtNewSheetTitle = new QLineEdit(FCloudGroup);
    FedtNewSheetTitle->setObjectName(QStringLiteral("edtNewSheetTitle"));
    FNewSheetRow = sourceRow(FCloudGroup,
        {new QLabel(QStringLiteral("Sheet title"), FCloudGroup), FedtNewSheetTitle}, 1);
    cloud->addWidget(FNewSheetRow);
    FhlGSheets = new QLabel(
        QStringLiteral("Please be aware that Google Sheets is limited to 50.000 characters in a "
                       "single cell of a sheet. Data in those fields will be shrunk in the "
                       "destination file."),
        FCloudGroup);
    FhlGSheets->setObjectName(QStringLiteral("hlGSheets"));
    FhlGSheets->setWordWrap(true);
    FhlGSheets->setStyleSheet(
        QStringLiteral("background: #fff8dc; border: 1px solid #e0c080; padding: 4px;"));
    cloud->addWidget(FhlGSheets);
    root->addWidget(FCloudGroup);
    root->addStretch();

    connect(
        FChoiceSourceCB, &TSourceRadioGroup::itemIndexChanged, this, [this] { UpdateLayout(); });
    connect(
        FChoiceTargetCB, &TSourceRadioGroup::itemIndexChanged, this, [this] { UpdateLayout(); });
    connect(FcbUploadToFTP, &QCheckBox::toggled, this, [this] { UpdateLayout(); });
    connect(FcbFTPProtocol, &QComboBox::currentIndexChanged, this, [this] { ProtocolChanged(); });
    connect(FbtSelectLocalFile, &QToolButton::clicked, this, [this] { SelectLocalFileClick(); });
    connect(FbtFTPFilePath, &QToolButton::clicked, this, [this] { BrowseFtpClick(false); });
    connect(FbtUploadFTPPath, &QToolButton::clicked, this, [this] { BrowseFtpClick(true); });
    connect(FbtnCloudFile, &QToolButton::clicked, this, [this] { CloudFileClick(); });
    connect(
        FbtnLoadGSheetsTitles, &QToolButton::clicked, this, [this] { LoadGSheetsTitlesClick(); });
    // Clearing and filling the list changes its text too. Only a change made while the frame is
    // shown and the list is not being filled goes on to the sheet source.
    connect(FSheetTitleCB, &QComboBox::currentTextChanged, this, [this](const QString& ATitle) {
        if (FFileSourceGSheets && FGSheetsSkipChange == 0 && isVisible())
            FFileSourceGSheets->SetSheetTitle(ATitle);
    });
    // textEdited comes with typing and not with setText, so a title put in by SetGSheetsSettings
    // is not sent back to the source it came from.
    connect(FedtNewSheetTitle, &QLineEdit::textEdited, this, [this](const QString& AText) {
        if (FFileSourceGSheets && FGSheetsSkipChange == 0)
            FFileSourceGSheets->SetInsertSheetTitle(AText);
    });
    for (QRadioButton* button : {FrbReplace, FrbAppend, FrbInsert})
        connect(button, &QRadioButton::toggled, this, [this](bool AOn) {
            if (AOn)
                SheetActionClicked();
        });
}

void TFrameSelectFileSource::InstallHooks()
{
    // Through these the logic asks questions and shows hints. They keep a pointer to the frame,
    // which owns the logic, so a new hook must not be handed to something that outlives the frame.
    TFileSourceHooks& hooks = FLogic->Hooks();
    hooks.ShowHint = [this](TFileSourceControl AControl, TFileSourceHintKind AKind,
                         const QString& AText) { ShowLogicHint(AControl, AKind, AText); };
    hooks.ConfirmOverwrite = [this](const QString& AFileName) {
        return UiServicesOf(this).Questions().ConfirmOverwriteExportFile(AFileName);
    };
    hooks.RetryDelete = [this](const QString& AFileName) {
        return UiServicesOf(this).Questions().AskRetryDeleteFile(AFileName);
    };
    hooks.CreateProgress = [this]() -> std::unique_ptr<IFileSourceProgress> {
        // The logic owns the window through the returned pointer. The frame's top window is its Qt
        // parent, which gives the window-modal setting a window to block; deleting the progress
        // window takes it off that parent.
        auto progress = std::make_unique<TSourceProgressWindow>(window());
        progress->setWindowModality(Qt::WindowModal);
        return progress;
    };
    hooks.InitSpreadSheet = [this] { return InitSpreadSheet(); };
}

QWidget* TFrameSelectFileSource::HintControl(TFileSourceControl AControl) const
{
    switch (AControl) {
    case TFileSourceControl::FileName:
        return FeditFileName;
    case TFileSourceControl::HttpFilePath:
        return FedtHTTPFilePath;
    case TFileSourceControl::FtpFilePath:
        return FedtFTPFilePath;
    case TFileSourceControl::UploadFtpPath:
        return FbeUploadFTPPath;
    case TFileSourceControl::CloudFile:
        return FteCloudFile;
    case TFileSourceControl::SheetTitle:
        return FSheetTitleCB;
    case TFileSourceControl::NewSheetTitle:
        return FedtNewSheetTitle;
    // The hint goes to the control that adds an account when the source offers one, else to the
    // panel around the account frame.
    case TFileSourceControl::Account:
        if (FFileSourceGSheets && FFileSourceGSheets->AddAccountControl())
            return FFileSourceGSheets->AddAccountControl();
        return FpnlGAccount;
    }
    return FeditFileName;
}

void TFrameSelectFileSource::ShowLogicHint(
    TFileSourceControl AControl, TFileSourceHintKind AKind, const QString& AText)
{
    // Silent mode drops only the hint. InitSpreadSheet stores its text before it comes here, so
    // LastMessage can still give it to the host.
    if (SilentMode())
        return;
    QWidget* control = HintControl(AControl);
    switch (AKind) {
    case TFileSourceHintKind::Information:
        ShowHintInformation(control, QString(), AText, true, 5, {}, true);
        break;
    case TFileSourceHintKind::Warning:
        ShowHintWarning(control, QString(), AText, true, 5, {}, true);
        break;
    case TFileSourceHintKind::Error:
        ShowHintError(control, QString(), AText, true, 5, {}, true);
        break;
    }
}

TFileSourceSettings& TFrameSelectFileSource::Settings()
{
    // The caller gets the live settings. A change made through the reference does not show in the
    // controls, and the next ControlsToSettings writes the controls' values over it.
    ControlsToSettings();
    return *FSettings;
}

// Const although it writes, because the settings lie behind a pointer; this lets the getters
// refresh them before reading. With AWithSheet the sheet source is asked for its settings text as
// well, as the saving methods do; otherwise the text from before stays.
void TFrameSelectFileSource::ControlsToSettings(bool AWithSheet) const
{
    // Until SettingsToControls is done, some controls still show old values, and reading them
    // would put those over the settings being loaded.
    if (FLoadingControls > 0)
        return;
    TFileSourceSettings& s = *FSettings;
    if (s.DialogType == stOpen) {
        // No checked item gives -1 and counts as the local file. For saving, Source stays fsLocal
        // and the choice between file and spreadsheet is kept in TargetIndex.
        const int index = FChoiceSourceCB->ItemIndex();
        s.Source = index >= 0 && index <= int(fsGSheets) ? TFileSource(index) : fsLocal;
    } else {
        s.Source = fsLocal;
    }
    s.TargetIndex = std::max(0, FChoiceTargetCB->ItemIndex());
    s.TargetVisible = FFileSourceGSheets != nullptr && FFileSourceGSheets->IsSaveSource();
    s.LocalPath = FeditFileName->currentText();
    s.HttpUrl = FedtHTTPFilePath->currentText();
    s.FtpFilePath = FedtFTPFilePath->text();
    // The completion lists its matches in the box; the history is what it set aside.
    s.LocalHistory = FComboBoxFilePathAutoComplete->SavedItems();
    s.HttpHistory = sourceComboItems(FedtHTTPFilePath);
    s.ServerHistory = sourceComboItems(FedtFTPServerAddress);
    s.LoginHistory = sourceComboItems(FedtFTPLogin);
    s.FtpProtocol = TFileProtocol(std::max(0, FcbFTPProtocol->currentIndex()));
    s.FtpServer = FedtFTPServerAddress->currentText();
    s.FtpPort = FseFTPPort->value();
    s.FtpLogin = FedtFTPLogin->currentText();
    s.FtpPassword = FedtFTPPassword->text();
    s.PassiveMode = FcbUsePassiveMode->isChecked();
    s.TimeoutSec = FeditTimeout->value();
    s.Charset = FeditCharset->currentIndex() < 0
        ? fcsAuto
        : TFileSourceSettings::CharsetOfItem(FeditCharset->currentIndex());
    s.UploadToFTP = FcbUploadToFTP->isChecked();
    s.UploadFTPPath = FbeUploadFTPPath->text();
    if (AWithSheet)
        s.GSheetsSettings = FFileSourceGSheets ? FFileSourceGSheets->SaveSettings() : QString();
    if (FFrameHttpSslSettings) {
        s.SslVersion = FFrameHttpSslSettings->SslVersion();
        s.ServerNameIndication = FFrameHttpSslSettings->SNI();
    }
}

void TFrameSelectFileSource::SettingsToControls()
{
    const TFileSourceSettings& s = *FSettings;
    // Filling the controls fires their signals, and this counter makes UpdateLayout and
    // ProtocolChanged return at once. It is a counter and not a flag, so nested use works. It has
    // to go down on every way out, hence the catch that lowers it and throws on.
    ++FLoadingControls;
    try {
        // A stored spreadsheet choice is 3. With no sheet source attached the group has only items
        // 0 to 2, so the choice falls back to the local file.
        if (s.DialogType == stOpen)
            FChoiceSourceCB->SetItemIndex(
                int(s.Source) < FChoiceSourceCB->Count() ? int(s.Source) : 0);
        else
            FChoiceSourceCB->SetItemIndex(0);
        FChoiceTargetCB->SetItemIndex(s.TargetIndex < FChoiceTargetCB->Count() ? s.TargetIndex : 0);
        sourceSetComboItems(FeditFileName, s.LocalHistory);
        // ControlsToSettings takes the history from SavedItems, so the completion has to set the
        // new list aside at once, or the old history would come back with the next read.
        FComboBoxFilePathAutoComplete->SaveEditItems();
        sourceSetComboItems(FedtHTTPFilePath, s.HttpHistory);
        sourceSetComboItems(FedtFTPServerAddress, s.ServerHistory);
        sourceSetComboItems(FedtFTPLogin, s.LoginHistory);
        // The texts come after the lists, since sourceSetComboItems puts back the text that the
        // box had before.
        FeditFileName->setEditText(s.LocalPath);
        FedtHTTPFilePath->setEditText(s.HttpUrl);
        FedtFTPFilePath->setText(s.FtpFilePath);
        {
            // The stored port stays; a protocol change alone sets the default.
            const QSignalBlocker block(FcbFTPProtocol);
            FcbFTPProtocol->setCurrentIndex(int(s.FtpProtocol));
        }
        FedtFTPServerAddress->setEditText(s.FtpServer);
        FseFTPPort->setValue(s.FtpPort);
        FedtFTPLogin->setEditText(s.FtpLogin);
        FedtFTPPassword->setText(s.FtpPassword);
        FcbUsePassiveMode->setChecked(s.PassiveMode);
        FeditTimeout->setValue(s.TimeoutSec);
        const int charsetItem = TFileSourceSettings::ItemOfCharset(s.Charset);
        FeditCharset->setCurrentIndex(charsetItem < 0 ? 0 : charsetItem);
        FcbUploadToFTP->setChecked(s.UploadToFTP);
        FbeUploadFTPPath->setText(s.UploadFTPPath);
        if (FFrameHttpSslSettings) {
            FFrameHttpSslSettings->SetSslVersion(s.SslVersion);
            FFrameHttpSslSettings->SetSNI(s.ServerNameIndication);
        }
    } catch (...) {
        --FLoadingControls;
        throw;
    }
    --FLoadingControls;
    // Comes after the counter has gone down, because UpdateLayout would do nothing while it is
    // raised; SetGSheetsSettings brings a guard of its own.
    SetGSheetsSettings(s.GSheetsSettings);
    UpdateLayout();
}

void TFrameSelectFileSource::LocalAndUrlBoxesFromSettings()
{
    // The logic writes back what it made of the boxes (a normalised
    // address, a target name with its folder and extension).
    ++FLoadingControls;
    FeditFileName->setEditText(FSettings->LocalPath);
    FedtHTTPFilePath->setEditText(FSettings->HttpUrl);
    --FLoadingControls;
}

void TFrameSelectFileSource::SetFrameDialogType(TDialogType AValue)
{
    // Read while the old dialog type still applies, because ControlsToSettings takes Source from
    // the radio group only for stOpen.
    ControlsToSettings();
    FSettings->DialogType = AValue;
    if (AValue == stSave)
        FChoiceSourceCB->SetItemIndex(0);
    if (FFileSourceGSheets)
        FFileSourceGSheets->SetActionKind(AValue == stOpen ? akImport : akExport);
    UpdateLayout();
}

TFileSource TFrameSelectFileSource::FileSource() const
{
    ControlsToSettings();
    return FSettings->FileSource();
}

void TFrameSelectFileSource::SetFileSource(TFileSource AValue)
{
    // Saving knows two targets, so any source but the spreadsheet means item 0. An item that is
    // not there leaves the choice unchanged.
    if (DialogType() == stOpen)
        FChoiceSourceCB->SetItemIndex(int(AValue));
    else
        FChoiceTargetCB->SetItemIndex(AValue == fsGSheets ? 1 : 0);
}

QString TFrameSelectFileSource::FilePath() const
{
    // The call to FileSource also refreshes the settings from the controls, so the path read from
    // them below is current.
    if (FileSource() == fsGSheets)
        return FFileSourceGSheets ? FFileSourceGSheets->FileName() : QString();
    return FSettings->FilePath();
}

void TFrameSelectFileSource::SetFilePath(const QString& AValue)
{
    switch (FileSource()) {
    case fsLocal:
        FeditFileName->setEditText(AValue);
        break;
    case fsHttp:
        FedtHTTPFilePath->setEditText(AValue);
        break;
    case fsFtp:
        FedtFTPFilePath->setText(AValue);
        break;
    // The name of a cloud file comes from the sheet source, so a path set from outside is ignored
    // here.
    case fsGSheets:
        break;
    }
}

TDialogFileType TFrameSelectFileSource::FileType() const
{
    ControlsToSettings();
    return FLogic->FileType();
}

TFileCharset TFrameSelectFileSource::FileCharset() const
{
    ControlsToSettings();
    return FLogic->FileCharset();
}

void TFrameSelectFileSource::SetFileCharset(TFileCharset AValue)
{
    const int item = TFileSourceSettings::ItemOfCharset(AValue);
    FeditCharset->setCurrentIndex(item < 0 ? 0 : item);
}

TFileCharset TFrameSelectFileSource::FileCharsetSetting() const
{
    // Reads the item chosen in the box, while FileCharset asks the logic and may give another
    // answer.
    const int item = FeditCharset->currentIndex();
    return item < 0 ? fcsAuto : TFileSourceSettings::CharsetOfItem(item);
}

QString TFrameSelectFileSource::GetCharsetAsString() const
{
    ControlsToSettings();
    return FSettings->GetCharsetAsString();
}

void TFrameSelectFileSource::SetCharsetAsString(const QString& AText)
{
    // Of the controls, only the charset box is written back; the others stay as they are.
    ControlsToSettings();
    FSettings->SetCharsetAsString(AText);
    SetFileCharset(FSettings->Charset);
}

TFTPClientSettings TFrameSelectFileSource::FtpSettings() const
{
    ControlsToSettings();
    return FSettings->FtpSettings();
}

void TFrameSelectFileSource::SetFtpSettings(const TFTPClientSettings& AValue)
{
    // SettingsToControls below rewrites the controls from the settings, so what the user has typed
    // must be in the settings first, or it would be lost.
    ControlsToSettings();
    FSettings->SetFtpSettings(AValue);
    SettingsToControls();
}

bool TFrameSelectFileSource::UploadToFtp() const
{
    return FcbUploadToFTP->isChecked();
}

void TFrameSelectFileSource::SetUploadToFtp(bool AValue)
{
    FcbUploadToFTP->setChecked(AValue);
    UpdateLayout();
}

TFTPClientSettings TFrameSelectFileSource::UploadFtpSettings() const
{
    ControlsToSettings();
    return FSettings->FtpConnectionSettings();
}

void TFrameSelectFileSource::SetUploadFtpSettings(const TFTPClientSettings& AValue)
{
    // The timeout comes in a unit a thousand times larger than the one SetFtpSettings takes, so 30
    // becomes 30000. The change is made in a copy, and AValue stays as it was.
    TFTPClientSettings settings = AValue;
    settings.ConnectTimeout = AValue.ConnectTimeout * 1000;
    SetFtpSettings(settings);
}

QString TFrameSelectFileSource::UploadFtpPath() const
{
    return FbeUploadFTPPath->text();
}

void TFrameSelectFileSource::SetUploadFtpPath(const QString& AValue)
{
    FbeUploadFTPPath->setText(AValue);
}

QString TFrameSelectFileSource::FtpSettingsString() const
{
    ControlsToSettings();
    return FSettings->FtpSettingsString();
}

void TFrameSelectFileSource::SetFtpSettingsString(const QString& AValue)
{
    ControlsToSettings();
    FSettings->SetFtpSettingsString(AValue);
    SettingsToControls();
}

void TFrameSelectFileSource::SetFileTypes(TDialogFileTypes AValue)
{
    // The types go to the logic and into the dialog filter together, so that both agree on what is
    // allowed.
    FLogic->SetFileTypes(AValue);
    FFilter = SourceDialogFilter(AValue, &FDefaultExt);
}

void TFrameSelectFileSource::SetSilentMode(bool AValue)
{
    FLogic->SetSilentMode(AValue);
}

void TFrameSelectFileSource::SetShowSslSni(bool AValue)
{
    FLogic->SetShowSslSni(AValue);
    UpdateLayout();
}

void TFrameSelectFileSource::SetVisibleUploadToFTP(bool AValue)
{
    FVisibleUploadToFTP = AValue;
    UpdateLayout();
}

QString TFrameSelectFileSource::GetPreviewSettings() const
{
    ControlsToSettings();
    return FLogic->GetPreviewSettings();
}

bool TFrameSelectFileSource::DownloadFileIfNeed()
{
    try {
        // The logic sees only the settings, so the controls are copied first. The file and URL
        // boxes are written back even when the result is false, since the logic may have changed
        // them before it gave up. An exception is logged and counts as false; CanSaveFile works
        // the same way.
        ControlsToSettings();
        const bool result = FLogic->DownloadFileIfNeed();
        LocalAndUrlBoxesFromSettings();
        return result;
    } catch (...) {
        LogException(
            std::current_exception(), QStringLiteral("TFrameSelectFileSource.DownloadFileIfNeed"));
        return false;
    }
}

bool TFrameSelectFileSource::CanSaveFile()
{
    try {
        ControlsToSettings();
        const bool result = FLogic->CanSaveFile();
        LocalAndUrlBoxesFromSettings();
        return result;
    } catch (...) {
        LogException(
            std::current_exception(), QStringLiteral("TFrameSelectFileSource.CanSaveFile"));
        return false;
    }
}

bool TFrameSelectFileSource::UploadFileViaFTP_ifNeed()
{
    try {
        ControlsToSettings();
        // Override cursors form a stack, so each one set needs one restore; the catch does that
        // when the upload throws.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const bool result = FLogic->UploadFileViaFTP_ifNeed();
        QApplication::restoreOverrideCursor();
        return result;
    } catch (...) {
        QApplication::restoreOverrideCursor();
        LogException(std::current_exception(),
            QStringLiteral("TFrameSelectFileSource.UploadFileViaFTP_ifNeed()"));
        return false;
    }
}

QString TFrameSelectFileSource::LastMessage() const
{
    // The spreadsheet checks run in the frame and not in the logic, so their message is kept here.
    if (FileSource() == fsGSheets)
        return FSheetLastMessage;
    return FLogic->LastMessage();
}

// The logic calls this through its hook. The account, the file and the title are tested before
// Initialize, so that a missing entry is reported at its own control.
bool TFrameSelectFileSource::InitSpreadSheet()
{
    FSheetLastMessage.clear();
    IFileSourceGSheets* source = FFileSourceGSheets;
    if (source == nullptr)
        return false;
    // Keeps the text, shows it at the control and gives false, so that a failed check is a single
    // return.
    const auto fail = [this](TFileSourceControl AControl, const QString& AText) {
        FSheetLastMessage = AText;
        ShowLogicHint(AControl, TFileSourceHintKind::Error, AText);
        return false;
    };
    try {
        if (source->ServiceName().isEmpty())
            return fail(TFileSourceControl::Account,
                FileSourceText(QStringLiteral("cvGAccountNotSepcified")));
        if (source->FileID().isEmpty())
            return fail(TFileSourceControl::CloudFile,
                FileSourceText(QStringLiteral("cvFileNameNotSepcified")));
        const bool exporting = IsExport(source->ActionKind());
        const bool inserting = IsInsert(source->SheetAction());
        // Replacing and appending need a sheet chosen from the list; inserting takes its title
        // from the other box.
        if (exporting && !inserting && FSheetTitleCB->currentText().trimmed().isEmpty())
            return fail(TFileSourceControl::SheetTitle,
                FileSourceText(QStringLiteral("cvSheetCannotBeEmpty")));
        if (exporting && !source->ValidateSheetTitle())
            return fail(
                inserting ? TFileSourceControl::NewSheetTitle : TFileSourceControl::SheetTitle,
                FileSourceText(QStringLiteral("cvSheetTitleForbiddenSymbols")));
        // While inserting, success is taken to mean that a sheet with this title is already there.
        // The user is asked before it is replaced, unless this frame has made it: titles created
        // by AppendSheet are kept in FNewSheetsTitle. Silent mode skips the question. A no puts
        // the focus in the title box and gives false without a message.
        if (source->Initialize()) {
            if (exporting && inserting && FrbInsert->isChecked() && !SilentMode()
                && !FNewSheetsTitle.contains(FedtNewSheetTitle->text())) {
                if (!UiServicesOf(this).Questions().AskReplaceExistingSheet(source->SheetTitle())) {
                    FedtNewSheetTitle->setFocus();
                    return false;
                }
            }
            return true;
        }
        // Active tells two failures apart: the spreadsheet could not be opened, which is an error,
        // or it is open and only the sheet is missing, which the steps below deal with.
        if (!source->Active())
            return fail(TFileSourceControl::CloudFile,
                FileSourceText(QStringLiteral("cvCannotOpenSpreadSheet")));
        // For reading, an open spreadsheet is enough.
        if (DialogType() == stOpen)
            return true;
        if (inserting && FrbInsert->isChecked()) {
            const QString title = FedtNewSheetTitle->text();
            if (source->AppendSheet(title)) {
                // Remembered so that the next export under the same title does not ask about a
                // sheet made here.
                FNewSheetsTitle << title;
                return true;
            }
            return fail(TFileSourceControl::NewSheetTitle,
                FileSourceText(QStringLiteral("cvCannotCreateSheet")));
        }
        return false;
    } catch (...) {
        LogException(
            std::current_exception(), QStringLiteral("TFrameSelectFileSource.CanExportToGSheets"));
        return false;
    }
}

void TFrameSelectFileSource::EditSetFocus()
{
    QWidget* box = FileSource() == fsHttp ? static_cast<QWidget*>(FedtHTTPFilePath)
        : FileSource() == fsFtp           ? static_cast<QWidget*>(FedtFTPFilePath)
                                          : static_cast<QWidget*>(FeditFileName);
    // With the spreadsheet chosen, the file box is picked above, but UpdateLayout has hidden it,
    // so the focus does not move.
    if (box->isEnabled() && box->isVisible())
        box->setFocus();
}

void TFrameSelectFileSource::SaveSettignsStateForCompare()
{
    ControlsToSettings();
    FLogic->SaveSettignsStateForCompare();
}

bool TFrameSelectFileSource::IsSetingsWasChanged()
{
    ControlsToSettings();
    return FLogic->IsSetingsWasChanged();
}

void TFrameSelectFileSource::ProtocolChanged()
{
    // A new protocol replaces the port, even one typed by hand: 22 for SFTP, 21 for the other
    // three. This is skipped while settings are loaded, so that a stored port such as 2222 stays.
    if (FLoadingControls > 0)
        return;
    FseFTPPort->setValue(FcbFTPProtocol->currentIndex() == int(TFileProtocol::fpSFTP) ? 22 : 21);
}

void TFrameSelectFileSource::SelectLocalFileClick()
{
    try {
        IUiQuestions& questions = UiServicesOf(this).Questions();
        const QString filter = FileDialogFilterToQt(FFilter);
        QString chosen;
        if (DialogType() == stOpen) {
            const QString text = FeditFileName->currentText().trimmed();
            chosen = questions.PickOpenFile(
                this, QStringLiteral("Open"), QFileInfo(text).isFile() ? text : QString(), filter);
        } else {
            chosen = questions.PickSaveFile(this, QStringLiteral("Save As"),
                SaveDialogStartName(FeditFileName->currentText().trimmed()), filter);
            // With the default extension xlsx, a chosen name data becomes data.xlsx, while a name
            // with an extension of its own is left alone.
            if (!chosen.isEmpty() && QFileInfo(chosen).suffix().isEmpty())
                chosen += QLatin1Char('.') + FDefaultExt;
        }
        if (!chosen.isEmpty())
            FeditFileName->setEditText(chosen);
    } catch (...) {
        LogException(std::current_exception(),
            QStringLiteral("TFrameSelectFileSource.btSelectLocalFileClick"));
    }
}

// The connection comes from the FTP boxes in both modes. AFolderMode decides whether the upload
// folder box or the file box gives the start path and takes the answer. A false result with an
// empty error ends quietly.
void TFrameSelectFileSource::BrowseFtpClick(bool AFolderMode)
{
    try {
        TFileTransferBrowseRequest request;
        ControlsToSettings();
        request.Settings = FSettings->FtpConnectionSettings();
        request.FolderMode = AFolderMode;
        request.InitialPath = AFolderMode ? FbeUploadFTPPath->text() : FedtFTPFilePath->text();
        QString path;
        QString error;
        if (BrowseRemoteFile(request, path, error))
            (AFolderMode ? FbeUploadFTPPath : FedtFTPFilePath)->setText(path);
        else if (!error.isEmpty())
            ShowLogicHint(
                AFolderMode ? TFileSourceControl::UploadFtpPath : TFileSourceControl::FtpFilePath,
                TFileSourceHintKind::Error, error);
    } catch (...) {
        LogException(
            std::current_exception(), QStringLiteral("TFrameSelectFileSource.BrowseFtpClick"));
    }
}

// --- the sheet source ------------------------------------------------------------------

void TFrameSelectFileSource::SetFileSourceGSheets(IFileSourceGSheets* AValue)
{
    // Attaching the same source again does nothing, so its items are not added twice. The frame
    // keeps a bare pointer and does not delete the source, which therefore has to exist until it
    // is detached, or until this frame is gone, since detaching still calls it.
    if (FFileSourceGSheets == AValue)
        return;
    if (FFileSourceGSheets) {
        // Detach: the fourth source and the second target go.
        if (FChoiceSourceCB->Count() > 3)
            FChoiceSourceCB->RemoveItem(3);
        // One target and three sources are built in, so a larger count means that the spreadsheet
        // was added. The two groups are tested separately, because a source may serve only for
        // reading or only for writing.
        if (FChoiceTargetCB->Count() > 1)
            FChoiceTargetCB->RemoveItem(1);
        if (FFrameSelectAccount) {
            // The source may outlive this frame: an account check that ends
            // later reaches it no more.
            FFileSourceGSheets->GetSelectAccountFrame(FpnlGAccount, {});
            FFrameSelectAccount->hide();
            // Without a parent the account frame is not deleted along with this frame; it came
            // from the sheet source, which may still use it.
            FFrameSelectAccount->setParent(nullptr);
        }
        FFrameSelectAccount = nullptr;
        FNewSheetPopupButton.reset();
        FNewSheetsTitle.clear();
        FFileSourceGSheets = nullptr;
    }
    FFileSourceGSheets = AValue;
    if (AValue) {
        if (AValue->IsLoadSource()) {
            // The new item gets index 3, which is the value of fsGSheets.
            FChoiceSourceCB->AddItem(AValue->Caption());
            FChoiceSourceCB->setMinimumHeight(100);
        }
        if (AValue->IsSaveSource())
            FChoiceTargetCB->AddItem(AValue->Caption());
        AValue->SetActionKind(DialogType() == stOpen ? akImport : akExport);
        // The callback makes the same update that follows the choice of a cloud file.
        FFrameSelectAccount =
            AValue->GetSelectAccountFrame(FpnlGAccount, [this] { CloudFileSelected(); });
        if (FFrameSelectAccount) {
            FFrameSelectAccount->setParent(FpnlGAccount);
            FpnlGAccount->layout()->addWidget(FFrameSelectAccount);
            FFrameSelectAccount->show();
        }
        FNewSheetPopupButton = std::make_unique<TTbEditPopupButton>(FedtNewSheetTitle);
        FNewSheetPopupButton->SetMenuItems(AValue->GetSheetMacros())
            .SetOverwriteText(false)
            .SetAsControlPopup();
    }
    // Runs after detaching too: without a source the sheet controls are disabled and the cloud
    // group is hidden.
    EnableSheetControls();
    UpdateLayout();
}

void TFrameSelectFileSource::EnableSheetControls()
{
    // Without a source this is false, and the && further down then does not touch the null
    // pointer. The refresh button also needs a chosen file, because the titles are read from it.
    const bool verified = FFileSourceGSheets != nullptr && FFileSourceGSheets->IsVerifiedAccount();
    for (QWidget* control : std::initializer_list<QWidget*>{
             FteCloudFile, FbtnCloudFile, FSheetTitleCB, FSheetActionGroup, FedtNewSheetTitle})
        control->setEnabled(verified);
    FbtnLoadGSheetsTitles->setEnabled(verified && !FFileSourceGSheets->FileID().isEmpty());
}

void TFrameSelectFileSource::ReloadSheetTitles()
{
    if (!FFileSourceGSheets)
        return;
    // clear and addItems change the text of the box. Without the counter, the handler could send
    // the first title to the source and so replace the SheetTitle that is looked up below.
    ++FGSheetsSkipChange;
    QStringList titles;
    FFileSourceGSheets->LoadGSheetsTitles(titles);
    FSheetTitleCB->clear();
    FSheetTitleCB->addItems(titles);
    // findText gives -1 for a title that is not in the list, and then nothing is chosen.
    FSheetTitleCB->setCurrentIndex(FSheetTitleCB->findText(FFileSourceGSheets->SheetTitle()));
    --FGSheetsSkipChange;
}

void TFrameSelectFileSource::CloudFileSelected()
{
    if (!FFileSourceGSheets)
        return;
    FteCloudFile->setText(FFileSourceGSheets->FileName());
    ReloadSheetTitles();
    EnableSheetControls();
}

void TFrameSelectFileSource::CloudFileClick()
{
    if (!FFileSourceGSheets)
        return;
    try {
        if (FFileSourceGSheets->Execute())
            CloudFileSelected();
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFrameSelectFileSource.teCloudFileClick"));
        if (!SilentMode())
            ShowMessageWarning(ExceptionText(e));
        EnableSheetControls();
    }
}

void TFrameSelectFileSource::LoadGSheetsTitlesClick()
{
    if (!FFileSourceGSheets)
        return;
    try {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        if (!FFileSourceGSheets->Active())
            FFileSourceGSheets->Initialize();
        ReloadSheetTitles();
        // The counter is down again here, so in a visible frame the move from no title to the
        // first one does reach the source, unlike the refill itself.
        if (FSheetTitleCB->currentIndex() <= 0 && FSheetTitleCB->count() > 0)
            FSheetTitleCB->setCurrentIndex(0);
        QApplication::restoreOverrideCursor();
    } catch (...) {
        QApplication::restoreOverrideCursor();
        LogException(std::current_exception(),
            QStringLiteral("TFrameSelectFileSource.btnLoadGSheetsTitlesClick"));
    }
}

void TFrameSelectFileSource::SheetActionClicked()
{
    // While SetGSheetsSettings runs, the action came from the source, so it is not sent back; the
    // title rows are updated all the same.
    if (FFileSourceGSheets && FGSheetsSkipChange == 0)
        FFileSourceGSheets->SetSheetAction(FrbAppend->isChecked() ? esaAppend
                : FrbInsert->isChecked()                          ? esaInsert
                                                                  : esaReplace);
    UpdateSheetTitleControls();
}

void TFrameSelectFileSource::UpdateSheetTitleControls()
{
    // One title row at a time is shown: the free text for inserting while saving, and the list of
    // existing sheets in the other cases.
    const bool insert = FrbInsert->isChecked();
    const bool saveMode = DialogType() == stSave;
    FSheetTitleRow->setVisible(!(saveMode && insert));
    FNewSheetRow->setVisible(saveMode && insert);
}

void TFrameSelectFileSource::SetGSheetsSettings(const QString& AText)
{
    // Empty text leaves the source as it is, so settings stored without a spreadsheet do not clear
    // the attached one.
    if (!FFileSourceGSheets || AText.trimmed().isEmpty())
        return;
    // Exceptions are caught inside and not thrown on, so the counter goes down in each case and
    // later user changes reach the source again.
    ++FGSheetsSkipChange;
    try {
        FFileSourceGSheets->LoadSettings(AText);
        FteCloudFile->setText(FFileSourceGSheets->FileName());
        FedtNewSheetTitle->setText(FFileSourceGSheets->InsertSheetTitle());
        QStringList titles;
        FFileSourceGSheets->LoadGSheetsTitles(titles);
        FSheetTitleCB->clear();
        FSheetTitleCB->addItems(titles);
        FSheetTitleCB->setCurrentIndex(FSheetTitleCB->findText(FFileSourceGSheets->SheetTitle()));
        switch (FFileSourceGSheets->SheetAction()) {
        case esaAppend:
            FrbAppend->setChecked(true);
            break;
        case esaInsert:
            FrbInsert->setChecked(true);
            break;
        case esaReplace:
            FrbReplace->setChecked(true);
            break;
        }
    } catch (...) {
        LogException(
            std::current_exception(), QStringLiteral("TFrameSelectFileSource.SetGSheetsSettings"));
    }
    --FGSheetsSkipChange;
    UpdateSheetTitleControls();
    EnableSheetControls();
}

// --- layout ----------------------------------------------------------------------------

void TFrameSelectFileSource::UpdateLayout()
{
    // SettingsToControls calls this once at its end, so the calls set off in between can be
    // skipped.
    if (FLoadingControls > 0)
        return;
    // Holds back painting while rows appear and vanish. It has to be switched on again below, or
    // the frame would not be painted any more.
    setUpdatesEnabled(false);
    const bool open = DialogType() == stOpen;
    const bool sheetAttached = FFileSourceGSheets != nullptr;
    const int sourceIndex = FChoiceSourceCB->ItemIndex();
    // Taken from the radio groups and not from the settings, so the rows follow a click at once.
    // Target item 1 is the spreadsheet.
    const TFileSource source = open
        ? (sourceIndex >= 0 && sourceIndex <= int(fsGSheets) ? TFileSource(sourceIndex) : fsLocal)
        : (FChoiceTargetCB->ItemIndex() == 1 ? fsGSheets : fsLocal);
    const bool sheet = source == fsGSheets;

    FChoiceSourceCB->setVisible(open);
    FChoiceTargetCB->setVisible(!open && sheetAttached && FFileSourceGSheets->IsSaveSource());
    FCharsetRow->setVisible(open && !sheet);
    FLocalGroup->setVisible(source == fsLocal);
    FCloudGroup->setVisible(sheet && sheetAttached);
    const bool uploadShown = !open && source == fsLocal && FVisibleUploadToFTP;
    FcbUploadToFTP->setVisible(uploadShown);
    // The box can stay checked while it is hidden. Testing uploadShown as well keeps the FTP rows
    // away then, for example after the target changes to the spreadsheet.
    const bool upload = uploadShown && FcbUploadToFTP->isChecked();
    if (open) {
        FHttpRow->setVisible(source == fsHttp);
        FFtpGroup->setVisible(source == fsFtp);
        FFtpFileRow->setVisible(source == fsFtp);
        FHttpSslSettingsPanel->setVisible(source == fsHttp && ShowSslSni());
        FUploadRow->setVisible(false);
        FlFrameHint->setText(FileSourceText(QStringLiteral("cvOpenDialogTypeHint")));
    } else {
        FHttpRow->setVisible(false);
        FFtpFileRow->setVisible(false);
        // The FTP group serves two uses: as the source when opening, and here as the place to
        // upload to after saving.
        FFtpGroup->setVisible(upload);
        FUploadRow->setVisible(upload);
        FHttpSslSettingsPanel->setVisible(false);
        FlFrameHint->setText(FileSourceText(QStringLiteral("cvSaveDialogTypeHint")));
    }
    FSheetActionGroup->setVisible(!open && sheet);
    FhlGSheets->setVisible(!open && sheet);
    UpdateSheetTitleControls();
    // One picture for each TFileSource value, in the same order. The index is not checked, so a
    // new source needs an entry here.
    static const QStyle::StandardPixmap pictures[] = {QStyle::SP_DriveHDIcon,
        QStyle::SP_DriveNetIcon, QStyle::SP_DirLinkIcon, QStyle::SP_FileDialogDetailedView};
    FimgSource->setPixmap(style()->standardIcon(pictures[int(source)]).pixmap(32, 32));
    setUpdatesEnabled(true);
    // Comes last, after the rows have been shown or hidden for the new choice.
    CalculateParentSize();
}

// --- stored forms ----------------------------------------------------------------------

void TFrameSelectFileSource::AddToConfigList(QHash<QWidget*, QVariant>& AComponentList)
{
    // The values match what a new frame shows, such as port 21, passive mode on and timeout 0, so
    // a change of a default in BuildControls belongs here too.
    AComponentList.insert(FChoiceSourceCB, 0);
    AComponentList.insert(FeditFileName, QString());
    AComponentList.insert(FedtHTTPFilePath, QString());
    AComponentList.insert(FedtFTPServerAddress, QString());
    AComponentList.insert(FedtFTPLogin, QString());
    AComponentList.insert(FedtFTPFilePath, QString());
    AComponentList.insert(FcbFTPProtocol, QStringLiteral("0"));
    AComponentList.insert(FseFTPPort, QStringLiteral("21"));
    AComponentList.insert(FcbUsePassiveMode, true);
    AComponentList.insert(FeditTimeout, 0);
}

QString TFrameSelectFileSource::FTPPassword() const
{
    ControlsToSettings();
    return FSettings->FTPPassword();
}

void TFrameSelectFileSource::SetFTPPassword(const QString& AValue)
{
    ControlsToSettings();
    FSettings->SetFTPPassword(AValue);
    ++FLoadingControls;
    // The box gets the FtpPassword field as SetFTPPassword left it, and not AValue itself. No
    // other control is written, so the rest of the frame is not reloaded.
    FedtFTPPassword->setText(FSettings->FtpPassword);
    --FLoadingControls;
}

void TFrameSelectFileSource::AddFrameSettingsToStringList(QStringList& AList) const
{
    logFailure("AddFrameSettingsToStringList", [&] {
        ControlsToSettings(true);
        FSettings->SaveToStrings(AList);
    });
}

void TFrameSelectFileSource::RestoreFrameSettingsFromStringList(const QStringList& AList)
{
    logFailure("RestoreFrameSettingsFromStringList", [&] {
        // The current values go in first, so that a setting which the list does not change keeps
        // what the controls show.
        ControlsToSettings();
        FSettings->LoadFromStrings(AList);
        SettingsToControls();
    });
}

void TFrameSelectFileSource::SaveSettingsToIni(QSettings& AIni)
{
    logFailure("SaveSettingsToIni", [&] {
        ControlsToSettings(true);
        FSettings->SaveToIni(AIni);
    });
}

void TFrameSelectFileSource::LoadSettingsFromIni(QSettings* AIni)
{
    logFailure("LoadSettingsFromIni", [&] {
        ControlsToSettings();
        FSettings->LoadFromIni(AIni);
        SettingsToControls();
    });
}

void TFrameSelectFileSource::SaveSettingsToKeyValue(TKeyValueDic& AStore)
{
    logFailure("SaveSettingsToKeyValue", [&] {
        ControlsToSettings(true);
        FSettings->SaveToKeyValue(AStore);
    });
}

void TFrameSelectFileSource::LoadSettingsFromKeyValue(const TKeyValueDic& AStore)
{
    logFailure("LoadSettingsFromKeyValue", [&] {
        ControlsToSettings();
        FSettings->LoadFromKeyValue(AStore);
        SettingsToControls();
    });
}

void TFrameSelectFileSource::SaveFormStorage(TFormStorage& AStorage)
{
    logFailure("SaveFormStorage", [&] {
        // The completion replaces the file box's list while typing: its
        // own history goes back first.
        FComboBoxFilePathAutoComplete->RestosreEditItems();
        ControlsToSettings(true);
        FSettings->SaveToFormStorage(formStore(AStorage));
        // Fills the controls again, so that they show any change which storing has made to the
        // settings.
        SettingsToControls();
    });
}

void TFrameSelectFileSource::RestoreFormStorage(TFormStorage& AStorage)
{
    logFailure("RestoreFormStorage", [&] {
        ControlsToSettings();
        FSettings->RestoreFromFormStorage(formStore(AStorage));
        SettingsToControls();
    });
}

}  // namespace tb
