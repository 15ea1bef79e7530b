/*
 * Builds the customer editor: a General grid with e-mail and password rules, an address grid, and
 * four child grids for history, transactions, reward points and IP addresses. CreateTabs gives
 * each frame its part of the one customer model, and InitTab fills the General rows from a table
 * that skips fields the shop does not name. The grids check their own input. A failed address
 * check leaves its message and row in the frame, where SetFocusForFieldWithError picks them up. A
 * new customer starts on the General tab.
 */
#include "catalog/EditorCustomer.h"

#include "app/HighlightControl.h"
#include "catalog/CustomerLookups.h"
#include "catalog/PasswordProperties.h"
#include "platform/dataset/DataSet.h"
#include "platform/grid/GridColumn.h"
#include "platform/grid/GridModel.h"
#include "platform/grid/GridView.h"
#include "ui/EditPropertyClasses.h"

namespace tb {

namespace {

// A column of the grid with a caption, a width and the required mark.
TTbGridColumn* AddColumn(TConnectionInfoTbGrid& AGrid, TEditPropertiesClass AProperties,
    const QString& AField, const QString& ATable, bool AReadOnly, int AWidth,
    bool ARequired = false, const QString& ACaption = {})
{
    // Without a caption the shop's grid class makes the column from field and table; with one, the
    // call is qualified to reach the base grid's overload that takes the caption. Either may
    // return null, which callers must expect.
    TTbGridColumn* column = ACaption.isEmpty()
        ? AGrid.CreateColumn(AProperties, AField, ATable, AReadOnly)
        : AGrid.TTbGrid::CreateColumn(AProperties, AField, AReadOnly, ACaption);
    if (column == nullptr)
        return nullptr;
    // The mark is part of the caption text: "City" becomes "City *". It does not enforce anything;
    // FieldsAreFilledCorrectly keeps its own list of required address fields, to be changed along
    // with the columns.
    if (ARequired)
        column->setCaption(column->caption() + QStringLiteral(" *"));
    // A width of 0 means that the column keeps the width the grid gave it.
    if (AWidth > 0)
        AGrid.GridView()->SetColumnWidth(column, AWidth);
    return column;
}

}  // namespace

// --- The e-mail row ------------------------------------------------------------------------

bool TVerticalGridWithEmail::ValidateRowValue(TVGRow& ARow, QString& AMessage)
{
    // The general checks come first, and their message stands if they fail.
    if (!TOCVerticalGrid::ValidateRowValue(ARow, AMessage))
        return false;
    // Only a changed e-mail is checked further. A customer stored with an odd or shared address
    // can therefore still have, say, the telephone edited without being stopped here.
    auto* customer = dynamic_cast<TModelEditDataCustomer*>(&Model());
    const QString field = ci().fnCustomer_Email();
    if (customer == nullptr || ARow.FieldName() != field || !customer->FieldIsChanged(field))
        return true;
    // The form is checked first, so a malformed address is not looked up among the other
    // customers. With several customers selected the size test alone decides and the lookup is
    // skipped.
    const QString email = customer->FieldValueAsString(field);
    if (!IsWellFormedEmail(email)) {
        AMessage = IncorrectEmailText();
        return false;
    }
    // One e-mail given to several customers at once would be shared by them.
    if (customer->IdList().size() > 1 || customer->OtherCustomersWithEmail(email) > 0) {
        AMessage = CustomerEmailExistsText();
        return false;
    }
    AMessage.clear();
    return true;
}

// The password is required for a new customer only, so its mark is set anew on each Edit. The old
// mark is cut off first: going from one insert to another gives "Password *" again, not "Password
// * *", and editing an existing customer gives "Password".
void TVerticalGridWithEmail::Edit(const QList<int>& AIdList)
{
    TOCVerticalGrid::Edit(AIdList);
    TVGRow* password = GetRowByFieldName(ci().fnCustomer_Password());
    if (password == nullptr)
        return;
    const QString mark = QStringLiteral(" *");
    QString caption = password->Caption();
    if (caption.endsWith(mark))
        caption.chop(mark.size());
    password->SetCaption(Model().RootIsInserting() ? caption + mark : caption);
    FTbVerticalGrid->RefreshValues();
}

// Goes with the mark set in Edit: the row is created as required, but a blank password of an
// existing customer counts as filled, so the other fields can be saved without typing a new one.
bool TVerticalGridWithEmail::IsFieldEmpty(const QString& AFieldName) const
{
    if (AFieldName == ci().fnCustomer_Password() && !Model().RootIsInserting())
        return false;
    return TOCVerticalGrid::IsFieldEmpty(AFieldName);
}

// --- Addresses -------------------------------------------------------------------------------

TFrameEditorAddress::TFrameEditorAddress(TModelEditDataAddress& AModel, QWidget* AParent)
    : TOCFrameEditorGridBase(AModel, AParent)
{
    setObjectName(QStringLiteral("FrameEditorAddress"));
}

TFrameEditorAddress::~TFrameEditorAddress() = default;

// The cast holds because the constructor accepts nothing but a TModelEditDataAddress.
TModelEditDataAddress& TFrameEditorAddress::Address() const
{
    return static_cast<TModelEditDataAddress&>(Model());
}

void TFrameEditorAddress::CreateColumns()
{
    TOCFrameEditorGridBase::CreateColumns();
    const TOCConnectionInfo& shop = ci();
    const QString table = shop.tnAddress();
    TConnectionInfoTbGrid& grid = *TbGrid();
    AddColumn(grid, EditPropertiesClass<TTbIdEditProperties>(), shop.fnAddress_AddressId(), table,
        true, 25);
    AddColumn(grid, nullptr, shop.fnAddress_Firstname(), table, false, 80, true);
    AddColumn(grid, nullptr, shop.fnAddress_Lastname(), table, false, 80, true);
    AddColumn(grid, nullptr, shop.fnAddress_Company(), table, false, 40);
    AddColumn(grid, nullptr, shop.fnAddress_Address1(), table, false, 150, true);
    AddColumn(grid, nullptr, shop.fnAddress_Address2(), table, false, 150);
    AddColumn(grid, nullptr, shop.fnAddress_City(), table, false, 100, true);
    AddColumn(grid, nullptr, shop.fnAddress_Postcode(), table, false, 30);
    FColumnCountryID = AddColumn(grid, EditPropertiesClass<TTbLookupComboBoxPropertiesCountry>(),
        shop.fnAddress_CountryId(), table, false, 80, true, QStringLiteral("Country"));
    FHelperEpZone = new THelperEditPropZone(this);
    // Reads the country of the current address each time it is called, so the zones offered depend
    // on which row the dataset stands on.
    FHelperEpZone->LinkedCountryID = [this] {
        return Address().GetFieldValue(ci().fnAddress_CountryId());
    };
    // Made without a properties class, because the zone lookup needs this frame's helper, which a
    // class alone could not supply. Its properties are set on the finished column.
    FColumnZone = AddColumn(grid, nullptr, shop.fnAddress_ZoneId(), table, false, 80, true);
    if (FColumnZone)
        FColumnZone->setProperties(
            std::make_unique<TTbLookupComboBoxPropertiesZone>(*FHelperEpZone));
    FDefaultAddressColumn = AddColumn(grid, EditPropertiesClass<TTbCheckBoxPropertiesNumeric>(),
        shop.fnDFAddress(), QString(), false, 40);
    TTbGridModel& rows = grid.GridView()->gridModel();
    // Reacts to cells as they are written. The row is a grid row, so the dataset is moved to it
    // before the model is changed; otherwise another address could be hit. Clearing the zone after
    // a change of country also makes the check before the post ask for a new one.
    connect(&rows, &TTbGridModel::cellWritten, this, [this](qsizetype ARow, const QString& AField) {
        // Exceptions are stopped here, as Qt does not support throwing out of a slot into the code
        // that emitted the signal.
        try {
            if (AField == ci().fnDFAddress()) {
                DefaultBoxClicked(int(ARow));
            } else if (AField == ci().fnAddress_CountryId() && GoToGridRow(int(ARow))) {
                // Another country's zone would be wrong.
                Address().SetFieldValue(ci().fnAddress_ZoneId(), QVariant());
            }
        } catch (const std::exception&) {
            // The row keeps what was typed; the check before the post tells what is wrong.
        }
    });
}

// The model adds the address and the grid's focus follows it, so typing goes into the new row. A
// negative row means the grid does not show the record, and the focus stays.
void TFrameEditorAddress::InsertRecord()
{
    Address().InsertAddress();
    const int row = GridRowOfCurrent();
    if (row >= 0)
        TbGrid()->GridView()->SetFocusedRow(row);
}

void TFrameEditorAddress::DefaultBoxClicked(int AGridRow)
{
    if (!GoToGridRow(AGridRow))
        return;
    TDataSet& data = Address().DataSet().Data();
    // Setting the default address may move the dataset through other rows, so the record number is
    // kept and restored: a click on the third address leaves the third one current.
    const qsizetype position = data.recNo();
    Address().SetDefaultAddress();
    data.setRecNo(position);
}

// Finds the first address with a required field left blank and keeps the message and grid row for
// SetFocusForFieldWithError. Both are reset at the start, so an earlier failure does not linger. A
// customer without addresses passes.
bool TFrameEditorAddress::FieldsAreFilledCorrectly()
{
    FLastErrMsg.clear();
    FErrorRow = -1;
    TDataSet& data = Address().DataSet().Data();
    if (!data.isOpen() || data.isEmpty())
        return true;
    const TOCConnectionInfo& shop = ci();
    const QStringList fields{shop.fnAddress_Firstname(), shop.fnAddress_Lastname(),
        shop.fnAddress_Address1(), shop.fnAddress_City(), shop.fnAddress_CountryId(),
        shop.fnAddress_ZoneId()};
    const qsizetype position = data.recNo();
    // Attached controls do not follow the scan while it runs. The record number is restored before
    // they are enabled again, so they come back to the row the user was on.
    data.disableControls();
    int row = 0;
    // The message doubles as the stop sign: once a field is found blank, the inner break leaves
    // the fields and this condition ends the rows.
    for (data.first(); !data.eof() && FLastErrMsg.isEmpty(); data.next(), ++row) {
        for (const QString& field : fields) {
            // Spaces alone count as blank, so a city of "  " is refused.
            if (!Address().FieldValueAsString(field).trimmed().isEmpty())
                continue;
            QString caption = shop.FieldCaption(field, shop.tnAddress());
            // An underscore in this caption becomes a space, so "Address_1" would read "Address 1"
            // in the message.
            if (field == shop.fnAddress_Address1())
                caption.replace(u'_', u' ');
            FLastErrMsg = QStringLiteral("Please enter ") + caption;
            // Record numbers start at 1 and row indexes at 0: record 3 is index 2, which GridRow
            // then turns into the row in the grid.
            FErrorRow = int(Rows().GridRow(data.recNo() - 1));
            break;
        }
    }
    data.setRecNo(position);
    data.enableControls();
    return FLastErrMsg.isEmpty();
}

// Uses what the last FieldsAreFilledCorrectly left behind, so it must be called after a failed
// check. With no failed row the focus stays where it is, but the grid is still highlighted.
void TFrameEditorAddress::SetFocusForFieldWithError(QString& AMessage)
{
    AMessage = FLastErrMsg;
    if (FErrorRow >= 0)
        TbGrid()->GridView()->SetFocusedRow(FErrorRow);
    HighlightControl(TbGrid(), 3, 100, Qt::red);
}

// --- History, transactions, rewards, IP addresses --------------------------------------------

namespace {

// One column of a child tab, in the order AddColumn needs its values. A null Properties asks for
// no particular editor, and a Width of 0 keeps the grid's own width.
struct TChildColumn {
    QString Field;
    TEditPropertiesClass Properties;
    bool ReadOnly;
    int Width;
};

// The row id and the date it was added (both read-only), then the tab's own columns.
void AddDatedColumns(TConnectionInfoTbGrid& AGrid, const QString& ATable, const QString& AIdField,
    const QString& ADateField, const QList<TChildColumn>& AColumns)
{
    AddColumn(AGrid, EditPropertiesClass<TTbIdEditProperties>(), AIdField, ATable, true, 0);
    AddColumn(AGrid, EditPropertiesClass<TTbDateEditProperties>(), ADateField, ATable, true, 0);
    for (const TChildColumn& column : AColumns)
        AddColumn(AGrid, column.Properties, column.Field, ATable, column.ReadOnly, column.Width);
}

}  // namespace

// The comment is the one column that can be edited here, beside the read-only id and date.
void TFrameEditorCustomerHistory::CreateColumns()
{
    TOCFrameEditorGridBase::CreateColumns();
    const TOCConnectionInfo& shop = ci();
    AddDatedColumns(*TbGrid(), shop.tnCustomerHistory(), shop.fnCustomerHistory_CustomerHistoryId(),
        shop.fnCustomerHistory_DateAdded(),
        {{shop.fnCustomerHistory_Comment(), EditPropertiesClass<TTbMemoEditProperties>(), false,
            300}});
}

// The amount has the price editor, unlike the reward points below, which use a positive
// whole-number editor.
void TFrameEditorCustomerTransaction::CreateColumns()
{
    TOCFrameEditorGridBase::CreateColumns();
    const TOCConnectionInfo& shop = ci();
    AddDatedColumns(*TbGrid(), shop.tnCustomerTransaction(),
        shop.fnCustomerTransaction_CustomerTransactionId(), shop.fnCustomerTransaction_DateAdded(),
        {{shop.fnCustomerTransaction_Description(), EditPropertiesClass<TTbMemoEditProperties>(),
             false, 250},
            {shop.fnCustomerTransaction_Amount(), EditPropertiesClass<TTbPriceEditProperties>(),
                false, 0}});
}

void TFrameEditorCustomerReward::CreateColumns()
{
    TOCFrameEditorGridBase::CreateColumns();
    const TOCConnectionInfo& shop = ci();
    AddDatedColumns(*TbGrid(), shop.tnCustomerReward(), shop.fnCustomerReward_CustomerRewardId(),
        shop.fnCustomerReward_DateAdded(),
        {{shop.fnCustomerReward_Description(), EditPropertiesClass<TTbMemoEditProperties>(), false,
             250},
            {shop.fnCustomerReward_Points(),
                EditPropertiesClass<TTbSpinEditIntegerPositiveOnlyProperties>(), false, 0}});
}

// Does its own setup in place of the inherited one: the columns are made first, then the grid is
// finalized, so the finishing step sees all of them.
void TFrameEditorCustomerIp::InitializeFrame()
{
    CreateColumns();
    TbGrid()->FinalizeCreation(true);
}

void TFrameEditorCustomerIp::CreateColumns()
{
    TOCFrameEditorGridBase::CreateColumns();
    const TOCConnectionInfo& shop = ci();
    // The address is read-only like the id and the date, so no column of this grid can be edited.
    AddDatedColumns(*TbGrid(), shop.tnCustomerIp(), shop.fnCustomerIp_CustomerIpId(),
        shop.fnCustomerIp_DateAdded(), {{shop.fnCustomerIp_Ip(), nullptr, true, 150}});
}

// --- The editor ------------------------------------------------------------------------------

void TEditorCustomer::CreateTabs()
{
    TModelEditDataCustomer& model = Model();
    // Kept in a member, as DoInsert returns to this tab later.
    FTabGeneral = AddEntityTab(QStringLiteral("General"), QStringLiteral("si_table_16_png"));
    FTabGeneral->setObjectName(QStringLiteral("tsGeneral"));

    TEditorTabSheet* addresses =
        AddTab(QStringLiteral("Addresses"), QStringLiteral("si_addresses_16_png"));
    addresses->setObjectName(QStringLiteral("TabAddress"));
    FAddressFrame =
        TFrameSharedEditorGrid::CreateEditorFrame<TFrameEditorAddress>(*model.Address(), addresses);
    addresses->AddFrame(FAddressFrame);

    // One entry per child tab, in the order the tabs appear. The lambdas capture the model by
    // reference, which holds because they are called within this function.
    const struct {
        const char* caption;
        const char* icon;
        const char* name;
        std::function<QWidget*(QWidget*)> make;
    } tabs[] = {
        {"History", "si_history_16_png", "tsHistory",
            [&](QWidget* AParent) -> QWidget* {
                return TFrameSharedEditorGrid::CreateEditorFrame<TFrameEditorCustomerHistory>(
                    *model.History(), AParent);
            }},
        {"Transactions", "si_transactions_16_png", "tsTransactions",
            [&](QWidget* AParent) -> QWidget* {
                return TFrameSharedEditorGrid::CreateEditorFrame<TFrameEditorCustomerTransaction>(
                    *model.Transaction(), AParent);
            }},
        {"Reward Points", "si_RewardPoints_16_png", "tsRewardPoints",
            [&](QWidget* AParent) -> QWidget* {
                return TFrameSharedEditorGrid::CreateEditorFrame<TFrameEditorCustomerReward>(
                    *model.Reward(), AParent);
            }},
        {"IP Addresses", "si_ip_addresses_16_png", "tsIpAddresses",
            [&](QWidget* AParent) -> QWidget* {
                return TFrameSharedEditorGrid::CreateEditorFrame<TFrameEditorCustomerIp>(
                    *model.Ip(), AParent);
            }},
    };
    // The sheet is made before its frame because the frame takes it as parent.
    for (const auto& tab : tabs) {
        TEditorTabSheet* sheet =
            AddTab(QString::fromLatin1(tab.caption), QString::fromLatin1(tab.icon));
        sheet->setObjectName(QString::fromLatin1(tab.name));
        sheet->AddFrame(tab.make(sheet));
    }
    TabPosition(QTabWidget::North);
}

void TEditorCustomer::InitTab(TEditorTabSheet* ATab)
{
    TOCEditor::InitTab(ATab);
    // The cast down is sound because the factory given here makes a TVerticalGridWithEmail; the
    // two must stay in step.
    FVGGeneral = static_cast<TVerticalGridWithEmail*>(AddVerticalGridFrame(ATab, Model(),
        [](TSharedModelEditDataBase& AModel,
            QWidget* AParent) -> TFrameSharedEditorVerticalGridBrantle* {
            return new TVerticalGridWithEmail(AModel, AParent);
        }));
    FVGGeneral->setObjectName(QStringLiteral("GeneralFrame"));
    const TOCConnectionInfo& shop = ci();
    const QString table = shop.tnCustomer();
    const TEditPropertiesClass enabled =
        EditPropertiesClass<TTbRadioButtonPropertiesEnabledDisabled>();
    const TEditPropertiesClass yesNo = EditPropertiesClass<TTbRadioButtonPropertiesYesNo>();
    // The rows appear in this order. The password is listed as required, but
    // TVerticalGridWithEmail relaxes that for existing customers.
    const struct {
        QString field;
        TEditPropertiesClass properties;
        bool required;
        bool readOnly;
    } rows[] = {
        {shop.fnCustomer_CustomerGroupId(),
            EditPropertiesClass<TTbLookupComboBoxPropertiesCustomerGroup>(), true, false},
        {shop.fnCustomer_Firstname(), nullptr, true, false},
        {shop.fnCustomer_Lastname(), nullptr, true, false},
        {shop.fnCustomer_Email(), nullptr, true, false},
        {shop.fnCustomer_Telephone(), nullptr, true, false},
        {shop.fnCustomer_Fax(), nullptr, false, false},
        {shop.fnCustomer_Password(), EditPropertiesClass<TTbPasswordProperties>(), true, false},
        {shop.fnCustomer_Newsletter(), enabled, false, false},
        {shop.fnCustomer_Status(), enabled, false, false},
        // From 3.0 on approval is a table of its own: no row.
        {shop.fnCustomer_Approved(), yesNo, false, false},
        // The shop names no `safe` before 2.0.
        {shop.fnCustomer_Safe(), yesNo, false, false},
        {shop.fnCustomer_DateAdded(), EditPropertiesClass<TTbDateEditProperties>(), false, true},
    };
    // An empty field name means that the shop has no such column. With `approved` unnamed and the
    // others present, 11 of the 12 rows are made.
    for (const auto& row : rows) {
        if (!row.field.isEmpty())
            FVGGeneral->CreateFieldRow(
                row.properties, row.field, table, row.required, row.readOnly);
    }
}

// The base class starts the new record first; moving the focus before that would act on the
// previous customer's values.
void TEditorCustomer::DoInsert()
{
    TOCEditor::DoInsert();
    // A new customer starts on the General tab at the first row to fill.
    if (FTabGeneral == nullptr || FVGGeneral == nullptr)
        return;
    // indexOf gives -1 for a tab that is not in the page control; the current page is then left
    // alone.
    const int index = PageControl()->indexOf(FTabGeneral);
    if (index >= 0)
        PageControl()->setCurrentIndex(index);
    FVGGeneral->SetFocusForNull();
}

}  // namespace tb
