/*
 * Shows the folders of a file server as a tree and returns the chosen path in FileName. Open
 * connects, notes the login folder and lists the top level; deeper folders are listed when their
 * node is first expanded, through NodeExpanding, FillBranch and AddNodes. Paths are rebuilt from
 * the node names, starting at StartDir. The icon number stored on a node decides what double
 * click, Enter and OK do with it. Focus on a file starts a short timer, after which the registered
 * loader fetches the preview; late answers are recognised by name.
 */
#include "transfer/ui/FTPBrowserForm.h"

#include "app/ConnectionSplash.h"
#include "app/MessageDialogs.h"
#include "foundation/LogFacade.h"
#include "foundation/PathUtils.h"
#include "foundation/ScopeGuard.h"
#include "platform/widgets/GradientPanel.h"
#include "settings/ManagerSettings.h"
#include "transfer/FTPClient.h"
#include "transfer/ui/BrowserPictureLoader.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

namespace tb {

namespace {

const QString kFtpBrowserCannotConnect = QStringLiteral("Cannot connect to FTP.\nError: %1");
const QString kFtpBrowserRetrieving = QStringLiteral("Retrieving directory data...");
const QString kFtpBrowserLogTag = QStringLiteral("%FTPL%");
// Set on a folder node once its folder was listed.
constexpr int kFtpBrowserFilledRole = Qt::UserRole + 1;
// Holds the icon number next to the icon itself, so that NodeImage can tell file, folder and link
// nodes apart.
constexpr int kFtpBrowserImageRole = Qt::UserRole + 2;

// Repeats because one pass can leave new pairs: "a///b" becomes "a//b", then "a/b". Do not use it
// on text with a scheme, since it would damage the "://".
QString collapseDoubleSlashes(QString APath)
{
    while (APath.contains(QStringLiteral("//")))
        APath.replace(QStringLiteral("//"), QStringLiteral("/"));
    return APath;
}

// One pass is not enough here either: "/a/././b" first becomes "/a/./b", then "/a/b". A leading
// "./" has no slash before it and stays.
QString collapseDotFolders(QString APath)
{
    while (APath.contains(QStringLiteral("/./")))
        APath.replace(QStringLiteral("/./"), QStringLiteral("/"));
    return APath;
}

// Folders first, then names without regard to case (the sort column's
// text says both).
class TFtpBrowserNode : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem& AOther) const override
    {
        // A node that is not in a tree yet has no sort column, so the first one is used.
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        const QString mine = text(column);
        const QString theirs = AOther.text(column);
        const int byText = mine.compare(theirs, Qt::CaseInsensitive);
        // Names that differ in case alone, such as "Img" and "img", are put in a fixed order by
        // the exact comparison.
        return byText != 0 ? byText < 0 : mine < theirs;
    }
};

// The nodes from the top-most one below the tree's root down to ANode.
QList<QTreeWidgetItem*> ftpBrowserNodeChain(QTreeWidgetItem* ANode)
{
    // Parents are put in front of their children. A null node gives an empty chain, which the path
    // methods treat as the start folder.
    QList<QTreeWidgetItem*> chain;
    for (QTreeWidgetItem* node = ANode; node; node = node->parent())
        chain.prepend(node);
    return chain;
}

}  // namespace

TFTPFileBrowserForm::TFTPFileBrowserForm(QWidget* AOwner)
    : TfmDialogBase(AOwner, QStringLiteral("FTP Browser"))
{
    CreateControls();
}

TFTPFileBrowserForm::TFTPFileBrowserForm(const TFTPClientSettings& ASettings, QWidget* AOwner)
    : TfmDialogBase(AOwner, QStringLiteral("FTP Browser")), fFTPClientSettings(ASettings),
      fCreatedWithSettings(true)
{
    CreateControls();
}

TFTPFileBrowserForm::~TFTPFileBrowserForm()
{
    try {
        // The timer stops first so that it cannot start another request. The loader then drops
        // this dialog's requests, and the connection is closed last. Exceptions are caught because
        // none may leave a destructor.
        FPictureLoadTimer.stop();
        if (const std::shared_ptr<IBrowserPictureLoader> loader = BrowserPictureLoader())
            loader->DropRequests(this);
        Disconnect();
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFTPFileBrowserForm.Destroy"));
    }
}

// Runs once from either constructor. The controls are built before the signals are connected, as
// the handlers use the tree, the labels and the preview pane without checking them.
void TFTPFileBrowserForm::CreateControls()
{
    setObjectName(QStringLiteral("FTPFileBrowserForm"));
    SetFormDescription(QStringLiteral("Browse your FTP..."));
    resize(760, 540);

    auto* layout = new QHBoxLayout(ContentPanel());
    layout->setContentsMargins(8, 8, 8, 8);
    auto* left = new QVBoxLayout;
    FTree = new QTreeWidget(ContentPanel());
    FTree->setObjectName(QStringLiteral("FTPTreeView"));
    FTree->setColumnCount(4);
    FTree->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Sort Name"),
        QStringLiteral("Size"), QStringLiteral("ItemType")});
    // The hidden columns carry data: colSort holds the key that orders the rows, colItemType the
    // server's item type.
    FTree->setColumnHidden(colSort, true);
    FTree->setColumnHidden(colItemType, true);
    FTree->headerItem()->setTextAlignment(colSize, Qt::AlignRight | Qt::AlignVCenter);
    FTree->header()->setStretchLastSection(false);
    FTree->header()->setSectionResizeMode(colName, QHeaderView::Stretch);
    FTree->setColumnWidth(colSize, 100);
    FTree->setSortingEnabled(true);
    FTree->sortByColumn(colSort, Qt::AscendingOrder);
    FTree->setUniformRowHeights(true);
    FTree->setFrameShape(QFrame::StyledPanel);
    // Lets eventFilter see the keys before the tree handles them.
    FTree->installEventFilter(this);
    left->addWidget(FTree, 1);
    auto* bottom = new QHBoxLayout;
    FPathLabel = new QLabel(QStringLiteral("Path"), ContentPanel());
    FPathLabel->setObjectName(QStringLiteral("FullFTPPathLabel"));
    FPathLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    FCountLabel = new QLabel(ContentPanel());
    FCountLabel->setObjectName(QStringLiteral("FTPTreeViewFooter"));
    bottom->addWidget(FPathLabel, 1);
    bottom->addWidget(FCountLabel);
    left->addLayout(bottom);
    layout->addLayout(left, 1);

    FPreviewGroup = new QGroupBox(QStringLiteral("Image Preview"), ContentPanel());
    FPreviewGroup->setObjectName(QStringLiteral("liPreviewImagePanel"));
    FPreviewGroup->setFixedWidth(240);
    auto* preview = new QVBoxLayout(FPreviewGroup);
    FPreviewImage = new QLabel(FPreviewGroup);
    FPreviewImage->setObjectName(QStringLiteral("pnlForFFramePreviewImage"));
    FPreviewImage->setAlignment(Qt::AlignCenter);
    FPreviewImage->setMinimumSize(200, 200);
    FPreviewRefresh = new QToolButton(FPreviewGroup);
    FPreviewRefresh->setObjectName(QStringLiteral("btnLoadRefresh"));
    FPreviewRefresh->setText(QStringLiteral("Load/Refresh"));
    preview->addWidget(FPreviewImage, 1);
    preview->addWidget(FPreviewRefresh, 0, Qt::AlignHCenter);
    layout->addWidget(FPreviewGroup);

    ShowDirItemTypes = {TFTPItemType::ditDirectory, TFTPItemType::ditSymbolicLink,
        TFTPItemType::ditSymbolicLinkDir};
    LinkDirItemTypes = {TFTPItemType::ditSymbolicLink, TFTPItemType::ditSymbolicLinkDir};
    // The base folder comes from the settings; SetInitialPath extends it later.
    ActiveBaseDir =
        IncludeTrailingSlash(ManagerSettings().GetSettings(QStringLiteral("FTPStoreDir")));

    // Each newly focused file restarts these 300 ms, so moving quickly through a list loads just
    // the picture on which the focus rests.
    FPictureLoadTimer.setInterval(300);
    FPictureLoadTimer.setSingleShot(true);
    connect(&FPictureLoadTimer, &QTimer::timeout, this, [this] { PictureTimerTick(); });
    connect(FPreviewRefresh, &QToolButton::clicked, this, [this] { ForceRefreshPicture(); });
    // Folders are listed from here: the signal also arrives when code expands a node, which
    // ShowTreeListNode relies on.
    connect(FTree, &QTreeWidget::itemExpanded, this,
        [this](QTreeWidgetItem* ANode) { NodeExpanding(ANode); });
    connect(FTree, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* ANode) {
        // Links and files keep their icon; just an opened folder goes back to the closed one.
        if (NodeImage(ANode) == niOpenFolder)
            SetNodeImage(ANode, niFolder);
    });
    connect(FTree, &QTreeWidget::currentItemChanged, this,
        [this](QTreeWidgetItem* ACurrent, QTreeWidgetItem* APrevious) {
            FocusChanged(ACurrent, APrevious);
        });
    connect(FTree, &QTreeWidget::itemDoubleClicked, this, [this] { OpenFocusedNode(); });
    // The OK button and Ctrl+Enter decide by the focused node, not the base's
    // plain close.
    disconnect(acBaseOk(), &QAction::triggered, this, nullptr);
    // The null slot removes each connection from this signal to the dialog. It must come before
    // the new connects, or they would be removed as well.
    disconnect(bbOk(), &QPushButton::clicked, this, nullptr);
    connect(acBaseOk(), &QAction::triggered, this, [this] { OkAction(); });
    connect(bbOk(), &QPushButton::clicked, this, [this] { OkAction(); });
    UpdateItemCount();
}

// Takes effect for nodes added afterwards; rows already in the tree stay as they are. With links
// off, AddNodes lists a link like a file, or leaves it out in SelectBaseDirMode.
void TFTPFileBrowserForm::SetShowLinks(bool AValue)
{
    if (AValue == FShowLinks)
        return;
    FShowLinks = AValue;
    if (AValue)
        ShowDirItemTypes = {TFTPItemType::ditDirectory, TFTPItemType::ditSymbolicLink,
            TFTPItemType::ditSymbolicLinkDir};
    else
        ShowDirItemTypes = {TFTPItemType::ditDirectory};
}

void TFTPFileBrowserForm::SetCurrentPath(const QString& AValue)
{
    FCurrentPath = AValue;
    FPathLabel->setText(AValue);
}

// AValue is appended to the present ActiveBaseDir, so call this once and before Open, which lists
// the folder built from it.
void TFTPFileBrowserForm::SetInitialPath(const QString& AValue)
{
    FInitialPath = AValue;
    ActiveBaseDir = JoinUrlParts(ActiveBaseDir, {AValue});
}

QString TFTPFileBrowserForm::FTPPrefix() const
{
    if (!FFTP)
        return {};
    QString scheme;
    switch (FFTP->FileProtocol()) {
    case TFileProtocol::fpSFTP:
        scheme = QStringLiteral("sftp://");
        break;
    case TFileProtocol::fpFTPS:
        scheme = QStringLiteral("ftps://");
        break;
    case TFileProtocol::fpFTPES:
        scheme = QStringLiteral("ftpes://");
        break;
    default:
        scheme = QStringLiteral("ftp://");
        break;
    }
    return scheme + FFTP->Host();
}

// The loader is looked up at each call, so one registered or removed later is noticed the next
// time somebody asks.
bool TFTPFileBrowserForm::PreviewImageVisible() const
{
    return FPreviewWanted && BrowserPictureLoader() != nullptr;
}

void TFTPFileBrowserForm::SetPreviewImageVisible(bool AValue)
{
    FPreviewWanted = AValue;
    // Without a picture loader the pane would only ever show the placeholder.
    FPreviewGroup->setVisible(PreviewImageVisible());
}

// Connects, then fills the top level. False means that no connection was made, in which case the
// reason stays in FConnectError and has already been shown.
bool TFTPFileBrowserForm::Open(const QString& APath)
{
    FConnectError.clear();
    try {
        FFTP = std::make_unique<TFTPClient>();
        // A dialog created without settings takes its connection data from the registry instead.
        if (fCreatedWithSettings)
            FFTP->InitializeClient(fFTPClientSettings);
        else
            FFTP->InitializeClientFromRegistry();
        FFTP->Connect();
    } catch (const std::exception& e) {
        FConnectError = ExceptionText(e);
        // Without a client, FTPPrefix returns an empty text and Disconnect does nothing, so a
        // failed attempt leaves no half-open state.
        FFTP.reset();
        LogException(e, QStringLiteral("TFTPFileBrowserForm.Execute1()") + kFtpBrowserLogTag);
        ShowMessageInformation(kFtpBrowserCannotConnect.arg(FConnectError));
        return false;
    }
    // Must be set before FillBranch, because StartDir begins with it. The slash lets the base
    // folder be appended directly.
    LoginDir = IncludeTrailingSlash(FFTP->LoginDir());
    SetPreviewImageVisible(!SelectBaseDirMode);
    // Folders have no size to show.
    FTree->setColumnHidden(colSize, SelectBaseDirMode);
    // Null stands for the top level. A listing that fails is reported inside FillBranch, so Open
    // still returns true.
    FillBranch(nullptr);
    if (!APath.trimmed().isEmpty())
        ShowTreeListNode(APath);
    return true;
}

bool TFTPFileBrowserForm::Execute1(const QString& APath)
{
    try {
        if (!Open(APath))
            return false;
        // Closes the connection on each way out after a successful Open, including an exception
        // from the modal loop.
        const TScopeExit disconnect([this] { Disconnect(); });
        return ShowModalOK();
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFTPFileBrowserForm.Execute1()") + kFtpBrowserLogTag);
        ShowMessageError(ExceptionText(e));
        return false;
    }
}

void TFTPFileBrowserForm::Disconnect()
{
    if (FFTP)
        FFTP->Disconnect();
}

void TFTPFileBrowserForm::showEvent(QShowEvent* AEvent)
{
    TfmDialogBase::showEvent(AEvent);
    // Repeated at showing, so that the mode also counts when it was set after Open.
    if (SelectBaseDirMode)
        SetPreviewImageVisible(false);
    // The keys handled in eventFilter work at once, without a click into the tree.
    FTree->setFocus();
}

void TFTPFileBrowserForm::done(int AResult)
{
    FPictureLoadTimer.stop();
    // The choice is taken however the dialog closes.
    QTreeWidgetItem* focused = FTree->currentItem();
    FileName = focused ? GetNodeFilePath(focused) : QString();
    // The initial path is part of the start folder and so missing from the node names. It is put
    // back here, which makes FileName relative to the configured base folder.
    if (!FInitialPath.isEmpty())
        FileName = JoinUrlParts(FInitialPath, {FileName});
    FileName = collapseDotFolders(FileName);
    TfmDialogBase::done(AResult);
}

// The one case that starts at the login folder itself is SelectBaseDirMode without
// SelectBaseDirMode_1.
bool TFTPFileBrowserForm::StartsAtBaseDir() const
{
    return !SelectBaseDirMode || SelectBaseDirMode_1;
}

QString TFTPFileBrowserForm::StartDir() const
{
    QString start = LoginDir;
    if (StartsAtBaseDir())
        start += IncludeTrailingSlash(ActiveBaseDir);
    // A base folder with a leading slash doubles the separator: "/home/" and "/img/" give
    // "/home//img/", which becomes "/home/img/".
    return collapseDoubleSlashes(start);
}

// Builds the path on the server. Below "/home/img/" a folder "a" with a file "b.jpg" gives
// "/home/img/a/b.jpg", and the folder alone "/home/img/a/". A null node gives the start folder.
QString TFTPFileBrowserForm::GetNodeDirPath(QTreeWidgetItem* ANode) const
{
    QString path = StartDir();
    for (QTreeWidgetItem* node : ftpBrowserNodeChain(ANode)) {
        const QString name = node->text(colName);
        // A "." row stands for the folder that holds it and adds nothing to the path.
        if (name == QLatin1String("."))
            continue;
        path += name;
        const TFTPItemType type = NodeItemType(node);
        if (type == TFTPItemType::ditDirectory || type == TFTPItemType::ditSymbolicLinkDir)
            path += QLatin1Char('/');
    }
    return path;
}

// Gives the path relative to the start folder, without a slash at either end: "a/b.jpg" for that
// same file. A null node or a "." row at the top gives an empty text.
QString TFTPFileBrowserForm::GetNodeFilePath(QTreeWidgetItem* ANode) const
{
    QStringList names;
    for (QTreeWidgetItem* node : ftpBrowserNodeChain(ANode))
        if (node->text(colName) != QLatin1String("."))
            names.append(node->text(colName));
    return names.join(QLatin1Char('/'));
}

QString TFTPFileBrowserForm::GetNodeFullPath(QTreeWidgetItem* ANode) const
{
    // Double slashes are not collapsed here, because the prefix contains "://".
    return collapseDotFolders(FTPPrefix() + GetNodeDirPath(ANode));
}

// Null gives -1, which lets callers compare the result without checking the node first.
int TFTPFileBrowserForm::NodeImage(const QTreeWidgetItem* ANode)
{
    return ANode ? ANode->data(colName, kFtpBrowserImageRole).toInt() : -1;
}

// Needs a node: unlike NodeImage it does not accept null.
TFTPItemType TFTPFileBrowserForm::NodeItemType(const QTreeWidgetItem* ANode)
{
    return TFTPItemType(ANode->data(colItemType, Qt::UserRole).toInt());
}

// Reduces a listed name to one path part. A folder given as "/a/b/" becomes "a". An empty result
// tells AddNodes to skip the entry, and names of links pass unchanged.
QString TFTPFileBrowserForm::NormalizeListName(const QString& AName, TFTPItemType AType)
{
    if (AType == TFTPItemType::ditDirectory) {
        QString name = AName;
        if (name.startsWith(QLatin1Char('/')))
            name.remove(0, 1);
        const qsizetype cut = name.indexOf(QLatin1Char('/'));
        if (cut >= 0)
            name.truncate(cut);
        // These would lead back to the same or the parent folder, so they get no node.
        if (name == QLatin1String(".") || name == QLatin1String(".."))
            return {};
        return name;
    }
    if (AType == TFTPItemType::ditFile)
        return AName.contains(QLatin1Char('/')) ? QString() : AName;
    return AName;
}

// Sets number and icon together. Change a node's icon through this method, or NodeImage will no
// longer agree with what is shown.
void TFTPFileBrowserForm::SetNodeImage(QTreeWidgetItem* ANode, int AImage)
{
    ANode->setData(colName, kFtpBrowserImageRole, AImage);
    QStyle::StandardPixmap pixmap = QStyle::SP_FileIcon;
    switch (AImage) {
    case niFolder:
        pixmap = QStyle::SP_DirClosedIcon;
        break;
    case niOpenFolder:
        pixmap = QStyle::SP_DirOpenIcon;
        break;
    case niLink:
        pixmap = QStyle::SP_DirLinkIcon;
        break;
    default:
        break;
    }
    ANode->setIcon(colName, style()->standardIcon(pixmap));
}

// Walks down ActiveBaseDir part by part from the login folder, making what is missing: "shop/img"
// enters or makes "shop", then does the same with "img" inside it. The connection stands in the
// base folder afterwards, which FillBranch then lists.
void TFTPFileBrowserForm::CreateBaseDir()
{
    FFTP->ChangeDir(LoginDir, true);
    for (const QString& part : ActiveBaseDir.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part.trimmed().isEmpty() || part == QLatin1String("."))
            continue;
        const TFTPClientListItems items = FFTP->GetFileList(FFTP->CurrentDir());
        // A failed listing must not pass for an empty one, or a folder that exists would be made
        // again.
        if (FFTP->LastListFailed())
            throw EFTPClientError(FFTP->LastErrorMessage());
        bool listed = false;
        for (const TFTPClientListItem& item : items)
            listed = listed || NormalizeListName(item.FileName, item.ItemType) == part;
        // A folder the listing shows exists: a refusal to enter it is the
        // server's answer, never a reason to make it again.
        if (!listed) {
            try {
                FFTP->MakeDir(part);
            } catch (const std::exception& e) {
                LogException(e, QStringLiteral("TFTPFileBrowserForm.FillBranch():MakeDir1"));
                // Passed on after logging, because entering a folder that was not made makes no
                // sense; FillBranch tells the user.
                throw;
            }
        }
        // Entered by its single name, so the next round lists inside this folder.
        FFTP->ChangeDir(part, false);
    }
}

// Enters the folder of AParent, lists it and adds its nodes; null means the start folder. Standard
// exceptions end here as a log entry and a warning, so the caller is not told of a failure.
void TFTPFileBrowserForm::FillBranch(QTreeWidgetItem* AParent)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Override cursors are stacked by Qt, so each one set needs its own restore, also when an
    // exception ends the method.
    const TScopeExit restoreCursor([] { QApplication::restoreOverrideCursor(); });
    const QString folder = GetNodeDirPath(AParent);
    try {
        try {
            FFTP->ChangeDir(folder, true);
        } catch (const EFTPClientError& e) {
            LogStr(e.message(),
                QStringLiteral("TFTPFileBrowserForm.FillBranch: FTP.ChangeDir(\"%1\")%2")
                    .arg(folder, kFtpBrowserLogTag));
            // Only the configured base folder is made, and only when the
            // server answered (the connection still stands).
            const bool makeBase = AParent == nullptr && StartsAtBaseDir()
                && !ActiveBaseDir.trimmed().isEmpty() && e.IsServerReply()
                && !e.IsConnectionFailure();
            // The message names the folder, while the reply code and the connection flag are
            // carried over from the first error.
            if (!makeBase)
                throw EFTPClientError(QStringLiteral("The folder \"%1\" cannot be opened: %2")
                                          .arg(folder, e.message()),
                    e.ReplyCode(), e.IsConnectionFailure());
            try {
                CreateBaseDir();
            } catch (const EFTPClientError& made) {
                throw EFTPClientError(
                    QStringLiteral("The folder \"%1\" cannot be opened or created: %2")
                        .arg(folder, made.message()),
                    made.ReplyCode(), made.IsConnectionFailure());
            }
        }
        // Asks for the current folder rather than the variable folder, which suits both ways of
        // getting here: the direct change and the walk of CreateBaseDir.
        const TFTPClientListItems items = FFTP->GetFileList(FFTP->CurrentDir());
        // Tells a refused listing from a folder that is really empty.
        if (FFTP->LastListFailed())
            throw EFTPClientError(QStringLiteral("The folder \"%1\" cannot be listed: %2")
                                      .arg(folder, FFTP->LastErrorMessage()));
        AddNodes(AParent, items);
        // The label keeps showing where the focus is.
        SetCurrentPath(GetNodeFullPath(FTree->currentItem()));
        UpdateItemCount();
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFTPFileBrowserForm.FillBranch()") + kFtpBrowserLogTag);
        ShowMessageWarning(ExceptionText(e));
    }
}

// Adds a node for each usable entry and stores its type, size and icon number for the other
// methods. Entries are not compared with nodes already present, so a folder should be filled once.
void TFTPFileBrowserForm::AddNodes(QTreeWidgetItem* AParent, const TFTPClientListItems& AItems)
{
    const bool sorting = FTree->isSortingEnabled();
    // With sorting on, rows could move while their texts are being set. The guard switches it back
    // on at the end, which sorts the new rows in one go.
    FTree->setSortingEnabled(false);
    const TScopeExit resort([this, sorting] { FTree->setSortingEnabled(sorting); });
    auto newNode = [this, AParent] {
        // The parent node or the tree owns the new node and deletes it.
        return AParent ? new TFtpBrowserNode(AParent) : new TFtpBrowserNode(FTree);
    };
    for (qsizetype i = AItems.size() - 1; i >= 0; --i) {
        const TFTPClientListItem& item = AItems.at(i);
        const QString name = NormalizeListName(item.FileName, item.ItemType);
        // Names emptied by NormalizeListName are skipped. A "." that got through is accepted at
        // the top level but not inside a folder.
        if (name.isEmpty() || (AParent && name == QLatin1String(".")))
            continue;
        const int typeNumber = int(item.ItemType);
        QTreeWidgetItem* node = nullptr;
        if (ShowDirItemTypes.contains(item.ItemType)) {
            node = newNode();
            node->setText(colName, name);
            // The first character groups the rows: folder "zoo" gets "0zoo" and so comes before
            // link "abc", whose key is the bare name.
            node->setText(colSort,
                item.ItemType == TFTPItemType::ditDirectory ? QLatin1Char('0') + name
                    : LinkDirItemTypes.contains(item.ItemType)
                    ? name
                    : QString::number(typeNumber) + name);
            node->setData(colSize, Qt::UserRole, qint64(0));
            if (LinkDirItemTypes.contains(item.ItemType)) {
                SetNodeImage(node, niLink);
                // A link is not expanded in place; OpenFocusedNode follows it to its real folder
                // instead.
                node->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
            } else {
                SetNodeImage(node, niFolder);
                // Shows the arrow although there are no children yet. Without it the user could
                // not expand the folder, and NodeExpanding would not list it.
                node->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
            }
        } else if (!SelectBaseDirMode) {
            node = newNode();
            node->setText(colName, item.FileName);
            node->setText(colSort, QString::number(typeNumber) + item.FileName);
            // The exact number is kept as data beside the formatted text of the column.
            node->setData(colSize, Qt::UserRole, item.Size);
            // The size column shows nothing for a size of 0.
            node->setText(colSize, item.Size > 0 ? QLocale().toString(item.Size) : QString());
            node->setTextAlignment(colSize, Qt::AlignRight | Qt::AlignVCenter);
            SetNodeImage(node, niFile);
            node->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
        }
        if (node) {
            node->setText(colItemType, QString::number(typeNumber));
            // NodeItemType reads this number; the text above just fills the hidden column.
            node->setData(colItemType, Qt::UserRole, typeNumber);
        }
    }
    if (AParent)
        AParent->setData(colName, kFtpBrowserFilledRole, true);
}

// Lists a folder at its first expansion and afterwards just changes the icon. It runs within the
// signal, so the children exist when setExpanded returns.
void TFTPFileBrowserForm::NodeExpanding(QTreeWidgetItem* ANode)
{
    try {
        // The filled mark prevents a second listing, which would add the same children again.
        // Nodes without an arrow, such as links and files, are left out.
        if (ANode->text(colName) != QLatin1String(".")
            && !ANode->data(colName, kFtpBrowserFilledRole).toBool()
            && ANode->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator) {
            TfmConnectionSplash::ShowSplash(kFtpBrowserRetrieving);
            // Takes the splash away on each exit from this block, including the return for an
            // empty folder.
            const TScopeExit hide([] { TfmConnectionSplash::HideSplash(); });
            FillBranch(ANode);
            ANode->setData(colName, kFtpBrowserFilledRole, true);
            // Nothing to expand: the arrow goes and the closed folder icon stays.
            if (ANode->childCount() == 0) {
                ANode->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
                return;
            }
        }
        if (ANode->childCount() > 0 && NodeImage(ANode) == niFolder)
            SetNodeImage(ANode, niOpenFolder);
        UpdateItemCount();
    } catch (const std::exception& e) {
        LogException(
            e, QStringLiteral("TFTPFileBrowserForm.FTPTreeViewExpanding()") + kFtpBrowserLogTag);
        ShowMessageError(ExceptionText(e));
    }
}

void TFTPFileBrowserForm::FocusChanged(QTreeWidgetItem* ACurrent, QTreeWidgetItem* APrevious)
{
    // Setting the focus back below raises the same signal again; the flag makes that inner call
    // return at once.
    if (FRevertingFocus)
        return;
    if (LockHomeDir && ACurrent) {
        const QString home = JoinUrlParts(LoginDir, {ActiveBaseDir}).toLower();
        // Both paths are in lower case, so differences in case do not count as leaving the home
        // folder. A node outside it loses the focus to the previous one.
        if (!GetNodeDirPath(ACurrent).toLower().startsWith(home)) {
            FRevertingFocus = true;
            const TScopeExit reverted([this] { FRevertingFocus = false; });
            FTree->setCurrentItem(APrevious);
            return;
        }
    }
    SetCurrentPath(GetNodeFullPath(ACurrent));
    UpdateItemCount();
    // NodeImage copes with a null ACurrent. The pane must also be visible on screen, so nothing is
    // loaded for a hidden preview.
    if (NodeImage(ACurrent) == niFile && PreviewImageVisible() && FPreviewGroup->isVisible()) {
        FPictureLoadTimer.stop();
        FPictureLoadTimer.start();
    }
}

// Shared by double click, Enter and the right arrow: a file is chosen, a link followed, a folder
// expanded.
void TFTPFileBrowserForm::OpenFocusedNode()
{
    QTreeWidgetItem* node = FTree->currentItem();
    if (!node)
        return;
    switch (NodeImage(node)) {
    case niFile:
        OkAction();
        break;
    case niLink:
        ShowRealDirFromLinkNode(node);
        break;
    default:
        // Expanding raises itemExpanded, and NodeExpanding then lists the folder if needed.
        node->setExpanded(true);
        break;
    }
}

// Decides whether the dialog may close with OK. In SelectBaseDirMode it accepts whatever has the
// focus, even nothing; otherwise a file must be focused and must pass OnSelectValidation if that
// is set.
void TFTPFileBrowserForm::OkAction()
{
    if (SelectBaseDirMode) {
        SetModalResult(mrOk);
        return;
    }
    QTreeWidgetItem* node = FTree->currentItem();
    // Having no focused node ends here too, because NodeImage gives -1 for null.
    if (NodeImage(node) != niFile)
        return;  // a folder is no file choice: the dialog stays open
    // The check receives the path relative to the start folder. If it refuses without an error
    // text, the dialog stays open without a message.
    if (OnSelectValidation) {
        QString error;
        if (OnSelectValidation(this, GetNodeFilePath(node), error))
            SetModalResult(mrOk);
        else if (!error.isEmpty())
            ShowMessageWarning(error);
        return;
    }
    SetModalResult(mrOk);
}

bool TFTPFileBrowserForm::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AWatched == FTree && AEvent->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(AEvent);
        const bool ctrl = key->modifiers().testFlag(Qt::ControlModifier);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Tested before the plain keys: Ctrl+Enter accepts the dialog, Enter alone opens the node.
        if (enter && ctrl) {
            OkAction();
            return true;
        }
        if ((enter || key->key() == Qt::Key_Right) && !ctrl) {
            OpenFocusedNode();
            // True consumes the key, so the tree does not act on it as well.
            return true;
        }
    }
    return TfmDialogBase::eventFilter(AWatched, AEvent);
}

// Follows APath from the top level as far as the names match exactly, including case. For "a/b/x"
// without an "x" the focus ends on "b"; if not even the first part is found, it stays where it
// was.
void TFTPFileBrowserForm::ShowTreeListNode(const QString& APath)
{
    try {
        QTreeWidgetItem* found = nullptr;
        for (const QString& part : APath.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            if (part.trimmed().isEmpty())
                continue;
            QTreeWidgetItem* next = nullptr;
            const int count = found ? found->childCount() : FTree->topLevelItemCount();
            for (int i = 0; i < count && !next; ++i) {
                QTreeWidgetItem* child = found ? found->child(i) : FTree->topLevelItem(i);
                if (child->text(colName) == part)
                    next = child;
            }
            if (!next)
                break;
            found = next;
            // This lists the folder through NodeExpanding before it returns, so the next part can
            // be searched among its children.
            found->setExpanded(true);
        }
        if (found) {
            FTree->setCurrentItem(found);
            found->setSelected(true);
            FTree->scrollToItem(found, QAbstractItemView::PositionAtTop);
        }
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFTPFileBrowserForm.ShowTreeListNode()"));
        ShowMessageError(ExceptionText(e));
    }
}

// Enters the link on the server, asks for the absolute path there, and moves the focus to the
// matching node if the target lies below the start folder.
void TFTPFileBrowserForm::ShowRealDirFromLinkNode(QTreeWidgetItem* ANode)
{
    try {
        QString outside;
        {
            FTree->setUpdatesEnabled(false);
            // The tree is not repainted during the walk. The guard ends with this block, so the
            // tree can paint again before a message opens.
            const TScopeExit updates([this] { FTree->setUpdatesEnabled(true); });
            FFTP->ChangeDir(GetNodeDirPath(ANode), true);
            const QString real =
                IncludeTrailingSlash(FFTP->RetrieveAbsolutePath(FFTP->CurrentDir()));
            // The tree starts at its start folder: the walk takes what lies
            // below it. A target elsewhere has no node to go to.
            const QString start = StartDir();
            // With the start folder "/home/img/", a target "/home/img/x/y/" leaves "x/y/" for the
            // walk. Both sides end in a slash, so the comparison stops at a whole folder name.
            if (real.startsWith(start))
                ShowTreeListNode(real.mid(start.size()));
            else
                outside = real;
        }
        if (!outside.isEmpty())
            ShowMessageInformation(
                QStringLiteral("The link \"%1\" leads to %2, outside the folders shown here.")
                    .arg(ANode->text(colName), outside));
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFTPFileBrowserForm.ShowRealDirFromLinkNode()"));
        ShowMessageError(ExceptionText(e));
    }
}

// Counts the rows on the level of the focused node. Without a focus, or with it on a top row, that
// is the top level.
void TFTPFileBrowserForm::UpdateItemCount()
{
    QTreeWidgetItem* current = FTree->currentItem();
    const int count =
        current && current->parent() ? current->parent()->childCount() : FTree->topLevelItemCount();
    FCountLabel->setText(QStringLiteral("%1 item(s)").arg(QLocale().toString(count)));
}

// Names the picture in the form that done gives to FileName, with the initial path in front.
// Folders, links and a missing focus give an empty text, which the callers take as nothing to
// load.
QString TFTPFileBrowserForm::FocusedPictureName() const
{
    QTreeWidgetItem* node = FTree->currentItem();
    if (!node || NodeItemType(node) != TFTPItemType::ditFile)
        return {};
    return collapseDoubleSlashes(JoinUrlParts(FInitialPath, {GetNodeFilePath(node)}));
}

void TFTPFileBrowserForm::PictureTimerTick()
{
    FPictureLoadTimer.stop();
    // The local shared pointer keeps the loader alive during the call, even if the registration
    // changes meanwhile.
    const std::shared_ptr<IBrowserPictureLoader> loader = BrowserPictureLoader();
    const QString name = FocusedPictureName();
    if (!loader || name.isEmpty())
        return;
    // Stored before the request, because PictureLoaded compares the answer with it.
    LastImageFileName = name;
    // Removes the previous picture, so it does not stand beside the new name while loading.
    FPreviewImage->setPixmap({});
    FPreviewImage->setToolTip(name);
    loader->LoadPicture(name, this,
        [self = QPointer<TFTPFileBrowserForm>(this)](const QString& AName, const QImage& APicture) {
            if (self)
                self->PictureLoaded(AName, APicture);
        });
}

// Loads at once, without the timer, and bypasses a kept copy. The old picture stays visible until
// the answer arrives.
void TFTPFileBrowserForm::ForceRefreshPicture()
{
    const std::shared_ptr<IBrowserPictureLoader> loader = BrowserPictureLoader();
    const QString name = FocusedPictureName();
    if (!loader || name.isEmpty() || !FPreviewGroup->isVisible())
        return;
    LastImageFileName = name;
    loader->ForceRefresh(name, this,
        [self = QPointer<TFTPFileBrowserForm>(this)](const QString& AName, const QImage& APicture) {
            if (self)
                self->PictureLoaded(AName, APicture);
        });
}

void TFTPFileBrowserForm::PictureLoaded(const QString& AImageName, const QImage& APicture)
{
    // An older request answering late: the focus has moved on.
    if (AImageName != LastImageFileName || AImageName != FocusedPictureName())
        return;
    // A null picture means that loading failed; the text replaces the image in the label.
    if (APicture.isNull()) {
        FPreviewImage->setPixmap({});
        FPreviewImage->setText(QStringLiteral("No preview"));
        return;
    }
    // Fits the picture into the label and keeps its proportions: 800 by 400 in a label of 200 by
    // 200 becomes 200 by 100.
    FPreviewImage->setPixmap(QPixmap::fromImage(
        APicture.scaled(FPreviewImage->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

}  // namespace tb
