/*
 * Loads, edits and saves a shop's customer groups and customers directly in its database tables.
 * The entity models supply the field expressions, filters and detail queries for the current
 * record, and their FillObjectInfo turns an edited field into a change record that names table,
 * language, old and new value. The edit models receive such records one table at a time in
 * GetTableSQL and return the statements for them. Both sides must therefore agree on table names
 * and on what a record's name holds, which for a banned IP is the address itself.
 * CreateDataOperators has to run before the detail lists or the store choices have anything to
 * show.
 */
#include "shopmodel/OldCustomerModels.h"

#include "db/DataOperator.h"
#include "db/EditSQLBuilder.h"
#include "db/SelectSQLBuilder.h"
#include "db/SqlText.h"
#include "db/TbMemData.h"
#include "foundation/LogFacade.h"
#include "foundation/LogSecrets.h"
#include "foundation/ScopeGuard.h"
#include "model/EntityChangeKinds.h"
#include "model/OCStoreLanguages.h"
#include "shopmodel/ModelCaptions.h"
#include "shopmodel/ModelEditDataCustomer.h"
#include "shopmodel/ModelGetDataSetting.h"
#include "shopmodel/OldModelSupport.h"

#include <QtCore/QDateTime>

namespace tb {

namespace {

// The rows as choices: the key column's value shown by the row's name.
QList<TFieldChoice> ChoicesOf(TTbQuery& ARows, QStringView AKey)
{
    // Copies key and text out of the rows, so the result does not depend on the query afterwards.
    // A query that is not open gives an empty list. The cursor is left at the end of the rows.
    QList<TFieldChoice> result;
    if (!ARows.isOpen())
        return result;
    for (ARows.first(); !ARows.eof(); ARows.next())
        result.append({ARows.fieldByName(AKey).value(), ARows.fieldByName(u"name").asString()});
    return result;
}

// The ids of a comma list that are numbers; "Null" (matching nothing) when none is.
QString SafeIdList(const QString& AText)
{
    // Each part is trimmed, parsed and printed again as a number, so no raw text of the list
    // reaches the statement: "3, x,7" becomes "3,7".
    QStringList ids;
    for (const QString& part : AText.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int id = part.trimmed().toInt(&ok);
        if (ok)
            ids.append(QString::number(id));
    }
    // An empty list would leave "IN ()", which MySQL rejects as a syntax error.
    return ids.isEmpty() ? QStringLiteral("Null") : ids.join(u',');
}

}  // namespace

// --- customer group list model -------------------------------------------------------------

void TModelCustomerGroupEntity::FillFieldLists()
{
    try {
        TBaseModel::FillFieldLists();
        // The full column list is fetched first and the wanted names are checked against it, so a
        // column this shop's table lacks is not selected. The columns beyond the wanted ones are
        // then collected in FAdditonalFields.
        QStringList all;
        GetAdditionalFieldsList({}, all);
        for (const char* name : {"customer_group_id", "approval", "company_id_display",
                 "company_id_required", "tax_id_display", "tax_id_required", "sort_order"})
            if (all.contains(QString::fromLatin1(name)))
                FEtalonFields.append(QString::fromLatin1(name));
        GetAdditionalFieldsList(FEtalonFields, FAdditonalFields);
        FExtraFields = {QStringLiteral("name=")};
    } catch (const std::exception& e) {
        // A failure is logged and not passed on, so the model continues with whatever the lists
        // held at that point.
        LogException(e, QStringLiteral("TModelCustomerGroupEntity.FillFieldLists"));
    }
}

// A group's name is stored per language in the description table, so it is read by a subquery tied
// to the outer row's id. LIMIT 1 keeps the subquery scalar, since MySQL fails the whole statement
// when such a subquery yields two rows. Other fields get an empty expression.
QString TModelCustomerGroupEntity::GetExtraFieldExpression(
    const TSelectSQLBuilder& ABuilder, const QString& AField) const
{
    if (AField != QStringLiteral("name"))
        return {};
    return QStringLiteral("(SELECT cg.`name` FROM %1 AS cg WHERE ((cg.customer_group_id = %2) "
                          "AND (cg.language_id = %3)) LIMIT 1)")
        .arg(OldShopTable(ci(), QStringLiteral("customer_group_description")),
            ABuilder.mtf(GetIDFieldName()))
        .arg(OldCurrentLanguage(ci()));
}

// The caption goes both into the main row's name, which the list shows, and into the language
// rows, from which the names are saved. Each column is looked up first and skipped when the data
// set has none.
void TModelCustomerGroupEntity::InitNewRecord()
{
    TTbQuery& ds = MainDataSet();
    const QString caption =
        ModelCaption(QStringLiteral("cvNewCustomerGroup"), QStringLiteral("New Customer Group"));
    if (TDataField* name = ds.findField(u"name"))
        name->setValue(caption);
    if (TDataField* sort = ds.findField(u"sort_order"))
        sort->setValue(0);
    OldSetLanguageRows(*this, QStringLiteral("name"), caption);
}

void TModelCustomerGroupEntity::CreateDataOperators()
{
    // The lambda runs on each load, not here, so it reads the id and language current at that time
    // and finds FDescription already assigned.
    FDescription = CreateDataOperator([this](QObject*) {
        FDescription->Activate(
            QStringLiteral("SELECT CAST(description AS CHAR(10000)) AS description FROM "
                           "/*PREFIX*/customer_group_description WHERE ((customer_group_id = %1) "
                           "AND (language_id = %2))")
                .arg(CurrentID())
                .arg(OldCurrentLanguage(ci())));
        TTbQuery& rows = FDescription->DataSet();
        // A new group, or one without a text in this language, yields no row. An empty one is
        // added so that the description field has a record to be edited in.
        if (rows.isOpen() && rows.isEmpty()) {
            rows.append();
            rows.post();
        }
    });
}

void TModelCustomerGroupEntity::LoadDependentData()
{
    // The language rows and the description both belong to the current group's id, so both are
    // reloaded together when the record changes.
    OldRefreshLanguageRows(*this);
    RefreshDO(FDescription, false);
}

void TModelCustomerGroupEntity::RefreshAdditionalLanguageData(QObject* AOperator)
{
    // The statement is handed over with both markers still open. Only the group's id is passed
    // along, so the language has to come from the operator, which must be a TDataOperator for the
    // cast to hold.
    OldLoadLanguageRow(*static_cast<TDataOperator*>(AOperator),
        QStringLiteral("SELECT name FROM /*PREFIX*/customer_group_description WHERE "
                       "((customer_group_id = %1) AND (language_id = %2))"),
        CurrentID());
}

void TModelCustomerGroupEntity::AfterRecordChanged()
{
    TBaseModel::AfterRecordChanged();
    OldPublishNow(ChangesInspector(), {kEntityChangeOldCustomerGroupRecord});
}

// Decides which table a changed field is saved to, or returns nullptr when the field has nothing
// to save. The per-language fields are tested first, then the description's data set, and last the
// main row.
TChangesInspector::TThing TModelCustomerGroupEntity::FillObjectInfo(
    TObjectInfoOperator& AOperator, TDataField& AField)
{
    int language = -1;
    if (GetFieldLanguageId(AField, language))
        return language > 0
            ? FillFieldObjectInfo(AOperator, AField, QStringLiteral("customer_group_description"))
            : nullptr;
    if (FDescription && FDescription->HasDataSet()
        && &AField.dataSet() == &FDescription->DataSet()) {
        const TChangesInspector::TThing thing =
            FillFieldObjectInfo(AOperator, AField, QStringLiteral("customer_group_description"));
        // The description row selects only its text and no language column, so the language it was
        // loaded in is set here. The edit model needs it to find the right row.
        AOperator.SetLanguage(OldCurrentLanguage(ci()));
        return thing;
    }
    if (!IsMainDataSetField(AField))
        return nullptr;
    // The name in the main row is the result of a subquery and not a column of the group table. An
    // edit of it therefore goes to the description table, in the current language.
    if (AField.fieldName() == QStringLiteral("name")) {
        const TChangesInspector::TThing thing =
            FillFieldObjectInfo(AOperator, AField, QStringLiteral("customer_group_description"));
        AOperator.SetLanguage(OldCurrentLanguage(ci()));
        return thing;
    }
    return FillFieldObjectInfo(AOperator, AField, GetMainTableName());
}

// --- customer group edit model -------------------------------------------------------------

QStringList TModelEditCustomerGroup::GetTableSQL(
    const QString& ATable, const QList<TObjectInfo>& AChanges)
{
    if (ATable == GetMainTable())
        return GetMainTableSQL(AChanges);
    if (ATable != QStringLiteral("customer_group_description"))
        return {};
    // A language's first row needs a description (the column has no
    // default); a row that exists keeps its own.
    QList<TObjectInfo> changes = AChanges;
    // Collects each language once, and apart from that the languages that already bring a
    // description. With a name changed in languages 1 and 2 and a description only in 2, just
    // language 1 is looked up below, and it gets an empty description if it has no row yet.
    QList<int> languages;
    QList<int> described;
    for (const TObjectInfo& change : AChanges) {
        if (!languages.contains(change.LanguageID))
            languages.append(change.LanguageID);
        if (change.Name == QStringLiteral("description"))
            described.append(change.LanguageID);
    }
    for (int language : languages)
        if (!described.contains(language)
            && SQLProcessor().GetSQLResultAsInteger(
                   QStringLiteral("SELECT COUNT(*) FROM %1 WHERE customer_group_id = %2 AND "
                                  "language_id = %3")
                       .arg(FullTable(ATable))
                       .arg(CurrentID())
                       .arg(language),
                   0)
                == 0)
            changes.append({QStringLiteral("description"), QString(), QString(), ATable, language});
    return GetLanguageRowsSQL(changes);
}

// The second statement does not filter by language, so the group's texts go in all languages at
// once.
QStringList TModelEditCustomerGroup::GetDeleteSQL(const QList<int>& AIds)
{
    const QString ids = OldIdList(AIds);
    return {QStringLiteral("DELETE FROM %1 WHERE customer_group_id IN (%2)")
                .arg(FullTable(QStringLiteral("customer_group")), ids),
        QStringLiteral("DELETE FROM %1 WHERE customer_group_id IN (%2)")
            .arg(FullTable(QStringLiteral("customer_group_description")), ids)};
}

// Returns those of the given ids that are the shop's default group or still have customers, in the
// order given. For ids 1, 2 and 3 with default group 1 and customers only in 3, the result is 1
// and 3.
QList<int> TModelEditCustomerGroup::GroupsInUse(const QList<int>& AIds)
{
    QList<int> used;
    if (AIds.isEmpty())
        return used;
    const int defaultGroup = TOCCartSettings::GetInstance(this).DefaultCustomerGroupID();
    // GROUP_CONCAT over no rows is NULL, so the empty default text is used and the split below
    // gives an empty list: no group has customers.
    const QString inUse = SQLProcessor().GetSQLResultAsString(
        QStringLiteral("SELECT CONCAT(GROUP_CONCAT(DISTINCT customer_group_id), '') FROM %1 "
                       "WHERE customer_group_id IN (%2)")
            .arg(FullTable(QStringLiteral("customer")), OldIdList(AIds)),
        QString());
    const QStringList withCustomers = inUse.split(u',', Qt::SkipEmptyParts);
    for (int id : AIds)
        if (id == defaultGroup || withCustomers.contains(QString::number(id)))
            used.append(id);
    return used;
}

// --- customer list model -------------------------------------------------------------------

QString TModelCustomerEntity::GetDOKeyFieldName(TDataOperator* AOperator) const
{
    // AddDetailRow uses this name to leave a new row's key unset. An operator not listed, such as
    // the stores, has no key name here.
    if (AOperator == FAddresses)
        return QStringLiteral("address_id");
    if (AOperator == FTransactions)
        return QStringLiteral("customer_transaction_id");
    if (AOperator == FRewards)
        return QStringLiteral("customer_reward_id");
    if (AOperator == FIPs)
        return QStringLiteral("customer_ip_id");
    if (AOperator == FHistory)
        return QStringLiteral("customer_history_id");
    return {};
}

void TModelCustomerEntity::FillFieldLists()
{
    try {
        TBaseModel::FillFieldLists();
        QStringList all;
        GetAdditionalFieldsList({}, all);
        for (const char* name : {"customer_id", "customer_group_id", "store_id", "firstname",
                 "lastname", "email", "telephone", "fax", "password", "newsletter", "address_id",
                 "status", "approved", "safe", "date_added"})
            if (all.contains(QString::fromLatin1(name)))
                FEtalonFields.append(QString::fromLatin1(name));
        GetAdditionalFieldsList(FEtalonFields, FAdditonalFields);
        // The group's name is shown but not stored with the customer: GetFieldExpression supplies
        // its SQL, and FillObjectInfo returns nullptr for it, so it is never saved from here.
        FExtraFields = {QStringLiteral("customer_group_name=")};
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TModelCustomerEntity.FillFieldLists"));
    }
}

QString TModelCustomerEntity::GetFieldExpression(
    const TSelectSQLBuilder& ABuilder, const QString& AField) const
{
    // The stored password and its salt never reach the edit row.
    if (AField == QStringLiteral("password") || AField == QStringLiteral("salt"))
        return QStringLiteral("''");
    // A customer whose group does not exist or has no name in the current language still appears
    // in the list, with a NULL name, which an inner join would have dropped.
    if (AField == QStringLiteral("customer_group_name"))
        return QStringLiteral("(SELECT cgd.`name` FROM %1 AS cgd WHERE cgd.customer_group_id = %2 "
                              "AND cgd.language_id = %3 LIMIT 1)")
            .arg(OldShopTable(ci(), QStringLiteral("customer_group_description")),
                ABuilder.mtf(QStringLiteral("customer_group_id")))
            .arg(OldCurrentLanguage(ci()));
    return TBaseModel::GetFieldExpression(ABuilder, AField);
}

void TModelCustomerEntity::AddFilterConditions(TSelectSQLBuilder& ABuilder) const
{
    // Mode 1 keeps the groups named by the callback, mode 2 the customers without a group, and
    // other modes add no group condition. A callback text of "3,7" gives IN (3,7), while one
    // without a number gives IN (Null) and so an empty list instead of all customers. The active
    // condition is added on top of either mode.
    const QString group = ABuilder.mtf(QStringLiteral("customer_group_id"));
    if (FFilterMode == 1 && FOnGetCustomerGroupsIDList)
        ABuilder.AddWhereCondition(group + QStringLiteral(" IN (")
            + SafeIdList(FOnGetCustomerGroupsIDList()) + QStringLiteral(")"));
    else if (FFilterMode == 2)
        ABuilder.AddWhereCondition(group + QStringLiteral(" < 1"));
    if (FActiveOnly)
        ABuilder.AddWhereCondition(ABuilder.mtf(QStringLiteral("status")) + QStringLiteral(" = 1"));
}

void TModelCustomerEntity::LoadDetailRows(TDataOperator* AOperator, const QString& ATable)
{
    // The table name is placed in the statement as it is, so callers must pass fixed names, as
    // those below do. The customer id is read at load time.
    AOperator->Activate(QStringLiteral("SELECT * FROM `/*PREFIX*/%1` WHERE customer_id = %2")
                            .arg(ATable)
                            .arg(CurrentID()));
}

void TModelCustomerEntity::CreateDataOperators()
{
    FStores = CreateDataOperator([this](QObject*) { GetStoresList(*FStores, false); });
    FAddresses = CreateDataOperator([this](QObject*) {
        // The left joins keep an address even when its country or zone row is missing. CountryZone
        // is the country alone for zone 0, as in "France", and otherwise both, as in "France,
        // Paris".
        FAddresses->Activate(
            QStringLiteral("SELECT a.*, IF(a.zone_id = 0, c.`name`, CONCAT(c.`name`, ', ', "
                           "z.`name`)) AS CountryZone FROM `/*PREFIX*/address` AS a LEFT JOIN "
                           "`/*PREFIX*/country` AS c ON (a.`country_id` = c.`country_id`) LEFT "
                           "JOIN `/*PREFIX*/zone` AS z ON (z.`zone_id` = a.zone_id) WHERE "
                           "customer_id = %1")
                .arg(CurrentID()));
    });
    FTransactions = CreateDataOperator([this](QObject*) {
        LoadDetailRows(FTransactions, QStringLiteral("customer_transaction"));
    });
    FRewards = CreateDataOperator(
        [this](QObject*) { LoadDetailRows(FRewards, QStringLiteral("customer_reward")); });
    // The ban list's table differs between versions, and some shops have none.
    FBanTable.clear();
    // The first table found wins and is remembered in FBanTable, which the IP query below and
    // FillObjectInfo both read. GetBanSQL tests the same names in the same order, so the mark is
    // saved to the table it was read from.
    for (const char* table : {"customer_ban_ip", "customer_ip_blacklist"})
        if (FBanTable.isEmpty()
            && OldShopTableExists(ci(), SQLProcessor(), QString::fromLatin1(table)))
            FBanTable = QString::fromLatin1(table);
    FIPs = CreateDataOperator([this](QObject*) {
        const QString& ban = FBanTable;
        // Without a ban table the mark is a constant 0, so the list has the same columns either
        // way. With one, an IP that has no match joins to NULL; LENGTH(NULL) > 0 is not true, so
        // the mark is 0, and a match gives 1.
        if (ban.isEmpty())
            FIPs->Activate(QStringLiteral("SELECT ci.*, 0 AS Is_Banned_IP FROM "
                                          "`/*PREFIX*/customer_ip` AS ci WHERE customer_id = %1")
                               .arg(CurrentID()));
        else
            FIPs->Activate(QStringLiteral("SELECT ci.*, IF(LENGTH(cbi.ip) > 0, 1, 0) AS "
                                          "Is_Banned_IP FROM `/*PREFIX*/customer_ip` AS ci LEFT "
                                          "JOIN `/*PREFIX*/%1` AS cbi ON (ci.ip = cbi.ip) WHERE "
                                          "customer_id = %2")
                               .arg(ban)
                               .arg(CurrentID()));
    });
    FHistory = CreateDataOperator(
        [this](QObject*) { LoadDetailRows(FHistory, QStringLiteral("customer_history")); });
}

void TModelCustomerEntity::InitNewRecord()
{
    TTbQuery& ds = MainDataSet();
    if (TDataField* name = ds.findField(u"firstname"))
        name->setValue(
            ModelCaption(QStringLiteral("cvNewCustomer"), QStringLiteral("New Customer")));
    // The group, status and approval the shop's own form gives a customer.
    for (const auto& [field, value] : NewCustomerDefaults(ci(), TOCCartSettings::GetInstance(this)))
        if (TDataField* column = ds.findField(field))
            column->setValue(value);
}

bool TModelCustomerEntity::EmailTaken(const QString& AEmail)
{
    // Without a connection or with a blank address there is nothing to compare, and the answer is
    // no.
    if (!ci().smc() || AEmail.trimmed().isEmpty())
        return false;
    // The customer being edited is left out of the count: with customer 12 open, keeping its own
    // address is not reported as taken. A record not saved yet has no positive id, so nobody is
    // left out.
    const int current = CurrentID();
    return CustomersWithEmail(*ci().smc(), ci(), AEmail.trimmed(),
               current > 0 ? QList<int>{current} : QList<int>{})
        > 0;
}

QString TModelCustomerEntity::DetailTable(const TDataSet& ADataSet) const
{
    // Pairs each editable detail list with the table it is saved to. The data set is recognised by
    // its address, so a field has to come from the operator's own data set. An empty result means
    // the rows are not for saving, as with the stores.
    const std::pair<TDataOperator*, const char*> details[] = {{FAddresses, "address"},
        {FTransactions, "customer_transaction"}, {FRewards, "customer_reward"},
        {FHistory, "customer_history"}, {FIPs, "customer_ip"}};
    for (const auto& [op, table] : details)
        if (op && op->HasDataSet() && &op->DataSet() == &ADataSet)
            return QString::fromLatin1(table);
    return {};
}

TChangesInspector::TThing TModelCustomerEntity::FillObjectInfo(
    TObjectInfoOperator& AOperator, TDataField& AField)
{
    // The main row comes first; a field of it other than the group's name is saved under its own
    // name in the customer table.
    if (IsMainDataSetField(AField))
        return AField.fieldName() == QStringLiteral("customer_group_name")
            ? nullptr
            : FillFieldObjectInfo(AOperator, AField, GetMainTableName());
    const QString table = DetailTable(AField.dataSet());
    if (table.isEmpty())
        return nullptr;
    TDataOperator* op = GetDataOperatorByDataSet(&AField.dataSet());
    if (!op)
        return nullptr;
    if (op == FIPs) {
        TTbQuery& rows = op->DataSet();
        AOperator.SetTable(table);
        AOperator.SetLanguage(-1);
        // Only the ban mark of an IP is edited; the IP names the record.
        if (AField.fieldName() != QStringLiteral("Is_Banned_IP") || FBanTable.isEmpty())
            return nullptr;
        // The record's name holds the IP and not the field's name, because GetBanSQL reads the
        // name as the address and the new value, "1" or "0", as ban or unban.
        AOperator.SetName(rows.fieldByName(u"ip").asString());
        AOperator.SetOldValue(FieldText(AField.oldValue(), AField));
        AOperator.SetNewValue(FieldText(AField.value(), AField));
        return op->GetRecordObject();
    }
    return FillDetailRowObjectInfo(AOperator, *op, table);
}

QList<TFieldChoice> TModelCustomerEntity::CustomerGroupChoices()
{
    // This operator lives only for this call, which is enough because ChoicesOf copies the values
    // out. The name is a subquery, so a group without a name in the current language stays
    // selectable.
    TDataOperator groups;
    groups.Activate(
        QStringLiteral("SELECT cg.customer_group_id, (SELECT cgd.`name` FROM %1 AS cgd WHERE "
                       "cgd.customer_group_id = cg.customer_group_id AND cgd.language_id = %2 "
                       "LIMIT 1) AS name FROM %3 AS cg ORDER BY cg.sort_order, name")
            .arg(OldShopTable(ci(), QStringLiteral("customer_group_description")))
            .arg(OldCurrentLanguage(ci()))
            .arg(OldShopTable(ci(), QStringLiteral("customer_group"))));
    return ChoicesOf(groups.DataSet(), u"customer_group_id");
}

QList<TFieldChoice> TModelCustomerEntity::AddressChoices()
{
    // The first choice, 0 with no text, stands for no address. It is the only one for a customer
    // not saved yet or when the address list was not created.
    QList<TFieldChoice> result{{0, QString()}};
    if (!FAddresses || CurrentID() <= 0)
        return result;
    LoadDetail(FAddresses);
    TTbQuery& rows = FAddresses->DataSet();
    if (!rows.isOpen())
        return result;
    // The rows are shared with the address list, so the position is kept here and put back after
    // the loop; otherwise reading the choices would move the list's current row.
    const qsizetype at = rows.recNo();
    for (rows.first(); !rows.eof(); rows.next()) {
        const TDataField& id = rows.fieldByName(u"address_id");
        if (id.isNull())
            continue;  // added in this edit: it has no id to point to yet
        QStringList parts;
        // Empty parts are left out before joining, so an address without a last name shows no
        // doubled comma.
        for (const char16_t* name : {u"firstname", u"lastname", u"address_1", u"city"})
            if (const TDataField* f = rows.findField(name); f && !f->asString().isEmpty())
                parts.append(f->asString());
        result.append({id.value(), parts.join(QStringLiteral(", "))});
    }
    rows.setRecNo(at);
    return result;
}

QList<TFieldChoice> TModelCustomerEntity::StoreChoices()
{
    if (!FStores)
        return {};
    RefreshDO(FStores, false);
    return ChoicesOf(FStores->DataSet(), u"store_id");
}

// Appends a filled row to an open detail list and then records it as one change. A list that is
// not open is left alone.
void TModelCustomerEntity::AddDetailRow(TDataOperator* AOperator, const QVariantMap& AValues)
{
    if (!AOperator || !AOperator->DataSet().isOpen())
        return;
    TTbQuery& rows = AOperator->DataSet();
    const QString key = GetDOKeyFieldName(AOperator);
    const QDateTime now = QDateTime::currentDateTime();
    {
        TChangesInspector* inspector = ChangesInspector();
        if (inspector)
            inspector->StopMonitoring();
        // While monitoring is stopped, the values set below are not recorded one by one. The guard
        // resumes it at the end of the block, also when append or post throws.
        const TScopeExit resume([inspector] {
            if (inspector)
                inspector->ResumeMonitoring();
        });
        rows.append();
        // The key column is skipped and stays null until the row is saved, which is how
        // AddressChoices tells a new address from a stored one.
        for (int i = 0; i < rows.fieldCount(); ++i) {
            TDataField& field = rows.field(i);
            if (field.fieldName() == key || field.readOnly() || field.isCalculated())
                continue;
            QVariant value;
            // The owner's id comes before AValues, so a caller cannot override it, and it is null
            // while the customer is unsaved. With customer 12 and AValues {points: 50}, the id
            // column gets 12 and points 50; a numeric column not given gets 0, a date the current
            // time and a text column an empty string.
            if (field.fieldName() == IDFieldName())
                value = CurrentID() > 0 ? QVariant(CurrentID()) : QVariant();
            else if (AValues.contains(field.fieldName()))
                value = AValues.value(field.fieldName());
            else if (field.isIntegerType() || field.isFloatType())
                value = 0;
            else if (field.isDateTimeType())
                value = now;
            else
                value = QString();
            try {
                field.setValue(value);
            } catch (const std::exception&) {
                // A column the list computes keeps no value of its own.
            }
        }
        rows.post();
    }
    // Monitoring is on again here. The first field is enough to find the row's record, which
    // stands for the whole new row. For a list whose first field gives no object info, nothing is
    // recorded.
    if (ChangesInspector() && rows.fieldCount() > 0) {
        TObjectInfoOperator record;
        if (const TChangesInspector::TThing thing = FillObjectInfo(record, rows.field(0)))
            ChangesInspector()->AddOrCheck(thing, record.ObjectInfo());
    }
}

void TModelCustomerEntity::DeleteDetailRowAt(TDataOperator* AOperator, int ARow)
{
    if (!AOperator || !AOperator->DataSet().isOpen() || ARow < 0
        || ARow >= AOperator->DataSet().recordCount())
        return;
    // ARow counts from 0 and recNo from 1, so row 0 is record 1, and the last valid ARow is
    // recordCount() - 1.
    AOperator->DataSet().setRecNo(ARow + 1);
    DeleteDetailRow(*AOperator);
}

// --- customer edit model -------------------------------------------------------------------

TModelEditCustomer::TModelEditCustomer(QObject* AOwner) : TModelEditBase(AOwner) { }

// Defined here, where the type TLogSecretScope is complete, as destroying the object that FSecrets
// owns requires.
TModelEditCustomer::~TModelEditCustomer() = default;

QStringList TModelEditCustomer::GetTableSQL(
    const QString& ATable, const QList<TObjectInfo>& AChanges)
{
    if (ATable == QStringLiteral("customer_ip"))
        return GetBanSQL(AChanges);
    // Each detail table is paired with its own key column, by which GetArrayRowsSQL tells the rows
    // apart.
    const std::pair<const char*, const char*> details[] = {{"address", "address_id"},
        {"customer_transaction", "customer_transaction_id"},
        {"customer_reward", "customer_reward_id"}, {"customer_history", "customer_history_id"}};
    for (const auto& [table, key] : details)
        if (ATable == QLatin1String(table))
            // The country and zone names are the list's, not the table's.
            return GetArrayRowsSQL(OldWithoutColumns(AChanges, {QStringLiteral("CountryZone")}),
                QString::fromLatin1(key));
    if (ATable != GetMainTable())
        return {};
    // Both members are filled anew for each call, so nothing of a customer saved earlier gets into
    // this one. They carry the typed password and the names of the changed columns to
    // BeforeGetSQL, which does not receive the change list.
    FPassword.clear();
    FChangedColumns.clear();
    for (const TObjectInfo& change : AChanges) {
        FChangedColumns.append(change.Name);
        if (change.Name == QStringLiteral("password"))
            FPassword = change.NewValue;
    }
    // The typed password is needed while GetMainTableSQL builds the statement and is cleared when
    // this method is left, also by an exception.
    const TScopeExit forget([this] { FPassword.clear(); });
    return GetMainTableSQL(AChanges);
}

bool TModelEditCustomer::IsFieldToPost(const TObjectInfo& AChange)
{
    // Keeps the typed text from being written to the column as it stands; BeforeGetSQL adds the
    // hash and the salt instead.
    return AChange.Name != QStringLiteral("password") && AChange.Name != QStringLiteral("salt");
}

void TModelEditCustomer::BeforeGetSQL(TBaseEditSQLBuilder& ABuilder, bool AIsNew)
{
    // An empty password means no change. The edit row is loaded with an empty one, so saving other
    // fields leaves the stored hash and salt untouched.
    if (!FPassword.isEmpty()) {
        const QString salt = NewCustomerPasswordSalt();
        const QString hash = CustomerPasswordHash(FPassword, salt);
        // The password, salt and hash are registered before they enter the builder. The scope is a
        // member and not a local, so it is still in place after this method returns, when the
        // statement is used.
        if (!FSecrets)
            FSecrets = std::make_unique<TLogSecretScope>();
        FSecrets->Add(FPassword);
        FSecrets->Add(salt);
        FSecrets->Add(hash);
        ABuilder.AddFieldAsValue(QStringLiteral("password"), hash, {}, false);
        ABuilder.AddFieldAsValue(QStringLiteral("salt"), salt, {}, false);
        // Marks both columns as having a value, so that for a new customer OldFillRequiredColumns
        // does not supply them again.
        FChangedColumns << QStringLiteral("password") << QStringLiteral("salt");
    }
    // The rest is for an insert only; an update must not reset the date the customer was added or
    // overwrite columns with empty values.
    if (!AIsNew)
        return;
    const QString now =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    ABuilder.AddFieldAsValue(QStringLiteral("date_added"), now, {}, false);
    FChangedColumns.append(QStringLiteral("date_added"));
    // The shop's columns that must have a value and have no default get an
    // empty one, as the shop itself writes them.
    OldFillRequiredColumns(ABuilder, ci(), SQLProcessor(), GetMainTable(),
        FChangedColumns + QStringList{IDField()}, now);
}

QStringList TModelEditCustomer::GetBanSQL(const QList<TObjectInfo>& AChanges)
{
    QString ban;
    for (const char* table : {"customer_ban_ip", "customer_ip_blacklist"})
        if (ban.isEmpty() && OldShopTableExists(ci(), SQLProcessor(), QString::fromLatin1(table)))
            ban = QString::fromLatin1(table);
    // A shop without a ban table has nowhere to store the mark, so the change yields no statement.
    if (ban.isEmpty())
        return {};
    QStringList added;
    QStringList result;
    for (const TObjectInfo& change : AChanges) {
        // The name is the IP that FillObjectInfo put there. It is quoted and escaped because it is
        // text read from a table; blank ones are skipped just below.
        const QString ip =
            QStringLiteral("'%1'").arg(Renderer().EscapeString(change.Name.trimmed()));
        if (change.Name.trimmed().isEmpty())
            continue;
        if (change.NewValue == QStringLiteral("1"))
            added.append(QStringLiteral("(%1)").arg(ip));
        else if (change.NewValue == QStringLiteral("0"))
            result.append(
                QStringLiteral("DELETE FROM %1 WHERE (ip = %2);").arg(FullTable(ban), ip));
    }
    // All new bans share one INSERT, placed before the deletes. Two IPs marked "1" and one marked
    // "0" give one INSERT with two value groups, followed by one DELETE. Without new bans it is
    // left out, since VALUES needs at least one group.
    if (!added.isEmpty())
        result.prepend(
            QStringLiteral("INSERT INTO %1 (ip) VALUES %2;").arg(FullTable(ban), added.join(u',')));
    return result;
}

QStringList TModelEditCustomer::GetDeleteSQL(const QList<int>& AIds)
{
    // The same id list serves all the statements, as each table below refers to its owner by
    // customer_id. A shop that has only the customer and address tables gets two statements, the
    // customer's first.
    const QString ids = OldIdList(AIds);
    QStringList result;
    // Each table only when the shop has it: the tables differ between
    // versions, and a missing one must not stop the others.
    for (const char* table : {"customer", "customer_ip", "customer_reward", "customer_transaction",
             "address", "customer_online", "customer_history", "customer_field",
             "customer_activity", "customer_wishlist", "customer_approval"}) {
        const QString name = QString::fromLatin1(table);
        if (OldShopTableExists(ci(), SQLProcessor(), name))
            result.append(QStringLiteral("DELETE FROM %1 WHERE customer_id IN (%2)")
                              .arg(FullTable(name), ids));
    }
    return result;
}

}  // namespace tb
