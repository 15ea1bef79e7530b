#include "catalog/OldCustomers.h"

#include "app/MessageDialogs.h"
#include "app/StringConstants.h"
#include "catalog/CountryAndZone.h"
#include "catalog/ModelEditDataCustomer.h"
#include "catalog/OldEntityPanel.h"
#include "catalog/OldModelSupport.h"
#include "db/DataOperator.h"
#include "db/EditSQLBuilder.h"
#include "db/SelectSQLBuilder.h"
#include "db/SqlText.h"
#include "db/TbMemData.h"
#include "foundation/LogFacade.h"
#include "foundation/LogSecrets.h"
#include "foundation/PubSubEntityChange.h"
#include "foundation/ScopeGuard.h"
#include "model/OCStoreLanguages.h"
#include "platform/grid/EditProperties.h"
#include "platform/grid/GridColumn.h"
#include "platform/grid/GridRowSource.h"
#include "platform/grid/GridView.h"
#include "ui/EditPropertyClasses.h"
#include "ui/EditorFieldsFrame.h"
#include "ui/ModelGetDataSetting.h"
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

namespace {

// The rows as choices: the key column's value shown by the row's name.
QList<TEditorFieldsFrame::TChoice> ChoicesOf(TTbQuery& ARows, QStringView AKey)
{
    QList<TEditorFieldsFrame::TChoice> result;
    if (!ARows.isOpen())
        return result;
    for (ARows.first(); !ARows.eof(); ARows.next())
        result.append({ARows.fieldByName(AKey).value(), ARows.fieldByName(u"name").asString()});
    return result;
}

// The records with the named columns taken out of their row lists.
QList<TObjectInfo> WithoutColumns(QList<TObjectInfo> AChanges, const QStringList& AColumns)
{
    const auto strip = [&AColumns](const QStringList& ARow) {
        QStringList kept;
        for (qsizetype i = 0; i + 1 < ARow.size(); i += 2)
            if (!AColumns.contains(ARow.at(i)))
                kept << ARow.at(i) << ARow.at(i + 1);
        return TObjectInfoOperator::ConvertArrayToValue(kept);
    };
    for (TObjectInfo& change : AChanges) {
        if (change.Name == QStringLiteral("-2"))
            continue;  // a deleted row: its new value is the row's id
        change.OldValue = strip(TObjectInfoOperator::ConvertValueToArray(change.OldValue));
        change.NewValue = strip(TObjectInfoOperator::ConvertValueToArray(change.NewValue));
    }
    return AChanges;
}

// The ids of a comma list that are numbers; "Null" (matching nothing) when none is.
QString SafeIdList(const QString& AText)
{
    QStringList ids;
    for (const QString& part : AText.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int id = part.trimmed().toInt(&ok);
        if (ok)
            ids.append(QString::number(id));
    }
    return ids.isEmpty() ? QStringLiteral("Null") : ids.join(u',');
}

}  // namespace

// --- customer group list model -------------------------------------------------------------

void TModelCustomerGroupEntity::FillFieldLists()
{
    try {
        TBaseModel::FillFieldLists();
        QStringList all;
        GetAdditionalFieldsList({}, all);
        for (const char* name : {"customer_group_id", "approval", "company_id_display",
                 "company_id_required", "tax_id_display", "tax_id_required", "sort_order"})
            if (all.contains(QString::fromLatin1(name)))
                FEtalonFields.append(QString::fromLatin1(name));
        GetAdditionalFieldsList(FEtalonFields, FAdditonalFields);
        FExtraFields = {QStringLiteral("name=")};
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TModelCustomerGroupEntity.FillFieldLists"));
    }
}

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

void TModelCustomerGroupEntity::InitNewRecord()
{
    TTbQuery& ds = MainDataSet();
    const QString caption = GetStringConstant(
        QStringLiteral("cvNewCustomerGroup"), QStringLiteral("New Customer Group"));
    if (TDataField* name = ds.findField(u"name"))
        name->setValue(caption);
    if (TDataField* sort = ds.findField(u"sort_order"))
        sort->setValue(0);
    OldSetLanguageRows(*this, QStringLiteral("name"), caption);
}

void TModelCustomerGroupEntity::CreateDataOperators()
{
    FDescription = CreateDataOperator([this](QObject*) {
        FDescription->Activate(
            QStringLiteral("SELECT CAST(description AS CHAR(10000)) AS description FROM "
                           "/*PREFIX*/customer_group_description WHERE ((customer_group_id = %1) "
                           "AND (language_id = %2))")
                .arg(CurrentID())
                .arg(OldCurrentLanguage(ci())));
        TTbQuery& rows = FDescription->DataSet();
        if (rows.isOpen() && rows.isEmpty()) {
            rows.append();
            rows.post();
        }
    });
}

void TModelCustomerGroupEntity::LoadDependentData()
{
    OldRefreshLanguageRows(*this);
    RefreshDO(FDescription, false);
}

void TModelCustomerGroupEntity::RefreshAdditionalLanguageData(QObject* AOperator)
{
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
        AOperator.SetLanguage(OldCurrentLanguage(ci()));
        return thing;
    }
    if (!IsMainDataSetField(AField))
        return nullptr;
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

QStringList TModelEditCustomerGroup::GetDeleteSQL(const QList<int>& AIds)
{
    const QString ids = OldIdList(AIds);
    return {QStringLiteral("DELETE FROM %1 WHERE customer_group_id IN (%2)")
                .arg(FullTable(QStringLiteral("customer_group")), ids),
        QStringLiteral("DELETE FROM %1 WHERE customer_group_id IN (%2)")
            .arg(FullTable(QStringLiteral("customer_group_description")), ids)};
}

QList<int> TModelEditCustomerGroup::GroupsInUse(const QList<int>& AIds)
{
    QList<int> used;
    if (AIds.isEmpty())
        return used;
    const int defaultGroup = TOCCartSettings::GetInstance(this).DefaultCustomerGroupID();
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

// --- customer group frame and controller ---------------------------------------------------

bool TFrameCustomerGroupEdit::ConnectToModel(TBaseModel* AModel)
{
    TFrameBaseModelEditor::ConnectToModel(AModel);
    Data = AddFieldsTab(QStringLiteral("Data"));
    Data->AddField(QStringLiteral("name"), QStringLiteral("Name *"), true);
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
    OldShowLanguageFlags(*this, {Data, DescriptionTab});
    FillAdditionalFieldsGrid();
    return true;
}

TFrameCustomerGroupEdit::~TFrameCustomerGroupEdit()
{
    if (FDescriptionEditor)
        FDescriptionEditor->UnbindDataSource();
}

TFrameHtmlEditorSimple* TFrameCustomerGroupEdit::DescriptionEditor() const
{
    return FDescriptionEditor.data();
}

bool TFrameCustomerGroupEdit::GetCanSave()
{
    if (FDescriptionEditor)
        FDescriptionEditor->WritePendingChanges(false);
    return TFrameBaseModelEditor::GetCanSave();
}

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

void TFrameCustomerGroupEdit::OnCreateAdditLangTab(QWidget* ATab, int ALanguageId)
{
    if (TEditorFieldsFrame* frame = OldAddLanguageName(*this, ATab, ALanguageId, FLanguageFields))
        LanguageNames[ALanguageId] = frame;
}

QString TControllerCustomerGroupEntity::GetItemCaption() const
{
    return GetStringConstant(QStringLiteral("cvCustomerGroup"), QStringLiteral("Customer Group"));
}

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

QString TControllerCustomerGroupEntity::GetDeleteConfirmationText() const
{
    return GetStringConstant(QStringLiteral("cvDeleteCustomerGroupConfirmation"),
        QStringLiteral("Are you sure you want to delete selected customer group?\nAre you sure "
                       "you want to delete %d selected customer groups?"))
        .replace(u'\n', QStringLiteral("\r\n"));
}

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

void TControllerCustomerGroupEntity::AnnounceDelete()
{
    PubSubEntityChange()->Publish({kEntityChangeOldCustomers});
}

void TControllerCustomerGroupEntity::AfterChangesPosted(const QString& AChangedTables)
{
    const QStringList tables = AChangedTables.split(u'\n', Qt::SkipEmptyParts);
    if (tables.contains(QStringLiteral("customer_group"))
        || tables.contains(QStringLiteral("customer_group_description")))
        PubSubEntityChange()->Publish({kEntityChangeOldCustomerGroups});
}

// --- customer list model -------------------------------------------------------------------

QString TModelCustomerEntity::GetDOKeyFieldName(TDataOperator* AOperator) const
{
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
    const QString group = ABuilder.mtf(QStringLiteral("customer_group_id"));
    if (FFilterMode == 1 && FOnGetCustomerGroupsIDList)
        ABuilder.AddWhereCondition(group + QStringLiteral(" IN (")
            + SafeIdList(FOnGetCustomerGroupsIDList()) + QStringLiteral(")"));
    else if (FFilterMode == 2)
        ABuilder.AddWhereCondition(group + QStringLiteral(" < 1"));
}

void TModelCustomerEntity::LoadDetailRows(TDataOperator* AOperator, const QString& ATable)
{
    AOperator->Activate(QStringLiteral("SELECT * FROM `/*PREFIX*/%1` WHERE customer_id = %2")
                            .arg(ATable)
                            .arg(CurrentID()));
}

void TModelCustomerEntity::CreateDataOperators()
{
    FStores = CreateDataOperator([this](QObject*) { GetStoresList(*FStores, false); });
    FAddresses = CreateDataOperator([this](QObject*) {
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
    for (const char* table : {"customer_ban_ip", "customer_ip_blacklist"})
        if (FBanTable.isEmpty()
            && OldShopTableExists(ci(), SQLProcessor(), QString::fromLatin1(table)))
            FBanTable = QString::fromLatin1(table);
    FIPs = CreateDataOperator([this](QObject*) {
        const QString& ban = FBanTable;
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
            GetStringConstant(QStringLiteral("cvNewCustomer"), QStringLiteral("New Customer")));
    // The group, status and approval the shop's own form gives a customer.
    for (const auto& [field, value] : NewCustomerDefaults(ci(), TOCCartSettings::GetInstance(this)))
        if (TDataField* column = ds.findField(field))
            column->setValue(value);
}

bool TModelCustomerEntity::EmailTaken(const QString& AEmail)
{
    if (!ci().smc() || AEmail.trimmed().isEmpty())
        return false;
    const int current = CurrentID();
    return CountShopRows(*ci().smc(), QStringLiteral("customer"), QStringLiteral("email"),
               AEmail.trimmed(), QStringLiteral("customer_id"),
               current > 0 ? QList<int>{current} : QList<int>{})
        > 0;
}

QString TModelCustomerEntity::DetailTable(const TDataSet& ADataSet) const
{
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
    TTbQuery& rows = op->DataSet();
    AOperator.SetTable(table);
    AOperator.SetLanguage(-1);
    if (op == FIPs) {
        // Only the ban mark of an IP is edited; the IP names the record.
        if (AField.fieldName() != QStringLiteral("Is_Banned_IP") || FBanTable.isEmpty())
            return nullptr;
        AOperator.SetName(rows.fieldByName(u"ip").asString());
        AOperator.SetOldValue(FieldText(AField.oldValue(), AField));
        AOperator.SetNewValue(FieldText(AField.value(), AField));
        return op->GetRecordObject();
    }
    // A whole row: its old and new name/value lists; a row without a key
    // yet is one added in this edit.
    const TDataField* key = rows.findField(GetDOKeyFieldName(op));
    const bool added = !key || key->isNull() || key->asInteger(0) <= 0;
    AOperator.SetName(added ? QStringLiteral("-1") : key->asString());
    if (added)
        AOperator.SetOldValue(QString());
    else
        AOperator.SetOldValueAsArray(op->OriginRecord());
    AOperator.SetNewValueAsArray(op->CurrentRecord());
    return op->GetRecordObject();
}

QList<TEditorFieldsFrame::TChoice> TModelCustomerEntity::CustomerGroupChoices()
{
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

QList<TEditorFieldsFrame::TChoice> TModelCustomerEntity::AddressChoices()
{
    QList<TEditorFieldsFrame::TChoice> result{{0, QString()}};
    if (!FAddresses || CurrentID() <= 0)
        return result;
    LoadDetail(FAddresses);
    TTbQuery& rows = FAddresses->DataSet();
    if (!rows.isOpen())
        return result;
    const qsizetype at = rows.recNo();
    for (rows.first(); !rows.eof(); rows.next()) {
        const TDataField& id = rows.fieldByName(u"address_id");
        if (id.isNull())
            continue;  // added in this edit: it has no id to point to yet
        QStringList parts;
        for (const char16_t* name : {u"firstname", u"lastname", u"address_1", u"city"})
            if (const TDataField* f = rows.findField(name); f && !f->asString().isEmpty())
                parts.append(f->asString());
        result.append({id.value(), parts.join(QStringLiteral(", "))});
    }
    rows.setRecNo(at);
    return result;
}

QList<TEditorFieldsFrame::TChoice> TModelCustomerEntity::StoreChoices()
{
    if (!FStores)
        return {};
    RefreshDO(FStores, false);
    return ChoicesOf(FStores->DataSet(), u"store_id");
}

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
        const TScopeExit resume([inspector] {
            if (inspector)
                inspector->ResumeMonitoring();
        });
        rows.append();
        for (int i = 0; i < rows.fieldCount(); ++i) {
            TDataField& field = rows.field(i);
            if (field.fieldName() == key || field.readOnly() || field.isCalculated())
                continue;
            QVariant value;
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
    AOperator->DataSet().setRecNo(ARow + 1);
    DeleteDetailRow(*AOperator);
}

// --- customer edit model -------------------------------------------------------------------

TModelEditCustomer::TModelEditCustomer(QObject* AOwner) : TModelEditBase(AOwner) { }

TModelEditCustomer::~TModelEditCustomer() = default;

QStringList TModelEditCustomer::GetTableSQL(
    const QString& ATable, const QList<TObjectInfo>& AChanges)
{
    if (ATable == QStringLiteral("customer_ip"))
        return GetBanSQL(AChanges);
    const std::pair<const char*, const char*> details[] = {{"address", "address_id"},
        {"customer_transaction", "customer_transaction_id"},
        {"customer_reward", "customer_reward_id"}, {"customer_history", "customer_history_id"}};
    for (const auto& [table, key] : details)
        if (ATable == QLatin1String(table))
            // The country and zone names are the list's, not the table's.
            return GetArrayRowsSQL(WithoutColumns(AChanges, {QStringLiteral("CountryZone")}),
                QString::fromLatin1(key));
    if (ATable != GetMainTable())
        return {};
    FPassword.clear();
    FChangedColumns.clear();
    for (const TObjectInfo& change : AChanges) {
        FChangedColumns.append(change.Name);
        if (change.Name == QStringLiteral("password"))
            FPassword = change.NewValue;
    }
    const TScopeExit forget([this] { FPassword.clear(); });
    return GetMainTableSQL(AChanges);
}

bool TModelEditCustomer::IsFieldToPost(const TObjectInfo& AChange)
{
    return AChange.Name != QStringLiteral("password") && AChange.Name != QStringLiteral("salt");
}

void TModelEditCustomer::BeforeGetSQL(TBaseEditSQLBuilder& ABuilder, bool AIsNew)
{
    if (!FPassword.isEmpty()) {
        const QString salt = NewCustomerPasswordSalt();
        const QString hash = CustomerPasswordHash(FPassword, salt);
        if (!FSecrets)
            FSecrets = std::make_unique<TLogSecretScope>();
        FSecrets->Add(FPassword);
        FSecrets->Add(salt);
        FSecrets->Add(hash);
        ABuilder.AddFieldAsValue(QStringLiteral("password"), hash, {}, false);
        ABuilder.AddFieldAsValue(QStringLiteral("salt"), salt, {}, false);
        FChangedColumns << QStringLiteral("password") << QStringLiteral("salt");
    }
    if (!AIsNew)
        return;
    const QString now =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    ABuilder.AddFieldAsValue(QStringLiteral("date_added"), now, {}, false);
    FChangedColumns.append(QStringLiteral("date_added"));
    // The shop's columns that must have a value and have no default get an
    // empty one, as the shop itself writes them.
    const QString columns = SQLProcessor().GetSQLResultAsString(
        QStringLiteral("SELECT CONCAT(GROUP_CONCAT(CONCAT(COLUMN_NAME, ':', DATA_TYPE)), '') FROM "
                       "information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() AND "
                       "TABLE_NAME = '%1' AND IS_NULLABLE = 'NO' AND COLUMN_DEFAULT IS NULL AND "
                       "EXTRA NOT LIKE '%%auto_increment%%'")
            .arg(QString(ci().Prefix().trimmed() + GetMainTable())
                     .replace(u'\'', QStringLiteral("''"))),
        QString());
    for (const QString& column : columns.split(u',', Qt::SkipEmptyParts)) {
        const QString name = column.section(u':', 0, 0);
        const QString type = column.section(u':', 1).toLower();
        if (FChangedColumns.contains(name) || name == IDField())
            continue;
        const bool number = type.contains(QStringLiteral("int"))
            || type == QStringLiteral("decimal") || type == QStringLiteral("float")
            || type == QStringLiteral("double");
        const bool date =
            type.contains(QStringLiteral("date")) || type == QStringLiteral("timestamp");
        ABuilder.AddFieldAsValue(
            name, number ? QVariant(0) : QVariant(date ? now : QString()), {}, false);
    }
}

QStringList TModelEditCustomer::GetBanSQL(const QList<TObjectInfo>& AChanges)
{
    QString ban;
    for (const char* table : {"customer_ban_ip", "customer_ip_blacklist"})
        if (ban.isEmpty() && OldShopTableExists(ci(), SQLProcessor(), QString::fromLatin1(table)))
            ban = QString::fromLatin1(table);
    if (ban.isEmpty())
        return {};
    QStringList added;
    QStringList result;
    for (const TObjectInfo& change : AChanges) {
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
    if (!added.isEmpty())
        result.prepend(
            QStringLiteral("INSERT INTO %1 (ip) VALUES %2;").arg(FullTable(ban), added.join(u',')));
    return result;
}

QStringList TModelEditCustomer::GetDeleteSQL(const QList<int>& AIds)
{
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

// --- customer frame ------------------------------------------------------------------------

TFrameCustomerEdit::TFrameCustomerEdit(QWidget* AParent) : TFrameBaseModelEditor(AParent) { }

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
    const QStringList& known = model->EtalonFields();
    using TChoices = TEditorFieldsFrame::TChoices;
    // The groups by their names, the customer's own addresses, the shop's stores.
    const TChoices groups = [model] { return model->CustomerGroupChoices(); };
    const TChoices addresses = [model] { return model->AddressChoices(); };
    const TChoices stores = [model] { return model->StoreChoices(); };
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
    if (QLineEdit* password = General->Field(QStringLiteral("password"))) {
        password->setEchoMode(QLineEdit::Password);
        password->setToolTip(QStringLiteral("Left blank, the stored password stays"));
        // A new customer needs one; an existing one keeps the stored one.
        General->SetFieldCheck(QStringLiteral("password"), [model](const QString& AValue) {
            return !model->IsNew() || !AValue.trimmed().isEmpty();
        });
    }
    General->SetFieldCheck(QStringLiteral("telephone"),
        [](const QString& AValue) { return AValue.trimmed().size() >= 2; });
    General->SetFieldCheck(
        QStringLiteral("email"), [](const QString& AValue) { return AValue.contains(u'@'); });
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

TTbGridDBTableView* TFrameCustomerEdit::AddDetailTab(const QString& ACaption,
    TDataOperator* AOperator, const QList<std::pair<QString, QString>>& AColumns,
    std::function<QVariantMap()> AOnAdd)
{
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
        connect(add, &QAction::triggered, this, [this, ACaption] { AddDetail(ACaption); });
        connect(remove, &QAction::triggered, this, [this, ACaption] { DeleteDetail(ACaption); });
        layout->addWidget(bar);
    }
    layout->addWidget(view);
    PageControl()->addTab(tab, ACaption);
    FDetails.push_back({tab, AOperator, std::make_unique<TDataSetRowSource>(&AOperator->DataSet()),
        view, std::move(AOnAdd)});
    view->setDataSource(FDetails.back().Rows.get());
    return view;
}

TTbGridDBTableView* TFrameCustomerEdit::DetailView(const QString& ACaption) const
{
    for (const TDetailTab& tab : FDetails)
        if (PageControl()->tabText(PageControl()->indexOf(tab.Tab)) == ACaption)
            return tab.View;
    return nullptr;
}

void TFrameCustomerEdit::AddDetail(const QString& ACaption)
{
    auto* model = static_cast<TModelCustomerEntity*>(Model());
    for (TDetailTab& tab : FDetails)
        if (model && tab.OnAdd && tab.View == DetailView(ACaption)) {
            model->LoadDetail(tab.Operator);
            model->AddDetailRow(tab.Operator, tab.OnAdd());
            tab.View->SetFocusedRow(static_cast<int>(tab.Operator->DataSet().recordCount()) - 1);
        }
}

void TFrameCustomerEdit::EditAddressCountryZone(int ARow)
{
    auto* model = static_cast<TModelCustomerEntity*>(Model());
    TDataOperator* op = model ? model->Addresses() : nullptr;
    if (!op || !op->DataSet().isOpen() || ARow < 0 || ARow >= op->DataSet().recordCount())
        return;
    try {
        TTbQuery& rows = op->DataSet();
        rows.setRecNo(ARow + 1);
        const int country = static_cast<int>(rows.fieldByName(u"country_id").asInteger(0));
        const int zone = static_cast<int>(rows.fieldByName(u"zone_id").asInteger(0));
        QPointer<TfmCountryAndZone> dialog = new TfmCountryAndZone(this, country, zone);
        const TScopeExit free([&dialog] { delete dialog.data(); });
        if (!dialog->ExecuteMod() || !dialog
            || (dialog->CountryID() == country && dialog->ZoneID() == zone))
            return;
        rows.setRecNo(ARow + 1);
        rows.edit();
        rows.fieldByName(u"country_id").setValue(dialog->CountryID());
        rows.fieldByName(u"zone_id").setValue(dialog->ZoneID());
        if (TDataField* shown = rows.findField(u"CountryZone"); shown && !shown->readOnly())
            shown->setValue(dialog->CountryZone());
        rows.post();
    } catch (const std::exception& e) {
        LogException(
            e, QStringLiteral("TFrameCustomerEdit.gtvCustAddresseColumn12PropertiesButtonClick"));
    }
}

void TFrameCustomerEdit::DeleteDetail(const QString& ACaption)
{
    auto* model = static_cast<TModelCustomerEntity*>(Model());
    for (TDetailTab& tab : FDetails)
        if (model && tab.OnAdd && tab.View == DetailView(ACaption))
            model->DeleteDetailRowAt(tab.Operator, tab.View->FocusedRow());
}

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
    PageControl()->setCurrentWidget(General);
    QLineEdit* edit = General->Field(QStringLiteral("email"));
    if (edit)
        edit->setFocus();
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

QString TControllerCustomerEntity::GetDeleteConfirmationText() const
{
    return GetStringConstant(QStringLiteral("cvDeleteCustomersConfirmation"),
        QStringLiteral("Are you sure you want to delete selected customer?\nAre you sure you want "
                       "to delete %d selected customers?"))
        .replace(u'\n', QStringLiteral("\r\n"));
}

bool TControllerCustomerEntity::SetFilter(int AIndex, bool ANeedRefresh)
{
    if (AIndex < 0 || AIndex > 2 || AIndex == Model().FilterMode())
        return true;
    if (ANeedRefresh && !ResolveUnsavedEdits())
        return false;
    Model().SetFilterMode(AIndex);
    if (ANeedRefresh)
        Refresh(true);
    return true;
}

bool TControllerCustomerEntity::Locate(int ACustomerId)
{
    try {
        if (ModificationsDetected()) {
            Inspector().Clear();
            Model().RefreshCurrentRecord();
        }
        if (PaginationEnabled() && LimitQuery() && LimitQuery()->RowsPerPage() != 1)
            SetPaginationEnabled(false);
        TTbGridDBTableView* view = Info().GridView;
        if (!view)
            return false;
        const int row = static_cast<int>(
            view->GetGridViewDataRecords(QStringLiteral("customer_id")).indexOf(ACustomerId));
        if (row < 0)
            return false;
        view->SetFocusedRow(row);
        view->clearSelection();
        view->SelectFocusedRow();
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
    const TScopeExit reset([this] { FSkipOwn = false; });
    PubSubEntityChange()->PublishNow({kEntityChangeOldCustomers, kEntityChangeOldCustomerEmails});
}

void TControllerCustomerEntity::AnnounceDelete()
{
    PublishOwnChanges();
}

void TControllerCustomerEntity::AfterChangesPosted(const QString&)
{
    PublishOwnChanges();
}

void TControllerCustomerEntity::EntityChanged(TEntityChanges& AEntityChanges)
{
    if ((AEntityChanges.Contains(kEntityChangeOldCustomers) && !FSkipOwn)
        || (AEntityChanges.Contains(kEntityChangeOldCustomerGroupRecord)
            && Model().FilterMode() == 1))
        RefreshWithDelay(100);
}

// --- window --------------------------------------------------------------------------------

namespace {

QPointer<TfmCustomers>& OpenCustomersOld()
{
    static QPointer<TfmCustomers> window;
    return window;
}

const QString kFilterSetting = QStringLiteral("CurrentCustomerFilterOption");

// The list's status and newsletter as check boxes, its store by name.
void ShowCustomerMarksAndStores(
    TTbGridDBTableView& AView, const QList<TEditorFieldsFrame::TChoice>& AStores)
{
    for (const QString& mark : {QStringLiteral("status"), QStringLiteral("newsletter")})
        if (const int at = AView.GetColIdx(mark); at >= 0)
            AView.Column(at)->setProperties(std::make_unique<TTbCheckBoxPropertiesNumeric>());
    QHash<QString, QString> names;
    for (const TEditorFieldsFrame::TChoice& store : AStores)
        names.insert(store.Key.toString(), store.Text);
    if (const int at = AView.GetColIdx(QStringLiteral("store_id")); at >= 0) {
        auto store = std::make_unique<TTbDisplayTextProperties>();
        store->SetDisplayText([names](const QVariant& AValue) {
            return names.value(AValue.toString(), AValue.toString());
        });
        AView.Column(at)->setProperties(std::move(store));
    }
}

}  // namespace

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
    dksMain()->splitDockWidget(dpCustomerGroups, dpCustomers, Qt::Vertical);
    dksMain()->splitDockWidget(dpEditCustomerGroups, dpEditCustomers, Qt::Vertical);
    dksMain()->resizeDocks({dpCustomerGroups, dpEditCustomerGroups}, {680, 460}, Qt::Horizontal);
    dksMain()->resizeDocks({dpCustomerGroups, dpCustomers}, {200, 500}, Qt::Vertical);
    dksMain()->resizeDocks({dpEditCustomerGroups, dpEditCustomers}, {200, 500}, Qt::Vertical);
    FFilterTimer.setSingleShot(true);
    FFilterTimer.setInterval(300);
    connect(&FFilterTimer, &QTimer::timeout, this, [this] {
        if (!cbFilter || !FCustomers)
            return;
        if (FCustomers->SetFilter(cbFilter->currentIndex(), true)) {
            TTbIniSettings::GetIniSettings().SetInteger(kFilterSetting, cbFilter->currentIndex());
            return;
        }
        // The user kept the edits not saved yet, and the list its filter.
        FStopMonitoring = true;
        const TScopeExit done([this] { FStopMonitoring = false; });
        cbFilter->setCurrentIndex(FCustomers->Model().FilterMode());
    });
    OpenCustomersOld() = this;
}

TfmCustomers::~TfmCustomers()
{
    FreeControllers();
    if (OpenCustomersOld() == this)
        OpenCustomersOld() = nullptr;
}

TfmCustomers* TfmCustomers::Instance()
{
    return OpenCustomersOld().data();
}

void TfmCustomers::CreateControllers()
{
    FStopMonitoring = true;
    const TScopeExit done([this] { FStopMonitoring = false; });
    try {
        FreeControllers();
        FGroupPanel = std::make_unique<TOldEntityPanel>(dpCustomerGroups->widget(),
            QStringLiteral("CustomerGroups"), QStringLiteral("Add New"),
            QList<TOldGridColumn>{{QStringLiteral("customer_group_id"), QStringLiteral("ID")},
                {QStringLiteral("name"), QStringLiteral("Name")}});
        FGroups = std::make_unique<TControllerCustomerGroupEntity>(this);
        FGroups->CreateController(FGroupPanel->Info(this, dpEditCustomerGroups->widget()));
        FGroupPanel->Wire(FGroups.get(),
            GetStringConstant(
                QStringLiteral("cvNewCustomerGroup"), QStringLiteral("New Customer Group")));
        FGroups->Refresh(true);

        FCustomerPanel = std::make_unique<TOldEntityPanel>(dpCustomers->widget(),
            QStringLiteral("Customers"), QStringLiteral("Add New"),
            QList<TOldGridColumn>{{QStringLiteral("customer_id"), QStringLiteral("ID")},
                {QStringLiteral("firstname"), QStringLiteral("First Name")},
                {QStringLiteral("lastname"), QStringLiteral("Last Name")},
                {QStringLiteral("customer_group_name"), QStringLiteral("Customer Group")},
                {QStringLiteral("email"), QStringLiteral("E-mail")},
                {QStringLiteral("telephone"), QStringLiteral("Telephone")},
                {QStringLiteral("status"), QStringLiteral("Status")},
                {QStringLiteral("store_id"), QStringLiteral("Store")},
                {QStringLiteral("newsletter"), QStringLiteral("Newsletter")}});
        FCustomerPanel->Bar->addSeparator();
        FCustomerPanel->Bar->addWidget(new QLabel(QStringLiteral(" Filter "), FCustomerPanel->Bar));
        cbFilter = new QComboBox(FCustomerPanel->Bar);
        cbFilter->setObjectName(QStringLiteral("cbFilter"));
        cbFilter->addItems(
            {QStringLiteral("Show all"), QStringLiteral("Filter by selected customer group(s)"),
                QStringLiteral("Show ones with empty customer group")});
        FCustomerPanel->Bar->addWidget(cbFilter);
        FCustomers = std::make_unique<TControllerCustomerEntity>(this);
        FCustomers->CreateController(FCustomerPanel->Info(this, dpEditCustomers->widget()));
        FCustomerPanel->Wire(FCustomers.get(),
            GetStringConstant(QStringLiteral("cvNewCustomer"), QStringLiteral("New Customer")));
        ShowCustomerMarksAndStores(*FCustomerPanel->View, FCustomers->Model().StoreChoices());
        QPointer<TControllerCustomerGroupEntity> groups = FGroups.get();
        FCustomers->SetOnGetCustomerGroupIDs(
            [groups] { return groups ? groups->GetSelectedIDListAsString() : QString(); });
        const int filter =
            qBound(0, TTbIniSettings::GetIniSettings().GetInteger(kFilterSetting, 1), 2);
        FCustomers->SetFilter(filter, false);
        FCustomers->Refresh(true);
        cbFilter->setCurrentIndex(filter);
        connect(cbFilter, &QComboBox::currentIndexChanged, this, [this] {
            if (!FStopMonitoring)
                FFilterTimer.start();
        });
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TfmCustomers.CreateControllers"));
    }
}

void TfmCustomers::FreeControllers()
{
    FCustomers.reset();
    FGroups.reset();
    for (auto* panel : {&FCustomerPanel, &FGroupPanel}) {
        if (*panel)
            delete (*panel)->View->parentWidget();
        panel->reset();
    }
    cbFilter = nullptr;
}

TfmCustomers* ShowCustomersOld()
{
    return static_cast<TfmCustomers*>(ShowSingleChild(
        TfmCustomers::Instance(), [] { return TfmChildBase::Create<TfmCustomers>(); }));
}

}  // namespace tb
