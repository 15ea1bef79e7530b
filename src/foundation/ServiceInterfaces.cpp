/*
 * Keeps one weak pointer per service, and one mutex that guards them together. The getters go
 * through Read, which promotes a weak pointer to a shared one, and the setters go through Replace.
 * The remaining functions need no service: a shared picture buffer, a tab-to-page table and a
 * fixed macro list.
 */
#include "foundation/ServiceInterfaces.h"

#include <mutex>

namespace tb {

namespace {

std::mutex& GlobalsLock()
{
    static std::mutex lock;
    return lock;
}

std::weak_ptr<ICommonUtilsMethodsContainer> gCommonUtilsMethods;
std::weak_ptr<IDataRelatedMethodsContainer> gDataRelatedMethods;
std::weak_ptr<IRawTableEditorMethodsContainer> gRawTableEditorMethods;

// Promotion happens under the lock, so a concurrent Replace cannot change the pointer midway; an
// expired or unset pointer gives null.
template <class T> std::shared_ptr<T> Read(const std::weak_ptr<T>& AGlobal)
{
    std::lock_guard guard(GlobalsLock());
    return AGlobal.lock();
}

template <class T> void Replace(std::weak_ptr<T>& AGlobal, const std::shared_ptr<T>& AService)
{
    std::lock_guard guard(GlobalsLock());
    AGlobal = AService;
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

void SetCommonUtilsMethods(const std::shared_ptr<ICommonUtilsMethodsContainer>& AService)
{
    Replace(gCommonUtilsMethods, AService);
}

void SetDataRelatedMethods(const std::shared_ptr<IDataRelatedMethodsContainer>& AService)
{
    Replace(gDataRelatedMethods, AService);
}

void SetRawTableEditorMethods(const std::shared_ptr<IRawTableEditorMethodsContainer>& AService)
{
    Replace(gRawTableEditorMethods, AService);
}

// Each setter locks separately, so another thread may briefly see a new data service beside the
// previous common one. A null member clears its global.
void SetServiceContainers(const TServiceContainers& AServices)
{
    SetDataRelatedMethods(AServices.dataRelated);
    SetCommonUtilsMethods(AServices.commonUtils);
    SetRawTableEditorMethods(AServices.rawTableEditor);
}

// The caller gets the one shared array itself, so assigning to the result fills it for later
// callers.
QByteArray& EditBitmapStream()
{
    static QByteArray stream;
    return stream;
}

// The numbers do not run in step: tab 4 gives page 3 and tab 6 gives page 14, while tab 3 has no
// case and gives 0.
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
