#pragma once
// The shop's SQL utilities as the models reach them: deletes of categories
// and products with every dependent row, detaching children, deleting the
// products of categories and rebuilding category paths. One object per
// connection information, made by the class the catalogue registers at
// start (SetDBUtilsClass) and owned by the connection information; callers
// reach it through TOCConnectionInfo::dbu().
// Thread: main thread.

#include "foundation/Exception.h"
#include "foundation/IdList.h"

#include <QtCore/QObject>
#include <QtCore/QString>

#include <functional>
#include <memory>

namespace tb {

class TOCConnectionInfo;

class IDBUtilsBase {
public:
    virtual ~IDBUtilsBase() = default;
    // "DELETE FROM <prefix><table> WHERE <condition>" when the database has
    // the table, else an empty text.
    virtual QString GetDeleteSql(const QString& ATableName, const QString& ACondition) = 0;
};

class IDBUtilsCategories : public virtual IDBUtilsBase {
public:
    virtual void RemoveParenthood(const TIdList& AIdList) = 0;
    virtual void Delete(const TIdList& AIdList) = 0;
    virtual void Rebuild(const TIdList& AIdList) = 0;
};

class IDBUtilsProducts : public virtual IDBUtilsBase {
public:
    virtual void DeleteAssigned(const TIdList& ACategoryIdList) = 0;
    virtual void Delete(const TIdList& AIdList) = 0;
};

class IDBUtils : public virtual IDBUtilsBase {
public:
    virtual IDBUtilsCategories& GetCategories() = 0;
    virtual IDBUtilsProducts& GetProducts() = 0;
};

// What a call meets while no class is registered.
class EDBUtilsNotRegistered : public Exception {
public:
    using Exception::Exception;
};

// The utilities that stand in while no class is registered: every
// operation throws EDBUtilsNotRegistered naming what it could not do.
IDBUtils& MissingDBUtils();

// Makes the utilities component of a connection information (its owner);
// the component must implement IDBUtils.
using TDBUtilsClass = std::function<std::unique_ptr<QObject>(TOCConnectionInfo& AOwner)>;

// The class every connection information makes its utilities of from its
// next schema fill on; an empty one unregisters.
void SetDBUtilsClass(TDBUtilsClass AClass);
const TDBUtilsClass& DBUtilsClass();

}  // namespace tb
