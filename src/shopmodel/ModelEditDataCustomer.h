#pragma once
// The customer edit model: the customer (or the several customers edited at
// once) behind the customer editor, with one child per table of the
// customer's rows: history, transactions, reward points, IP addresses and
// addresses. A post writes every tab's edits as one script; a delete
// removes the customers with every row that refers to them.
//
// Passwords are stored in the shop's salted form (a fresh salt for every
// change), which both supported shop versions verify at login; the salt
// and the hash never reach a log file. The address rows carry the computed
// "DF_Address" (1 on the customer's default address): ticking it sets the
// customer's address_id at the post, and it is never written to `address`.
//
// Thread: main thread.

#include "shopmodel/ModelEditDataMultiRecordBase.h"
#include "shopmodel/OCModelEditDataBase.h"

#include <memory>

namespace tb {

class IStoreConnection;

class TLogSecretScope;

// The stored password of a customer: SHA1(salt . SHA1(salt . SHA1(password)))
// in lowercase hexadecimal over the UTF-8 bytes.
QString CustomerPasswordHash(const QString& APassword, const QString& ASalt);
// A fresh random salt of 9 letters and digits.
QString NewCustomerPasswordSalt();

// An e-mail address as the customer editor accepts it: something before an
// "@", no blank, and a "." in the part after the "@" that is not its first
// character.
bool IsWellFormedEmail(const QString& AEmail);

// "1,2,3".
QString CommaSeparatedIds(const QList<int>& AIds);
// How many rows of a shop table (named without its prefix) have the column
// at one of the ids, or equal to a text (quoted here), leaving out rows
// whose key is one of AExcept.
int CountShopRows(IStoreConnection& AStore, const QString& ATable, const QString& AColumn,
    const QList<int>& AIds);
int CountShopRows(IStoreConnection& AStore, const QString& ATable, const QString& AColumn,
    const QString& AText, const QString& AKey = {}, const QList<int>& AExcept = {});
// ... equal to one of the texts.
int CountShopRows(IStoreConnection& AStore, const QString& ATable, const QString& AColumn,
    const QStringList& ATexts, const QString& AKey = {}, const QList<int>& AExcept = {});
// How many customers other than AExcept have the e-mail: stored in the shop's
// form (model/ShopText.h), or written raw by an earlier version so that it
// reads as typed.
int CustomersWithEmail(IStoreConnection& AStore, const TOCConnectionInfo& AShop,
    const QString& AEmail, const QList<int>& AExcept);

class TOCCartSettings;

// Whether the shop asks for approval before a new customer of the group
// may log in: the group's own flag where groups have one (1.5.3 on), else
// the store's "config_customer_approval". Throws what the server throws.
bool CustomerGroupNeedsApproval(
    const TOCConnectionInfo& AShop, const TOCCartSettings& ASettings, int AGroupId);
// A new customer's columns as the shop's own customer form fills them in:
// the default group, enabled, and approved (where customers have that
// column) unless the group needs approval.
QList<std::pair<QString, QVariant>> NewCustomerDefaults(
    const TOCConnectionInfo& AShop, const TOCCartSettings& ASettings);

class TOCCustomerChildBase : public TOCModelEditDataMultiRecordBase {
protected:
    using TOCModelEditDataMultiRecordBase::TOCModelEditDataMultiRecordBase;
    // The row's date column, filled when it is inserted.
    virtual QString DateAddedField() const = 0;
    void PrepareChangeForPost(TDataChangeOperator& AChange, int AId, bool& AHandled) override;
};

class TModelEditDataCustomerHistory : public TOCCustomerChildBase {
public:
    using TOCCustomerChildBase::TOCCustomerChildBase;

protected:
    QString GetIdFieldName() const override { return ci().fnCustomerHistory_CustomerHistoryId(); }
    QString GetMainTableName() const override { return ci().tnCustomerHistory(); }
    QString DateAddedField() const override { return ci().fnCustomerHistory_DateAdded(); }
};

class TModelEditDataCustomerTransaction : public TOCCustomerChildBase {
public:
    using TOCCustomerChildBase::TOCCustomerChildBase;

protected:
    QString GetIdFieldName() const override
    {
        return ci().fnCustomerTransaction_CustomerTransactionId();
    }
    QString GetMainTableName() const override { return ci().tnCustomerTransaction(); }
    QString DateAddedField() const override { return ci().fnCustomerTransaction_DateAdded(); }
};

class TModelEditDataCustomerReward : public TOCCustomerChildBase {
public:
    using TOCCustomerChildBase::TOCCustomerChildBase;

protected:
    QString GetIdFieldName() const override { return ci().fnCustomerReward_CustomerRewardId(); }
    QString GetMainTableName() const override { return ci().tnCustomerReward(); }
    QString DateAddedField() const override { return ci().fnCustomerReward_DateAdded(); }
};

// The IP addresses the shop recorded: read, and deleted with the customer.
class TModelEditDataCustomerIp : public TOCModelEditDataMultiRecordBase {
public:
    using TOCModelEditDataMultiRecordBase::TOCModelEditDataMultiRecordBase;

protected:
    QString GetIdFieldName() const override { return ci().fnCustomerIp_CustomerIpId(); }
    QString GetMainTableName() const override { return ci().tnCustomerIp(); }
};

class TModelEditDataAddress : public TOCModelEditDataMultiRecordBase {
public:
    using TOCModelEditDataMultiRecordBase::TOCModelEditDataMultiRecordBase;
    // A new address row (current afterwards); the first one of a customer
    // becomes the default address. Its provisional id.
    int InsertAddress();
    // Makes the current row the default address (and no other row); the
    // default row stays the default.
    void SetDefaultAddress();

protected:
    QString GetIdFieldName() const override { return ci().fnAddress_AddressId(); }
    QString GetMainTableName() const override { return ci().tnAddress(); }
    void BuildSelectSQL(TSelectSQLBuilder& ABuilder) override;
    void InitNewRecord() override;
    void PrepareChangeForPost(TDataChangeOperator& AChange, int AId, bool& AHandled) override;
};

class TModelEditDataCustomer : public TOCModelEditDataBase {
public:
    TModelEditDataCustomer(QObject* AOwner, const QVariant& ALanguage);
    ~TModelEditDataCustomer() override;

    TModelEditDataCustomerHistory* History() const { return FHistory; }
    TModelEditDataCustomerTransaction* Transaction() const { return FTransaction; }
    TModelEditDataCustomerReward* Reward() const { return FReward; }
    TModelEditDataCustomerIp* Ip() const { return FIp; }
    TModelEditDataAddress* Address() const { return FAddress; }

    // How many customers other than the edited ones have this e-mail
    // (compared as the shop compares them). Throws what the server throws.
    int OtherCustomersWithEmail(const QString& AEmail);

protected:
    QString GetIdFieldName() const override { return ci().fnCustomer_CustomerId(); }
    QString GetMainTableName() const override { return ci().tnCustomer(); }
    QString GetCaptionFieldName() const override { return ci().fnCustomer_Email(); }
    void CreateChildModels() override;
    void InitNewRecord() override;
    void PrepareChangeForPost(TDataChangeOperator& AChange, int AId, bool& AHandled) override;
    bool AddDeleteChanges(const QList<int>& AIds) override;

private:
    TModelEditDataCustomerHistory* FHistory = nullptr;
    TModelEditDataCustomerTransaction* FTransaction = nullptr;
    TModelEditDataCustomerReward* FReward = nullptr;
    TModelEditDataCustomerIp* FIp = nullptr;
    TModelEditDataAddress* FAddress = nullptr;
    // The salts and hashes of the posts so far, kept out of the logs.
    std::unique_ptr<TLogSecretScope> FSecrets;
};

}  // namespace tb
