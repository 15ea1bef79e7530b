#pragma once
// The one frame through which the import and export wizards name their
// file (TFrameSelectFileSource). Open mode names an import source: a local
// file or mask, a web address, a file or mask on an FTP, FTPS, FTPES or
// SFTP server, or the spreadsheet of an attached sheet source; save mode
// names an export target: a local file, uploaded afterwards to an FTP
// folder when asked, or the sheet source. The controls show the values of
// a TFileSourceSettings; the fetching, the checks and the stored forms are
// the TFileSourceLogic's, whose hints, questions and progress window this
// frame supplies. GUI thread.

#include "app/CustomBaseFrame.h"
#include "importexport/ui/ImportFrameFactory.h"
#include "sources/FileSourceLogic.h"
#include "ui/FormStorage.h"

#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtCore/QVariant>
#include <QtWidgets/QGroupBox>

#include <memory>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSettings;
class QSpinBox;
class QToolButton;
class QVBoxLayout;

namespace tb {

class IFileSourceGSheets;
class TComboBoxFilePathAutoComplete;
class TFrameHttpSslSettings;
class TKeyValueDic;
class TTbEditPopupButton;

// A titled group of radio buttons whose items come and go (the source and
// target choices).
class TSourceRadioGroup : public QGroupBox {
    Q_OBJECT

public:
    TSourceRadioGroup(const QString& ACaption, const QStringList& AItems, QWidget* AParent);
    int ItemIndex() const;
    void SetItemIndex(int AIndex);
    int Count() const { return int(FButtons.size()); }
    QString ItemCaption(int AIndex) const;
    QRadioButton* Item(int AIndex) const { return FButtons.value(AIndex); }
    void AddItem(const QString& ACaption);
    void RemoveItem(int AIndex);

signals:
    void itemIndexChanged(int AIndex);

private:
    QVBoxLayout* FLayout;
    QButtonGroup* FGroup;
    QList<QRadioButton*> FButtons;
};

class TFrameSelectFileSource : public TCustomBaseFrame,
                               public IImportSourceFrame,
                               public IFormStorageClient {
    Q_OBJECT

public:
    explicit TFrameSelectFileSource(QWidget* AParent = nullptr);
    ~TFrameSelectFileSource() override;
    static TFrameSelectFileSource* CreateFrame(QWidget* AParent, TDialogType ADialogType);
    static TFrameSelectFileSource* CreateFrameCSV(QWidget* AParent, TDialogType ADialogType);
    static TFrameSelectFileSource* CreateFrameSQL(QWidget* AParent, TDialogType ADialogType);

    // The values behind the controls, read from them first.
    TFileSourceSettings& Settings();
    TFileSourceLogic& Logic() { return *FLogic; }

    TDialogType DialogType() const { return FSettings->DialogType; }
    void SetFrameDialogType(TDialogType AValue);
    TFileSource FileSource() const;
    void SetFileSource(TFileSource AValue);
    QString FilePath() const override;
    void SetFilePath(const QString& AValue) override;
    TDialogFileType FileType() const;
    TFileCharset FileCharset() const override;
    void SetFileCharset(TFileCharset AValue);
    TFileCharset FileCharsetSetting() const;
    QString GetCharsetAsString() const;
    void SetCharsetAsString(const QString& AText);
    TFTPClientSettings FtpSettings() const;
    void SetFtpSettings(const TFTPClientSettings& AValue);
    QString FtpSettingsString() const;
    void SetFtpSettingsString(const QString& AValue);
    TDialogFileTypes FileTypes() const { return FLogic->FileTypes(); }
    void SetFileTypes(TDialogFileTypes AValue);
    // The dialogs' filter ("Name (*.x)|*.x|...") and default extension.
    QString DialogFilter() const { return FFilter; }
    QString DefaultExt() const { return FDefaultExt; }
    bool SilentMode() const { return FLogic->SilentMode(); }
    void SetSilentMode(bool AValue) override;
    bool ShowSslSni() const { return FLogic->ShowSslSni(); }
    void SetShowSslSni(bool AValue);
    bool VisibleUploadToFTP() const { return FVisibleUploadToFTP; }
    void SetVisibleUploadToFTP(bool AValue);
    QString CachedFilePath() const override { return FLogic->CachedFilePath(); }
    QString CachedFilePathFromZip() const { return FLogic->CachedFilePathFromZip(); }
    // The logic's, or the sheet check's for a sheet source.
    QString LastMessage() const override;
    QString GetPreviewSettings() const;

    QWidget* FrameWidget() override { return this; }
    int FileSourceOrdinal() const override { return int(FileSource()); }
    bool DownloadFileIfNeed() override;
    bool CanSaveFile() override;
    bool UploadFileViaFTP_ifNeed() override;
    bool UploadToFtp() const override;
    void SetUploadToFtp(bool AValue) override;
    TFTPClientSettings UploadFtpSettings() const override;
    void SetUploadFtpSettings(const TFTPClientSettings& AValue) override;
    QString UploadFtpPath() const override;
    void SetUploadFtpPath(const QString& AValue) override;
    // The attached sheet source's check, and its opening.
    bool InitSpreadSheet();
    void EditSetFocus();
    void SaveSettignsStateForCompare();
    bool IsSetingsWasChanged();

    // The sheet source (not owned; null detaches). It must outlive the
    // frame or be detached first.
    IFileSourceGSheets* FileSourceGSheets() const { return FFileSourceGSheets; }
    void SetFileSourceGSheets(IFileSourceGSheets* AValue);
    void SetGSheetsSettings(const QString& AText);
    // Titles of the sheets this frame created.
    const QStringList& NewSheetsTitle() const { return FNewSheetsTitle; }

    // The four stored forms (failures are logged).
    void AddFrameSettingsToStringList(QStringList& AList) const override;
    void RestoreFrameSettingsFromStringList(const QStringList& AList) override;
    void SaveSettingsToIni(QSettings& AIni);
    void LoadSettingsFromIni(QSettings* AIni);
    void SaveSettingsToKeyValue(TKeyValueDic& AStore);
    void LoadSettingsFromKeyValue(const TKeyValueDic& AStore);
    void SaveFormStorage(TFormStorage& AStorage) override;
    void RestoreFormStorage(TFormStorage& AStorage) override;

    void UpdateLayout();
    // The boxes with their defaults for the host's saved configurations;
    // the password and the charset are kept through FTPPassword and
    // GetCharsetAsString (a secret-store reference, a caption).
    void AddToConfigList(QHash<QWidget*, QVariant>& AComponentList);
    QString FTPPassword() const;
    void SetFTPPassword(const QString& AValue);

    TSourceRadioGroup* ChoiceSourceCB() const { return FChoiceSourceCB; }
    TSourceRadioGroup* ChoiceTargetCB() const { return FChoiceTargetCB; }
    QComboBox* editFileName() const { return FeditFileName; }
    QToolButton* btSelectLocalFile() const { return FbtSelectLocalFile; }
    QComboBox* edtHTTPFilePath() const { return FedtHTTPFilePath; }
    QComboBox* edtFTPServerAddress() const { return FedtFTPServerAddress; }
    QComboBox* cbFTPProtocol() const { return FcbFTPProtocol; }
    QSpinBox* seFTPPort() const { return FseFTPPort; }
    QComboBox* edtFTPLogin() const { return FedtFTPLogin; }
    QLineEdit* edtFTPPassword() const { return FedtFTPPassword; }
    QLineEdit* edtFTPFilePath() const { return FedtFTPFilePath; }
    QCheckBox* cbUsePassiveMode() const { return FcbUsePassiveMode; }
    QSpinBox* editTimeout() const { return FeditTimeout; }
    QComboBox* editCharset() const { return FeditCharset; }
    QCheckBox* cbUploadToFTP() const { return FcbUploadToFTP; }
    QLineEdit* beUploadFTPPath() const { return FbeUploadFTPPath; }
    QLineEdit* teCloudFile() const { return FteCloudFile; }
    QToolButton* btnCloudFile() const { return FbtnCloudFile; }
    QComboBox* SheetTitleCB() const { return FSheetTitleCB; }
    QRadioButton* rbReplaceSheetValues() const { return FrbReplace; }
    QRadioButton* rbAppendToSheet() const { return FrbAppend; }
    QRadioButton* rbInsertNewSheet() const { return FrbInsert; }
    QLineEdit* edtNewSheetTitle() const { return FedtNewSheetTitle; }
    QToolButton* btnLoadGSheetsTitles() const { return FbtnLoadGSheetsTitles; }
    QWidget* pnlGAccount() const { return FpnlGAccount; }
    QGroupBox* HttpSslSettingsPanel() const { return FHttpSslSettingsPanel; }
    TFrameHttpSslSettings* FrameHttpSslSettings() const { return FFrameHttpSslSettings; }
    QLabel* lFrameHint() const { return FlFrameHint; }
    QGroupBox* FtpSettingsGroup() const { return FFtpGroup; }
    QGroupBox* CloudGroup() const { return FCloudGroup; }
    QWidget* SheetActionGroup() const { return FSheetActionGroup; }
    QLabel* hlGSheets() const { return FhlGSheets; }
    TTbEditPopupButton* NewSheetPopupButton() const { return FNewSheetPopupButton.get(); }
    // The control a hint of the logic points at.
    QWidget* HintControl(TFileSourceControl AControl) const;

private:
    void BuildControls();
    void InstallHooks();
    // Controls into the settings, and back; the sheet source's settings
    // text only for the stored forms.
    void ControlsToSettings(bool AWithSheet = false) const;
    void SettingsToControls();
    void LocalAndUrlBoxesFromSettings();
    void ShowLogicHint(
        TFileSourceControl AControl, TFileSourceHintKind AKind, const QString& AText);
    void ProtocolChanged();
    void SelectLocalFileClick();
    void BrowseFtpClick(bool AFolderMode);
    void CloudFileClick();
    void LoadGSheetsTitlesClick();
    void ReloadSheetTitles();
    void UpdateSheetTitleControls();
    void EnableSheetControls();
    void SheetActionClicked();
    void CloudFileSelected();

    std::unique_ptr<TFileSourceSettings> FSettings;
    std::unique_ptr<TFileSourceLogic> FLogic;
    bool FVisibleUploadToFTP = true;
    QString FFilter = QStringLiteral("All files (*.*)|*.*");
    QString FDefaultExt = QStringLiteral("csv");
    IFileSourceGSheets* FFileSourceGSheets = nullptr;
    QPointer<QWidget> FFrameSelectAccount;
    int FGSheetsSkipChange = 0;
    int FLoadingControls = 0;
    QStringList FNewSheetsTitle;
    QString FSheetLastMessage;

    QLabel* FlFrameHint;
    QLabel* FimgSource;
    TSourceRadioGroup* FChoiceSourceCB;
    TSourceRadioGroup* FChoiceTargetCB;
    QGroupBox* FLocalGroup;
    QComboBox* FeditFileName;
    QToolButton* FbtSelectLocalFile;
    TComboBoxFilePathAutoComplete* FComboBoxFilePathAutoComplete;
    QWidget* FHttpRow;
    QComboBox* FedtHTTPFilePath;
    QGroupBox* FFtpGroup;
    QComboBox* FedtFTPServerAddress;
    QComboBox* FcbFTPProtocol;
    QSpinBox* FseFTPPort;
    QComboBox* FedtFTPLogin;
    QLineEdit* FedtFTPPassword;
    QCheckBox* FcbUsePassiveMode;
    QSpinBox* FeditTimeout;
    QWidget* FFtpFileRow;
    QLineEdit* FedtFTPFilePath;
    QToolButton* FbtFTPFilePath;
    QWidget* FCharsetRow;
    QComboBox* FeditCharset;
    QCheckBox* FcbUploadToFTP;
    QWidget* FUploadRow;
    QLineEdit* FbeUploadFTPPath;
    QToolButton* FbtUploadFTPPath;
    QGroupBox* FHttpSslSettingsPanel;
    TFrameHttpSslSettings* FFrameHttpSslSettings = nullptr;
    QGroupBox* FCloudGroup;
    QWidget* FpnlGAccount;
    QLineEdit* FteCloudFile;
    QToolButton* FbtnCloudFile;
    QWidget* FSheetTitleRow;
    QComboBox* FSheetTitleCB;
    QToolButton* FbtnLoadGSheetsTitles;
    QWidget* FSheetActionGroup;
    QRadioButton* FrbReplace;
    QRadioButton* FrbAppend;
    QRadioButton* FrbInsert;
    QWidget* FNewSheetRow;
    QLineEdit* FedtNewSheetTitle;
    std::unique_ptr<TTbEditPopupButton> FNewSheetPopupButton;
    QLabel* FhlGSheets;
};

// The open and save dialogs' filter for the kinds, from "All files
// (*.*)|*.*", and the default extension; the import page's begins "All
// suitable files (".
QString SourceDialogFilter(TDialogFileTypes ATypes, QString* ADefaultExt = nullptr);

}  // namespace tb
