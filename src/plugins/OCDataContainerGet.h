#pragma once
// The roots of a get that fill themselves from the shop: products (ID, SKU,
// name in the current language, attributes), every category with its texts
// in the current language, the shop's languages, and the store settings a
// request names. Each keeps its own copy of the request.
//
// The products are found through indexes by product ID built once per
// fill: one read of the SKU and name rows and one of the attribute rows,
// never a walk of all rows per identifier. A long identifier list reads
// the whole table and keeps the rows asked for.
// Thread: main thread (the shop connection's).

#include "addondata/DataContainerRoot.h"
#include "addondata/RequestDataContainer.h"

#include <QtCore/QStringList>

#include <memory>

namespace tb {

class TOCConnectionInfo;

// A root bound to the shop connection.
class TOCDataContainerBase : public TDataContainerRoot {
public:
    TOCDataContainerBase(TOCConnectionInfo& ACi, TDCEntityDataType ADataType)
        : TDataContainerRoot(ADataType), Fci(ACi)
    {
    }
    TOCConnectionInfo& ci() const { return Fci; }

private:
    TOCConnectionInfo& Fci;
};

class TOCDataContainerGetBase : public TOCDataContainerBase {
public:
    // A copy of AParams is kept (the request stays the caller's), read
    // with the accessors of AParams' class.
    TOCDataContainerGetBase(TOCConnectionInfo& ACi, const TRequestDataContainerBase& AParams,
        std::unique_ptr<TRequestDataContainerBase> AOwnCopy);
    TRequestDataContainerBase& Params() const { return *FParams; }

    // Throw what the reads throw.
    virtual void FillIds(QStringList& AIDList) = 0;
    virtual void FillData(const QStringList& AIDList) = 0;

    // The current language: the one the program works in.
    int CurrentLanguageId() const;

private:
    std::unique_ptr<TRequestDataContainerBase> FParams;
};

// The get class of a request kind; null for a kind that has none.
std::unique_ptr<TOCDataContainerGetBase> CreateDataContainerGet(
    TOCConnectionInfo& ACi, const TRequestDataContainerBase& AParams);

class TOCDataContainerGetProducts : public TOCDataContainerGetBase {
public:
    TOCDataContainerGetProducts(TOCConnectionInfo& ACi, const TRequestDataContainerBase& AParams);
    TRequestDataContainerProducts& Params() const
    {
        return static_cast<TRequestDataContainerProducts&>(TOCDataContainerGetBase::Params());
    }
    void FillIds(QStringList& AIDList) override;
    // Throws EConvertError for an identifier that is no integer.
    void FillData(const QStringList& AIDList) override;

    // Up to this many identifiers go into the statements as an ID filter.
    static constexpr int kIdFilterLimit = 1000;
};

class TOCDataContainerGetCategories : public TOCDataContainerGetBase {
public:
    TOCDataContainerGetCategories(TOCConnectionInfo& ACi, const TRequestDataContainerBase& AParams);
    TRequestDataContainerCategories& Params() const
    {
        return static_cast<TRequestDataContainerCategories&>(TOCDataContainerGetBase::Params());
    }
    void FillIds(QStringList& AIDList) override;
    // Every category, whatever the identifiers.
    void FillData(const QStringList& AIDList) override;
};

class TOCDataContainerLanguages : public TOCDataContainerGetBase {
public:
    TOCDataContainerLanguages(TOCConnectionInfo& ACi, const TRequestDataContainerBase& AParams);
    void FillIds(QStringList& AIDList) override;
    // The languages listed, in the store's order.
    void FillData(const QStringList& AIDList) override;
};

class TOCDataContainerGetStoreSettings : public TOCDataContainerGetBase {
public:
    TOCDataContainerGetStoreSettings(
        TOCConnectionInfo& ACi, const TRequestDataContainerBase& AParams);
    void FillIds(QStringList&) override { }
    // One element with the requested keys, in request order.
    void FillData(const QStringList& AIDList) override;
};

}  // namespace tb
