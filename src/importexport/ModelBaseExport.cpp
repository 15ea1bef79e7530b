#include "importexport/ModelBaseExport.h"

#include "importexport/RegionalDataConverter.h"

#include "db/TbConnection.h"
#include "foundation/Exception.h"

namespace tb {

TModelBaseExport::TModelBaseExport() = default;
TModelBaseExport::~TModelBaseExport() = default;
QString TModelBaseExport::GetFieldList()
{
    return {};
}
QString TModelBaseExport::GetDBFieldName(const QString&) const
{
    return {};
}
TExportResult TModelBaseExport::ExecuteExport()
{
    return {};
}
TTbConnection& TModelBaseExport::Connection() const
{
    throw EProgrammingError(QStringLiteral("No connection."));
}
QString TModelBaseExport::PortionIDsSQLList() const
{
    return {};
}
QList<qint64> TModelBaseExport::ParseIDList(const QString&)
{
    return {};
}
void TModelBaseExport::PrepareContainers(QHash<TExportCustomContainer*, QStringList>&) { }
void TModelBaseExport::CreateExportDataContainers() { }
void TModelBaseExport::ClearMainContainer() { }
QString TModelBaseExport::GetFieldValue(const QString&)
{
    return {};
}
bool TModelBaseExport::NextPortion()
{
    return false;
}
void TModelBaseExport::WriteHeader(TCSVWriter&) { }

}  // namespace tb
