/*
 * Runs TinyMCE in an embedded browser and keeps its text in step with the program. The editor's
 * files are unpacked from the resources, LoadEditor opens the page with its options in the
 * address, and text set before the page reports editorReady waits in FHtmlString and is pushed
 * then. Reading is asynchronous: GetHtmlString_ files the callback under a random id, and
 * ProcessMessageReceived passes the reply to AnswerRequest by that id. The counters FInputSerial
 * and FAnsweredSerial tell whether the user may have typed since the page last answered. Once
 * FDestroying is set, text is neither set nor asked for.
 */
#include "ui/html/TinyMceHtmlEditor.h"

#include "foundation/Exception.h"
#include "foundation/LogFacade.h"
#include "foundation/ScopeGuard.h"
#include "foundation/StringHelpers.h"
#include "ui/html/HtmlWait.h"
#include "ui/html/TbCefApplication.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QEvent>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QSettings>
#include <QtCore/QUrlQuery>
#include <QtWebEngineWidgets/QWebEngineView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLayout>

#include <algorithm>

namespace tb {

namespace {

const QString kResourceRoot = QStringLiteral(":/tinymce4");
const QString kEditorPage = QStringLiteral("tinymce_editor.html");

// The packed files, by path below the resource root, in a fixed order.
QStringList PackedFiles()
{
    QStringList files;
    QDirIterator it(kResourceRoot, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next().mid(kResourceRoot.size() + 1));
    // The iterator promises no order, and PackedFilesKey hashes the names in sequence: without
    // sorting, the same files could give another key and be unpacked again.
    std::sort(files.begin(), files.end());
    return files;
}

// Names and sizes of the packed files: a program with other files unpacks
// them again, though the version stays.
QString PackedFilesKey(const QStringList& AFiles)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const QString& name : AFiles) {
        hash.addData(name.toUtf8());
        hash.addData(QByteArray::number(QFileInfo(kResourceRoot + u'/' + name).size()));
    }
    return QString::fromLatin1(hash.result().toHex());
}

// Removes the folder's content but not the folder. A link to a folder is removed as a link, so its
// target keeps its files. The removal stands left of "&& ok" so that it still runs for the
// remaining entries after one has failed.
bool EmptyFolder(const QString& AFolder)
{
    QDir dir(AFolder);
    bool ok = true;
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (entry.isDir() && !entry.isSymLink())
            ok = QDir(entry.absoluteFilePath()).removeRecursively() && ok;
        else
            ok = QFile::remove(entry.absoluteFilePath()) && ok;
    }
    return ok;
}

}  // namespace

// Unpacks the files and builds the loading panel, but does not load the page. The owner sets
// options and handlers first and then calls LoadEditor, as EditorAddress reads them only at that
// moment.
TTinyMceHtmlEditor::TTinyMceHtmlEditor(QWidget* AParent, const QString& AProgramDataDirectoryPath)
    : TTbChromiumBase(AParent),
      FTinyMceDir(QDir(AProgramDataDirectoryPath).filePath(QStringLiteral("tinymce4")) + u'/'),
      FLoadingPanel(new QLabel(tr("Loading..."), this))
{
    setObjectName(QStringLiteral("TinyMceHtmlEditor"));
    UnpackTinyMce(FTinyMceDir);
    if (AParent && AParent->layout())
        AParent->layout()->addWidget(this);
    FLoadingPanel->setObjectName(QStringLiteral("LoadingPanel"));
    FLoadingPanel->setAlignment(Qt::AlignCenter);
    FLoadingPanel->setAutoFillBackground(true);
    FLoadingPanel->setBackgroundRole(QPalette::Window);
    QFont font = FLoadingPanel->font();
    font.setBold(true);
    font.setPointSize(16);
    FLoadingPanel->setFont(font);
    FLoadingPanel->raise();
    FHideLoadingFrameTimer.setSingleShot(true);
    FHideLoadingFrameTimer.setInterval(kHideLoadingDelayMs);
    connect(&FHideLoadingFrameTimer, &QTimer::timeout, this, [this] { FLoadingPanel->hide(); });
    // The view's parts that take the user's keys and clicks come and go
    // with its renderer: each one added is watched too.
    Chromium()->installEventFilter(this);
    for (QObject* part : Chromium()->findChildren<QObject*>())
        part->installEventFilter(this);
}

TTinyMceHtmlEditor::~TTinyMceHtmlEditor()
{
    // Set first, so that replies arriving during the teardown are ignored. Callbacks still pending
    // are dropped without being called.
    FDestroying = true;
    FGetHtmlMsgEvents.clear();
    OnHtmlChange = nullptr;
    OnEditorReady = nullptr;
    OnInsertImageFromFtp = nullptr;
    OnUploadBase64ImageEvent = nullptr;
}

// Returns true only when files were written now; false means either that the folder was up to date
// or that unpacking failed, which is logged. Unpacking is skipped when the stored version is at
// least kRequiredVersion and the file key is the same.
bool TTinyMceHtmlEditor::UnpackTinyMce(const QString& ATinyMceDir)
{
    const QString ini = QDir(ATinyMceDir).filePath(QStringLiteral("version.ini"));
    const QStringList files = PackedFiles();
    const QString key = PackedFilesKey(files);
    int version = -1;
    QString unpackedKey;
    if (QFileInfo::exists(ini)) {
        QSettings settings(ini, QSettings::IniFormat);
        bool ok = false;
        version = settings.value(QStringLiteral("VERSION/version_number")).toInt(&ok);
        // A number that cannot be read counts as no version and forces a new unpacking.
        if (!ok || settings.status() != QSettings::NoError)
            version = -1;
        unpackedKey = settings.value(QStringLiteral("VERSION/files")).toString();
    }
    if (version >= kRequiredVersion && unpackedKey == key)
        return false;
    try {
        if (files.isEmpty())
            throw Exception(QStringLiteral("The program carries no editor files"));
        if (QFileInfo::exists(ATinyMceDir) && !EmptyFolder(ATinyMceDir))
            throw Exception(QStringLiteral("The folder %1 cannot be emptied").arg(ATinyMceDir));
        QDir dir(ATinyMceDir);
        for (const QString& name : files) {
            const QString target = dir.filePath(name);
            if (!dir.mkpath(QFileInfo(target).path()))
                throw Exception(QStringLiteral("The folder of %1 cannot be made").arg(target));
            if (!QFile::copy(kResourceRoot + u'/' + name, target))
                throw Exception(QStringLiteral("%1 cannot be written").arg(target));
            // Copies of resources are read-only.
            QFile::setPermissions(
                target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        }
        // Written last: an unpacking cut short is done again at the next start.
        QSettings settings(ini, QSettings::IniFormat);
        settings.setValue(QStringLiteral("VERSION/version_number"), kRequiredVersion);
        settings.setValue(QStringLiteral("VERSION/files"), key);
        // Writes the file now, so that status() reports a failed write here.
        settings.sync();
        if (settings.status() != QSettings::NoError)
            throw Exception(QStringLiteral("%1 cannot be written").arg(ini));
        return true;
    } catch (const std::exception& E) {
        LogStr(ExceptionText(E), QStringLiteral("TTinyMceHtmlEditor.UnpackTinyMce"));
        return false;
    }
}

QWebEngineProfile* TTinyMceHtmlEditor::BrowserProfile()
{
    TTbCefApplication* app = TTbCefApplication::GlobalCEFApp();
    if (!app)
        return nullptr;
    // The scheme handler must know this folder before a page of the profile asks for its first
    // file.
    app->SetEditorRoot(FTinyMceDir);
    return app->EditorProfile();
}

// Makes AText the current text and clears the changed flag. Before the page is ready the text is
// only kept; editorReady pushes it.
void TTinyMceHtmlEditor::SetHtmlString(const QString& AText)
{
    if (FDestroying)
        return;
    FHtmlString = AText;
    FIsHtmlChanged = false;
    if (FIsTinyMceLoaded)
        PushHtml();
}

void TTinyMceHtmlEditor::PushHtml()
{
    if (FDestroying)
        return;
    EvaluateJavaScript(QStringLiteral("setEditorHtml(%1);").arg(JavaScriptString(FHtmlString)));
    FIsHtmlChanged = false;
    // The text set replaces what was typed before.
    FAnsweredSerial = FInputSerial;
}

QString TTinyMceHtmlEditor::JavaScriptString(const QString& AText)
{
    // JSON quoting turns the text into one literal that can stand inside a script: a"b becomes
    // "a\"b", and line breaks become \n. The one-element array is needed only to get a JSON
    // string, and its brackets are cut off.
    QString literal =
        QString::fromUtf8(QJsonDocument(QJsonArray{AText}).toJson(QJsonDocument::Compact));
    literal = literal.mid(1, literal.size() - 2);
    // Line and paragraph separators end a line in older script engines.
    literal.replace(QChar(0x2028), QStringLiteral("\\u2028"));
    literal.replace(QChar(0x2029), QStringLiteral("\\u2029"));
    return literal;
}

// Asks the page for its text and hands it to ACallback. The stored text is cleared first, so the
// returned string is empty unless the reply came within the call; callers should rely on the
// callback.
QString TTinyMceHtmlEditor::GetHtmlString_(TOnGetEditorHtml ACallback)
{
    FHtmlString.clear();
    if (FDestroying)
        return FHtmlString;
    QString id;
    if (ACallback) {
        // Ids must be unique among the open requests, or one callback would replace another.
        do
            id = RandomLetters(8);
        while (FGetHtmlMsgEvents.contains(id));
        FGetHtmlMsgEvents.insert(id, std::move(ACallback));
    }
    if (!Page()) {
        // Still answered, later, as a request would be.
        if (!id.isEmpty())
            QMetaObject::invokeMethod(
                this,
                [this, id] {
                    AnswerRequest(id, false, tr("The HTML editor's browser is not running"));
                },
                Qt::QueuedConnection);
        return FHtmlString;
    }
    // The count is taken when asking, not when the answer comes. If a key raises it from 7 to 8 in
    // between, the answer covers only 7, and HasUntakenChange still sees a difference and asks the
    // page.
    const quint64 serial = FInputSerial;
    EvaluateForReply(
        QStringLiteral("getEditorHtml()"), [this, id, serial](bool AOk, const QString& AText) {
            // Answers may overlap, so an older one must not set the mark back.
            if (AOk)
                FAnsweredSerial = std::max(FAnsweredSerial, serial);
            QVariantList args{AOk, AText};
            if (!id.isEmpty())
                args.append(id);
            DeliverProcessMessage(QStringLiteral("getEditorHtml"), args);
        });
    return FHtmlString;
}

// Asks the page whether it holds a change it has not reported. Equal counters mean no input since
// the last answer, and the page is not asked. Returns nothing when the page fails to answer in
// time or the editor is destroyed meanwhile, so callers must treat that case apart from "no
// change".
std::optional<bool> TTinyMceHtmlEditor::HasUntakenChange(int ATimeoutMs)
{
    if (FDestroying || !FIsTinyMceLoaded || !Page() || FInputSerial == FAnsweredSerial)
        return false;
    const quint64 serial = FInputSerial;
    // Waiting turns events, and one of them may destroy this editor; the members may be touched
    // afterwards only if self still holds.
    const QPointer<TTinyMceHtmlEditor> self(this);
    const std::optional<QString> answer = WaitForHtml(
        [this](THtmlCallback AReply) {
            EvaluateForReply(QStringLiteral("hasUntakenChange() ? 1 : 0"), std::move(AReply));
        },
        ATimeoutMs);
    if (!self || !answer)
        return std::nullopt;
    FAnsweredSerial = std::max(FAnsweredSerial, serial);
    return *answer == u"1";
}

// Counts input that could change the text, without consuming it. Counting too much is harmless,
// for instance a key that only moves the cursor: it costs one more question to the page. A missed
// event would let HasUntakenChange answer false without asking.
bool TTinyMceHtmlEditor::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    switch (AEvent->type()) {
    case QEvent::ChildAdded:
        if (auto* child = static_cast<QChildEvent*>(AEvent)->child())
            child->installEventFilter(this);
        break;
    case QEvent::KeyPress:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Drop:
    case QEvent::ContextMenu:
        ++FInputSerial;
        break;
    default:
        break;
    }
    return TTbChromiumBase::eventFilter(AWatched, AEvent);
}

void TTinyMceHtmlEditor::AnswerRequest(const QString& AId, bool AOk, const QString& AText)
{
    if (FDestroying || AId.isEmpty())
        return;
    const auto it = FGetHtmlMsgEvents.find(AId);
    if (it == FGetHtmlMsgEvents.end())
        return;
    // The callback is copied and its entry erased before the call, so it may start a new request
    // or destroy the editor. Nothing of this object is used after it. An id answered once is no
    // longer found, so a second answer is ignored.
    const TOnGetEditorHtml callback = it.value();
    FGetHtmlMsgEvents.erase(it);
    callback(AOk, AText);
}

bool TTinyMceHtmlEditor::ProcessMessageReceived(const QString& AName, const QVariantList& AArgs)
{
    if (AName == u"editorReady") {
        // Set before OnEditorReady runs, so that a SetHtmlString from that handler goes straight
        // to the page. The waiting text is pushed first, and the handler's text therefore comes
        // last.
        FIsTinyMceLoaded = true;
        FIsHtmlChanged = false;
        if (!FHtmlString.isEmpty())
            PushHtml();
        FHideLoadingFrameTimer.start();
        if (OnEditorReady)
            OnEditorReady();
        return true;
    }
    if (AName == u"htmlChange") {
        FIsHtmlChanged = true;
        if (OnHtmlChange)
            OnHtmlChange();
        return true;
    }
    if (AName == u"getEditorHtml" && !AArgs.isEmpty()) {
        const bool ok = AArgs.value(0).toBool();
        const QString text = AArgs.value(1).toString();
        // A failed reply carries an error text, which must not end up in FHtmlString as HTML.
        if (ok)
            FHtmlString = text;
        // The page could not give its content: the caller hears why
        // instead of waiting in vain.
        AnswerRequest(AArgs.value(2).toString(), ok,
            ok ? text : tr("The HTML editor did not give its text: %1").arg(text));
        return true;
    }
    // Only marked as handled; the upload itself is asked for through JavaScriptPrompt.
    return AName == u"uploadBase64Image";
}

bool TTinyMceHtmlEditor::IsEditorPage(const QUrl& AUrl) const
{
    // The query is not compared, so the page is recognized whatever options its address carries.
    return AUrl.scheme() == TTbCefApplication::EditorScheme()
        && AUrl.host() == TTbCefApplication::EditorHost() && AUrl.path() == u'/' + kEditorPage;
}

bool TTinyMceHtmlEditor::AcceptNavigation(const QUrl& AUrl, bool AIsMainFrame)
{
    // A link clicked in the edited text must not replace the editor, so the main frame accepts
    // nothing but the editor's page.
    if (AIsMainFrame)
        return IsEditorPage(AUrl);
    // The editor's own frames (its content, previews) and nothing from outside.
    const QString scheme = AUrl.scheme();
    return scheme == TTbCefApplication::EditorScheme() || scheme == u"about"
        || scheme == u"javascript" || scheme == u"data" || scheme == u"blob";
}

// The page's way to call the program and get a result at once: the prompt's message names the
// action, its default value carries the data as JSON, and the picture's address goes back in
// AResult. It returns false, with an empty result where one is set, when the owner has no handler
// or the handler fails.
bool TTinyMceHtmlEditor::JavaScriptPrompt(const QUrl& ASecurityOrigin, const QString& AMessage,
    const QString& ADefaultValue, QString* AResult)
{
    // Only the editor's own page, and only for what the owner offers.
    if (FDestroying || !IsEditorPage(Url())
        || ASecurityOrigin.scheme() != TTbCefApplication::EditorScheme()
        || ASecurityOrigin.host() != TTbCefApplication::EditorHost())
        return false;
    const bool ftp = AMessage == u"selectFileFromFtp" && OnInsertImageFromFtp;
    const bool upload = AMessage == u"uploadBase64Image" && OnUploadBase64ImageEvent;
    if ((!ftp && !upload) || FIsPendingJSDlg)
        return false;
    // The owner's handler may open a dialog that turns events, and the page could prompt again
    // meanwhile; that second prompt is turned down. The guard resets the flag on every way out.
    FIsPendingJSDlg = true;
    const TScopeExit reset([this] { FIsPendingJSDlg = false; });
    QString url;
    bool success = false;
    try {
        if (ftp) {
            success = OnInsertImageFromFtp(url);
        } else {
            // Invalid JSON gives an empty object, and the upload handler is then not called.
            const QJsonObject request = QJsonDocument::fromJson(ADefaultValue.toUtf8()).object();
            if (!request.isEmpty())
                success =
                    OnUploadBase64ImageEvent(request.value(QStringLiteral("base64")).toString(),
                        request.value(QStringLiteral("filename")).toString(), url);
        }
    } catch (...) {
        LogException(std::current_exception(), QStringLiteral("TTinyMceHtmlEditor.JSDialog"));
        success = false;
    }
    if (AResult)
        *AResult = success ? url : QString();
    return success;
}

QString TTinyMceHtmlEditor::EncodeQueryValue(const QString& AValue, bool AIsFolder)
{
    if (AValue.isEmpty())
        return {};
    QString text = AValue;
    const QFileInfo info(AValue);
    if (info.isAbsolute() && (AIsFolder ? info.isDir() : info.isFile())) {
        text = info.absoluteFilePath();
        text.replace(u'\\', u'/');
        text =
            (text.startsWith(u'/') ? QStringLiteral("file://") : QStringLiteral("file:///")) + text;
    }
    if (AIsFolder && !text.endsWith(u'/'))
        text += u'/';
    // ASCII as the page's unescape reads it; other characters as UTF-8
    // bytes, which an address keeps as they are (the page decodes them).
    QString out;
    const QByteArray bytes = text.toUtf8();
    for (const char byte : bytes) {
        const auto u = static_cast<unsigned char>(byte);
        // Only letters, digits and "/" stay as they are. A space becomes %20, and "ä" its two
        // UTF-8 bytes, %C3%A4.
        if (u == '/' || (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z'))
            out += QLatin1Char(char(u));
        else
            out += QStringLiteral("%%1").arg(int(u), 2, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

QUrl TTinyMceHtmlEditor::EditorAddress() const
{
    QStringList parts;
    if (IsAdvancedEditor)
        parts << QStringLiteral("advanced=true");
    if (IsFullPageEditor)
        parts << QStringLiteral("fullpage=true");
    if (IsAutoP)
        parts << QStringLiteral("isAutoP=true");
    if (IsRawEntityEncoding)
        parts << QStringLiteral("raw_entity_encoding=true");
    if (IsHideMedia)
        parts << QStringLiteral("hide_media=true");
    // The picture buttons depend on the handlers, so a handler assigned after LoadEditor brings no
    // button until the page is loaded again.
    if (OnUploadBase64ImageEvent)
        parts << QStringLiteral("local_drive_button=true");
    if (OnInsertImageFromFtp)
        parts << QStringLiteral("ftp_button=true");
    if (!BaseUrl.isEmpty())
        parts << QStringLiteral("base_url=") + EncodeQueryValue(BaseUrl, true);
    if (!CssUrl.isEmpty())
        parts << QStringLiteral("css_url=") + EncodeQueryValue(CssUrl, false);
    if (!FMacroList.isEmpty())
        parts << QStringLiteral("macros_names=") + EncodeQueryValue(FMacroList.join(u' '), false);
    QUrl url = TTbCefApplication::EditorUrl(kEditorPage);
    // The values are already encoded; strict mode makes Qt take them as written instead of mending
    // them.
    if (!parts.isEmpty())
        url.setQuery(parts.join(u'&'), QUrl::StrictMode);
    return url;
}

void TTinyMceHtmlEditor::LoadEditor()
{
    // From here until the next editorReady, text set by SetHtmlString waits in FHtmlString.
    FIsTinyMceLoaded = false;
    FLoadingPanel->show();
    FLoadingPanel->raise();
    LoadURL(EditorAddress());
}

void TTinyMceHtmlEditor::AddMacrosesToContextMenu(const QStringList& AMacroList)
{
    FMacroList = AMacroList;
    // Only leading "-" entries are dropped: "-", "NAME", "-", "PRICE" becomes "NAME", "-",
    // "PRICE". The list reaches the page through the address, so it takes effect at the next
    // LoadEditor.
    while (!FMacroList.isEmpty() && FMacroList.constFirst() == u"-")
        FMacroList.removeFirst();
}

void TTinyMceHtmlEditor::resizeEvent(QResizeEvent* AEvent)
{
    TTbChromiumBase::resizeEvent(AEvent);
    // No layout manages the panel, so it is fitted here to cover the whole browser.
    FLoadingPanel->setGeometry(rect());
}

}  // namespace tb
