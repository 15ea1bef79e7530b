/*
 * Builds, edits and posts a customer together with its child tables, and supplies the helpers
 * around that: password hashing, e-mail checks, row counts and new customer defaults. On a post,
 * each PrepareChangeForPost here calls the base version first and stops if that has already
 * handled the change; otherwise it stamps dates, turns a typed password into a salted hash, or
 * splits an address edit between the address and customer tables. The default address box lives
 * only in the loaded address rows: the select computes it from the customer row, and the post
 * turns it back into a customer column. All row counts end in CountRows, which takes a finished
 * condition.
 */
#include "shopmodel/ModelEditDataCustomer.h"

#include "db/SelectSQLBuilder.h"
#include "db/SqlText.h"
#include "foundation/LogSecrets.h"
#include "model/ShopText.h"
#include "model/StoreConnection.h"
#include "platform/dataset/DataField.h"
#include "platform/dataset/DataSet.h"
#include "platform/mysql/MySqlConnection.h"
#include "platform/mysql/MySqlResult.h"
#include "shopmodel/ModelGetDataSetting.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDateTime>
#include <QtCore/QRandomGenerator>

namespace tb {

namespace {

// Gives 40 lowercase hex characters rather than the 20 raw bytes; the nested hashing below depends
// on that text form.
QByteArray Sha1Hex(const QByteArray& AData)
{
    return QCryptographicHash::hash(AData, QCryptographicHash::Sha1).toHex();
}

}  // namespace

// Works from the inside out: the password is hashed first, then the salt is put before the hex
// text and hashed, twice. Feeding raw digests into the next round, or writing upper case hex,
// would give a value that no longer matches the stored ones.
QString CustomerPasswordHash(const QString& APassword, const QString& ASalt)
{
    const QByteArray salt = ASalt.toUtf8();
    const QByteArray inner = Sha1Hex(APassword.toUtf8());
    return QString::fromLatin1(Sha1Hex(salt + Sha1Hex(salt + inner)));
}

QString NewCustomerPasswordSalt()
{
    // 26 + 26 + 10 = 62 characters. bounded(62) gives 0 to 61, so the terminating zero at index 62
    // is never drawn; change the bound together with the alphabet.
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString salt;
    for (int i = 0; i < 9; ++i)
        salt.append(QLatin1Char(kChars[QRandomGenerator::system()->bounded(62)]));
    return salt;
}

bool IsWellFormedEmail(const QString& AEmail)
{
    const qsizetype at = AEmail.indexOf(u'@');
    // indexOf gives -1 without an "@" and 0 when nothing stands before it, so one test covers
    // both.
    if (at < 1 || AEmail.contains(u' '))
        return false;
    // The "." belongs to the domain: "a.smith@example.com" is an address.
    return AEmail.indexOf(u'.', at + 1) > at + 1;
}

// An empty list gives an empty text, and MySQL does not accept "IN ()"; callers that build such a
// condition have to check for that first.
QString CommaSeparatedIds(const QList<int>& AIds)
{
    QStringList parts;
    for (int id : AIds)
        parts.append(QString::number(id));
    return parts.join(u',');
}

namespace {

// AWhere goes into the statement as it stands, so callers quote every name and text in it. The
// table name comes without its prefix; the marker for it is put inside the quoted identifier.
int CountRows(IStoreConnection& AStore, const QString& ATable, const QString& AWhere)
{
    const std::unique_ptr<TMySqlResult> result =
        AStore.Query(QStringLiteral("SELECT COUNT(*) FROM ")
            + QuoteMySQLIdentifier(QStringLiteral("/*PREFIX*/") + ATable)
            + QStringLiteral(" WHERE ") + AWhere);
    // A missing result reads as 0, so a caller cannot tell it from a count of no rows.
    if (!result || result->rowCount() == 0 || result->isNull(0, 0))
        return 0;
    return result->value(0, 0).toInt();
}

}  // namespace

int CountShopRows(
    IStoreConnection& AStore, const QString& ATable, const QString& AColumn, const QList<int>& AIds)
{
    // No id can match an empty list, and the query would be malformed.
    if (AIds.isEmpty())
        return 0;
    return CountRows(AStore, ATable,
        QuoteMySQLIdentifier(AColumn) + QStringLiteral(" IN (") + CommaSeparatedIds(AIds) + u')');
}

int CountShopRows(IStoreConnection& AStore, const QString& ATable, const QString& AColumn,
    const QString& AText, const QString& AKey, const QList<int>& AExcept)
{
    // The explicit list picks the overload for several texts, which does the quoting.
    return CountShopRows(AStore, ATable, AColumn, QStringList{AText}, AKey, AExcept);
}

int CustomersWithEmail(IStoreConnection& AStore, const TOCConnectionInfo& AShop,
    const QString& AEmail, const QList<int>& AExcept)
{
    // A row holding the typed text reads as typed only when that text has no
    // character reference to decode (a raw one reads as it stands).
    QStringList forms{EscapeShopText(AEmail)};
    // When escaping leaves the address unchanged, the raw form is already in the list and is not
    // added twice.
    if (DecodeShopText(AEmail) == AEmail && !forms.contains(AEmail))
        forms.append(AEmail);
    return CountShopRows(AStore, AShop.tnCustomer(), AShop.fnCustomer_Email(), forms,
        AShop.fnCustomer_CustomerId(), AExcept);
}

// Needs at least one text, since the IN list is built without a check for an empty one.
int CountShopRows(IStoreConnection& AStore, const QString& ATable, const QString& AColumn,
    const QStringList& ATexts, const QString& AKey, const QList<int>& AExcept)
{
    QStringList quoted;
    for (const QString& text : ATexts)
        quoted.append(AStore.Connection().quoteString(text));
    QString where =
        QuoteMySQLIdentifier(AColumn) + QStringLiteral(" IN (") + quoted.join(u',') + u')';
    // Without a key column or without ids to leave out, every matching row counts. With ids 3 and
    // 7 the condition gains a NOT IN (3,7) on the key.
    if (!AKey.isEmpty() && !AExcept.isEmpty())
        where += QStringLiteral(" AND ") + QuoteMySQLIdentifier(AKey) + QStringLiteral(" NOT IN (")
            + CommaSeparatedIds(AExcept) + u')';
    return CountRows(AStore, ATable, where);
}

bool CustomerGroupNeedsApproval(
    const TOCConnectionInfo& AShop, const TOCCartSettings& ASettings, int AGroupId)
{
    const QString flag = AShop.fnCustomerGroup_Approval();
    // An empty field or table name means that groups carry no flag in this shop, so the store
    // setting decides; a setting that is not there counts as no approval needed.
    if (flag.isEmpty() || AShop.tnCustomerGroup().isEmpty())
        return ASettings.StoreSettingInt(QStringLiteral("config_customer_approval")).value_or(0)
            != 0;
    if (AShop.smc() == nullptr)
        return false;
    // The first arg call fills %1 to %3 with the names in one pass; the second puts the number
    // into the remaining %4.
    const std::unique_ptr<TMySqlResult> result = AShop.smc()->Query(
        QStringLiteral("SELECT %1 FROM %2 WHERE %3 = %4")
            .arg(QuoteMySQLIdentifier(flag),
                QuoteMySQLIdentifier(QStringLiteral("/*PREFIX*/") + AShop.tnCustomerGroup()),
                QuoteMySQLIdentifier(AShop.fnCustomerGroup_CustomerGroupId()))
            .arg(AGroupId));
    // The storefront approves a customer of a group it does not find.
    return result && result->rowCount() > 0 && result->value(0, 0).toInt() != 0;
}

QList<std::pair<QString, QVariant>> NewCustomerDefaults(
    const TOCConnectionInfo& AShop, const TOCCartSettings& ASettings)
{
    // Read once, so that the approval default is decided for the same group the customer is given.
    const int group = ASettings.DefaultCustomerGroupID();
    QList<std::pair<QString, QVariant>> values{{AShop.fnCustomer_CustomerGroupId(), group}};
    if (!AShop.fnCustomer_Status().isEmpty())
        values.append({AShop.fnCustomer_Status(), 1});
    // From 3.0 on the shop keeps approvals in a table of their own, and a
    // customer its admin makes needs none.
    if (!AShop.fnCustomer_Approved().isEmpty())
        values.append({AShop.fnCustomer_Approved(),
            CustomerGroupNeedsApproval(AShop, ASettings, group) ? 0 : 1});
    return values;
}

// --- Child rows with a date -------------------------------------------------------------

void TOCCustomerChildBase::PrepareChangeForPost(
    TDataChangeOperator& AChange, int AId, bool& AHandled)
{
    TOCModelEditDataMultiRecordBase::PrepareChangeForPost(AChange, AId, AHandled);
    // Only an insert into this model's own table gets the date; editing an existing row leaves its
    // date alone.
    if (AHandled || !AChange.KindIs(TUpdateKind::ukInsert) || !AChange.TableIs(MainTableName()))
        return;
    // This is the local clock at the time of the post, not the moment the row was added in the
    // editor.
    AChange.AddChange(DateAddedField(), QVariant(), QDateTime::currentDateTime());
}

// --- Addresses ---------------------------------------------------------------------------

void TModelEditDataAddress::BuildSelectSQL(TSelectSQLBuilder& ABuilder)
{
    TOCModelEditDataMultiRecordBase::BuildSelectSQL(ABuilder);
    const QString customer = QStringLiteral("T_C");
    // A left join keeps an address whose customer row is not found. The comparison below is then
    // NULL, and IF turns that into 0.
    ABuilder.AddLeftJoin(ci().tnCustomer(), customer,
        TSelectSQLBuilder::tf(customer, ci().fnCustomer_CustomerId()) + QStringLiteral(" = ")
            + TSelectSQLBuilder::tf(QStringLiteral("t"), ci().fnAddress_CustomerId()));
    // If the customer's address_id is 12, the row with address 12 reads 1 and the customer's other
    // rows read 0.
    ABuilder.AddSelectFieldExp(
        QStringLiteral("IF(%1 = %2, 1, 0)")
            .arg(TSelectSQLBuilder::tf(customer, ci().fnCustomer_AddressId()),
                TSelectSQLBuilder::tf(QStringLiteral("t"), ci().fnAddress_AddressId())),
        ci().fnDFAddress());
}

void TModelEditDataAddress::InitNewRecord()
{
    TOCModelEditDataMultiRecordBase::InitNewRecord();
    TSharedModelEditDataBase* customer = Parent();
    if (customer == nullptr)
        return;
    // The customer is asked for its values under the address table's column names, so this copies
    // a name only where both tables call the column the same.
    for (const QString& field : {ci().fnAddress_Firstname(), ci().fnAddress_Lastname()}) {
        if (customer->GetField(field) != nullptr)
            SetFieldValue(field, customer->GetFieldValue(field));
    }
}

int TModelEditDataAddress::InsertAddress()
{
    // An address can be added to a customer that is not being edited yet.
    if (auto* customer = dynamic_cast<TModelEditDataCustomer*>(Parent()))
        customer->StartEditing(false);
    const int id = InsertRecord();
    // Counted after the insert, so 1 means the new row is the only one. The new row is current
    // here, so the value lands on it.
    if (DataSet().Data().recordCount() == 1)
        SetFieldValue(ci().fnDFAddress(), 1);
    return id;
}

void TModelEditDataAddress::SetDefaultAddress()
{
    TDataSet& data = DataSet().Data();
    if (!data.isOpen() || data.isEmpty())
        return;
    // Taken before the loop, because GetFieldValue reads the current row and the loop moves it.
    const QVariant chosen = GetFieldValue(IdFieldName());
    ForEachRowFromLast(data, [&] {
        // Compared as text, so ids held in different variant types still match.
        const bool mine = GetFieldValue(IdFieldName()).toString() == chosen.toString();
        const int wanted = mine ? 1 : 0;
        const QVariant now = GetFieldValue(ci().fnDFAddress());
        // Rows that already have the right value are not touched and so gain no change to post.
        // With rows 4 (default), 5 and 6, choosing 6 writes 1 to row 6 and 0 to row 4, and leaves
        // row 5 alone.
        if (now.isNull() || now.toInt() != wanted)
            SetFieldValue(ci().fnDFAddress(), wanted);
    });
}

// Rewrites an insert or a modify as separate items on the helper operator: one for each ordinary
// field, plus one on the customer table for a ticked default box. Deletes stay with the base
// class.
void TModelEditDataAddress::PrepareChangeForPost(
    TDataChangeOperator& AChange, int AId, bool& AHandled)
{
    TOCModelEditDataMultiRecordBase::PrepareChangeForPost(AChange, AId, AHandled);
    if (AHandled || !AChange.TableIs(MainTableName()) || AChange.KindIs(TUpdateKind::ukDelete))
        return;
    TChangesManager* target = AChange.ChangesManager();
    if (target == nullptr)
        return;
    const QString defaultField = ci().fnDFAddress();
    QVariant addressId;
    if (AChange.FindID(IdFieldName()))
        addressId = AChange.CurrentID()->Value;
    TDataChangeOperator& helper = target->GetHelperDco(this);
    // Repeats the kind, table, ids and flags of the original change, so that each item addresses
    // the same address row.
    const auto startRowItem = [&] {
        helper.New(this);
        helper.SetKind(AChange.Item.Kind);
        helper.SetTable(AChange.Item.Table);
        for (const TDataChangeID& id : std::as_const(AChange.Item.IDs))
            helper.AddID(id.Field, id.Value, id.Condition);
        // An address is only ever written for the customer it belongs to.
        helper.AddID(ci().fnAddress_CustomerId(), AId, OneIdCondition());
        helper.Item.Flags = AChange.Item.Flags;
    };
    // A new row is written even when nothing but its default box changed.
    if (AChange.KindIs(TUpdateKind::ukInsert)) {
        startRowItem();
        helper.Commit();
    }
    for (const TFieldChange& change : std::as_const(AChange.Item.Changes)) {
        // A cleared box writes nothing. When the default moves from address 4 to 6, row 4 carries
        // a 0 that is skipped, and row 6 carries the 1 that overwrites the customer's address_id.
        if (change.Field == defaultField) {
            // The customer's default address is a column of the customer.
            if (change.NewValue.isNull() || change.NewValue.toInt() == 0)
                continue;
            // For a new customer the column joins its insert (an insert
            // merges with an insert whichever comes first; a modify would be
            // replaced by the insert that follows it).
            helper.New(this);
            helper.SetKind(Root()->IsInserting() ? TUpdateKind::ukInsert : TUpdateKind::ukModify);
            helper.SetTable(ci().tnCustomer());
            helper.AddID(ci().fnCustomer_CustomerId(), AId, OneIdCondition());
            helper.AddChange(ci().fnCustomer_AddressId(), QVariant(), addressId);
            helper.Commit();
            continue;
        }
        startRowItem();
        helper.AddChange(change);
        helper.Commit();
    }
    // The helper items replace the original change, which may still name the computed box, a
    // column the address table does not have.
    AHandled = true;
}

// --- The customer ------------------------------------------------------------------------

TModelEditDataCustomer::TModelEditDataCustomer(QObject* AOwner, const QVariant& ALanguage)
    : TOCModelEditDataBase(AOwner, ALanguage)
{
}

// Defined here because the header only declares TLogSecretScope, and destroying the unique_ptr
// needs the complete type.
TModelEditDataCustomer::~TModelEditDataCustomer() = default;

void TModelEditDataCustomer::CreateChildModels()
{
    TOCModelEditDataBase::CreateChildModels();
    FHistory = CreateModel<TModelEditDataCustomerHistory>(this);
    FTransaction = CreateModel<TModelEditDataCustomerTransaction>(this);
    FReward = CreateModel<TModelEditDataCustomerReward>(this);
    FIp = CreateModel<TModelEditDataCustomerIp>(this);
    FAddress = CreateModel<TModelEditDataAddress>(this);
}

void TModelEditDataCustomer::InitNewRecord()
{
    TOCModelEditDataBase::InitNewRecord();
    // The defaults are laid over what the base class has set, and columns that the loaded record
    // does not have are passed over.
    for (const auto& [field, value] : NewCustomerDefaults(ci(), TOCCartSettings::GetInstance(this)))
        if (GetField(field) != nullptr)
            SetFieldValue(field, value);
}

void TModelEditDataCustomer::PrepareChangeForPost(
    TDataChangeOperator& AChange, int AId, bool& AHandled)
{
    TOCModelEditDataBase::PrepareChangeForPost(AChange, AId, AHandled);
    if (AHandled || !AChange.TableIs(ci().tnCustomer()))
        return;
    // A successful FindChange makes the password the current change. Its value is replaced in
    // place, so the typed text does not go into the script.
    if (AChange.FindChange(ci().fnCustomer_Password())) {
        TFieldChange* change = AChange.CurrentChange();
        const QString password = change->NewValue.toString();
        const QString salt = NewCustomerPasswordSalt();
        const QString hash = CustomerPasswordHash(password, salt);
        change->NewValue = hash;
        if (!ci().fnCustomer_Salt().isEmpty())
            AChange.AddChange(ci().fnCustomer_Salt(), QVariant(), salt);
        // Created with the first password change and kept as long as the model, so the values of
        // earlier posts stay covered. The typed password is registered along with its hash and
        // salt.
        if (!FSecrets)
            FSecrets = std::make_unique<TLogSecretScope>();
        FSecrets->Add(hash);
        FSecrets->Add(salt);
        FSecrets->Add(password);
    }
    if (AChange.KindIs(TUpdateKind::ukInsert))
        AChange.AddChange(ci().fnCustomer_DateAdded(), QVariant(), QDateTime::currentDateTime());
}

bool TModelEditDataCustomer::AddDeleteChanges(const QList<int>& AIds)
{
    // These three tables have no child model here, so their rows are removed explicitly before the
    // base class adds its own deletes.
    const QString ids = CommaSeparatedIds(AIds);
    DeleteByField(ci().tnCustomerActivity(), ci().fnCustomerActivity_CustomerId(), ids);
    DeleteByField(ci().tnCustomerOnline(), ci().fnCustomerOnline_CustomerId(), ids);
    DeleteByField(ci().tnCustomerWishList(), ci().fnCustomerWishList_CustomerId(), ids);
    return TOCModelEditDataBase::AddDeleteChanges(AIds);
}

int TModelEditDataCustomer::OtherCustomersWithEmail(const QString& AEmail)
{
    // The ids being edited are left out, so a customer who keeps the same address is not counted
    // as a duplicate.
    return CustomersWithEmail(Store(), ci(), AEmail, IdList());
}

}  // namespace tb
