/*
 * Runs a modal dialog in which one HTML text moves between a raw and a visual editor, with
 * FHtmlString as the copy both are filled from. The first show queues InitializeEditors, which
 * brings up the editor of the current mode and then loads the text, so mode and text are set
 * before the dialog runs. Switching modes and pressing OK both go through FetchHtml, which reads
 * the visible editor; while it waits, FWaiting refuses another switch or a close. Uploaded images
 * are decoded and checked here, then passed to a hook for subclasses.
 */
#include "ui/html/BaseHtmlEditor.h"

#include "app/MessageDialogs.h"
#include "foundation/DataFolder.h"
#include "foundation/LogFacade.h"
#include "foundation/OwnedObject.h"
#include "platform/dataset/DataField.h"
#include "platform/dataset/DataSet.h"
#include "platform/widgets/GradientPanel.h"
#include "settings/ManagerSettings.h"
#include "ui/FrameRawHtmlEditor.h"
#include "ui/html/HtmlWait.h"
#include "ui/html/TinyMceHtmlEditor.h"

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtGui/QAction>
#include <QtGui/QImageReader>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace tb {

namespace {

// Compared with a lower-cased suffix, so entries must be lower case and without the dot.
const QStringList kImageSuffixes = {QStringLiteral("jpg"), QStringLiteral("jpeg"),
    QStringLiteral("png"), QStringLiteral("gif"), QStringLiteral("webp"), QStringLiteral("bmp")};

}  // namespace

QString TfmBaseHtmlEditor::AreYouSureYouWantToExitText()
{
    return tr("Are you sure you want to exit?") + u'\n' + tr("All changes will be lost");
}

QString TfmBaseHtmlEditor::UploadingImageToFtpText()
{
    return tr("Uploading image to FTP...");
}

TfmBaseHtmlEditor::TfmBaseHtmlEditor(QWidget* AOwner)
    : TfmDialogBase(AOwner, tr("HTML Editor")), FSwitchMode(new QPushButton(pnlDialogBottom())),
      FToRaw(new QAction(tr("Switch to Raw HTML Editor"), this)),
      FToTinyMce(new QAction(tr("Switch to WYSIWYG Editor"), this))
{
    setObjectName(QStringLiteral("fmBaseHtmlEditor"));
    setWindowTitle(tr("HTML Editor"));
    SetFormDescription(tr("HTML editor"));
    setSizeGripEnabled(true);
    resize(900, 620);
    FSwitchMode->setObjectName(QStringLiteral("bSwitchMode"));
    FToRaw->setObjectName(QStringLiteral("acChangeToRawHtml"));
    FToTinyMce->setObjectName(QStringLiteral("acChangeToTinyMce"));
    FSwitchMode->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    FSwitchMode->setMinimumWidth(190);
    // With any other kind of layout the button stays a child of the panel, but nothing places it.
    if (auto* bottom = qobject_cast<QHBoxLayout*>(pnlDialogBottom()->layout())) {
        bottom->insertWidget(0, FSwitchMode);
        // OK and Cancel stay on the right while the hint line is hidden.
        bottom->insertStretch(1, 1);
    }
    connect(FToRaw, &QAction::triggered, this, &TfmBaseHtmlEditor::SwitchMode);
    connect(FToTinyMce, &QAction::triggered, this, &TfmBaseHtmlEditor::SwitchMode);
    // The action is picked at the click, not when connecting, because FRawHtmlMode changes with
    // each switch.
    connect(FSwitchMode, &QPushButton::clicked, this, [this] {
        QAction* action = FRawHtmlMode ? FToTinyMce : FToRaw;
        if (action->isEnabled())
            action->trigger();
    });

    auto* layout = new QVBoxLayout(ContentPanel());
    layout->setContentsMargins(0, 0, 0, 0);
    // The raw frame exists from here on, so other methods use it without a null test; the visual
    // editor does not and is tested everywhere.
    FFrameRawHtmlEditor = TFrameRawHtmlEditor::CreateFrame(ContentPanel());
    layout->addWidget(FFrameRawHtmlEditor);
    FFrameRawHtmlEditor->hide();
    // With no visual editor yet, the button offers the raw mode but is disabled until
    // OnEditorReady calls this again.
    UpdateSwitchAction();
}

TfmBaseHtmlEditor::~TfmBaseHtmlEditor() = default;

bool TfmBaseHtmlEditor::RunForString(
    QString& AHtmlString, bool ARawHtmlMode, const QStringList* APopUpMacroList, QWidget* AOwner)
{
    const TOwnedObject<TfmBaseHtmlEditor> dialog(new TfmBaseHtmlEditor(AOwner));
    dialog->SetRawHtmlMode(ARawHtmlMode);
    dialog->AddMacroses(APopUpMacroList);
    // Stored directly, since there is no visual editor to fill yet; InitializeEditors passes it
    // on. AHtmlString is written only after OK, so a cancelled dialog leaves the caller's text
    // alone.
    dialog->FHtmlString = AHtmlString;
    const bool ok = dialog->ExecuteMod();
    // OK took the text from the editor while the dialog was still up.
    if (ok && dialog)
        AHtmlString = dialog->FHtmlString;
    return ok;
}

bool TfmBaseHtmlEditor::RunForField(
    TDataField* AHtmlField, bool ARawHtmlMode, const QStringList* APopUpMacroList, QWidget* AOwner)
{
    if (!AHtmlField || !AHtmlField->dataSet().isOpen())
        return false;
    // The dialog works on a copy, and the dataset enters edit state only after OK, so cancelling
    // does not change its state.
    QString text = AHtmlField->asString();
    if (!RunForString(text, ARawHtmlMode, APopUpMacroList, AOwner))
        return false;
    TDataSet& dataSet = AHtmlField->dataSet();
    if (!dataSet.isEditing())
        dataSet.edit();
    AHtmlField->setValue(text);
    return true;
}

void TfmBaseHtmlEditor::AddMacroses(const QStringList* AMacroList)
{
    if (!AMacroList)
        return;
    // The full list is kept because the visual editor may not exist yet; EnsureVisualEditor hands
    // it over when it makes one.
    FMacroList.append(*AMacroList);
    FFrameRawHtmlEditor->AddMacrosesToContextMenu(*AMacroList);
    if (FTinyMceHtmlEditor)
        FTinyMceHtmlEditor->AddMacrosesToContextMenu(FMacroList);
}

void TfmBaseHtmlEditor::showEvent(QShowEvent* AEvent)
{
    TfmDialogBase::showEvent(AEvent);
    // A window gets further show events, for example when restored; a second initialization would
    // put FHtmlString back over what the user has typed.
    if (FInitPosted)
        return;
    FInitPosted = true;
    // The browser is made once the window is on screen.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // An exception must not escape into Qt's event loop. If one comes before the last
            // step, FEditorsInitialized stays false.
            try {
                InitializeEditors();
            } catch (...) {
                LogException(std::current_exception(),
                    QStringLiteral("TfmBaseHtmlEditor.InitializeEditors"));
            }
        },
        Qt::QueuedConnection);
}

void TfmBaseHtmlEditor::InitializeEditors()
{
    // ApplyMode comes first because it makes the visual editor; without one, SetHtml would only
    // store the text.
    ApplyMode();
    SetHtml(FHtmlString);
    FEditorsInitialized = true;
}

void TfmBaseHtmlEditor::EnsureVisualEditor()
{
    if (FTinyMceHtmlEditor)
        return;
    TTinyMceHtmlEditor* editor = CreateVisualEditor(ContentPanel());
    // Stored before the browser is made and the page loaded, so that a ready event running
    // UpdateSwitchAction finds the editor. LoadEditor comes last, with all events and options in
    // place.
    FTinyMceHtmlEditor = editor;
    editor->CreateBrowser();
    if (IsFtpImageInsertEnabled())
        editor->OnInsertImageFromFtp = [this](QString& AUrl) { return InsertImageFromFtp(AUrl); };
    if (IsLocalImageUploadEnabled())
        editor->OnUploadBase64ImageEvent = [this](const QString& ABase64, const QString& AName,
                                               QString& AUrl) {
            return UploadBase64Image(ABase64, AName, AUrl);
        };
    editor->IsAdvancedEditor = true;
    editor->IsFullPageEditor = IsFullDocumentEditing();
    editor->IsHideMedia = !IsMediaAllowed();
    editor->BaseUrl = ContentBaseUrl();
    // A path of blanks only is trimmed to nothing and so gives way to DefaultCssUrl().
    const QString css =
        ManagerSettings().StringSettingsDef(QStringLiteral("DHTML_CssPath"), {}).trimmed();
    editor->CssUrl = css.isEmpty() ? DefaultCssUrl() : css;
    editor->AddMacrosesToContextMenu(FMacroList);
    // The mode switch waits for the editor to be ready.
    editor->OnEditorReady = [this] { UpdateSwitchAction(); };
    editor->LoadEditor();
}

TTinyMceHtmlEditor* TfmBaseHtmlEditor::CreateVisualEditor(QWidget* AParent)
{
    // Reached from the queued initialization or a mode switch, not from the constructor, so a
    // subclass's override takes effect.
    return new TTinyMceHtmlEditor(AParent, GetUserDataDir(true));
}

void TfmBaseHtmlEditor::ApplyMode()
{
    // The change flag of the editor being left is merged into FIsHtmlChanged, because the other
    // one is filled afresh and cannot know of earlier edits. After typing in the visual editor and
    // switching to raw, Cancel still asks.
    if (FRawHtmlMode) {
        if (FTinyMceHtmlEditor) {
            FIsHtmlChanged = FIsHtmlChanged || FTinyMceHtmlEditor->IsHtmlChanged();
            FTinyMceHtmlEditor->hide();
        }
        FFrameRawHtmlEditor->show();
    } else {
        FIsHtmlChanged = FIsHtmlChanged || FFrameRawHtmlEditor->IsHtmlChanged();
        FFrameRawHtmlEditor->hide();
        EnsureVisualEditor();
        FTinyMceHtmlEditor->show();
    }
    UpdateSwitchAction();
}

void TfmBaseHtmlEditor::UpdateSwitchAction()
{
    // Leaving the visual editor needs a loaded page to take the text from; the raw text can be
    // read at any time, so the way back depends only on FWaiting.
    FToRaw->setEnabled(FTinyMceHtmlEditor && FTinyMceHtmlEditor->IsTinyMceLoaded() && !FWaiting);
    FToTinyMce->setEnabled(!FWaiting);
    QAction* action = FRawHtmlMode ? FToTinyMce : FToRaw;
    FSwitchMode->setText(action->text());
    FSwitchMode->setEnabled(action->isEnabled());
}

void TfmBaseHtmlEditor::GetHtmlWithCallback(TOnHtml ACallback)
{
    if (FRawHtmlMode) {
        ACallback(true, FFrameRawHtmlEditor->HtmlString());
        return;
    }
    // Without a visual editor the reply is success with an empty text; FetchHtml tests for this
    // case first and returns FHtmlString instead.
    if (!FTinyMceHtmlEditor) {
        ACallback(true, QString());
        return;
    }
    FTinyMceHtmlEditor->GetHtmlString_(std::move(ACallback));
}

std::optional<QString> TfmBaseHtmlEditor::FetchHtml()
{
    if (FRawHtmlMode) {
        FHtmlString = FFrameRawHtmlEditor->HtmlString();
        return FHtmlString;
    }
    // No editor has held the text yet, so OK pressed this early hands back the text as it was set.
    if (!FTinyMceHtmlEditor)
        return FHtmlString;
    FWaiting = true;
    UpdateSwitchAction();
    // Events are handled during the wait and the dialog may be destroyed meanwhile, so self is
    // tested before any member is touched.
    QPointer<TfmBaseHtmlEditor> self(this);
    QString error;
    const std::optional<QString> html =
        WaitForHtml([this](THtmlCallback ACallback) { GetHtmlWithCallback(std::move(ACallback)); },
            kGetHtmlTimeoutMs, &error);
    if (!self)
        return std::nullopt;
    FWaiting = false;
    UpdateSwitchAction();
    // On failure FHtmlString keeps its old text, but the caller gets nothing and so cannot take
    // the old text for the current one.
    if (html)
        FHtmlString = *html;
    else
        LogStr(error, QStringLiteral("TfmBaseHtmlEditor.GetHtml"));
    return html;
}

void TfmBaseHtmlEditor::SwitchMode()
{
    if (FWaiting)
        return;
    // The text is fetched before the mode flips, because FetchHtml chooses the editor by
    // FRawHtmlMode. ApplyMode then makes sure the other editor exists, and SetHtml fills it.
    const std::optional<QString> html = FetchHtml();
    if (!html) {
        ShowMessageError(tr("The text could not be taken from the editor, so the mode stays as it "
                            "is. Please try again."));
        return;
    }
    FRawHtmlMode = !FRawHtmlMode;
    ApplyMode();
    SetHtml(*html);
}

void TfmBaseHtmlEditor::SetHtml(const QString& AText)
{
    FHtmlString = AText;
    // Only the editor of the current mode is filled; the hidden one keeps its outdated text until
    // a switch to it.
    if (FRawHtmlMode)
        FFrameRawHtmlEditor->SetHtmlString(AText);
    else if (FTinyMceHtmlEditor)
        FTinyMceHtmlEditor->SetHtmlString(AText);
}

bool TfmBaseHtmlEditor::IsHtmlChanged() const
{
    if (FIsHtmlChanged)
        return true;
    if (FRawHtmlMode)
        return FFrameRawHtmlEditor->IsHtmlChanged();
    // In visual mode a missing editor counts as changed, so cancelling then brings up the
    // confirmation.
    return !FTinyMceHtmlEditor || FTinyMceHtmlEditor->IsHtmlChanged();
}

bool TfmBaseHtmlEditor::CanClose(int AResult)
{
    // During a wait FetchHtml is still on the stack and needs the dialog, so no result closes it.
    if (!TfmDialogBase::CanClose(AResult) || FWaiting)
        return false;
    if (AResult == mrOk) {
        // The text is taken while the editor is still there; without it the
        // dialog stays open rather than hand back an old text.
        if (!FetchHtml()) {
            ShowMessageError(tr("The HTML editor did not give its text in time. The dialog stays "
                                "open so that nothing is lost: please press OK again."));
            return false;
        }
        return true;
    }
    if (IsHtmlChanged())
        return ShowConfirmation(AreYouSureYouWantToExitText());
    return true;
}

bool TfmBaseHtmlEditor::InsertImageFromFtp(QString& AUrlToImage)
{
    // The address is cleared so that a caller cannot pick up an old one along with the refusal.
    AUrlToImage.clear();
    return false;
}

QString TfmBaseHtmlEditor::SafeImageFileName(const QString& AFileName)
{
    QString name = AFileName;
    // Backslashes are turned first so that Windows paths are cut too: "C:\pics\My (1).JPG" becomes
    // "My (1).JPG", then loses its brackets and is returned as "My 1.JPG".
    name.replace(u'\\', u'/');
    name = name.section(u'/', -1);
    QString clean;
    for (const QChar c : std::as_const(name))
        if (c.isLetterOrNumber() || c == u'.' || c == u'-' || c == u'_' || c == u' ')
            clean += c;
    clean = clean.trimmed();
    // Without its leading dot ".png" is just "png", which has no suffix and is refused below.
    while (clean.startsWith(u'.'))
        clean.remove(0, 1);
    const QString suffix = QFileInfo(clean).suffix().toLower();
    if (clean.isEmpty() || !kImageSuffixes.contains(suffix)
        || QFileInfo(clean).completeBaseName().isEmpty())
        return {};
    return clean;
}

bool TfmBaseHtmlEditor::IsImageData(const QByteArray& ABytes)
{
    QBuffer buffer;
    buffer.setData(ABytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // canRead judges by the start of the data; read() decodes the picture, so a good header with
    // an undecodable body is refused too.
    return !ABytes.isEmpty() && reader.canRead() && !reader.read().isNull();
}

bool TfmBaseHtmlEditor::UploadBase64Image(
    const QString& ABase64, const QString& AFileName, QString& AUrlToImage)
{
    AUrlToImage.clear();
    try {
        const QString name = SafeImageFileName(AFileName);
        // Strict decoding: one foreign character fails the whole text, so a
        // "data:image/png;base64," prefix must be removed beforehand.
        const auto decoded = QByteArray::fromBase64Encoding(
            ABase64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (name.isEmpty() || !decoded || !IsImageData(decoded.decoded))
            return false;
        // The folder and its file are deleted on return, so UploadImageFile must be done with the
        // file before it returns.
        QTemporaryDir folder;
        if (!folder.isValid())
            return false;
        const QString path = folder.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)
            || file.write(decoded.decoded) != decoded.decoded.size())
            return false;
        // Closing writes out buffered bytes before the hook opens the file by its path.
        file.close();
        return UploadImageFile(path, AUrlToImage);
    } catch (...) {
        LogException(
            std::current_exception(), QStringLiteral("TfmBaseHtmlEditor.UploadBase64Image"));
        return false;
    }
}

bool TfmBaseHtmlEditor::UploadImageFile(const QString&, QString& AUrlToImage)
{
    AUrlToImage.clear();
    return false;
}

bool TfmBaseHtmlEditor::IsFullDocumentEditing()
{
    return ManagerSettings().BooleanSettingsDef(QStringLiteral("DHTML_FullHTMLDocument"), false);
}

}  // namespace tb
