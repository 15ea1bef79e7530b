/*
 * Builds the window in which a shop's customer groups and customers are listed and edited, each
 * list with its own editor panel. CreateControllers sets up the groups first, because the customer
 * list can be filtered by the groups selected there. The editor frames take their fields from the
 * model's field list, so a column that list lacks gets no field, and the customer's detail tabs
 * load their rows when they are shown. Deletions and posted changes leave the controllers as
 * entity-change notices; the customer controller raises a flag while it publishes so that it does
 * not answer its own.
 */
#include "catalog/OldCustomers.h"

#include "app/MessageDialogs.h"
#include "app/StringConstants.h"
#include "catalog/CountryAndZone.h"
#include "catalog/OldEntityPanel.h"
#include "db/DataOperator.h"
#include "db/TbMemData.h"
#include "foundation/LogFacade.h"
#include "foundation/OwnedObject.h"
#include "foundation/PubSubEntityChange.h"
#include "foundation/ScopeGuard.h"
#include "model/EntityChangeKinds.h"
#include "model/OCStoreLanguages.h"
#include "platform/grid/EditProperties.h"
#include "platform/grid/GridColumn.h"
#include "platform/grid/GridRowSource.h"
#include "platform/grid/GridView.h"
#include "shopmodel/ModelEditDataCustomer.h"
#include "shopmodel/ModelGetDataSetting.h"
#include "shopmodel/OldModelSupport.h"
#include "ui/ControllerServices.h"
#include "ui/EditPropertyClasses.h"
#include "ui/EditorFieldsFrame.h"
#include "ui/TbIniSettings.h"
#include "ui/html/FrameHtmlEditorSimple.h"
#include "ui/html/TinyMceHtmlEditor.h"

#include <QtCore/QDateTime>
#include <QtGui/QAction>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDockWidget>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QVBoxLayout>

namespace tb {

// --- customer group frame and controller ---------------------------------------------------

bool TFrameCustomerGroupEdit::ConnectToModel(TBaseModel* AModel)
{
    // The base class is connected before the tabs are built, and the tabs appear in the order in
    // which they are added here.
    TFrameBaseModelEditor::ConnectToModel(AModel);
    Data = AddFieldsTab(QStringLiteral("Data"));
    Data->AddField(QStringLiteral("name"), QStringLiteral("Name *"), true);
    // Shops differ in the columns of this table: a row below is offered only when the model's
    // field list names its column, so a shop without tax_id_display simply shows no such field.
    const QStringList& known = AModel->EtalonFields();
    const QList<std::pair<const char*, const char*>> rows = {{"approval", "Approve New Customers"},
        {"company_id_display", "Display Company No."},
        {"company_id_required", "Company No. Required"}, {"tax_id_display", "Display Tax ID."},
        {"tax_id_required", "Tax ID Required"}, {"sort_order", "SortOrder"}};
    for (const auto& [field, caption] : rows) {
        const QString name = QString::fromLatin1(field);
        if (!known.contains(name))
            continue;
        if (name == QStringLiteral("sort_order"))
            Data->AddField(name, QString::fromLatin1(caption));
        else  // the approval and company/tax flags
            Data->AddChoiceField(name, QString::fromLatin1(caption), TEditorFieldsFrame::YesNo());
    }
    // The description, in the shop's HTML editor; made on first sight of
    // its tab (the editor is heavy).
    DescriptionTab = new QWidget(PageControl());
    DescriptionTab->setObjectName(QStringLiteral("tsDescription"));
    auto* layout = new QVBoxLayout(DescriptionTab);
    layout->setContentsMargins(0, 0, 0, 0);
    PageControl()->addTab(DescriptionTab, QStringLiteral("Description"));
    if (!AModel->AdditionalLanguagesData().empty())
        CreateAdditionalLanguagesTabs();
    // The flags go on last, when both tabs that carry text of the main language exist.
    OldShowLanguageFlags(*this, {Data, DescriptionTab});
    FillAdditionalFieldsGrid();
    return true;
}

// The editor is a child widget and is deleted only after this body, by the base class. It is
// unbound here so that it no longer points at the model's data set while it goes. It is null when
// the Description tab was never opened.
TFrameCustomerGroupEdit::~TFrameCustomerGroupEdit()
{
    if (FDescriptionEditor)
        FDescriptionEditor->UnbindDataSource();
}

// Null until PageChanged has made the editor, so callers must test the result.
TFrameHtmlEditorSimple* TFrameCustomerGroupEdit::DescriptionEditor() const
{
    return FDescriptionEditor.data();
}

// Text typed into the HTML editor is written to its data set before the base class decides;
// otherwise that decision would be made without the latest text. When the Description tab was
// never opened there is nothing to write.
bool TFrameCustomerGroupEdit::GetCanSave()
{
    if (FDescriptionEditor)
        FDescriptionEditor->WritePendingChanges(false);
    return TFrameBaseModelEditor::GetCanSave();
}

// Makes the description editor the first time its tab is shown. A later visit finds
// FDescriptionEditor set and returns at once. When the creation throws, the pointer stays null,
// the error is logged, and the next visit tries again. The cast relies on this frame being
// connected to a customer group model only.
void TFrameCustomerGroupEdit::PageChanged(QWidget* ATab)
{
    auto* model = static_cast<TModelCustomerGroupEntity*>(Model());
    if (ATab != DescriptionTab || FDescriptionEditor || !model || !model->Description())
        return;
    try {
        FDescriptionEditor = TFrameHtmlEditorSimple::CreateFrameDB<TFrameOCHtmlEditorSimple>(
            DescriptionTab, QStringLiteral("description"), &model->Description()->DataSet());
        DescriptionTab->layout()->addWidget(FDescriptionEditor);
        FDescriptionEditor->show();
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFrameCustomerGroupEdit.PageChanged"));
    }
}

// LanguageNames gets an entry only when a name frame was made for the language, so a lookup there
// never yields a null frame stored by this method.
void TFrameCustomerGroupEdit::OnCreateAdditLangTab(QWidget* ATab, int ALanguageId)
{
    if (TEditorFieldsFrame* frame = OldAddLanguageName(*this, ATab, ALanguageId, FLanguageFields))
        LanguageNames[ALanguageId] = frame;
}

QString TControllerCustomerGroupEntity::GetItemCaption() const
{
    return GetStringConstant(QStringLiteral("cvCustomerGroup"), QStringLiteral("Customer Group"));
}

// The fallback has four lines: a short caption, the caption with a count, a hint for one row and a
// hint for several. %d stands for the count.
QString TControllerCustomerGroupEntity::GetEditActionText() const
{
    return OldActionText(QStringLiteral("cvEditCustomerGroupActionText"),
        QStringLiteral("Edit\nEdit (%d)\nEdit selected customer group\nEdit %d selected customer "
                       "groups in bulk"));
}

QString TControllerCustomerGroupEntity::GetDeleteActionText() const
{
    return OldActionText(QStringLiteral("cvDelCustomerGroupActionText"),
        QStringLiteral("Delete\nDelete (%d)\nDelete selected customer group\nDelete %d selected "
                       "customer groups"));
}

// The first line asks about one group and the second about several. Line feeds become carriage
// return and line feed in the configured text as well as in the fallback.
QString TControllerCustomerGroupEntity::GetDeleteConfirmationText() const
{
    return GetStringConstant(QStringLiteral("cvDeleteCustomerGroupConfirmation"),
        QStringLiteral("Are you sure you want to delete selected customer group?\nAre you sure "
                       "you want to delete %d selected customer groups?"))
        .replace(u'\n', QStringLiteral("\r\n"));
}

// Splits the selection into ids that must stay and ids that may go. With 1, 2 and 3 selected and 1
// in use, the warning names 1 and the base class deletes 2 and 3. When every id is in use, only
// the warning appears and the base class is not called.
void TControllerCustomerGroupEntity::DeleteIds(const QList<int>& AIdList)
{
    // The shop's default group and groups with customers stay: the shop and
    // its customers need them.
    TModelEditCustomerGroup& edit = EditModel();
    const QList<int> used = edit.GroupsInUse(AIdList);
    QList<int> rest;
    for (int id : AIdList)
        if (!used.contains(id))
            rest.append(id);
    if (!used.isEmpty())
        ShowMessageWarning(QStringLiteral("The shop's default customer group and groups that "
                                          "customers are in are not deleted (ids %1).")
                               .arg(OldIdList(used)));
    if (!rest.isEmpty())
        TControllerBaseEntityOld::DeleteIds(rest);
}

// Publishes the customers' kind of notice, not the groups' kind:
// TControllerCustomerEntity::EntityChanged answers it by reloading the customer list, whose rows
// show group names.
void TControllerCustomerGroupEntity::AnnounceDelete()
{
    PubSubEntityChange()->Publish({kEntityChangeOldCustomers});
}

// The changed tables arrive as one string with a table name on each line. Whole names are
// compared, so "customer_group" is not found inside a longer name. A change to either the group or
// its description is enough, and both together still give one notice.
void TControllerCustomerGroupEntity::AfterChangesPosted(const QString& AChangedTables)
{
    const QStringList tables = AChangedTables.split(u'\n', Qt::SkipEmptyParts);
    if (tables.contains(QStringLiteral("customer_group"))
        || tables.contains(QStringLiteral("customer_group_description")))
        PubSubEntityChange()->Publish({kEntityChangeOldCustomerGroups});
}

// --- customer frame ------------------------------------------------------------------------

TFrameCustomerEdit::TFrameCustomerEdit(QWidget* AParent) : TFrameBaseModelEditor(AParent) { }

// The row sources belong to FDetails, a member, and members are destroyed before the QWidget base
// deletes the tabs with their grids. Without this step the grids would outlive their sources and
// still point at them.
TFrameCustomerEdit::~TFrameCustomerEdit()
{
    for (TDetailTab& tab : FDetails)
        for (TTbGridDBTableView* view : tab.Tab->findChildren<TTbGridDBTableView*>())
            view->setDataSource(nullptr);
}

bool TFrameCustomerEdit::ConnectToModel(TBaseModel* AModel)
{
    TFrameBaseModelEditor::ConnectToModel(AModel);
    auto* model = static_cast<TModelCustomerEntity*>(AModel);
    General = AddFieldsTab(QStringLiteral("General"));
    // As in the group editor, a row whose column the model does not list is skipped.
    const QStringList& known = model->EtalonFields();
    using TChoices = TEditorFieldsFrame::TChoices;
    // The groups by their names, the customer's own addresses, the shop's stores.
    const TChoices groups = [model] { return model->CustomerGroupChoices(); };
    const TChoices addresses = [model] { return model->AddressChoices(); };
    const TChoices stores = [model] { return model->StoreChoices(); };
    // Each row gives the column, the caption, whether it is required, and where its choices come
    // from. An empty choice function makes a plain text field. The choices are functions on the
    // model, so the model must live as long as the fields that call them.
    const QList<std::tuple<const char*, const char*, bool, TChoices>> rows = {
        {"firstname", "First Name *", true, {}}, {"lastname", "Last Name *", true, {}},
        {"email", "E-Mail *", true, {}}, {"telephone", "Telephone *", true, {}},
        {"fax", "Fax", false, {}}, {"password", "Password", false, {}},
        {"newsletter", "Newsletter", false, TEditorFieldsFrame::YesNo()},
        {"customer_group_id", "Customer Group", false, groups},
        {"status", "Status", false, TEditorFieldsFrame::EnabledDisabled()},
        {"approved", "Approved", false, TEditorFieldsFrame::YesNo()},
        {"safe", "Safe", false, TEditorFieldsFrame::EnabledDisabled()},
        {"address_id", "Default Address", false, addresses}, {"store_id", "Store", false, stores}};
    for (const auto& [field, caption, required, choices] : rows) {
        const QString name = QString::fromLatin1(field);
        if (!known.contains(name))
            continue;
        if (choices)
            General->AddChoiceField(name, QString::fromLatin1(caption), choices, required);
        else
            General->AddField(name, QString::fromLatin1(caption), required);
    }
    // The field is missing when the model does not list a password column, hence the test.
    if (QLineEdit* password = General->Field(QStringLiteral("password"))) {
        password->setEchoMode(QLineEdit::Password);
        password->setToolTip(QStringLiteral("Left blank, the stored password stays"));
        // A new customer needs one; an existing one keeps the stored one.
        General->SetFieldCheck(QStringLiteral("password"), [model](const QString& AValue) {
            // A blank value passes for an existing customer and fails for a new one; spaces alone
            // count as blank.
            return !model->IsNew() || !AValue.trimmed().isEmpty();
        });
    }
    // Surrounding spaces do not count: " 5 " has one character left and fails, "55" passes.
    General->SetFieldCheck(QStringLiteral("telephone"),
        [](const QString& AValue) { return AValue.trimmed().size() >= 2; });
    // Only the @ is checked while the field is edited. Whether another customer already has the
    // address is asked in GetCanSave.
    General->SetFieldCheck(
        QStringLiteral("email"), [](const QString& AValue) { return AValue.contains(u'@'); });
    // A function rather than a value: it runs on each Add New, so a row gets the time it was added
    // and not the time the editor was opened.
    const auto now = [] {
        return QVariantMap{{QStringLiteral("date_added"), QDateTime::currentDateTime()}};
    };
    AddDetailTab(QStringLiteral("Addresses"), model->Addresses(),
        {{QStringLiteral("address_id"), QStringLiteral("Address ID")},
            {QStringLiteral("firstname"), QStringLiteral("First Name")},
            {QStringLiteral("lastname"), QStringLiteral("Last Name")},
            {QStringLiteral("company"), QStringLiteral("Company")},
            {QStringLiteral("address_1"), QStringLiteral("Address 1")},
            {QStringLiteral("address_2"), QStringLiteral("Address 2 ")},
            {QStringLiteral("city"), QStringLiteral("City")},
            {QStringLiteral("postcode"), QStringLiteral("Postcode")},
            {QStringLiteral("CountryZone"), QStringLiteral("Country & Zone")}},
        [model] {
            // A new address is the customer's own until the user says otherwise.
            return QVariantMap{
                {QStringLiteral("firstname"), model->GetValue(QStringLiteral("firstname"))},
                {QStringLiteral("lastname"), model->GetValue(QStringLiteral("lastname"))}};
        });
    // The CountryZone column is read-only in the grid, so a click on it opens the dialog instead.
    // The column is recognised by its field name, which keeps working when the columns are
    // arranged differently.
    if (TTbGridDBTableView* addresses = DetailView(QStringLiteral("Addresses")))
        connect(addresses, &QAbstractItemView::clicked, this,
            [this, addresses](const QModelIndex& AIndex) {
                const TTbGridColumn* column = addresses->Column(AIndex.column());
                if (column && column->fieldName() == QStringLiteral("CountryZone"))
                    EditAddressCountryZone(AIndex.row());
            });
    AddDetailTab(QStringLiteral("Transactions"), model->Transactions(),
        {{QStringLiteral("customer_transaction_id"), QStringLiteral("Transaction ID")},
            {QStringLiteral("order_id"), QStringLiteral("Order ID")},
            {QStringLiteral("description"), QStringLiteral("Description")},
            {QStringLiteral("amount"), QStringLiteral("Amount")},
            {QStringLiteral("date_added"), QStringLiteral("Date Added")}},
        now);
    AddDetailTab(QStringLiteral("Reward Points"), model->Rewards(),
        {{QStringLiteral("customer_reward_id"), QStringLiteral("Reward ID")},
            {QStringLiteral("order_id"), QStringLiteral("Order ID")},
            {QStringLiteral("description"), QStringLiteral("Description")},
            {QStringLiteral("points"), QStringLiteral("Points")},
            {QStringLiteral("date_added"), QStringLiteral("Date Added")}},
        now);
    // No function for new rows is passed, so this tab gets no Add New and Delete buttons.
    TTbGridDBTableView* ips = AddDetailTab(QStringLiteral("IP Addresses"), model->IPs(),
        {{QStringLiteral("ip"), QStringLiteral("IP")},
            {QStringLiteral("date_added"), QStringLiteral("Date Added")},
            {QStringLiteral("Is_Banned_IP"), QStringLiteral("Is Banned")}});
    // Only the ban mark is edited, and only where the shop keeps a ban list.
    for (TTbGridColumn* column : ips->gridModel().columns())
        column->setReadOnly(
            column->fieldName() != QStringLiteral("Is_Banned_IP") || model->BanTable().isEmpty());
    if (const int banned = ips->GetColIdx(QStringLiteral("Is_Banned_IP")); banned >= 0)
        ips->Column(banned)->setProperties(std::make_unique<TTbCheckBoxPropertiesNumeric>());
    // The model has no history operator in some cases, and the tab is then left out;
    // DetailView("History") returns null there.
    if (model->History())
        AddDetailTab(QStringLiteral("History"), model->History(),
            {{QStringLiteral("customer_history_id"), QStringLiteral("History ID")},
                {QStringLiteral("comment"), QStringLiteral("Comment")},
                {QStringLiteral("date_added"), QStringLiteral("Date Added")}},
            now);
    // The custom fields are the shop's own serialised data; the token and
    // code are login secrets.
    FillAdditionalFieldsGrid(QStringLiteral("Additional Fields"),
        {QStringLiteral("custom_field"), QStringLiteral("salt"), QStringLiteral("token"),
            QStringLiteral("code"), QStringLiteral("cart"), QStringLiteral("wishlist")});
    return true;
}

// Adds one tab with a grid over the rows of AOperator and remembers it in FDetails. The caption is
// also the key by which DetailView, AddDetail and DeleteDetail find the tab, so no two tabs may
// share one. An empty AOnAdd means that rows can be neither added nor deleted here.
TTbGridDBTableView* TFrameCustomerEdit::AddDetailTab(const QString& ACaption,
    TDataOperator* AOperator, const QList<std::pair<QString, QString>>& AColumns,
    std::function<QVariantMap()> AOnAdd)
{
    // Object names are the caption without its spaces: "Reward Points" gives tsRewardPoints,
    // gtvRewardPoints and acAddRewardPoints.
    const QString name = QString(ACaption).remove(u' ');
    auto* tab = new QWidget(PageControl());
    tab->setObjectName(QStringLiteral("ts") + name);
    auto* layout = new QVBoxLayout(tab);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* view = new TTbGridDBTableView(tab);
    view->setObjectName(QStringLiteral("gtv") + name);
    view->SetStoreToIni(false);
    view->SetEditable(true);
    for (const auto& [field, caption] : AColumns) {
        TTbGridColumn* column = view->AddColumn(field);
        column->setCaption(caption);
        // The keys are the shop's; the country and zone come from the dialog.
        column->setReadOnly(
            (field.endsWith(QStringLiteral("_id")) && field != QStringLiteral("order_id"))
            || field == QStringLiteral("CountryZone"));
        // The first test that matches decides: any column ending in _id is 80 wide, including the
        // editable order_id, long texts are 260, and the rest 130.
        view->SetColumnWidth(column,
            field.endsWith(QStringLiteral("_id")) ? 80
                : field == QStringLiteral("description") || field == QStringLiteral("comment")
                ? 260
                : 130);
    }
    if (AOnAdd) {
        auto* bar = new QToolBar(tab);
        bar->setObjectName(QStringLiteral("bar") + name);
        bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
        QAction* add = bar->addAction(QStringLiteral("Add New"));
        add->setObjectName(QStringLiteral("acAdd") + name);
        QAction* remove = bar->addAction(QStringLiteral("Delete"));
        remove->setObjectName(QStringLiteral("acDelete") + name);
        // The caption is copied into both handlers, because the parameter is gone by the time a
        // button is pressed.
        connect(add, &QAction::triggered, this, [this, ACaption] { AddDetail(ACaption); });
        connect(remove, &QAction::triggered, this, [this, ACaption] { DeleteDetail(ACaption); });
        layout->addWidget(bar);
    }
    layout->addWidget(view);
    PageControl()->addTab(tab, ACaption);
    // The entry owns the row source and the grid holds only a plain pointer to it. That pointer
    // stays valid when FDetails grows, since moving an entry moves the unique_ptr and not the
    // source. AOnAdd is moved away here, so it must not be tested after this line.
    FDetails.push_back({tab, AOperator, std::make_unique<TDataSetRowSource>(&AOperator->DataSet()),
        view, std::move(AOnAdd)});
    view->setDataSource(FDetails.back().Rows.get());
    return view;
}

// Compares with the text the tab shows at present, so a tab renamed later is found only under its
// new text. Null when no tab matches.
TTbGridDBTableView* TFrameCustomerEdit::DetailView(const QString& ACaption) const
{
    for (const TDetailTab& tab : FDetails)
        if (PageControl()->tabText(PageControl()->indexOf(tab.Tab)) == ACaption)
            return tab.View;
    return nullptr;
}

// Adds a row to the tab with this caption, filled with the values its OnAdd function returns.
// Nothing happens without a model or on a tab that takes no new rows.
void TFrameCustomerEdit::AddDetail(const QString& ACaption)
{
    auto* model = static_cast<TModelCustomerEntity*>(Model());
    for (TDetailTab& tab : FDetails)
        if (model && tab.OnAdd && tab.View == DetailView(ACaption)) {
            // The stored rows are loaded before the new one is added, so that it joins them and
            // does not stand alone in the data set.
            model->LoadDetail(tab.Operator);
            model->AddDetailRow(tab.Operator, tab.OnAdd());
            // Grid rows count from 0 while recordCount is a number of rows: with three rows before
            // and four now, row 3 gets the focus.
            tab.View->SetFocusedRow(static_cast<int>(tab.Operator->DataSet().recordCount()) - 1);
        }
}

// Lets the user choose the country and zone of one address and writes both ids back to its row. A
// row outside the open data set is ignored, which covers a click that carries no valid row.
void TFrameCustomerEdit::EditAddressCountryZone(int ARow)
{
    auto* model = static_cast<TModelCustomerEntity*>(Model());
    TDataOperator* op = model ? model->Addresses() : nullptr;
    if (!op || !op->DataSet().isOpen() || ARow < 0 || ARow >= op->DataSet().recordCount())
        return;
    try {
        TTbQuery& rows = op->DataSet();
        // Records count from 1 and grid rows from 0, so the first grid row is record 1.
        rows.setRecNo(ARow + 1);
        const int country = static_cast<int>(rows.fieldByName(u"country_id").asInteger(0));
        const int zone = static_cast<int>(rows.fieldByName(u"zone_id").asInteger(0));
        // The frame may go during the dialog's modal loop, and the dialog with it.
        const TOwnedObject<TfmCountryAndZone> dialog(new TfmCountryAndZone(this, country, zone));
        // The order of the tests matters: the dialog runs first, then the pointer is tested
        // because the dialog may have been destroyed meanwhile, and only then are its values read.
        // An unchanged choice returns before edit(), so the address is not put into editing for
        // nothing.
        if (!dialog->ExecuteMod() || !dialog
            || (dialog->CountryID() == country && dialog->ZoneID() == zone))
            return;
        // The current record may have moved while the dialog was open, so the row is set again
        // before it is edited.
        rows.setRecNo(ARow + 1);
        rows.edit();
        rows.fieldByName(u"country_id").setValue(dialog->CountryID());
        rows.fieldByName(u"zone_id").setValue(dialog->ZoneID());
        // CountryZone is only the text shown in the grid. It is updated when the data set has the
        // field and lets it be written; the two ids are set in either case.
        if (TDataField* shown = rows.findField(u"CountryZone"); shown && !shown->readOnly())
            shown->setValue(dialog->CountryZone());
        rows.post();
    } catch (const std::exception& e) {
        LogException(
            e, QStringLiteral("TFrameCustomerEdit.gtvCustAddresseColumn12PropertiesButtonClick"));
    }
}

// Deletes the focused row, not the selected ones, and only on a tab that also lets rows be added,
// so the IP addresses cannot be removed here.
void TFrameCustomerEdit::DeleteDetail(const QString& ACaption)
{
    auto* model = static_cast<TModelCustomerEntity*>(Model());
    for (TDetailTab& tab : FDetails)
        if (model && tab.OnAdd && tab.View == DetailView(ACaption))
            model->DeleteDetailRowAt(tab.Operator, tab.View->FocusedRow());
}

// Loads the rows of a detail tab when the user comes to it, which spares opening a customer from
// reading all of them. A tab that is not in FDetails, such as General, matches nothing.
void TFrameCustomerEdit::PageChanged(QWidget* ATab)
{
    auto* model = static_cast<TModelCustomerEntity*>(Model());
    if (!model)
        return;
    for (TDetailTab& tab : FDetails)
        if (tab.Tab == ATab) {
            model->LoadDetail(tab.Operator);
        }
}

// The base checks come first, so the question about a duplicate e-mail is asked only for input
// that is otherwise accepted. A bulk edit skips it and keeps the base result.
bool TFrameCustomerEdit::GetCanSave()
{
    if (!TFrameBaseModelEditor::GetCanSave())
        return false;
    auto* model = static_cast<TModelCustomerEntity*>(Model());
    if (MultiEditMode() || !model)
        return true;
    const QString email = model->EditorFields().GetFieldValue(QStringLiteral("email")).toString();
    if (!model->EmailTaken(email))
        return true;
    // The General tab is brought to the front so that the field can take the focus and the hint
    // appears beside something visible.
    PageControl()->setCurrentWidget(General);
    QLineEdit* edit = General->Field(QStringLiteral("email"));
    if (edit)
        edit->setFocus();
    // Without an e-mail field the hint is attached to the General tab instead.
    ShowHintWarning(edit ? static_cast<QWidget*>(edit) : General, QString(),
        GetStringConstant(QStringLiteral("cvEmailExists"),
            QStringLiteral("Customer with this e-mail already exists. ")));
    return false;
}

// --- customer controller -------------------------------------------------------------------

QString TControllerCustomerEntity::GetItemCaption() const
{
    return GetStringConstant(QStringLiteral("cvCustomer"), QStringLiteral("Customer"));
}

QString TControllerCustomerEntity::GetEditActionText() const
{
    return OldActionText(QStringLiteral("cvEditCustomerActionText"),
        QStringLiteral(
            "Edit\nEdit (%d)\nEdit selected customer\nEdit %d selected customers in bulk"));
}

QString TControllerCustomerEntity::GetDeleteActionText() const
{
    return OldActionText(QStringLiteral("cvDelCustomerActionText"),
        QStringLiteral(
            "Delete\nDelete (%d)\nDelete selected customer\nDelete %d selected customers"));
}

// One question for a single customer and one for several, on separate lines, as for the groups.
QString TControllerCustomerEntity::GetDeleteConfirmationText() const
{
    return GetStringConstant(QStringLiteral("cvDeleteCustomersConfirmation"),
        QStringLiteral("Are you sure you want to delete selected customer?\nAre you sure you want "
                       "to delete %d selected customers?"))
        .replace(u'\n', QStringLiteral("\r\n"));
}

// Returns false only when the user declines to settle unsaved edits; an index outside 0 to 2 or
// the mode already set counts as success and changes nothing. Without ANeedRefresh the mode is
// just stored, and the caller has to refresh the list.
bool TControllerCustomerEntity::SetFilter(int AIndex, bool ANeedRefresh)
{
    if (AIndex < 0 || AIndex > 2 || AIndex == Model().FilterMode())
        return true;
    // Asked before the mode changes, so that a refusal leaves both the filter and the list as they
    // were.
    if (ANeedRefresh && !ResolveUnsavedEdits())
        return false;
    Model().SetFilterMode(AIndex);
    if (ANeedRefresh)
        Refresh(true);
    return true;
}

// Puts the focus on one customer in the list and tells whether that worked. Errors are logged and
// reported as false.
bool TControllerCustomerEntity::Locate(int ACustomerId)
{
    try {
        // Changes under way in the editor are cleared and the current record is read again before
        // the focus moves to another customer.
        if (ModificationsDetected()) {
            Inspector().Clear();
            Model().RefreshCurrentRecord();
        }
        // The search below sees only the records the grid holds. Unless the page size is 1,
        // pagination is turned off, so that a customer on another page can be found too.
        if (PaginationEnabled() && LimitQuery() && LimitQuery()->RowsPerPage() != 1)
            SetPaginationEnabled(false);
        TTbGridDBTableView* view = Info().GridView;
        if (!view)
            return false;
        // The position in the list of ids serves as the grid row. It is -1 when the customer is
        // not in the list, for example because the current filter hides it.
        const int row = static_cast<int>(
            view->GetGridViewDataRecords(QStringLiteral("customer_id")).indexOf(ACustomerId));
        if (row < 0)
            return false;
        view->SetFocusedRow(row);
        // The old selection is dropped first, so that only the found customer is selected
        // afterwards.
        view->clearSelection();
        view->SelectFocusedRow();
        // The answer comes from the model: the focus counts as moved only when the model's current
        // record is the customer asked for.
        return Model().CurrentID() == ACustomerId;
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TControllerCustomerEntity.Search"));
        return false;
    }
}

void TControllerCustomerEntity::PublishOwnChanges()
{
    // Its own notice reloads nothing here: the list was refreshed already.
    FSkipOwn = true;
    // Resets the flag on every way out, an exception included; left set, it would make the list
    // ignore customer changes made elsewhere.
    const TScopeExit reset([this] { FSkipOwn = false; });
    // PublishNow rather than Publish, because FSkipOwn helps only if the notice reaches
    // EntityChanged before this method returns.
    PubSubEntityChange()->PublishNow({kEntityChangeOldCustomers, kEntityChangeOldCustomerEmails});
}

void TControllerCustomerEntity::AnnounceDelete()
{
    PublishOwnChanges();
}

// The table names are not looked at: whatever was posted for a customer is announced.
void TControllerCustomerEntity::AfterChangesPosted(const QString&)
{
    PublishOwnChanges();
}

// Reloads the list after customer changes made elsewhere. A changed group record matters only in
// filter mode 1, where the list depends on the selected groups; in modes 0 and 2 it is ignored.
// FSkipOwn holds back only the customer notice, not the one about group records.
void TControllerCustomerEntity::EntityChanged(TEntityChanges& AEntityChanges)
{
    if ((AEntityChanges.Contains(kEntityChangeOldCustomers) && !FSkipOwn)
        || (AEntityChanges.Contains(kEntityChangeOldCustomerGroupRecord)
            && Model().FilterMode() == 1))
        RefreshWithDelay(100);
}

// --- window --------------------------------------------------------------------------------

void ShowCustomerMarksAndStores(
    TTbGridDBTableView& AView, const QList<TEditorFieldsFrame::TChoice>& AStores)
{
    // A column the grid does not have is skipped, so the function also suits lists that show fewer
    // columns.
    for (const QString& mark : {QStringLiteral("status"), QStringLiteral("newsletter")})
        if (const int at = AView.GetColIdx(mark); at >= 0)
            AView.Column(at)->setProperties(std::make_unique<TTbCheckBoxPropertiesNumeric>());
    // The keys are kept as text, so a store id matches whether the grid delivers it as a number or
    // as a string.
    QHash<QString, QString> names;
    for (const TEditorFieldsFrame::TChoice& store : AStores)
        names.insert(store.Key.toString(), store.Text);
    if (const int at = AView.GetColIdx(QStringLiteral("store_id")); at >= 0) {
        auto store = std::make_unique<TTbDisplayTextProperties>();
        // The function takes its own copy of the names, since the local table is gone when the
        // grid draws. An id without a name is shown as it is: store 7 missing from the list
        // appears as "7".
        store->SetDisplayText([names](const QVariant& AValue) {
            return names.value(AValue.toString(), AValue.toString());
        });
        AView.Column(at)->setProperties(std::move(store));
    }
}

namespace {

// The stored value is the position in the filter box, so changing the order of its entries would
// change what a saved setting means.
const QString kFilterSetting = QStringLiteral("CurrentCustomerFilterOption");

}  // namespace

// Lays out the empty panels and prepares the filter timer; the lists and editors are put into the
// panels by CreateControllers.
TfmCustomers::TfmCustomers(QWidget* AOwner) : TfmSharedChild(AOwner, QStringLiteral("Customers"))
{
    setObjectName(QStringLiteral("fmCustomers"));
    setWindowTitle(QStringLiteral("Customers"));
    dpCustomerGroups =
        AddDockPanel(QStringLiteral("dpCustomerGroups"), QStringLiteral("Customer Groups"));
    dpCustomers = AddDockPanel(QStringLiteral("dpCustomers"), QStringLiteral("Customers"));
    dpEditCustomerGroups = AddDockPanel(QStringLiteral("dpEditCustomerGroups"),
        QStringLiteral("Edit Customer Group(s)"), Qt::RightDockWidgetArea);
    dpEditCustomers = AddDockPanel(QStringLiteral("dpEditCustomers"),
        QStringLiteral("Edit Customer(s)"), Qt::RightDockWidgetArea);
    for (QDockWidget* panel :
        {dpCustomerGroups, dpCustomers, dpEditCustomerGroups, dpEditCustomers}) {
        auto* layout = new QVBoxLayout(panel->widget());
        layout->setContentsMargins(0, 0, 0, 0);
    }
    // Groups sit above customers in both columns, with the lists on one side and the matching
    // editors in the right dock area.
    dksMain()->splitDockWidget(dpCustomerGroups, dpCustomers, Qt::Vertical);
    dksMain()->splitDockWidget(dpEditCustomerGroups, dpEditCustomers, Qt::Vertical);
    dksMain()->resizeDocks({dpCustomerGroups, dpEditCustomerGroups}, {680, 460}, Qt::Horizontal);
    dksMain()->resizeDocks({dpCustomerGroups, dpCustomers}, {200, 500}, Qt::Vertical);
    dksMain()->resizeDocks({dpEditCustomerGroups, dpEditCustomers}, {200, 500}, Qt::Vertical);
    // Each start of the timer begins the wait anew, so stepping quickly through several filters
    // reloads the list once, 300 ms after the last step.
    FFilterTimer.setSingleShot(true);
    FFilterTimer.setInterval(300);
    connect(&FFilterTimer, &QTimer::timeout, this, [this] {
        if (!cbFilter || !FCustomers)
            return;
        // The choice is saved only once the filter has been accepted, so a declined change does
        // not come back at the next start.
        if (FCustomers->SetFilter(cbFilter->currentIndex(), true)) {
            TTbIniSettings::GetIniSettings().SetInteger(kFilterSetting, cbFilter->currentIndex());
            return;
        }
        // The user kept the edits not saved yet, and the list its filter.
        FStopMonitoring = true;
        // Setting the box back raises its change signal as well; the flag keeps that from starting
        // the timer again.
        const TScopeExit done([this] { FStopMonitoring = false; });
        cbFilter->setCurrentIndex(FCustomers->Model().FilterMode());
    });
}

// Fills the window in a fixed order: the groups' panel and controller, then the customers' panel
// with its filter box, then the customers' controller, which needs both. An exception is logged,
// and the window stays with what was built up to then.
void TfmCustomers::CreateControllers()
{
    FStopMonitoring = true;
    const TScopeExit done([this] { FStopMonitoring = false; });
    try {
        // OwnController takes over the object, and the pointer kept here is for use only.
        FGroupPanel = OwnController(std::make_unique<TOldEntityPanel>(dpCustomerGroups->widget(),
            QStringLiteral("CustomerGroups"), QStringLiteral("Add New"),
            QList<TOldGridColumn>{{QStringLiteral("customer_group_id"), QStringLiteral("ID")},
                {QStringLiteral("name"), QStringLiteral("Name")}}));
        FGroups = OwnController(std::make_unique<TControllerCustomerGroupEntity>(this));
        FGroups->CreateController(FGroupPanel->Info(this, dpEditCustomerGroups->widget()));
        FGroupPanel->Wire(FGroups,
            GetStringConstant(
                QStringLiteral("cvNewCustomerGroup"), QStringLiteral("New Customer Group")));
        // The groups are read before the customers, so that the customer filter already finds a
        // selected group when the list is first loaded.
        FGroups->Refresh(true);

        FCustomerPanel = OwnController(std::make_unique<TOldEntityPanel>(dpCustomers->widget(),
            QStringLiteral("Customers"), QStringLiteral("Add New"),
            QList<TOldGridColumn>{{QStringLiteral("customer_id"), QStringLiteral("ID")},
                {QStringLiteral("firstname"), QStringLiteral("First Name")},
                {QStringLiteral("lastname"), QStringLiteral("Last Name")},
                {QStringLiteral("customer_group_name"), QStringLiteral("Customer Group")},
                {QStringLiteral("email"), QStringLiteral("E-mail")},
                {QStringLiteral("telephone"), QStringLiteral("Telephone")},
                {QStringLiteral("status"), QStringLiteral("Status")},
                {QStringLiteral("store_id"), QStringLiteral("Store")},
                {QStringLiteral("newsletter"), QStringLiteral("Newsletter")}}));
        FCustomerPanel->Bar->addSeparator();
        FCustomerPanel->Bar->addWidget(new QLabel(QStringLiteral(" Filter "), FCustomerPanel->Bar));
        cbFilter = new QComboBox(FCustomerPanel->Bar);
        cbFilter->setObjectName(QStringLiteral("cbFilter"));
        // The position of an entry is the filter mode passed to SetFilter, so entries must stay in
        // step with the modes 0, 1 and 2.
        cbFilter->addItems(
            {QStringLiteral("Show all"), QStringLiteral("Filter by selected customer group(s)"),
                QStringLiteral("Show ones with empty customer group")});
        FCustomerPanel->Bar->addWidget(cbFilter);
        FCustomers = OwnController(std::make_unique<TControllerCustomerEntity>(this));
        FCustomers->CreateController(FCustomerPanel->Info(this, dpEditCustomers->widget()));
        FCustomerPanel->Wire(FCustomers,
            GetStringConstant(QStringLiteral("cvNewCustomer"), QStringLiteral("New Customer")));
        ShowCustomerMarksAndStores(*FCustomerPanel->View, FCustomers->Model().StoreChoices());
        // The customers' controller asks for the selected groups whenever it needs them. The
        // guarded pointer makes the answer an empty string when the groups' controller is already
        // gone, as can happen while the window closes.
        QPointer<TControllerCustomerGroupEntity> groups = FGroups;
        FCustomers->SetOnGetCustomerGroupIDs(
            [groups] { return groups ? groups->GetSelectedIDListAsString() : QString(); });
        // Without a saved setting the list starts filtered by the selected groups. A saved value
        // out of range is brought to the nearest mode: 5 becomes 2 and -3 becomes 0.
        const int filter =
            qBound(0, TTbIniSettings::GetIniSettings().GetInteger(kFilterSetting, 1), 2);
        // The mode is set without a refresh because the next line loads the list in any case, even
        // when the mode was this one already.
        FCustomers->SetFilter(filter, false);
        FCustomers->Refresh(true);
        if (ReportService())
            FCustomers->ReFillReportList(FCustomerPanel->AddReportsMenu(),
                QStringLiteral("/*CUSTOMERS_ID_LIST*/"), crrCustomersRelation);
        // The customers' add-on commands (window kind 1) on their selection.
        if (IPluginToolbarService* addons = PluginToolbarService()) {
            // The commands are available only while the controller exists and at least one
            // customer is selected.
            QPointer<TControllerCustomerEntity> customers = FCustomers;
            addons->RegisterPluginToolbar(
                1, FCustomerPanel->Bar,
                [customers] { return customers && !customers->GetSelectedIDList().isEmpty(); },
                FCustomerPanel->AddAddonsMenu());
        }
        // The box is set before its signal is connected, so showing the saved filter does not load
        // the list a second time.
        cbFilter->setCurrentIndex(filter);
        connect(cbFilter, &QComboBox::currentIndexChanged, this, [this] {
            if (!FStopMonitoring)
                FFilterTimer.start();
        });
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TfmCustomers.CreateControllers"));
    }
}

TfmCustomers* ShowCustomersOld(TUiServices& AUi)
{
    return ShowEntityWindowOf<TfmCustomers>(AUi);
}

}  // namespace tb
