#pragma once
// The protocol through which add-ons read shop data as data containers and
// hand containers back: a get (InitializeGet with a request, GetData with
// the identifiers or a subset, FinalizeGet) and a set (InitializeSet,
// SetData with a root, FinalizeSet). The eight operations are the
// add-on contract's slots, in their order.
//
// LastError belongs to one sequence: InitializeGet and InitializeSet clear
// it, and both finalisers answer true when their sequence had no error. A
// root from GetData stays alive as long as a holder keeps it, also over a
// new InitializeGet. FinalizeGet releases the identifier list.
//
// An add-on that cannot share our objects uses the XML route: requests,
// identifier lists, roots and result sets as their "Envelope" XML texts.
// Thread: the one that calls it (the add-on's, which is the main thread);
// no lock: one sequence finishes before the next begins.

#include "addondata/DataContainerRoot.h"
#include "addondata/RequestDataContainer.h"
#include "addondata/ResultSetDataContainer.h"

#include <QtCore/QByteArray>
#include <QtCore/QStringList>

#include <memory>

namespace tb {

class TControllerDataContainerBase {
public:
    TControllerDataContainerBase() = default;
    virtual ~TControllerDataContainerBase() = default;
    TControllerDataContainerBase(const TControllerDataContainerBase&) = delete;
    TControllerDataContainerBase& operator=(const TControllerDataContainerBase&) = delete;

    // 1: a new identifier list, kept and returned.
    virtual QStringList InitializeGet(const TRequestDataContainerBase& AParams);
    // 2: the root of the current get filled for the identifiers; null
    // without one.
    virtual std::shared_ptr<TDataContainerRoot> GetData(const QStringList& AIDList) = 0;
    // 3: releases the identifier list; true when the get had no error.
    virtual bool FinalizeGet();
    // 4: what is advertised.
    virtual bool IsGetDataSupported(TDCEntityDataType ADataType) const;
    // 5: a new empty result set.
    virtual void InitializeSet();
    // 6: the result set (owned by the controller until FinalizeSet),
    // cleared.
    virtual TResultSetDataContainer* SetData(TDataContainerRoot& AData);
    // 7: releases the result set; true when the set had no error.
    virtual bool FinalizeSet();
    // 8.
    virtual bool IsSetDataSupported(TDCEntityDataType ADataType) const;

    const QString& LastError() const { return FLastError; }
    const QStringList& IdList() const { return FIdList; }

    // The XML route; each throws EDataContainerError for a malformed text.
    // A request's text (its kind read from "key_data_type") gives the
    // identifier list's text, one "nn_id" value each.
    QByteArray InitializeGetXml(const QByteArray& ARequestXml);
    // An identifier list's text gives the root's text (empty without a
    // root).
    QByteArray GetDataXml(const QByteArray& AIdListXml);
    // A root's text (its kind read from its elements' name) gives the
    // result set's text; InitializeSet and FinalizeSet around it are the
    // caller's.
    QByteArray SetDataXml(const QByteArray& ARootXml);

    static QByteArray IdListToXml(const QStringList& AIDList);
    static QStringList IdListFromXml(const QByteArray& AXml);

protected:
    void SetLastError(const QString& AError) { FLastError = AError; }
    TResultSetDataContainer* ResultSet() const { return FResultSet.get(); }

private:
    QStringList FIdList;
    std::unique_ptr<TResultSetDataContainer> FResultSet;
    QString FLastError;
};

}  // namespace tb
