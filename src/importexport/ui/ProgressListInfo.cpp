/*
 * Extends a two-bar progress dialog with a tree of log lines held in a QStandardItemModel, and
 * writes that model out as plain text or as an HTML page with icons. Lines go in as TProgressNode
 * rows, and the latest top line is remembered so that details can be hung under it. The image
 * index ties the outputs together: it picks the row's icon, its word in the text log, and its
 * style rule and picture in the HTML. A small service wraps the dialog for multi-row posts and
 * leaves it open when a row failed. A counted paint lock for a window stands at the end.
 */
#include "importexport/ui/ProgressListInfo.h"

#include "app/MainCommands.h"
#include "app/MainWindow.h"
#include "app/ScreenshotTour.h"
#include "app/StringConstants.h"
#include "app/UiServices.h"
#include "foundation/FormatConverter.h"
#include "foundation/LogFacade.h"
#include "ui/ControllerServices.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSaveFile>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtGui/QIcon>
#include <QtGui/QStandardItemModel>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeView>

namespace tb {

namespace {

const QString cvHidedetails = QStringLiteral("Hide &Details");
const QString cvShowDetails = QStringLiteral("Show &Details");
const QString cvStartedAt = QStringLiteral("Started at");
const QString cvFinishedAt = QStringLiteral("Finished at");
const QString cvProcessFinished = QStringLiteral("Process finished");
// Height of the list until SetVisibleDetailList remembers another one.
constexpr int kDefaultListHeight = 220;
constexpr int kBottomRow = 33;  // the panel's height below the Cancel button's top
const char* const kIconFolder = ":/progressicons/";

// The same name serves for the built-in resource, the style rules in HtmlLog and the files
// SaveHtmlLogToFile copies, so the three must change together. Index 3 gives "lf3.gif".
QString IconFile(int AIndex)
{
    return QStringLiteral("lf%1.gif").arg(AIndex);
}

// toHtmlEscaped also turns double quotes into entities, so the text cannot end the quoted
// attribute it is put into.
QString Attr(const QString& AText)
{
    return AText.toHtmlEscaped();
}

// Only web and file addresses become links; anything else (javascript:,
// data: ...) is shown as text.
bool IsLinkable(const QString& AUrl)
{
    // StrictMode makes a malformed address invalid instead of letting QUrl repair it, so such text
    // is not turned into a link.
    const QUrl url(AUrl, QUrl::StrictMode);
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https")
        || scheme == QLatin1String("file");
}

// Gives the inner HTML of one log line: the bare caption without an address, a link for an
// accepted address, and otherwise the caption followed by the address as text. Each part is
// escaped here, so callers insert the result as it is.
QString ItemContent(const TProgressNode& ANode)
{
    const QString caption = ANode.text().toHtmlEscaped();
    if (ANode.Url.isEmpty())
        return caption;
    if (!IsLinkable(ANode.Url))
        return caption + QLatin1Char(' ') + ANode.Url.toHtmlEscaped();
    // Both values go into one arg call, which fills the markers in a single pass. With two chained
    // calls, a "%2F" inside the address would be taken for the marker %2 and receive the caption.
    return QStringLiteral("<a href=\"%1\">%2</a>").arg(Attr(ANode.Url), caption);
}

}  // namespace

TProgressNode::TProgressNode(
    const QString& ACaption, int AImageIndex, const QString& AUrl, const QIcon* AIcon)
    : Url(AUrl), FImageIndex(AImageIndex)
{
    QString caption = ACaption;
    // A two-line message becomes one row: "a\r\nb" is stored as "a b". This suits the tree, which
    // assumes uniform row heights.
    caption.replace(QLatin1String("\r\n"), QLatin1String(" "));
    setText(caption);
    setEditable(false);
    // A negative index means a line without a picture. The icon is copied here and the pointer is
    // not kept, so it needs to live only as long as this call.
    if (AImageIndex >= 0)
        setIcon(AIcon ? *AIcon : QIcon(QLatin1String(kIconFolder) + IconFile(AImageIndex)));
}

TfmProgressListInfo::TfmProgressListInfo(QWidget* AOwner) : TfmProgressDual(AOwner)
{
    setObjectName(QStringLiteral("fmProgressListInfo"));
    // The added controls share Cancel's parent, so PlaceDetails and ShowCloseButton can use
    // Cancel's geometry for them without converting coordinates.
    QWidget* panel = CancelBtn()->parentWidget();
    FModel = new QStandardItemModel(this);
    FTree = new QTreeView(panel);
    FTree->setObjectName(QStringLiteral("tvInfo"));
    FTree->setModel(FModel);
    FTree->setHeaderHidden(true);
    // This stops the user from folding lines; expand called from code still works, and
    // AddSubItemToList relies on that.
    FTree->setItemsExpandable(false);
    FTree->setRootIsDecorated(false);
    FTree->setIndentation(20);
    FTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Lets the view take one row's height for all rows instead of measuring each, which matters
    // with very long lists.
    FTree->setUniformRowHeights(true);
    FTree->setIconSize(QSize(16, 16));
    // Lines are never collapsed.
    connect(FTree, &QTreeView::collapsed, FTree, &QTreeView::expand);
    FDetailsBtn = new QPushButton(cvHidedetails, panel);
    FDetailsBtn->setObjectName(QStringLiteral("btDetails"));
    connect(FDetailsBtn, &QPushButton::clicked, this,
        [this] { SetVisibleDetailList(!FDetailsVisible); });
    FAutoScroll = new QCheckBox(QStringLiteral("Auto scroll"), panel);
    FAutoScroll->setObjectName(QStringLiteral("AutoScrollCB"));
    FAutoScroll->setChecked(true);
    FCloseBtn = new QPushButton(QStringLiteral("&Close"), panel);
    FCloseBtn->setObjectName(QStringLiteral("CloseBtn"));
    FCloseBtn->hide();
    connect(FCloseBtn, &QPushButton::clicked, this, &TfmProgressListInfo::CloseProgress);
    // The position in this list is the image index, so it has to be filled from 0 to ImageCount -
    // 1 in order; the add methods index it directly.
    for (int i = 0; i < ImageCount; ++i)
        FKindIcons.append(QIcon(QLatin1String(kIconFolder) + IconFile(i)));
    // Reveal starts this timer and the timeout does the scrolling, so a burst of lines causes one
    // scroll.
    FRevealTimer = new QTimer(this);
    FRevealTimer->setSingleShot(true);
    FRevealTimer->setInterval(100);
    connect(FRevealTimer, &QTimer::timeout, this, [this] {
        // Tested again because the user may have hidden the list or cleared the check box since
        // Reveal started the timer. The persistent index turns invalid if its row has been removed
        // meanwhile.
        if (FRevealIndex.isValid() && FAutoScroll->isChecked() && FDetailsVisible)
            FTree->scrollTo(FRevealIndex);
    });
    // CalcDialogHeight adds this height while the list is shown, so it is set before the dialog is
    // first sized.
    FSavedListHeight = kDefaultListHeight;
    SetHeightDialog();
}

// Builds the dialog without showing it; the caller does that. Without an owner it has no parent to
// delete it, and CloseProgress is what frees it.
TfmProgressListInfo* TfmProgressListInfo::CreateProgress(const QString& AFirstStr, QWidget* AOwner)
{
    auto* dialog = new TfmProgressListInfo(AOwner);
    dialog->SetCanCloseDialog(true);
    dialog->HintLabel()->setText(AFirstStr);
    dialog->SetProgressVisible(TProgressBarNumbers::pbnSecond, false);
    // A blank text still goes to the hint label but adds no line, so the log does not begin with
    // an empty entry.
    if (!AFirstStr.trimmed().isEmpty())
        dialog->AddItemToList(AFirstStr, TProgressImageType::piInfo);
    // Sized once more because the second bar has been hidden since the constructor did it.
    dialog->SetHeightDialog();
    return dialog;
}

// Spelled out instead of cast from the enum, because these numbers index FKindIcons and the words
// in KindWord and form the icon file names. A new kind needs a number here, an icon and a larger
// ImageCount; AddItemToListFromThread also searches this mapping backwards.
int TfmProgressListInfo::GetImageIndex(TProgressImageType AImageType)
{
    switch (AImageType) {
    case TProgressImageType::piAdded:
        return 0;
    case TProgressImageType::piModifed:
        return 1;
    case TProgressImageType::piSkipped:
        return 2;
    case TProgressImageType::piInfo:
        return 3;
    case TProgressImageType::piWarning:
        return 4;
    case TProgressImageType::piError:
        return 5;
    case TProgressImageType::piReplaced:
        return 6;
    case TProgressImageType::piCleared:
        return 7;
    case TProgressImageType::piDeleted:
        return 8;
    case TProgressImageType::piEnter:
        return 9;
    case TProgressImageType::piExit:
        return 10;
    case TProgressImageType::piNone:
        break;
    }
    return -1;
}

// The words stand in the order of GetImageIndex, for 0 to 8. Indexes 9 and 10 (piEnter and piExit)
// and -1 (piNone) have no word and give "Unknown".
QString TfmProgressListInfo::KindWord(int AImageIndex)
{
    static const char* const words[] = {"Added", "Modifed", "Skipped", "Info", "Warning", "Error",
        "Replaced", "Cleared", "Deleted"};
    if (AImageIndex >= 0 && AImageIndex < int(std::size(words)))
        return QString::fromLatin1(words[AImageIndex]);
    return QStringLiteral("Unknown");
}

void TfmProgressListInfo::Reveal(TProgressNode* ANode)
{
    if (!FAutoScroll->isChecked() || !FDetailsVisible)
        return;
    // Overwrites the target even while the timer is running, so the scroll goes to the newest
    // line. The node must already be in the model, since its index is invalid before that.
    FRevealIndex = QPersistentModelIndex(ANode->index());
    // A running timer is not restarted. Restarting it for each line would put the scroll off for
    // as long as lines arrive faster than every 100 ms.
    if (!FRevealTimer->isActive())
        FRevealTimer->start();
}

TProgressNode* TfmProgressListInfo::AddItemToList(
    const QString& ACaption, TProgressImageType AImageType, const QString& AUrl)
{
    // Kept while the list is hidden too: showing it later shows every line.
    const int image = GetImageIndex(AImageType);
    auto* node =
        new TProgressNode(ACaption, image, AUrl, image >= 0 ? &FKindIcons[image] : nullptr);
    // The model takes ownership of the node, so the pointer returned to the caller is good only
    // while the row exists. The same holds for FLastRootNode.
    FModel->appendRow(node);
    FLastRootNode = node;
    Reveal(node);
    return node;
}

TProgressNode* TfmProgressListInfo::AddSubItemToList(
    const QString& ACaption, TProgressImageType AImageType, const QString& AUrl)
{
    TProgressNode* node = nullptr;
    // With no top line yet, the detail itself becomes one, and AddItemToList records it, so the
    // next detail goes beneath it.
    if (!FLastRootNode) {
        node = AddItemToList(ACaption, AImageType);
    } else {
        const int image = GetImageIndex(AImageType);
        node = new TProgressNode(ACaption, image, AUrl, image >= 0 ? &FKindIcons[image] : nullptr);
        FLastRootNode->appendRow(node);
        // Children of a folded row are not drawn, and the user cannot unfold it, so the parent is
        // expanded with each detail added.
        FTree->expand(FLastRootNode->index());
        Reveal(node);
    }
    raise();
    return node;
}

void TfmProgressListInfo::AddItemToListFromThread(const QString& ACaption, int AKindCode)
{
    // Turns the number back into a kind by trying each enum value up to piExit until GetImageIndex
    // returns that number: code 1 finds piModifed. This needs piExit to stay the last kind that
    // has an image.
    const auto kind = AKindCode >= 0 && AKindCode < ImageCount
        ? [AKindCode] {
              for (int k = 0; k <= int(TProgressImageType::piExit); ++k) {
                  if (GetImageIndex(TProgressImageType(k)) == AKindCode)
                      return TProgressImageType(k);
              }
              return TProgressImageType::piNone;
          }()
        : TProgressImageType::piNone;
    // Widgets may be touched only on the GUI thread, so the line is added when its event loop gets
    // to the call. The lambda holds its own copy of the caption, and Qt drops the call if the
    // dialog is destroyed first.
    QMetaObject::invokeMethod(
        this, [this, ACaption, kind] { AddItemToList(ACaption, kind); }, Qt::QueuedConnection);
}

void TfmProgressListInfo::ChangeSpentTimeFromThread()
{
    // Queued like the log lines, so the label is changed on the GUI thread and in turn with them.
    QMetaObject::invokeMethod(
        this, [this] { ChangeFirstSpentTime(QString(), true); }, Qt::QueuedConnection);
}

void TfmProgressListInfo::ShowCloseButton()
{
    try {
        // Close takes over Cancel's place and size. Once it is shown, reject treats the run as
        // finished.
        FCloseBtn->setGeometry(CancelBtn()->geometry());
        FCloseBtn->show();
        CancelBtn()->hide();
        FCloseBtn->setFocus();
    } catch (...) {
    }
}

void TfmProgressListInfo::reject()
{
    // isHidden tells whether the button itself was hidden, whatever the state of the dialog.
    // isVisible would also be false while the dialog is not on screen, though ShowCloseButton had
    // been called.
    if (!FCloseBtn->isHidden())
        CloseProgress();
    else
        TfmProgressDual::reject();
}

void TfmProgressListInfo::HideSecondProgress()
{
    SetProgressVisible(TProgressBarNumbers::pbnSecond, false);
}

void TfmProgressListInfo::CloseProgress()
{
    hide();
    // Deletion waits for the event loop, so the Close button's click handler can return before the
    // button is destroyed. Callers must drop plain pointers to the dialog; a QPointer clears
    // itself.
    deleteLater();
}

void TfmProgressListInfo::StartProcess(TProgressBarNumbers ABar, qint64 AProgressMax,
    qint64 AProgressPosition, const QString& AMessageTemplate)
{
    TfmProgressDual::StartProcess(ABar, AProgressMax, AProgressPosition, AMessageTemplate);
    // Taken whichever bar is started, so the log's start time is that of the latest StartProcess
    // call unless SetProcessTimes replaces it.
    FProcessStart = QDateTime::currentDateTime();
}

void TfmProgressListInfo::ProgressBarDone()
{
    TfmProgressDual::ProgressBarDone();
    // Set after the base call so that this text is the one left standing.
    HintLabel()->setText(cvProcessFinished);
}

void TfmProgressListInfo::SetVisibleDetailList(bool AValue)
{
    // Remembers the list's present height before it is hidden, so it comes back as tall as it was.
    // A height of 0, which PlaceDetails can give in a very low window, is not kept, or the list
    // would return with no room.
    if (FDetailsVisible && FTree->height() > 0)
        FSavedListHeight = FTree->height();
    // Changed before SetHeightDialog, because CalcDialogHeight reads it to decide whether the
    // list's height counts.
    FDetailsVisible = AValue;
    FTree->setVisible(AValue);
    FAutoScroll->setVisible(AValue);
    FDetailsBtn->setText(AValue ? cvHidedetails : cvShowDetails);
    SetHeightDialog();
    // Reveal does nothing while the list is hidden, so lines added in that time are caught up with
    // here.
    if (AValue && FAutoScroll->isChecked() && FModel->rowCount() > 0)
        FTree->scrollToBottom();
}

// Adds the list and a gap of 5 pixels to the plain dialog's height. With a base of 180 and a list
// of 220 the result is 405; PlaceDetails takes the same 5 off again.
int TfmProgressListInfo::CalcDialogHeight() const
{
    const int base = TfmProgressDual::CalcDialogHeight();
    return FDetailsVisible ? base + FSavedListHeight + 5 : base;
}

void TfmProgressListInfo::resizeEvent(QResizeEvent* AEvent)
{
    TfmProgressDual::resizeEvent(AEvent);
    PlaceDetails();
}

void TfmProgressListInfo::PlaceDetails()
{
    if (!FTree)
        return;
    // Cancel's top is the reference for the whole bottom row, so the base class must have moved
    // Cancel already; resizeEvent therefore calls the base first.
    const int buttonTop = CancelBtn()->y();
    FDetailsBtn->setGeometry(width() - 9 - 110, buttonTop, 110, CancelBtn()->height());
    FAutoScroll->setGeometry(9, buttonTop, 150, CancelBtn()->height());
    if (FCloseBtn->isVisible())
        FCloseBtn->setGeometry(CancelBtn()->geometry());
    if (FDetailsVisible) {
        // The list begins where the button row would stand without it. With a base of 180 the top
        // is 180 - 33 = 147; at a height of 405 Cancel stands at 372, which leaves 372 - 5 - 147 =
        // 220 for the list.
        const int top = TfmProgressDual::CalcDialogHeight() - kBottomRow;
        FTree->setGeometry(9, top, width() - 18, std::max(0, buttonTop - 5 - top));
    }
}

QString TfmProgressListInfo::GetResultLog() const
{
    QString log;
    // The cast is unchecked, here and in HtmlLog, so rows put into the model by other means must
    // be TProgressNode too.
    const auto line = [&log](const QStandardItem* AItem, const QString& AIndent) {
        const auto* node = static_cast<const TProgressNode*>(AItem);
        log +=
            QStringLiteral("%1%2: %3\r\n").arg(AIndent, KindWord(node->ImageIndex()), node->text());
    };
    for (int r = 0; r < FModel->rowCount(); ++r) {
        const QStandardItem* top = FModel->item(r);
        line(top, QString());
        // Goes one level down only, which is as deep as the add methods build. Details are
        // indented by three spaces.
        for (int c = 0; c < top->rowCount(); ++c)
            line(top->child(c), QStringLiteral("   "));
    }
    return log;
}

// Builds the whole page in memory. The pictures are named relative to it, under images/, so they
// show only when that folder stands beside the saved page.
QByteArray TfmProgressListInfo::HtmlLog(
    const QString& ALogHeader, const QString& AHtmlLogSummary) const
{
    const QString crlf = QStringLiteral("\r\n");
    QString html = QStringLiteral(
        "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html;charset=UTF-8\" />");
    html += QStringLiteral("<style type=\"text/css\"><!--") + crlf;
    // Each image index gets two rules, "p" for top lines and "s" for details. An entry with index
    // 3 carries the id "p3" or "s3" and so shows images/lf3.gif; index -1 matches no rule and
    // stays unstyled.
    for (int i = 0; i < ImageCount; ++i) {
        html +=
            QStringLiteral(
                "#p%1 {height: 16px; list-style-type: none; background-image: url(\"images/%2\"); "
                "background-repeat: no-repeat; background-position: 0px 0px; padding-left: 20px; "
                "padding-top: 0px; padding-bottom: 4px; font-family: tahoma; font-size: 8pt;}")
                .arg(i)
                .arg(IconFile(i))
            + crlf;
        // The detail rule moves picture and text 20 pixels to the right, which is all that marks
        // the nesting in the page.
        html +=
            QStringLiteral(
                "#s%1 {height: 16px; list-style-type: none; background-image: url(\"images/%2\"); "
                "background-repeat: no-repeat; background-position: 20px 0px; padding-left: 40px; "
                "padding-top: 0px; padding-bottom: 4px; font-family: tahoma; font-size: 8pt;}")
                .arg(i)
                .arg(IconFile(i))
            + crlf;
    }
    const QStringList fixedRules = {
        QStringLiteral("#sum {height: 42px; list-style-type: none; padding-left: 5px; "
                       "font-family: tahoma; font-size: 8pt;}"),
        QStringLiteral("#timer {height: 16px; list-style-type: none; background-image: "
                       "url(\"images/start.gif\"); background-repeat: no-repeat; "
                       "background-position: 6px 0px; padding-left: 25px; padding-top: 0px; "
                       "padding-bottom: 4px; font-family: tahoma; font-size: 8pt;}"),
        QStringLiteral("#finish {height: 16px; list-style-type: none; background-image: "
                       "url(\"images/finish.gif\"); background-repeat: no-repeat; "
                       "background-position: 6px 0px; padding-left: 25px; padding-top: 0px; "
                       "padding-bottom: 4px; font-family: tahoma; font-size: 8pt;}"),
        QStringLiteral("#item_footer {border:1px solid #f90; background:#f7f7f7; margin:3px 6px "
                       "3px 20px; padding:6px; list-style-type: none; font-family: tahoma; "
                       "font-size: 8pt;}"),
        QStringLiteral("#border {text-align:left; margin:0; padding:0; font-size:0; "
                       "line-height:0; width: 500px;}"),
    };
    html += fixedRules.join(crlf) + crlf + QStringLiteral("--></style>") + crlf;
    html += QStringLiteral("</head><body>") + crlf;
    const TFormatConverter times(GetUserFormatSettings());
    // Each arg call belongs to the literal right before it, so numbering starts again at %1 in
    // every piece.
    html += QStringLiteral("<h1 style=\"font: normal normal bold 14px Tahoma;\">%1</h1>")
                .arg(ALogHeader.toHtmlEscaped())
        + crlf + QStringLiteral("<hr id=\"border\">") + crlf
        + QStringLiteral("<p><span id=\"timer\">%1: %2</span>&nbsp;&nbsp;<span "
                         "id=\"finish\">%3: %4</span>")
              .arg(cvStartedAt, times.DateTimeToStr(FProcessStart).toHtmlEscaped(), cvFinishedAt,
                  times.DateTimeToStr(FProcessFinish).toHtmlEscaped())
        + crlf + QStringLiteral("<p id=\"sum\">%1<p>").arg(AHtmlLogSummary.toHtmlEscaped()) + crlf
        + QStringLiteral("<hr id=\"border\"><p>") + crlf;
    const auto item = [&html, &crlf](const QStandardItem* AItem, QLatin1String APrefix) {
        const auto* node = static_cast<const TProgressNode*>(AItem);
        // The content is filled in last. Put in earlier, a "%2" in a caption or address would be
        // taken for a marker by the next arg call.
        html += QStringLiteral("<li id=\"%1%2\">%3</li>")
                    .arg(APrefix)
                    .arg(node->ImageIndex())
                    .arg(ItemContent(*node))
            + crlf;
    };
    for (int r = 0; r < FModel->rowCount(); ++r) {
        const QStandardItem* top = FModel->item(r);
        item(top, QLatin1String("p"));
        for (int c = 0; c < top->rowCount(); ++c)
            item(top->child(c), QLatin1String("s"));
        // A footer is written for top lines, after their details, so it closes the whole group.
        const QString footer = static_cast<const TProgressNode*>(top)->LogItemFooter;
        if (!footer.isEmpty())
            html += QStringLiteral("<li id=\"item_footer\">") + footer.toHtmlEscaped()
                + QStringLiteral("</li>") + crlf;
    }
    html += QStringLiteral("</body></html>");
    // The UTF-8 byte order mark goes first, so that programs that ignore the meta tag can still
    // recognise the encoding.
    return QByteArray("\xEF\xBB\xBF") + html.toUtf8();
}

bool TfmProgressListInfo::SaveHtmlLogToFile(
    const QString& AFileName, const QString& ALogHeader, const QString& AHtmlLogSummary)
{
    // Set before HtmlLog runs, since the page prints it as the finish time. It replaces a finish
    // time given through SetProcessTimes.
    FProcessFinish = QDateTime::currentDateTime();
    QSaveFile file(AFileName);
    // QSaveFile writes to a temporary file and puts it in place at commit, so a failure at any of
    // the three steps leaves an existing log as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(HtmlLog(ALogHeader, AHtmlLogSummary)) < 0
        || !file.commit()) {
        LogStr(QStringLiteral("The progress log could not be written to %1: %2")
                   .arg(AFileName, file.errorString()),
            QStringLiteral("TfmProgressListInfo.SaveHtmlLogToFile"));
        return false;
    }
    // From here on the log itself is already written; false then means that the pictures are
    // incomplete.
    const QDir images(QFileInfo(AFileName).absolutePath() + QStringLiteral("/images"));
    if (!images.exists() && !QDir().mkpath(images.path()))
        return false;
    // These 13 names are the ones the style rules in HtmlLog refer to.
    QStringList names;
    for (int i = 0; i < ImageCount; ++i)
        names << IconFile(i);
    names << QStringLiteral("start.gif") << QStringLiteral("finish.gif");
    for (const QString& name : std::as_const(names)) {
        const QString target = images.filePath(name);
        // Pictures already there are kept, so logs saved into one folder share a set.
        if (QFileInfo::exists(target))
            continue;
        if (!QFile::copy(QLatin1String(kIconFolder) + name, target))
            return false;
        // A file copied out of Qt's resources comes out read-only; the owner gets write access so
        // that it can be replaced or deleted later.
        QFile::setPermissions(
            target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    }
    return true;
}

namespace {

// Shows one multi-row post in a progress window. The QPointer turns null when the window is
// destroyed, so later calls do nothing with it. A run without failures closes the window with this
// object, while Finish hands a window with failures over to the user.
class TPostProgressList final : public IPostProgressList {
public:
    TPostProgressList(const QString& ACaption, int ACount)
        : FDialog(TfmProgressListInfo::CreateProgress(QString()))
    {
        FDialog->UpdateTimeout = 200;
        // Hidden before the first show, so the window opens small; Finish opens the list if
        // something failed.
        FDialog->SetVisibleDetailList(false);
        FDialog->show();
        FDialog->StartFirstProcess(ACount, 0, ACaption);
    }
    ~TPostProgressList() override
    {
        if (FDialog)
            FDialog->CloseProgress();
    }
    void Modified(const QString& ALine) override { Add(ALine, TProgressImageType::piModifed); }
    void Failed(const QString& ALine) override
    {
        FFailed = true;
        Add(ALine, TProgressImageType::piError);
    }
    bool CancelPressed() override { return FDialog && FDialog->CancelButtonPressed(); }
    void Finish(int APosted) override
    {
        if (!FDialog)
            return;
        FDialog->ChangeProgressFirst(APosted, QString(), true);
        FDialog->FinishedProgressFirst();
        FDialog->ProgressBarDone();
        if (FFailed) {
            // The failures stay on screen with their reasons until closed.
            FDialog->SetVisibleDetailList(true);
            FDialog->ShowCloseButton();
            // Letting go keeps the destructor from closing the window; its Close button now frees
            // it.
            FDialog = nullptr;
        }
    }

private:
    void Add(const QString& ALine, TProgressImageType AKind)
    {
        if (!FDialog)
            return;
        // Each line stands for one record, so the bar moves on by one with it, for failures too.
        FDialog->AddItemToList(ALine, AKind);
        FDialog->IncProgressFirst();
    }

    QPointer<TfmProgressListInfo> FDialog;
    bool FFailed = false;
};

class TPostProgressListService final : public IPostProgressListService {
public:
    // The caller owns the returned object, and destroying it ends the display.
    std::unique_ptr<IPostProgressList> Open(const QString& ACaption, int ACount) override
    {
        return std::make_unique<TPostProgressList>(ACaption, ACount);
    }
};

// The window as a multi-row edit of manufacturers leaves it when one of
// them was refused: the list shown, the Close button in Cancel's place.
QWidget* ProgressListTourStep(TfmMain& AMain)
{
    // Over the older manufacturers window, where such an edit is made.
    if (const TMainCommand open =
            UiServicesOf(&AMain).Commands().MainCommand(QStringLiteral("acManufacturerOld")))
        open();
    // Lets the window just opened be drawn before the dialog is laid over it.
    QApplication::processEvents();
    auto* dialog = TfmProgressListInfo::CreateProgress(QString());
    dialog->setWindowModality(Qt::NonModal);
    dialog->StartFirstProcess(8, 0,
        GetStringConstant(
            QStringLiteral("cvCurrentProgress"), QStringLiteral("Current progress: %d of %d")));
    // The sample shop's manufacturers, as the window behind lists them.
    const char* const names[] = {"Harbour Lane Studio", "Moorside Kilns", "Tidewater Glazes",
        "Saltby Clay Works", "Fellgate Tools", "Larkspur Ceramics", "Orchard Kiln Co.",
        "Northcombe Pottery"};
    for (int i = 0; i < 8; ++i) {
        const int id = 1 + i;
        // One refusal among eight, at i = 4: id 5, "Fellgate Tools". The other rows report
        // success.
        if (i == 4) {
            dialog->AddItemToList(QStringLiteral("Manufacturer with id %1 was not modified: "
                                                 "Duplicate entry '%2' for key 'name'")
                                      .arg(id)
                                      .arg(QLatin1String(names[i])),
                TProgressImageType::piError);
        } else {
            dialog->AddItemToList(
                QStringLiteral("Manufacturer with id %1 was successfully modified.").arg(id),
                TProgressImageType::piModifed);
        }
        dialog->IncProgressFirst();
    }
    dialog->FinishedProgressFirst();
    dialog->ProgressBarDone();
    dialog->ShowCloseButton();
    // Subtracting the dialog's own centre from the main window's puts the two centres together.
    dialog->move(AMain.geometry().center() - dialog->rect().center());
    dialog->show();
    // The window holds the others back while it lives; the tour goes on.
    AMain.setEnabled(true);
    QApplication::processEvents();
    FreeAfterScreenshot(dialog);
    return dialog;
}

}  // namespace

void RegisterPostProgressList()
{
    // Static because its address is handed over and must stay good after this function returns.
    static TPostProgressListService service;
    SetPostProgressListService(&service);
    // A second call sets the same service again but does not add the screenshot step twice.
    static bool tourAdded = false;
    if (!tourAdded) {
        tourAdded = true;
        AddScreenshotStep(QStringLiteral("progress-list-after-run"), &ProgressListTourStep);
    }
}

TWindowDrawLock::TWindowDrawLock(QObject* AOwner, QWidget* AWindow)
    : QObject(AOwner), FWindow(AWindow)
{
}

// The first lock stops the painting and further ones only count. Lock, Lock, UnLock leaves the
// count at 1 and the window frozen; the second UnLock reaches 0 and lets it paint. Each Lock
// therefore needs its own UnLock. The count goes on even if the window is null or already
// destroyed.
void TWindowDrawLock::Lock()
{
    if (FLockCount <= 0 && FWindow)
        FWindow->setUpdatesEnabled(false);
    ++FLockCount;
}

void TWindowDrawLock::UnLock()
{
    --FLockCount;
    if (FLockCount <= 0 && FWindow)
        FWindow->setUpdatesEnabled(true);
}

}  // namespace tb
