#include "plugins/ControllerDataContainerBase.h"

namespace tb {

namespace {

const QString kControllerIdItem = QStringLiteral("nn_id");

}  // namespace

QStringList TControllerDataContainerBase::InitializeGet(const TRequestDataContainerBase&)
{
    FLastError.clear();
    FIdList = QStringList();
    return FIdList;
}

bool TControllerDataContainerBase::FinalizeGet()
{
    FIdList = QStringList();
    return FLastError.isEmpty();
}

bool TControllerDataContainerBase::IsGetDataSupported(TDCEntityDataType) const
{
    return false;
}

void TControllerDataContainerBase::InitializeSet()
{
    FLastError.clear();
    FResultSet = std::make_unique<TResultSetDataContainer>();
}

TResultSetDataContainer* TControllerDataContainerBase::SetData(TDataContainerRoot&)
{
    if (!FResultSet)  // a set without InitializeSet still gets its result set
        FResultSet = std::make_unique<TResultSetDataContainer>();
    FResultSet->Clear();
    return FResultSet.get();
}

bool TControllerDataContainerBase::FinalizeSet()
{
    FResultSet.reset();
    return FLastError.isEmpty();
}

bool TControllerDataContainerBase::IsSetDataSupported(TDCEntityDataType) const
{
    return false;
}

QByteArray TControllerDataContainerBase::IdListToXml(const QStringList& AIDList)
{
    TDataContainerBase list;
    for (const QString& id : AIDList)
        list.AddValueAsString(kControllerIdItem, id);
    return list.SaveToStr();
}

QStringList TControllerDataContainerBase::IdListFromXml(const QByteArray& AXml)
{
    TFreeDataContainer list;
    list.LoadTypedFromStr(AXml);
    QStringList ids;
    for (int i = 0; i < list.Count(); ++i)
        if (list.Items(i).FName == kControllerIdItem)
            ids.append(list.Items(i).FText);
    return ids;
}

QByteArray TControllerDataContainerBase::InitializeGetXml(const QByteArray& ARequestXml)
{
    TRequestDataContainerBase request;
    request.LoadTypedFromStr(ARequestXml);
    return IdListToXml(InitializeGet(request));
}

QByteArray TControllerDataContainerBase::GetDataXml(const QByteArray& AIdListXml)
{
    const std::shared_ptr<TDataContainerRoot> root = GetData(IdListFromXml(AIdListXml));
    return root ? root->SaveToStr() : QByteArray();
}

QByteArray TControllerDataContainerBase::SetDataXml(const QByteArray& ARootXml)
{
    const std::unique_ptr<TDataContainerRoot> root = TDataContainerRoot::FromXml(ARootXml);
    TResultSetDataContainer* results = SetData(*root);
    return results ? results->SaveToStr() : QByteArray();
}

}  // namespace tb
