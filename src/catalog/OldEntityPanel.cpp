/*
 * Supplies the pieces an older entity window is put together from: caption and language tab
 * helpers, an image picker bound to one field, and the list panel. A window makes the panel first,
 * gives its controller what Info returns, and then calls Wire, which connects the commands and
 * keys to that controller. The image picker keeps no value of its own: its actions write the bound
 * field, tell the owner, and load the picture again from the field.
 */
#include "catalog/OldEntityPanel.h"

#include "app/MessageDialogs.h"
#include "app/SharedIcons.h"
#include "app/StringConstants.h"
#include "app/UiServices.h"
#include "catalog/CatalogWindows.h"
#include "db/DataOperator.h"
#include "db/TbMemData.h"
#include "model/ModelInterfaces.h"
#include "model/OCConnectionInfo.h"
#include "model/OCStoreLanguages.h"
#include "platform/grid/GridColumn.h"
#include "platform/grid/GridView.h"
#include "shopmodel/ImageTransfer.h"
#include "shopmodel/OCModelEditDataBase.h"
#include "shopmodel/OldModelSupport.h"
#include "ui/EditorFieldsFrame.h"
#include "ui/FrameBaseModelEditor.h"
#include "ui/ImageViewer.h"

#include <QtCore/QFileInfo>
#include <QtGui/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLayout>
#include <QtWidgets/QMenu>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace tb {

QString OldActionText(const QString& AName, const QString& ADefault)
{
    // Line ends are made uniform before the split, so captions with either kind work. Only the
    // first two lines are kept: "Edit\nEdit (%d)\nhint\nhint" becomes "Edit\r\nEdit (%d)\r\n". A
    // missing line counts as empty, because value() returns an empty string for an index out of
    // range.
    QString text = GetDynamicCaption(AName, ADefault);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QStringList lines = text.split(u'\n');
    return lines.value(0) + QStringLiteral("\r\n") + lines.value(1) + QStringLiteral("\r\n");
}

TEditorFieldsFrame* OldAddLanguageName(TFrameBaseModelEditor& AFrame, QWidget* ATab,
    int ALanguageId, std::vector<std::unique_ptr<TDataSetFields>>& AKeep)
{
    const auto& languages = AFrame.Model()->AdditionalLanguagesData();
    const auto it = languages.find(ALanguageId);
    // An unknown language ends here, before a layout or a row is made, so the tab stays untouched
    // and the caller gets null.
    if (it == languages.end())
        return nullptr;
    // The field access holds this plain pointer, so the model's entry for the language must
    // outlive what is put into AKeep.
    TDataOperator* op = it->second.get();
    auto fields = std::make_unique<TDataSetFields>(
        [op] { return static_cast<TDataSet*>(&op->DataSet()); }, [] { return QVariant(); });
    new QVBoxLayout(ATab);
    TEditorFieldsFrame* frame = AFrame.AddFieldsFrame(ATab, fields.get());
    frame->AddField(QStringLiteral("name"), QStringLiteral("Name *"), true);
    // Moving the unique_ptr does not move the object it owns, so the pointer already handed to the
    // frame stays valid. AKeep must live as long as the frame uses its fields.
    AKeep.push_back(std::move(fields));
    return frame;
}

void OldShowLanguageFlags(TFrameBaseModelEditor& AFrame, const QList<QWidget*>& ACurrentTabs)
{
    IStoreLanguages* languages = AFrame.Model() ? AFrame.Model()->ci().sl() : nullptr;
    if (!languages)
        return;
    const int current = OldCurrentLanguage(AFrame.Model()->ci());
    QTabWidget* tabs = AFrame.PageControl();
    // The loop moves the cursor of the language list itself, so nothing inside it may rely on
    // another current row. It is put back on the first language at the end.
    for (languages->First(); !languages->GetEof(); languages->Next()) {
        const int id = languages->GetFieldValue(QStringLiteral("language_id")).toInt();
        const QIcon flag = SharedIcon(QStringLiteral("si_country_flag_")
            + languages->GetLanguageCode() + QStringLiteral("_16_png"));
        // The caller's tabs join in only for the current store language; further tabs are matched
        // by their "languageId" property. With current language 1, the pass for language 2 starts
        // from an empty list and collects just the tabs marked 2.
        QList<QWidget*> own = id == current ? ACurrentTabs : QList<QWidget*>{};
        for (QWidget* tab : AFrame.AdditionalLangTabs())
            if (tab->property("languageId").toInt() == id)
                own.append(tab);
        for (QWidget* tab : own)
            if (tab && tabs->indexOf(tab) >= 0)
                tabs->setTabIcon(tabs->indexOf(tab), flag);
    }
    languages->First();
}

TFramePreviewEntityImage::TFramePreviewEntityImage(QWidget* AParent)
    : QWidget(AParent), FViewer(new TOcImageViewer(this))
{
    setObjectName(QStringLiteral("FramePreviewImages"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FViewer);
    FViewer->setMinimumSize(160, 160);
    // The buttons carry short captions: the panel is narrow beside the rows.
    const std::tuple<QAction*, QString, QString> buttons[] = {
        {FViewer->ButtonUpload(), QStringLiteral("Get image from local drive"),
            QStringLiteral("Local drive")},
        {FViewer->ButtonSelect(), QStringLiteral("Get image from FTP"), QStringLiteral("FTP")},
        {FViewer->ButtonRemove(), QStringLiteral("Delete"), QStringLiteral("Delete")}};
    // The icon text is what a text-only tool button shows, so the bar reads "FTP" while the
    // tooltip gives the whole sentence.
    for (const auto& [action, text, caption] : buttons) {
        action->setText(text);
        action->setIconText(caption);
        action->setToolTip(text);
    }
    connect(FViewer->ButtonUpload(), &QAction::triggered, this, [this] { SetImage(0); });
    connect(FViewer->ButtonSelect(), &QAction::triggered, this, [this] { SetImage(1); });
    connect(FViewer->ButtonRemove(), &QAction::triggered, this, [this] { Delete(); });
    auto* refresh = new QAction(QStringLiteral("Refresh"), this);
    refresh->setObjectName(QStringLiteral("acRefreshImage"));
    connect(refresh, &QAction::triggered, this, [this] { Refresh(); });
    if (QToolBar* bar = FViewer->findChild<QToolBar*>()) {
        bar->addAction(refresh);
        bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    }
    // Only the first file of a drop counts. It is taken when ImageFileRefusal returns no reason
    // against it; a refused file is dropped without a message, unlike in SetImage, which shows the
    // reason.
    FViewer->OnFilesDropped = [this](const QStringList& AFiles) {
        if (!AFiles.isEmpty() && ImageFileRefusal(AFiles.first()).isEmpty())
            SetValue(AFiles.first());
    };
}

void TFramePreviewEntityImage::SetField(
    IModel* AFields, const QString& AField, std::function<void()> AOnChanged)
{
    // AFields is not owned and must outlive its use here. Binding loads the picture at once but
    // does not run AOnChanged, which is kept for changes made by the actions.
    FFields = AFields;
    FField = AField;
    FOnChanged = std::move(AOnChanged);
    Refresh();
}

void TFramePreviewEntityImage::Refresh()
{
    if (!FFields)
        return;
    FViewer->LoadImage(FFields->GetFieldValue(FField).toString(), QString(), true);
}

void TFramePreviewEntityImage::SetImage(int AButton)
{
    if (!FFields)
        return;
    if (AButton == 0) {
        const QString current = FFields->GetFieldValue(FField).toString();
        IImageTransferService* service = ImageTransferService();
        const QString full = service ? service->GetFullImagePath(current) : QString();
        // The file dialog opens in the folder of the present picture: "/shop/image/a.png" gives
        // "/shop/image". Without a transfer service or a full path the start folder stays empty.
        const QString start = full.isEmpty() ? QString() : QFileInfo(full).absolutePath();
        const QString file = UiServicesOf(this).Questions().PickOpenFile(
            this, QStringLiteral("Get image from local drive"), start, kPictureFileFilter);
        // A cancelled dialog leaves the field as it was; clearing it is left to Delete.
        if (file.isEmpty())
            return;
        // The check comes before SetValue, so a refused file never reaches the field and the old
        // picture stays.
        const QString refusal = ImageFileRefusal(file);
        if (!refusal.isEmpty()) {
            ShowHintWarning(FViewer, QStringLiteral("Image"), refusal);
            return;
        }
        SetValue(file);
        return;
    }
    // The shop's own pictures: a name inside its image folder.
    const QString name = PickShopImageName(
        FViewer, UiServicesOf(this).Questions(), QStringLiteral("Get image from FTP"));
    if (!name.isEmpty())
        SetValue(name);
}

void TFramePreviewEntityImage::Delete()
{
    // Only the field is emptied here; no image file is touched.
    if (FFields)
        SetValue(QString());
}

void TFramePreviewEntityImage::SetValue(const QString& AValue)
{
    // The order matters: the field is written first, because both the callback and Refresh work
    // from its new value.
    FFields->SetFieldValue(FField, AValue);
    if (FOnChanged)
        FOnChanged();
    Refresh();
}

TOldEntityPanel::TOldEntityPanel(QWidget* AParent, const QString& AName, const QString& AAddCaption,
    const QList<TOldGridColumn>& AColumns)
{
    auto* box = new QWidget(AParent);
    FBox.reset(box);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Bar = new QToolBar(box);
    Bar->setObjectName(QStringLiteral("bar") + AName);
    Bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    RefreshAction = Bar->addAction(QStringLiteral("Refresh"));
    RefreshAction->setObjectName(QStringLiteral("acRefresh") + AName);
    AddAction = Bar->addAction(AAddCaption);
    AddAction->setObjectName(QStringLiteral("acAdd") + AName);
    EditAction = Bar->addAction(QStringLiteral("Edit"));
    EditAction->setObjectName(QStringLiteral("acEdit") + AName);
    DeleteAction = Bar->addAction(QStringLiteral("Delete"));
    DeleteAction->setObjectName(QStringLiteral("acDelete") + AName);
    layout->addWidget(Bar);
    View = new TTbGridDBTableView(box);
    View->setObjectName(QStringLiteral("gtv") + AName);
    // A width given by the caller wins; otherwise the column's kind decides. With Width 0,
    // "sort_order" gets 70 and "name" 160. The test on the end of the field name also accepts one
    // with a prefix before "sort_order".
    for (const TOldGridColumn& column : AColumns) {
        TTbGridColumn* added = View->AddColumn(column.Field);
        added->setCaption(column.Caption);
        // Ids and numbers narrow, names and texts wide.
        const bool narrow = column.Caption == QStringLiteral("ID")
            || column.Field.endsWith(QStringLiteral("sort_order"))
            || column.Field == QStringLiteral("status")
            || column.Field == QStringLiteral("newsletter");
        View->SetColumnWidth(added, column.Width > 0 ? column.Width : (narrow ? 70 : 160));
    }
    // The stretch of 1 gives the spare height to the grid; the bar and the limit panel have none
    // and keep to their own size.
    layout->addWidget(View, 1);
    Limit = new QWidget(box);
    Limit->setObjectName(QStringLiteral("pnlLimit") + AName);
    new QVBoxLayout(Limit);
    Limit->layout()->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Limit);
    // The caller must have set a layout on AParent by now. Without one the box is still a child of
    // AParent, but nothing sizes it.
    if (AParent->layout())
        AParent->layout()->addWidget(box);
}

QMenu* TOldEntityPanel::AddReportsMenu()
{
    return AddSubMenu(QStringLiteral("Reports"),
        GetStringConstant(QStringLiteral("cvReports"), QStringLiteral("Reports")),
        QStringLiteral("si_report_16_png"));
}

QMenu* TOldEntityPanel::AddAddonsMenu()
{
    return AddSubMenu(QStringLiteral("Addons"),
        GetStringConstant(QStringLiteral("cvAddons"), QStringLiteral("Addons")),
        QStringLiteral("si_plugin_16_png"));
}

QMenu* TOldEntityPanel::AddSubMenu(
    const QString& AName, const QString& ACaption, const QString& AIcon)
{
    // The separator is added at once and is not hidden with the menu's action.
    Bar->addSeparator();
    auto* menu = new QMenu(ACaption, Bar);
    QAction* action = menu->menuAction();
    action->setObjectName(AName);
    action->setIcon(SharedIcon(AIcon));
    action->setVisible(false);
    Bar->addAction(action);
    // The bar makes the button while adding the action, so it can be looked up only after
    // addAction. InstantPopup opens the menu on a plain click, as the action itself does nothing.
    if (auto* button = qobject_cast<QToolButton*>(Bar->widgetForAction(action)))
        button->setPopupMode(QToolButton::InstantPopup);
    return menu;
}

TControllerInfo TOldEntityPanel::Info(QObject* AOwner, QWidget* AEditorParent) const
{
    // The values are matched by position, so their order must follow the fields of
    // TControllerInfo. Edit and Delete go to the controller this way, while Refresh and Add are
    // connected in Wire.
    return {AOwner, AEditorParent, View, Limit, Bar, EditAction, DeleteAction};
}

void TOldEntityPanel::Wire(TControllerBaseEntityOld* AController, const QString& AAddHint)
{
    // The controller is held weakly, and it is also the context object of the connections below,
    // so they end when it is destroyed.
    FController = AController;
    QObject::connect(RefreshAction, &QAction::triggered, AController, [this] {
        // Shift held: back to page 1, read afresh from the database.
        const bool hard = QApplication::keyboardModifiers().testFlag(Qt::ShiftModifier);
        if (FController)
            FController->RefreshAsked(hard, hard);
    });
    QObject::connect(AddAction, &QAction::triggered, AController, [this, AAddHint] {
        if (FController)
            FController->AddNew(AAddHint);
    });
    // The action is added to the grid as well as the bar, and its key works while the focus is
    // inside a widget holding it. Two lists in one window can therefore share the same keys
    // without a clash.
    const auto key = [this](QAction* AAction, const QKeySequence& AKeys) {
        AAction->setShortcut(AKeys);
        AAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        View->addAction(AAction);
    };
    key(AddAction, QKeySequence(Qt::CTRL | Qt::Key_N));
    key(EditAction, QKeySequence(Qt::CTRL | Qt::Key_E));
    key(RefreshAction, QKeySequence(Qt::CTRL | Qt::Key_R));
    key(DeleteAction, QKeySequence(Qt::Key_Delete));
    // Ctrl+Shift+R is another key sequence than Ctrl+R and would not trigger RefreshAction, so it
    // needs an action of its own. This one has no button; the Shift test above serves clicks on
    // the bar.
    auto* hard = new QAction(View);
    hard->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
    hard->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    View->addAction(hard);
    QObject::connect(hard, &QAction::triggered, AController, [this] {
        if (FController)
            FController->RefreshAsked(true, true);
    });
    QObject::connect(View, &QAbstractItemView::doubleClicked, AController, [this] {
        if (FController)
            FController->Edit();
    });
}

}  // namespace tb
