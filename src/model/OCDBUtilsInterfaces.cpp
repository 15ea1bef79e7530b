#include "model/OCDBUtilsInterfaces.h"

namespace tb {

namespace {

// Stands in while no class is registered: every operation says what could
// not be done instead of a caller meeting a null object.
class TMissingDBUtils final : public IDBUtils, public IDBUtilsCategories, public IDBUtilsProducts {
public:
    QString GetDeleteSql(const QString&, const QString&) override { Fail("build a delete"); }
    void RemoveParenthood(const TIdList&) override { Fail("detach child categories"); }
    void Delete(const TIdList&) override { Fail("delete categories or products"); }
    void Rebuild(const TIdList&) override { Fail("rebuild category paths"); }
    void DeleteAssigned(const TIdList&) override { Fail("delete the products of categories"); }
    IDBUtilsCategories& GetCategories() override { return *this; }
    IDBUtilsProducts& GetProducts() override { return *this; }

private:
    [[noreturn]] static void Fail(const char* AWhat)
    {
        throw EDBUtilsNotRegistered(
            QStringLiteral("The shop's SQL utilities are not part of this program: cannot ")
            + QLatin1String(AWhat));
    }
};

}  // namespace

IDBUtils& MissingDBUtils()
{
    static TMissingDBUtils missing;
    return missing;
}

}  // namespace tb
