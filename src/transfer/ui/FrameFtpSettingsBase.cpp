/*
 * Builds the settings page for FTP, SFTP, FTPS and FTPES connections, moves its values to and from
 * named text items, and tests the entered connection against a server. Widgets hold the values;
 * GetItems and SetItems translate them by key, and AddControlsToConfigList hands both to the
 * settings object. Edits of the connection fields run through UpdateControls, which shows the rows
 * that fit the protocol and drops an earlier test result. A test first validates the required
 * fields, then runs in the transfer queue's worker or, failing that, on a connection of its own.
 * Both ways end in RunConnectionTest, which works on passed data without touching the page.
 */
#include "transfer/ui/FrameFtpSettingsBase.h"

#include "app/ConnectionLoss.h"
#include "app/ConnectionSplash.h"
#include "app/HighlightControl.h"
#include "app/MessageDialogs.h"
#include "app/PreferencesPages.h"
#include "app/ScreenshotTour.h"
#include "app/UiServices.h"
#include "connsetup/ui/FrameSSHPrivateKey.h"
#include "connsetup/ui/SettingsFrameItems.h"
#include "foundation/ConstantStorage.h"
#include "foundation/FormatConverter.h"
#include "foundation/PathUtils.h"
#include "foundation/ScopeGuard.h"
#include "foundation/ServiceInterfaces.h"
#include "settings/ConfigItem.h"
#include "settings/ConnectionConversions.h"
#include "settings/CustomManagerSettings.h"
#include "settings/FileTransferService.h"
#include "settings/ManagerSettings.h"
#include "settings/SettingsText.h"
#include "transfer/FTPClient.h"
#include "transfer/ImageCache.h"
#include "transfer/ShopFileTransferOps.h"
#include "transfer/ui/FTPBrowserForm.h"

#include <QtCore/QEventLoop>
#include <QtCore/QFileInfo>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QRegularExpressionValidator>
#include <QtWidgets/QApplication>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace tb {

namespace {

// Pixels for the caption column. The rows of the "Additional" box have longer captions and add 60,
// which makes 210.
constexpr int kFtpPageCaptionWidth = 150;
constexpr int kFtpPageRevealMs = 10000;
constexpr int kFtpPageHintSeconds = 5;
// Must equal the number of entries in the cbSftpCiphers box, "Auto" included: SetIntegerItems uses
// it as the upper bound for an index. Adding a cipher there means raising this too.
constexpr int kFtpPageSftpCipherCount = 13;
constexpr int kFtpPageDefaultPort = 21;
constexpr int kFtpPageSftpPort = 22;

// The keys offered to the settings object through ItemKeys. Each has a branch in both GetItems and
// SetItems; a key added here without one makes those methods throw EConvertError.
const char* const kFtpPageKeys[] = {"FTPProtocol", "FTPAddressList", "FTPAddress", "FTPPort",
    "FTPUserNameList", "FTPUserName", "FTPUserPassword", "FTPPassiveMode", "FTPAuthType",
    "FTPUserPrivateKey", "FTPStoreDir", "FTPSslVersion", "SftpCiphers"};

// Keys match without regard to case or surrounding blanks, so " ftpport " finds "FTPPort".
bool isFtpPageKey(const QString& AIndex, const char* AKey)
{
    return AIndex.trimmed().compare(QLatin1String(AKey), Qt::CaseInsensitive) == 0;
}

QStringList ftpPageHistory(const QComboBox* ABox)
{
    QStringList items;
    for (int i = 0; i < ABox->count(); ++i)
        items << ABox->itemText(i);
    return items;
}

// Replaces the drop-down lines while keeping what stands in the edit field. Line ends may be CR LF
// or LF, and blank lines are dropped: "a", an empty line and " b " become the two entries "a" and
// "b".
void setFtpPageHistory(QComboBox* ABox, const QString& ALines)
{
    // Clearing the box and adding its first entry both change the edit text of an editable box, so
    // the text is saved first and put back last. The blocker keeps those passing values from
    // reaching UpdateControls.
    const QString text = ABox->currentText();
    const QSignalBlocker block(ABox);
    QString lines = ALines;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    ABox->clear();
    for (const QString& line : lines.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (!line.trimmed().isEmpty())
            ABox->addItem(line.trimmed());
    }
    ABox->setEditText(text);
}

// A fixed choice list. Its index is what gets stored for the SSL version and the ciphers, so the
// order of AItems is part of the saved format and new entries belong at the end.
QComboBox* ftpPageCombo(QWidget* AParent, const QString& AName, const QStringList& AItems)
{
    auto* box = new QComboBox(AParent);
    box->setObjectName(AName);
    box->addItems(AItems);
    box->setCurrentIndex(0);
    return box;
}

// An octal permission field of up to three digits. Empty is accepted as well as "755", while
// typing an 8, a 9 or a fourth digit is refused.
QLineEdit* ftpPagePermissions(QWidget* AParent, const QString& AName)
{
    auto* edit = new QLineEdit(AParent);
    edit->setObjectName(AName);
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-7]{0,3}")), edit));
    edit->setMaximumWidth(60);
    return edit;
}

// Being noreturn, this lets GetItems and GetIntegerItems end in a call to it without a return
// value.
[[noreturn]] void ftpPageNotFound(const QString& AIndex)
{
    throw EConvertError(QStringLiteral("not found item ") + AIndex);
}

[[noreturn]] void ftpPageNotSupported(const QString& AIndex)
{
    throw EConvertError(QStringLiteral("not supported item ") + AIndex);
}

}  // namespace

// Creates the widgets with their default values first and connects the signals last.
// UpdateControls reaches for rows and labels from all over the page, so it must not run before
// they exist.
TFrameFtpSettingsBase::TFrameFtpSettingsBase(QWidget* AParent) : TCustomBaseFrame(AParent)
{
    setObjectName(QStringLiteral("FrameFtpSettingsBase"));
    FTexts = new TConstantStorage(this);
    FTexts->setObjectName(QStringLiteral("csFrameFtpSettingsBase"));
    // In each entry the part before the equals sign is the key that CV and CVFmt are asked for.
    // The %s in cvErrorCheckingDirectory takes the folder name.
    FTexts->SetConstantList({
        QStringLiteral("cvFtpWasConnectedSuccessfully=FTP was connected successfully!"),
        QStringLiteral("cvWorking=Working..."),
        QStringLiteral("cvFtpConnectionIsNotAccessible=FTP connection is not accessible."),
        QStringLiteral(
            "cvAreYouSureYouWantToClearImagesCache=Are you sure you want to clear images cache?"),
        QStringLiteral("cvErrorCheckingDirectory=Error checking directory: Directory \"%s\" is "
                       "not root directory of your store"),
        QStringLiteral("cvPleaseEnterRequiredValue=Please enter required value"),
        QStringLiteral("cvInvalidStoreRootDirectorySpecified=Invalid store root directory "
                       "specified. Please specify another one"),
    });

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(8, 8, 8, 8);
    root->setSpacing(4);
    auto* column = new QVBoxLayout();
    column->setSpacing(4);
    root->addLayout(column);

    auto* protocols = new QWidget(this);
    auto* protocolRow = new QHBoxLayout(protocols);
    protocolRow->setContentsMargins(0, 0, 0, 0);
    // The button group makes the four radio buttons exclude each other. They are the sole store of
    // the chosen protocol; Protocol reads it back from them.
    auto* protocolGroup = new QButtonGroup(this);
    auto radio = [&](QRadioButton*& AButton, const QString& AName, const QString& ACaption) {
        AButton = new QRadioButton(ACaption, protocols);
        AButton->setObjectName(AName);
        protocolGroup->addButton(AButton);
        protocolRow->addWidget(AButton);
    };
    radio(FrbFTP, QStringLiteral("rbFTP"), QStringLiteral("FTP"));
    radio(FrbSFTP, QStringLiteral("rbSFTP"), QStringLiteral("SFTP"));
    radio(FrbFTPS, QStringLiteral("rbFTPS"), QStringLiteral("FTPS"));
    radio(FrbFTPES, QStringLiteral("rbFTPES"), QStringLiteral("FTPES"));
    protocolRow->addStretch(1);
    FrbFTP->setChecked(true);
    AddFrameRow(column, QStringLiteral("liFileProtocol"), QStringLiteral("File protocol"),
        protocols, kFtpPageCaptionWidth);

    FcbFTPAddress = NewHistoryCombo(this, QStringLiteral("cbFTPAddress"));
    AddFrameRow(column, QStringLiteral("liFTPAddress"), QStringLiteral("Server address"),
        FcbFTPAddress, kFtpPageCaptionWidth);
    FcbFTPPort = NewHistoryCombo(this, QStringLiteral("cbFTPPort"));
    // Digits alone can be typed, but an empty field also satisfies the pattern. ValidateRequired
    // therefore checks for emptiness itself, and PortNumberOr supplies a number when there is
    // none.
    FcbFTPPort->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), FcbFTPPort));
    FcbFTPPort->setEditText(QString::number(kFtpPageDefaultPort));
    FcbFTPPort->setMaximumWidth(110);
    AddFrameRow(column, QStringLiteral("liFTPPort"), QStringLiteral("Port"), FcbFTPPort,
        kFtpPageCaptionWidth);
    FcbFTPUserName = NewHistoryCombo(this, QStringLiteral("cbFTPUserName"));
    AddFrameRow(column, QStringLiteral("liFTPUserName"), QStringLiteral("User name (login)"),
        FcbFTPUserName, kFtpPageCaptionWidth);

    auto* authPart = new QWidget(this);
    authPart->setObjectName(QStringLiteral("rgAuthType"));
    auto* authRow = new QHBoxLayout(authPart);
    authRow->setContentsMargins(0, 0, 0, 0);
    auto* authGroup = new QButtonGroup(this);
    FrbAuthPassword = new QRadioButton(QStringLiteral("Password"), authPart);
    FrbAuthPassword->setObjectName(QStringLiteral("rbAuthPassword"));
    FrbAuthPrivateKey = new QRadioButton(QStringLiteral("Private key"), authPart);
    FrbAuthPrivateKey->setObjectName(QStringLiteral("rbAuthPrivateKey"));
    authGroup->addButton(FrbAuthPassword);
    authGroup->addButton(FrbAuthPrivateKey);
    FrbAuthPassword->setChecked(true);
    authRow->addWidget(FrbAuthPassword);
    authRow->addWidget(FrbAuthPrivateKey);
    authRow->addStretch(1);
    FliAuthType = AddFrameRow(column, QStringLiteral("liAuthType"),
        QStringLiteral("Authentication by"), authPart, kFtpPageCaptionWidth);

    FbeFTPPassword = NewPasswordEdit(this, QStringLiteral("beFTPPassword"));
    FPasswordReveal = new TPasswordRevealGesture(FbeFTPPassword);
    FPasswordReveal->SetRevealMs(kFtpPageRevealMs);
    FliPassword = AddFrameRow(column, QStringLiteral("liFTPPassword"), QStringLiteral("Password"),
        FbeFTPPassword, kFtpPageCaptionWidth);
    auto* keyPanel = new QWidget(this);
    keyPanel->setObjectName(QStringLiteral("pPrivateKeyFrame"));
    keyPanel->setMinimumHeight(28);
    new QVBoxLayout(keyPanel);
    keyPanel->layout()->setContentsMargins(0, 0, 0, 0);
    FliPrivateKey = AddFrameRow(column, QStringLiteral("liPrivateKey"),
        QStringLiteral("Private key"), keyPanel, kFtpPageCaptionWidth);
    // The key frame can be missing, which is why its uses are guarded by a null check. The row
    // around it exists regardless, so UpdateControls may show and hide it without a test.
    FFrameSSHPrivateKey = TFrameSSHPrivateKey::CreateFrame(this, keyPanel);

    FcbUsePassiveMode = new QCheckBox(QStringLiteral("Use passive mode"), this);
    FcbUsePassiveMode->setObjectName(QStringLiteral("cbUsePassiveMode"));
    FcbUsePassiveMode->setChecked(true);
    FliPassiveMode = AddFrameRow(column, QStringLiteral("liPassiveMode"), QString(),
        FcbUsePassiveMode, kFtpPageCaptionWidth);
    FcbSSLVersion = ftpPageCombo(this, QStringLiteral("cbSSLVersion"),
        {QStringLiteral("Auto"), QStringLiteral("SSL 2.0"), QStringLiteral("SSL 3.0"),
            QStringLiteral("TLS 1.0"), QStringLiteral("TLS 1.1"), QStringLiteral("TLS 1.2")});
    FcbSSLVersion->setMaximumWidth(160);
    FliSSLVersion = AddFrameRow(column, QStringLiteral("liSSLVersion"),
        QStringLiteral("SSL Version"), FcbSSLVersion, kFtpPageCaptionWidth);
    FcbSftpCiphers = ftpPageCombo(this, QStringLiteral("cbSftpCiphers"),
        {QStringLiteral("Auto"), QStringLiteral("Blowfish_ctr"), QStringLiteral("Blowfish_cbc"),
            QStringLiteral("AES128_ctr"), QStringLiteral("AES128_cbc"),
            QStringLiteral("Cast128_ctr"), QStringLiteral("Cast128_cbc"),
            QStringLiteral("TripleDES_ctr"), QStringLiteral("TripleDES_cbc"),
            QStringLiteral("AES192_ctr"), QStringLiteral("AES192_cbc"),
            QStringLiteral("AES256_ctr"), QStringLiteral("AES256_cbc")});
    FcbSftpCiphers->setMaximumWidth(160);
    FliSftpCiphers = AddFrameRow(column, QStringLiteral("liSftpCiphers"), QStringLiteral("Ciphers"),
        FcbSftpCiphers, kFtpPageCaptionWidth);

    FbTestConnection = new QPushButton(QStringLiteral("Test Connection"), this);
    FbTestConnection->setObjectName(QStringLiteral("bTestConnection"));
    auto* testRow = new QHBoxLayout();
    // This row has no caption, so it is indented by hand: 150 + 6 = 156 pixels. The path label
    // further down uses the same indent.
    testRow->addSpacing(kFtpPageCaptionWidth + 6);
    testRow->addWidget(FbTestConnection);
    testRow->addStretch(1);
    column->addLayout(testRow);

    auto* rootPart = new QWidget(this);
    auto* rootRow = new QHBoxLayout(rootPart);
    rootRow->setContentsMargins(0, 0, 0, 0);
    rootRow->setSpacing(2);
    FbeStoreRootDir = new QLineEdit(rootPart);
    FbeStoreRootDir->setObjectName(QStringLiteral("beStoreRootDir"));
    FbBrowseStoreRootDir = new QToolButton(rootPart);
    FbBrowseStoreRootDir->setObjectName(QStringLiteral("bBrowseStoreRootDir"));
    FbBrowseStoreRootDir->setText(QStringLiteral("..."));
    FbBrowseStoreRootDir->setToolTip(QStringLiteral("Browse"));
    rootRow->addWidget(FbeStoreRootDir, 1);
    rootRow->addWidget(FbBrowseStoreRootDir);
    AddFrameRow(column, QStringLiteral("liStoreRootDir"), QStringLiteral("Store root directory"),
        rootPart, kFtpPageCaptionWidth);
    FlStoreRootDirPath = new QLabel(this);
    FlStoreRootDirPath->setObjectName(QStringLiteral("lStoreRootDirPath"));
    // The label repeats what the user typed as address and folder. Plain text keeps markup
    // characters in it from being rendered.
    FlStoreRootDirPath->setTextFormat(Qt::PlainText);
    FlStoreRootDirPath->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* pathRow = new QHBoxLayout();
    pathRow->addSpacing(kFtpPageCaptionWidth + 6);
    pathRow->addWidget(FlStoreRootDirPath, 1);
    column->addLayout(pathRow);

    auto* additional = new QGroupBox(QStringLiteral("Additional"), this);
    additional->setObjectName(QStringLiteral("lcgAdditional"));
    auto* more = new QVBoxLayout(additional);
    more->setSpacing(4);
    FseMaxFTPThread = new QSpinBox(additional);
    FseMaxFTPThread->setObjectName(QStringLiteral("seMaxFTPThread"));
    // The spin box clamps what it is given: a value of 0 would show as 1, and 500 as 100.
    FseMaxFTPThread->setRange(1, 100);
    FseMaxFTPThread->setValue(5);
    FseMaxFTPThread->setMaximumWidth(90);
    AddFrameRow(more, QStringLiteral("liMaxFTPThread"), QStringLiteral("Max FTP threads"),
        FseMaxFTPThread, kFtpPageCaptionWidth + 60);
    FseFTPConnectionTimeout = new QSpinBox(additional);
    FseFTPConnectionTimeout->setObjectName(QStringLiteral("seFTPConnectionTimeout"));
    // Seconds, clamped in the same way: 3 would become 5 and 120 would become 60. The value
    // reaches the client settings as ConnectTimeout when the page supplies its own.
    FseFTPConnectionTimeout->setRange(5, 60);
    FseFTPConnectionTimeout->setValue(10);
    FseFTPConnectionTimeout->setMaximumWidth(90);
    AddFrameRow(more, QStringLiteral("liFTPConnectionTimeout"),
        QStringLiteral("Connection timeout (seconds)"), FseFTPConnectionTimeout,
        kFtpPageCaptionWidth + 60);
    auto* cacheRow = new QHBoxLayout();
    FcbCacheImages = new QCheckBox(QStringLiteral("Cache images on local drive"), additional);
    FcbCacheImages->setObjectName(QStringLiteral("cbCacheImages"));
    FcbCacheImages->setChecked(true);
    FbClearImagesCache = new QPushButton(QStringLiteral("Clear Images Cache"), additional);
    FbClearImagesCache->setObjectName(QStringLiteral("bClearImagesCache"));
    cacheRow->addWidget(FcbCacheImages);
    cacheRow->addWidget(FbClearImagesCache);
    cacheRow->addStretch(1);
    more->addLayout(cacheRow);
    FmePermissionsFolder = ftpPagePermissions(additional, QStringLiteral("mePermissionsFolder"));
    AddFrameRow(more, QStringLiteral("liPermissionsFolder"),
        QStringLiteral("Set permissions for new folders"), FmePermissionsFolder,
        kFtpPageCaptionWidth + 60);
    FmePermissionsFiles = ftpPagePermissions(additional, QStringLiteral("mePermissionsFiles"));
    AddFrameRow(more, QStringLiteral("liPermissionsFiles"),
        QStringLiteral("Set permissions for uploaded files"), FmePermissionsFiles,
        kFtpPageCaptionWidth + 60);
    root->addWidget(additional);
    root->addStretch(1);

    // The connected fields share one handler, since a change in one of them can alter the shown
    // path and makes the last test result void.
    const auto update = [this] { UpdateControls(); };
    connect(FcbFTPAddress, &QComboBox::editTextChanged, this, update);
    connect(FcbFTPPort, &QComboBox::editTextChanged, this, update);
    connect(FcbFTPUserName, &QComboBox::editTextChanged, this, update);
    connect(FbeFTPPassword, &QLineEdit::textChanged, this, update);
    connect(FcbUsePassiveMode, &QCheckBox::toggled, this, update);
    connect(FbeStoreRootDir, &QLineEdit::textChanged, this, update);
    // Watching one of the two buttons is enough: they exclude each other, so a switch in either
    // direction toggles this one.
    connect(FrbAuthPassword, &QRadioButton::toggled, this, update);
    // The protocol buttons use clicked, not toggled, because setChecked does not emit clicked.
    // Loading a saved protocol through SetProtocol thus leaves the saved port alone, whereas a
    // click by the user may swap it.
    connect(
        FrbFTP, &QRadioButton::clicked, this, [this] { ProtocolClicked(TFileProtocol::fpFTP); });
    connect(
        FrbSFTP, &QRadioButton::clicked, this, [this] { ProtocolClicked(TFileProtocol::fpSFTP); });
    connect(
        FrbFTPS, &QRadioButton::clicked, this, [this] { ProtocolClicked(TFileProtocol::fpFTPS); });
    connect(FrbFTPES, &QRadioButton::clicked, this,
        [this] { ProtocolClicked(TFileProtocol::fpFTPES); });
    connect(FbTestConnection, &QPushButton::clicked, this, [this] { TestConnection(); });
    connect(FbBrowseStoreRootDir, &QToolButton::clicked, this, [this] { BrowseStoreRootDir(); });
    connect(FbClearImagesCache, &QPushButton::clicked, this, [this] { ClearImagesCache(); });
    if (FFrameSSHPrivateKey)
        FFrameSSHPrivateKey->OnChange = [this](TFrameSSHPrivateKey*) { UpdateControls(); };
    UpdateControls();
}

// Child widgets are destroyed in the QWidget base destructor, after this class's own part is gone.
// Clearing the callback keeps a late change in the key frame from calling UpdateControls on a page
// that no longer exists as such.
TFrameFtpSettingsBase::~TFrameFtpSettingsBase()
{
    if (FFrameSSHPrivateKey)
        FFrameSSHPrivateKey->OnChange = nullptr;
}

// Keeps the dialog's preferences, which ProfileFTPClientSettings later asks for the selected
// configuration; null means the page stands alone. UpdateControls is called outright because
// checking a button that is already checked emits no signal.
void TFrameFtpSettingsBase::InitFrame(IPreferences* APreferences)
{
    FPreferences = APreferences;
    FrbAuthPassword->setChecked(true);
    UpdateControls();
}

// Without the common services there is nowhere to log to, and the error is dropped. The other
// handlers in this code guard their logging in the same way.
void TFrameFtpSettingsBase::LogCreateError(const std::exception& AError)
{
    if (const auto services = CommonUtilsMethods())
        services->ExceptionLog(AError, QStringLiteral("TFrameFtpSettingsBase.CreateFrame"));
}

QStringList TFrameFtpSettingsBase::ItemKeys()
{
    QStringList keys;
    for (const char* key : kFtpPageKeys)
        keys << QLatin1String(key);
    return keys;
}

// Binds the page in two ways. The connection values go by key through GetItems and SetItems, since
// they need trimming, conversion or several widgets; the five simple fields are paired with their
// setting directly. The callbacks hold a plain pointer to the page, so they may be called only
// while it lives.
void TFrameFtpSettingsBase::AddControlsToConfigList(TCustomManagerSettings& AManagerSettings)
{
    AManagerSettings.AddControlsProperty(
        TGetStringItemProperties([this](const QString& AKey) { return GetItems(AKey); }),
        TSetStringItemProperties(
            [this](const QString& AKey, const QString& AValue) { SetItems(AKey, AValue); }),
        ItemKeys());
    AManagerSettings.AddControlsPair(FseMaxFTPThread, QStringLiteral("MaxFTPThreads"));
    AManagerSettings.AddControlsPair(FseFTPConnectionTimeout, QStringLiteral("FTPConnectTimeOut"));
    AManagerSettings.AddControlsPair(FcbCacheImages, QStringLiteral("CachedFtpImages"));
    AManagerSettings.AddControlsPair(FmePermissionsFolder, QStringLiteral("FTPFolderPermissions"));
    AManagerSettings.AddControlsPair(FmePermissionsFiles, QStringLiteral("FTPFilePermissions"));
}

// Reads one value as text. Most texts are trimmed, but the password is returned exactly as typed
// because blanks may belong to it. An unknown key throws EConvertError.
QString TFrameFtpSettingsBase::GetItems(const QString& index) const
{
    if (isFtpPageKey(index, "FTPProtocol"))
        return FileProtocolToStr(Protocol());
    // The history travels as one text with CR LF between entries, which setFtpPageHistory splits
    // again when it is loaded.
    if (isFtpPageKey(index, "FTPAddressList"))
        return ftpPageHistory(FcbFTPAddress).join(QStringLiteral("\r\n")).trimmed();
    if (isFtpPageKey(index, "FTPAddress"))
        return FcbFTPAddress->currentText().trimmed();
    // Returns the text as it stands, so an empty port stays empty. GetIntegerItems puts the
    // protocol's usual port in its place.
    if (isFtpPageKey(index, "FTPPort"))
        return FcbFTPPort->currentText().trimmed();
    if (isFtpPageKey(index, "FTPUserNameList"))
        return ftpPageHistory(FcbFTPUserName).join(QStringLiteral("\r\n")).trimmed();
    if (isFtpPageKey(index, "FTPUserName"))
        return FcbFTPUserName->currentText().trimmed();
    if (isFtpPageKey(index, "FTPUserPassword"))
        return FbeFTPPassword->text();
    if (isFtpPageKey(index, "FTPPassiveMode"))
        return TSettingsFrameItems::BoolText(FcbUsePassiveMode->isChecked());
    if (isFtpPageKey(index, "FTPAuthType"))
        return FrbAuthPrivateKey->isChecked() ? QStringLiteral("ByKeyFile")
                                              : QStringLiteral("ByPassword");
    if (isFtpPageKey(index, "FTPUserPrivateKey"))
        return FFrameSSHPrivateKey ? FFrameSSHPrivateKey->PrivateKey() : QString();
    if (isFtpPageKey(index, "FTPStoreDir"))
        return FbeStoreRootDir->text().trimmed();
    if (isFtpPageKey(index, "FTPSslVersion") || isFtpPageKey(index, "SftpCiphers"))
        return QString::number(GetIntegerItems(index));
    ftpPageNotFound(index);
}

// Writes one value from text, the counterpart of GetItems. Unreadable values fall back to a
// default instead of failing; an unknown key throws before UpdateControls runs. After a successful
// write the page counts as untested.
void TFrameFtpSettingsBase::SetItems(const QString& index, const QString& Value)
{
    if (isFtpPageKey(index, "FTPProtocol")) {
        SetProtocol(StrToFileProtocol(Value));
    } else if (isFtpPageKey(index, "FTPAddressList")) {
        setFtpPageHistory(FcbFTPAddress, Value.trimmed());
    } else if (isFtpPageKey(index, "FTPAddress")) {
        SetComboText(FcbFTPAddress, Value.trimmed());
    } else if (isFtpPageKey(index, "FTPPort")) {
        SetComboText(FcbFTPPort, Value.trimmed());
    } else if (isFtpPageKey(index, "FTPUserNameList")) {
        setFtpPageHistory(FcbFTPUserName, Value.trimmed());
    } else if (isFtpPageKey(index, "FTPUserName")) {
        SetComboText(FcbFTPUserName, Value.trimmed());
    } else if (isFtpPageKey(index, "FTPUserPassword")) {
        FbeFTPPassword->setText(Value);
    } else if (isFtpPageKey(index, "FTPPassiveMode")) {
        // Passive mode is the default: text that is not a boolean, an empty one included, switches
        // it on. The second assignment makes this independent of what a failed conversion leaves
        // in the variable.
        bool passive = true;
        if (!TryTextToBool(Value.trimmed(), passive))
            passive = true;
        FcbUsePassiveMode->setChecked(passive);
    } else if (isFtpPageKey(index, "FTPAuthType")) {
        // Anything other than "ByKeyFile", in whatever case, means authentication by password;
        // that covers an empty value too.
        const bool byKey =
            Value.trimmed().compare(QLatin1String("ByKeyFile"), Qt::CaseInsensitive) == 0;
        (byKey ? FrbAuthPrivateKey : FrbAuthPassword)->setChecked(true);
    } else if (isFtpPageKey(index, "FTPUserPrivateKey")) {
        // Without the key frame the value is dropped, and GetItems then answers with an empty key.
        if (FFrameSSHPrivateKey)
            FFrameSSHPrivateKey->SetPrivateKey(Value);
    } else if (isFtpPageKey(index, "FTPStoreDir")) {
        FbeStoreRootDir->setText(Value.trimmed());
    } else if (isFtpPageKey(index, "FTPSslVersion") || isFtpPageKey(index, "SftpCiphers")) {
        // Text that is no number, or one too large for an int, counts as 0. For the ciphers that
        // selects "Auto".
        bool isNumber = false;
        const int number = Value.trimmed().toInt(&isNumber);
        SetIntegerItems(index, isNumber ? number : 0);
    } else {
        ftpPageNotSupported(index);
    }
    UpdateControls();
}

// The numeric view of three of the keys; asking for another one throws. For the port, an empty or
// unreadable field gives 22 under SFTP and 21 under the other three protocols.
int TFrameFtpSettingsBase::GetIntegerItems(const QString& index) const
{
    if (isFtpPageKey(index, "FTPPort"))
        return PortNumberOr(
            Protocol() == TFileProtocol::fpSFTP ? kFtpPageSftpPort : kFtpPageDefaultPort);
    // The position in the box is taken as the version's number, and SetIntegerItems maps the
    // number back to a position. The entries must therefore keep the order that IntToSSLVersion
    // expects.
    if (isFtpPageKey(index, "FTPSslVersion"))
        return SSLVersionToInt(IntToSSLVersion(FcbSSLVersion->currentIndex()));
    // A box without a selection reports -1, which is returned as 0, the "Auto" entry.
    if (isFtpPageKey(index, "SftpCiphers"))
        return std::max(0, FcbSftpCiphers->currentIndex());
    ftpPageNotFound(index);
}

void TFrameFtpSettingsBase::SetIntegerItems(const QString& index, int Value)
{
    if (isFtpPageKey(index, "FTPPort")) {
        SetComboText(FcbFTPPort, QString::number(Value));
    } else if (isFtpPageKey(index, "FTPSslVersion")) {
        FcbSSLVersion->setCurrentIndex(SSLVersionToInt(IntToSSLVersion(Value)));
    } else if (isFtpPageKey(index, "SftpCiphers")) {
        // An index outside the list would leave the box without a selection, so it becomes "Auto".
        // With 13 entries, 12 selects "AES256_cbc", while 13 and -1 both select entry 0.
        FcbSftpCiphers->setCurrentIndex(Value >= 0 && Value < kFtpPageSftpCipherCount ? Value : 0);
    } else {
        ftpPageNotSupported(index);
    }
    UpdateControls();
}

TFileProtocol TFrameFtpSettingsBase::Protocol() const
{
    if (FrbSFTP->isChecked())
        return TFileProtocol::fpSFTP;
    if (FrbFTPS->isChecked())
        return TFileProtocol::fpFTPS;
    if (FrbFTPES->isChecked())
        return TFileProtocol::fpFTPES;
    return TFileProtocol::fpFTP;
}

// Checks the button and does no more: neither the port nor the visible rows follow from here. The
// callers SetItems and ProtocolClicked run UpdateControls afterwards.
void TFrameFtpSettingsBase::SetProtocol(TFileProtocol AProtocol)
{
    switch (AProtocol) {
    case TFileProtocol::fpSFTP:
        FrbSFTP->setChecked(true);
        break;
    case TFileProtocol::fpFTPS:
        FrbFTPS->setChecked(true);
        break;
    case TFileProtocol::fpFTPES:
        FrbFTPES->setChecked(true);
        break;
    case TFileProtocol::fpFTP:
        FrbFTP->setChecked(true);
        break;
    }
}

// Returns ADefault when the field is empty or its number does not fit an int. ProtocolClicked uses
// this to treat an empty field like the port it is looking for.
int TFrameFtpSettingsBase::PortNumberOr(int ADefault) const
{
    bool isNumber = false;
    const int port = FcbFTPPort->currentText().trimmed().toInt(&isNumber);
    return isNumber ? port : ADefault;
}

// Reacts to a choice of protocol by the user. Going to SFTP turns 21 or an empty field into 22;
// going to one of the others turns 22 or an empty field into 21. A port such as 2222 matches
// neither test and stays, and so does 21 on a switch from FTP to FTPS.
void TFrameFtpSettingsBase::ProtocolClicked(TFileProtocol AProtocol)
{
    // A real click has checked the button already; this serves callers that invoke the method
    // directly, as the screenshot step does.
    SetProtocol(AProtocol);
    // The usual ports follow the protocol; a port of the user's own stays.
    if (AProtocol == TFileProtocol::fpSFTP) {
        if (PortNumberOr(kFtpPageDefaultPort) == kFtpPageDefaultPort)
            SetComboText(FcbFTPPort, QString::number(kFtpPageSftpPort));
    } else if (PortNumberOr(kFtpPageSftpPort) == kFtpPageSftpPort) {
        SetComboText(FcbFTPPort, QString::number(kFtpPageDefaultPort));
    }
    UpdateControls();
}

// Brings the page in line with its values and marks it as untested. Since edits end up here, code
// that sets a field and wants to keep a test result must store that result after the edit.
void TFrameFtpSettingsBase::UpdateControls()
{
    FFTPConnectionTested = false;
    FlStoreRootDirPath->setText(GetFTPFullPath(FbeStoreRootDir->text()));
    const TFileProtocol protocol = Protocol();
    const bool sftp = protocol == TFileProtocol::fpSFTP;
    const bool byKey = FrbAuthPrivateKey->isChecked();
    // Painting is held back while rows appear and vanish, so the page does not flicker through the
    // states in between.
    setUpdatesEnabled(false);
    FliPassiveMode->setVisible(!sftp);
    FliSSLVersion->setVisible(
        protocol == TFileProtocol::fpFTPS || protocol == TFileProtocol::fpFTPES);
    // The private key applies to SFTP alone. If "Private key" is still checked after a switch to
    // FTPS, the password row shows again and the authentication choice is hidden, but the choice
    // itself is kept for a return to SFTP.
    FliPassword->setVisible(!sftp || !byKey);
    FliPrivateKey->setVisible(sftp && byKey);
    FliAuthType->setVisible(sftp);
    FliSftpCiphers->setVisible(sftp);
    setUpdatesEnabled(true);
}

// Composes the path shown under the store root field. With the address "host" and the folder
// "//www" the result is the protocol's scheme followed by "host/www/". An empty address gives an
// empty text, and so does an error, which is logged and not passed on to UpdateControls.
QString TFrameFtpSettingsBase::GetFTPFullPath(const QString& ARootDir) const
{
    try {
        QString address = FcbFTPAddress->currentText().trimmed();
        if (address.isEmpty())
            return {};
        address = IncludeTrailingSlash(address);
        static const QStringList schemes = {QStringLiteral("ftp://"), QStringLiteral("ftps://"),
            QStringLiteral("sftp://"), QStringLiteral("ftpes://")};
        // A scheme typed by the user is kept, even if it differs from the chosen protocol;
        // otherwise the protocol's own scheme is put in front.
        bool hasScheme = false;
        for (const QString& scheme : schemes)
            hasScheme = hasScheme || address.startsWith(scheme, Qt::CaseInsensitive);
        if (!hasScheme)
            address = FileProtocolToUrlScheme(Protocol()) + address;
        QString folder = ARootDir.trimmed();
        // The address already ends with a slash, so leading ones are removed to avoid doubling. A
        // folder of slashes alone becomes empty, and the bare address is returned.
        while (folder.startsWith(QLatin1Char('/')))
            folder.remove(0, 1);
        return folder.isEmpty() ? address : address + IncludeTrailingSlash(folder);
    } catch (const std::exception& E) {
        if (const auto services = CommonUtilsMethods())
            services->ExceptionLog(E, QStringLiteral("TFrameFtpSettingsBase.GetFTPFullPath()"));
    }
    return {};
}

// Removes a web scheme and one closing slash, as they come along when an address is pasted from a
// browser. Schemes of the file transfer protocols stay. Each change is written back to the field,
// so the user sees the address that will be used.
void TFrameFtpSettingsBase::NormalizeAddress()
{
    QString address = FcbFTPAddress->currentText();
    for (const QString& scheme : {QStringLiteral("http://"), QStringLiteral("https://")}) {
        if (address.startsWith(scheme, Qt::CaseInsensitive)) {
            address.remove(0, scheme.size());
            SetComboText(FcbFTPAddress, address);
        }
    }
    if (address.endsWith(QLatin1Char('/'))) {
        address.chop(1);
        SetComboText(FcbFTPAddress, address);
    }
}

// Checks address, port and user name, and the private key when SFTP logs in by key. An empty
// password or store root passes. Missing fields are collected in page order, so the topmost one
// gets the focus and the hint, while every one of them is highlighted.
bool TFrameFtpSettingsBase::ValidateRequired()
{
    NormalizeAddress();
    QList<QWidget*> empty;
    if (FcbFTPAddress->currentText().trimmed().isEmpty())
        empty << FcbFTPAddress;
    if (FcbFTPPort->currentText().trimmed().isEmpty())
        empty << FcbFTPPort;
    if (FcbFTPUserName->currentText().trimmed().isEmpty())
        empty << FcbFTPUserName;
    // If the key frame could not be created, no key can be entered and the row itself is marked,
    // since there has to be a widget to focus.
    if (Protocol() == TFileProtocol::fpSFTP && FrbAuthPrivateKey->isChecked()
        && (!FFrameSSHPrivateKey || FFrameSSHPrivateKey->PrivateKey().trimmed().isEmpty()))
        empty << (FFrameSSHPrivateKey ? static_cast<QWidget*>(FFrameSSHPrivateKey) : FliPrivateKey);
    if (empty.isEmpty())
        return true;
    empty.first()->setFocus();
    ShowHintWarning(empty.first(), QString(),
        FTexts->CV(QStringLiteral("cvPleaseEnterRequiredValue")), false, kFtpPageHintSeconds);
    for (QWidget* control : empty)
        HighlightControl(control, 3, 100, QColor(255, 0, 0));
    return false;
}

// Inside the dialog the selected configuration supplies the settings. Without preferences, or with
// no configuration selected, they are gathered from the widgets. TestConnection and
// BrowseStoreRootDir call this after ValidateRequired, so the address has been normalised by then.
TFTPClientSettings TFrameFtpSettingsBase::ProfileFTPClientSettings() const
{
    if (FPreferences) {
        if (TConfigItem* item = FPreferences->GetSelectedConfigItem())
            return item->FTPClientSettings();
    }
    // Outside the dialog: the page's own values.
    TFTPClientSettings settings;
    settings.FileProtocol = Protocol();
    settings.Server = FcbFTPAddress->currentText().trimmed();
    // Taken through GetIntegerItems so that a port which is no valid number falls back to the
    // usual one for the protocol.
    settings.Port = GetIntegerItems(QStringLiteral("FTPPort"));
    settings.Username = FcbFTPUserName->currentText().trimmed();
    settings.Password = FbeFTPPassword->text();
    settings.AuthType =
        FrbAuthPrivateKey->isChecked() ? TAuthType::atByKeyFile : TAuthType::atByPassword;
    settings.PrivateKey = FFrameSSHPrivateKey ? FFrameSSHPrivateKey->PrivateKey() : QString();
    settings.PassiveMode = FcbUsePassiveMode->isChecked();
    settings.FSslVersion = IntToSSLVersion(FcbSSLVersion->currentIndex());
    settings.FSftpCiphers = IntToSftpCiphers(FcbSftpCiphers->currentIndex());
    settings.ConnectTimeout = FseFTPConnectionTimeout->value();
    settings.FolderPermissions = FmePermissionsFolder->text();
    settings.FilePermissions = FmePermissionsFiles->text();
    return settings;
}

// Validates, runs the test in the queue or else directly, then keeps and shows the outcome. The
// result is true only when the server was reached and the folder passed as the store's root.
// Missing fields and caught exceptions give false without the result message.
bool TFrameFtpSettingsBase::TestConnection()
{
    try {
        if (!ValidateRequired())
            return false;
        TFtpConnectionTest test;
        test.settings = ProfileFTPClientSettings();
        test.storeRootDir = FbeStoreRootDir->text().trimmed();
        // Override cursors form a stack, so each set needs one restore; the scope guard provides
        // it on exceptions as well.
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        const TScopeExit cursor([] { QGuiApplication::restoreOverrideCursor(); });
        // False means that the test was not taken and that test is unchanged, so the direct way
        // can start from the same values. A test that ran and failed returns true here and carries
        // its error inside.
        if (!TestConnectionInQueue(test)) {
            // No task manager runs (or none took the test): a connection of
            // its own, counted against the queue's connections.
            IShopFileTransferOps* ops = ShopFileTransferOps();
            // The answer is remembered because the end may be reported only for a connection that
            // was counted at the start.
            const bool external = ops && ops->BeginExternalConnect();
            const TScopeExit endExternal([&] {
                if (external)
                    ops->EndExternalConnect();
            });
            try {
                TfmConnectionSplash::RunWithSplash(FTexts->CV(QStringLiteral("cvWorking")),
                    [this, &test] { OnTestFTPConnection(test); });
            } catch (
                const std::exception&) {  // NOLINT(bugprone-empty-catch): the test holds the error
            }
        }
        if (test.tested) {
            // The folder as the root check found it; the edit would make the
            // page untested again, so the result is kept after it.
            FbeStoreRootDir->setText(test.storeRootDir);
        }
        FFTPConnectionTested = test.tested;
        FFTPConnectionError = test.error;
        ShowMessageInformation(test.tested
                ? FTexts->CV(QStringLiteral("cvFtpWasConnectedSuccessfully"))
                : FTexts->CV(QStringLiteral("cvFtpConnectionIsNotAccessible")) + QLatin1Char('\n')
                    + test.error);
        return test.tested;
    } catch (const ESilentAbort&) {  // NOLINT(bugprone-empty-catch): the database page has the
                                     // focus and said why
    } catch (const std::exception& E) {
        if (const auto services = CommonUtilsMethods())
            services->ExceptionLog(
                E, QStringLiteral("TFrameFtpSettingsBase.acTestConnectionExecute"));
    }
    return false;
}

// Hands the test to the queue's worker and waits for its end. It returns false when there is no
// task manager, when that works in sample database mode, or when the worker has not started the
// test by the time the call returns. ATest is written only on the way that returns true.
bool TFrameFtpSettingsBase::TestConnectionInQueue(TFtpConnectionTest& ATest)
{
    TFTPTaskManager* manager = GetFTPTaskManager();
    if (!manager || manager->IsSampleDatabaseMode())
        return false;
    // The worker may outlive a wait that the user cancelled: what it fills
    // is shared, and the page waits for a test that started to end.
    struct TState {
        TFtpConnectionTest test;
        std::atomic<bool> started{false};
        std::atomic<bool> done{false};
    };
    // Page and worker both hold this state through the shared pointer, so it lives until the later
    // of the two lets go. Until done is set, the test inside belongs to the worker.
    auto state = std::make_shared<TState>();
    state->test = ATest;
    TfmConnectionSplash::ShowSplash(FTexts->CV(QStringLiteral("cvWorking")));
    const TScopeExit hide([] { TfmConnectionSplash::HideSplash(); });
    // The page may go while the worker runs: it gets copies only.
    const TFtpTestTexts texts = TestTexts(ATest);
    manager->AddImmediateTestTask(0, {}, {}, [texts, state](TFTPThread*) {
        state->started = true;
        try {
            RunConnectionTest(state->test, texts);
        } catch (const std::exception&) {  // NOLINT(bugprone-empty-catch): the test holds the error
        }
        // Must come last and be reached after a failure too, which is why the exception is
        // swallowed above. The page reads the result once it sees this flag and would otherwise
        // wait without end.
        state->done = true;
    });
    if (!state->started)
        return false;
    // Waits in slices of 25 ms with an event loop, so that the window keeps repainting. User input
    // is held back meanwhile, which keeps a second click from starting another test during the
    // wait.
    while (!state->done) {
        QEventLoop loop;
        QTimer::singleShot(25, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    ATest = state->test;
    return true;
}

// Fetches the translated messages beforehand, as the worker must not reach into the page for them.
// The folder is formatted with a slash at both ends: "www" appears in the message as "/www/".
TFrameFtpSettingsBase::TFtpTestTexts TFrameFtpSettingsBase::TestTexts(
    const TFtpConnectionTest& ATest) const
{
    TFtpTestTexts texts;
    texts.invalidStoreRoot = FTexts->CV(QStringLiteral("cvInvalidStoreRootDirectorySpecified"));
    texts.errorCheckingFolder = FTexts->CVFmt(QStringLiteral("cvErrorCheckingDirectory"),
        {IncludeTrailingSlash(IncludeLeadingSlash(ATest.storeRootDir.trimmed()))});
    return texts;
}

// The way without the queue. It works on the caller's test directly, so the outcome is in ATest
// even when the exception goes on to the caller.
void TFrameFtpSettingsBase::OnTestFTPConnection(TFtpConnectionTest& ATest)
{
    RunConnectionTest(ATest, TestTexts(ATest));
}

// Connects, enters the folder and checks that it is the store's root. A failure is reported twice,
// as tested and error in ATest and as an EFTPClientError, so that a caller may swallow the
// exception and still know the reason. It may run on a worker thread, hence it takes everything it
// needs as parameters.
void TFrameFtpSettingsBase::RunConnectionTest(
    TFtpConnectionTest& ATest, const TFtpTestTexts& ATexts)
{
    ATest.tested = true;
    ATest.error.clear();
    TFTPClient client;
    try {
        client.InitializeClient(ATest.settings);
        client.Connect();
        const TScopeExit disconnect([&client] { client.Disconnect(); });
        QString folder = ATest.storeRootDir.trimmed();
        // Entering the folder first separates two mistakes: one that cannot be entered gives the
        // "invalid" message, one that can be entered but is not the root gives the "error
        // checking" message. An empty folder skips this step.
        if (!folder.isEmpty()) {
            try {
                client.ChangeDir(folder, false);
            } catch (const std::exception&) {
                throw EFTPClientError(ATexts.invalidStoreRoot);
            }
        }
        ATest.tested = IsStoreRootDir(client, folder);
        if (!ATest.tested)
            throw EFTPClientError(ATexts.errorCheckingFolder);
        // IsStoreRootDir has put the folder into its normal form, and TestConnection copies that
        // into the field. On failure this line is not reached and the user's text stays.
        ATest.storeRootDir = folder;
    } catch (const std::exception& E) {
        ATest.tested = false;
        // Covers a failed Connect, after which the scope guard does not exist yet. When a later
        // step fails, the guard has already disconnected and this is a second call.
        client.Disconnect();
        if (const auto services = CommonUtilsMethods())
            services->ExceptionLog(
                E, QStringLiteral("TFrameFtpSettingsBase.OnTestFTPConnection()"));
        ATest.error = ExceptionText(E);
        throw EFTPClientError(ATest.error);
    }
}

// Normalises AFolder in place, also when the answer is false, and enters it on the open connection
// before the check. Exceptions count as "not the root", so a lost connection and a wrong folder
// give the same answer here.
bool TFrameFtpSettingsBase::IsStoreRootDir(IFTPClient& AFTP, QString& AFolder)
{
    AFolder = IncludeLeadingSlash(AFolder.trimmed());
    try {
        AFTP.ChangeDir(AFolder, true);
        if (IShopFileTransferOps* ops = ShopFileTransferOps())
            return ops->CheckIsStoreRootDir(AFTP);
        // With no transfer service registered, a task manager is created for this one question and
        // released at the end of the statement.
        return TFTPTaskManager::CreateAnswersOnly()->CheckIsStoreRootDir(AFTP);
    } catch (const std::exception&) {
        return false;
    }
}

// Adds the translated message to IsStoreRootDir. AError is written only when the check fails, so a
// caller should go by the result and not by the text.
bool TFrameFtpSettingsBase::CheckStoreRootDir(IFTPClient& AFTP, QString& AFolder, QString& AError)
{
    const bool isRoot = IsStoreRootDir(AFTP, AFolder);
    if (!isRoot)
        AError = FTexts->CVFmt(
            QStringLiteral("cvErrorCheckingDirectory"), {IncludeTrailingSlash(AFolder)});
    return isRoot;
}

// Lets the user pick the store root on the server, under the same required fields as the test.
// Errors are logged without a message box.
void TFrameFtpSettingsBase::BrowseStoreRootDir()
{
    try {
        if (!ValidateRequired())
            return;
        const TFTPClientSettings settings = ProfileFTPClientSettings();
        IShopFileTransferOps* ops = ShopFileTransferOps();
        const bool external = ops && ops->BeginExternalConnect();
        const TScopeExit endExternal([&] {
            if (external)
                ops->EndExternalConnect();
        });
        // Declared after the guard above and therefore destroyed before it: the browser is gone by
        // the time the external connection is reported as ended.
        TFTPFileBrowserForm browser(settings, window());
        browser.SelectBaseDirMode = true;
        browser.SelectBaseDirMode_1 = false;
        // Cancelling leaves the field as it was. A picked folder that differs from the old text
        // passes through UpdateControls and makes the page untested.
        if (browser.Execute1(FbeStoreRootDir->text().trimmed()))
            FbeStoreRootDir->setText(browser.FileName);
    } catch (const ESilentAbort&) {  // NOLINT(bugprone-empty-catch): the database page has the
                                     // focus and said why
    } catch (const std::exception& E) {
        if (const auto services = CommonUtilsMethods())
            services->ExceptionLog(
                E, QStringLiteral("TFrameFtpSettingsBase.beStoreRootDirPropertiesButtonClick()"));
    }
}

// Deletes the cached images after a confirmation. False covers a refusal, a missing cache folder
// and a logged error alike; true means the deletion ran to its end.
bool TFrameFtpSettingsBase::ClearImagesCache()
{
    try {
        if (!UiServicesOf(this).Questions().ConfirmClearImagesCache())
            return false;
        TCacheImageList& cache = CacheImageList();
        if (!QFileInfo(cache.RootDir()).isDir())
            return false;
        cache.ClearWithDeleting();
        return true;
    } catch (const std::exception& E) {
        if (const auto services = CommonUtilsMethods())
            services->ExceptionLog(
                E, QStringLiteral("TFrameFtpSettingsBase.acClearImagesCacheExecute"));
        return false;
    }
}

// Registers the factory that the preferences dialog uses for its FTP tab, and a step that prepares
// the page for the screenshot tour.
void RegisterFtpSettingsPage()
{
    RegisterPreferencesPageClass(TPrefTabType::pttFtp,
        {[](const TPreferencesPageArgs& AArgs) -> QWidget* {
             // The page can be null if its creation failed; null is then passed on and nothing is
             // bound. Otherwise it is tied to the dialog's settings, or to the shared manager
             // settings when the dialog gives none.
             auto* page = TFrameFtpSettingsBase::CreateFrame<TFrameFtpSettings>(
                 AArgs.Parent, AArgs.Preferences);
             if (page)
                 page->AddControlsToConfigList(
                     AArgs.Settings ? *AArgs.Settings : ManagerSettings());
             return page;
         },
            {}, {}});
    AddScreenshotPageStep(
        QStringLiteral("settings-page-ftp"), QStringLiteral("FTP"), [](QWidget& APage) {
            // Created without preferences and not bound to a settings object, so the sample values
            // below stay in the widgets.
            auto* page = TFrameFtpSettingsBase::CreateFrame<TFrameFtpSettings>(&APage, nullptr);
            if (!page)
                return;
            page->SetItems(QStringLiteral("FTPAddress"), QStringLiteral("ftp.shop.example.com"));
            page->SetItems(QStringLiteral("FTPUserName"), QStringLiteral("shopowner"));
            page->SetItems(QStringLiteral("FTPStoreDir"), QStringLiteral("/public_html/"));
            page->mePermissionsFolder()->setText(QStringLiteral("755"));
            page->mePermissionsFiles()->setText(QStringLiteral("644"));
            // Chosen last and as a click would do it: the port still holds 21 and keeps it, the
            // SSL version row appears, and the SFTP rows stay hidden.
            page->ProtocolClicked(TFileProtocol::fpFTPES);
        });
}

}  // namespace tb
