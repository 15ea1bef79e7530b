#pragma once
// The modal "HTML Editor" dialog: any HTML text of the shop (descriptions,
// information pages, cells of a grid) edited visually (TinyMCE) or as
// source (the raw HTML frame), switching between the two at will. The
// browser is made only once the dialog is on screen.
//
//     QString html = product.Description();
//     if (TfmBaseHtmlEditor::RunForString(html, false, nullptr))
//         product.SetDescription(html);
//
// OK takes the text from the editor shown; when the visual editor does not
// give it within 15 seconds the dialog says so and stays open (the text is
// neither lost nor replaced by an old one). Subclasses offer image
// insertion from the shop's FTP folder and uploads from the local drive
// through the hooks below; the base offers neither. GUI thread.

#include "app/DialogBase.h"

#include <QtCore/QPointer>
#include <QtCore/QStringList>

#include <functional>
#include <optional>

class QPushButton;

namespace tb {

class TDataField;
class TFrameRawHtmlEditor;
class TTinyMceHtmlEditor;

class TfmBaseHtmlEditor : public TfmDialogBase {
    Q_OBJECT

public:
    using TOnHtml = std::function<void(bool AOk, const QString& AHtmlText)>;
    static constexpr int kGetHtmlTimeoutMs = 15000;

    explicit TfmBaseHtmlEditor(QWidget* AOwner = nullptr);
    ~TfmBaseHtmlEditor() override;

    // Edits AHtmlString; true (and the new text in AHtmlString) on OK.
    static bool RunForString(QString& AHtmlString, bool ARawHtmlMode,
        const QStringList* APopUpMacroList = nullptr, QWidget* AOwner = nullptr);
    // Edits the field's text; on OK its dataset is put into edit state
    // (unless editing or inserting) and the field takes the new text.
    // False at once without a field or an open dataset.
    static bool RunForField(TDataField* AHtmlField, bool ARawHtmlMode,
        const QStringList* APopUpMacroList = nullptr, QWidget* AOwner = nullptr);

    bool RawHtmlMode() const { return FRawHtmlMode; }
    void SetRawHtmlMode(bool AValue) { FRawHtmlMode = AValue; }
    const QStringList& MacroList() const { return FMacroList; }
    void AddMacroses(const QStringList* AMacroList);

    // The dialog's HTML (as set, or as last taken from an editor).
    QString HtmlString() const { return FHtmlString; }
    void SetHtmlString(const QString& AText) { SetHtml(AText); }
    // The text of the editor shown, waiting for the visual editor (at most
    // 15 s, the window staying responsive); nothing when it did not answer.
    std::optional<QString> FetchHtml();
    // The same without waiting.
    void GetHtmlWithCallback(TOnHtml ACallback);
    // The user changed the text (in either editor).
    bool IsHtmlChanged() const;

    TTinyMceHtmlEditor* TinyMceHtmlEditor() const { return FTinyMceHtmlEditor; }
    TFrameRawHtmlEditor* FrameRawHtmlEditor() const { return FFrameRawHtmlEditor; }
    QPushButton* bSwitchMode() const { return FSwitchMode; }
    QAction* acChangeToRawHtml() const { return FToRaw; }
    QAction* acChangeToTinyMce() const { return FToTinyMce; }
    bool EditorsInitialized() const { return FEditorsInitialized; }

    static QString AreYouSureYouWantToExitText();
    static QString UploadingImageToFtpText();

    // The upload hook's rules, for the hooks of subclasses: the name reduced
    // to a plain file name with an image extension (empty when it has
    // none), and whether the bytes are an image.
    static QString SafeImageFileName(const QString& AFileName);
    static bool IsImageData(const QByteArray& ABytes);

protected:
    // Hooks, in the order of their use.
    virtual bool IsFtpImageInsertEnabled() { return false; }
    virtual bool IsLocalImageUploadEnabled() { return false; }
    virtual bool IsMediaAllowed() { return true; }
    virtual bool InsertImageFromFtp(QString& AUrlToImage);
    // Decodes the image, saves it under its (plain) name in a folder of its
    // own in the temporary folder and hands it to UploadImageFile. False for
    // anything that is not an image, and on any error.
    virtual bool UploadBase64Image(
        const QString& ABase64, const QString& AFileName, QString& AUrlToImage);
    virtual bool UploadImageFile(const QString& AFilePath, QString& AUrlToImage);
    virtual bool IsFullDocumentEditing();
    virtual QString ContentBaseUrl() { return {}; }
    virtual QString DefaultCssUrl() { return {}; }
    virtual TTinyMceHtmlEditor* CreateVisualEditor(QWidget* AParent);
    virtual void InitializeEditors();
    virtual void SetHtml(const QString& AText);

    bool CanClose(int AResult) override;
    void showEvent(QShowEvent* AEvent) override;

private:
    void ApplyMode();
    void SwitchMode();
    void UpdateSwitchAction();
    void EnsureVisualEditor();

    QPointer<TTinyMceHtmlEditor> FTinyMceHtmlEditor;
    TFrameRawHtmlEditor* FFrameRawHtmlEditor;
    QPushButton* FSwitchMode;
    QAction* FToRaw;
    QAction* FToTinyMce;
    bool FRawHtmlMode = false;
    QStringList FMacroList;
    QString FHtmlString;
    bool FIsHtmlChanged = false;
    bool FEditorsInitialized = false;
    bool FInitPosted = false;
    bool FWaiting = false;
};

}  // namespace tb
