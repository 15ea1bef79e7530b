#include "foundation/ServiceInterfaces.h"

#include <mutex>

namespace tb {

namespace {

std::mutex& GlobalsLock()
{
    static std::mutex lock;
    return lock;
}

std::shared_ptr<ICommonUtilsMethodsContainer> gCommonUtilsMethods;
std::shared_ptr<IDataRelatedMethodsContainer> gDataRelatedMethods;
std::shared_ptr<IRawTableEditorMethodsContainer> gRawTableEditorMethods;

template <class T> std::shared_ptr<T> Read(const std::shared_ptr<T>& AGlobal)
{
    std::lock_guard guard(GlobalsLock());
    return AGlobal;
}

template <class T> void Replace(std::shared_ptr<T>& AGlobal, std::shared_ptr<T> AService)
{
    std::shared_ptr<T> old;
    {
        std::lock_guard guard(GlobalsLock());
        old = std::exchange(AGlobal, std::move(AService));
    }
    // The old service may be destroyed here, outside the lock, so that its
    // destructor may use the globals.
}

}  // namespace

std::shared_ptr<ICommonUtilsMethodsContainer> CommonUtilsMethods()
{
    return Read(gCommonUtilsMethods);
}

std::shared_ptr<IDataRelatedMethodsContainer> DataRelatedMethods()
{
    return Read(gDataRelatedMethods);
}

std::shared_ptr<IRawTableEditorMethodsContainer> RawTableEditorMethods()
{
    return Read(gRawTableEditorMethods);
}

void SetCommonUtilsMethods(std::shared_ptr<ICommonUtilsMethodsContainer> AService)
{
    Replace(gCommonUtilsMethods, std::move(AService));
}

void SetDataRelatedMethods(std::shared_ptr<IDataRelatedMethodsContainer> AService)
{
    Replace(gDataRelatedMethods, std::move(AService));
}

void SetRawTableEditorMethods(std::shared_ptr<IRawTableEditorMethodsContainer> AService)
{
    Replace(gRawTableEditorMethods, std::move(AService));
}

void ClearServiceGlobals()
{
    SetCommonUtilsMethods(nullptr);
    SetDataRelatedMethods(nullptr);
    SetRawTableEditorMethods(nullptr);
}

QByteArray& EditBitmapStream()
{
    static QByteArray stream;
    return stream;
}

int PreferencesPageOfTab(int ATab)
{
    switch (ATab) {
    case 1:
        return 1;
    case 2:
        return 2;
    case 4:
        return 3;
    case 5:
        return 5;
    case 6:
        return 14;
    case 7:
        return 8;
    case 8:
        return 6;
    case 9:
        return 16;
    case 10:
        return 9;
    case 11:
        return 15;
    case 12:
        return 17;
    case 13:
        return 4;
    case 14:
        return 18;
    default:
        return 0;
    }
}

QString CustomReportsMacroList()
{
    return QStringLiteral(
        "/*CURRENT_LANGUAGE_ID*/\r\n/*PRODUCTS_ID_LIST*/\r\n/*CUSTOMERS_ID_LIST*/\r\n"
        "/*ORDERS_ID_LIST*/\r\n/*MANUFACTURERS_ID_LIST*/");
}

}  // namespace tb
