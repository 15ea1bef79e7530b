#include "importexport/ExportContainers.h"

#include "importexport/RegionalDataConverter.h"

#include "db/TbConnection.h"
#include "platform/mysql/MySqlResult.h"

namespace tb {

TExportCustomContainer::TExportCustomContainer(
    const TRegionalDataConverter* AConverter, TExportCustomContainer* AMainContainer)
    : FRegionalDataConverter(AConverter), FMainContainer(AMainContainer)
{
}
TExportCustomContainer::~TExportCustomContainer() = default;

TExportDataSetContainer::TExportDataSetContainer(
    const TRegionalDataConverter* AConverter, TExportCustomContainer* AMainContainer)
    : TExportCustomContainer(AConverter, AMainContainer)
{
}
TExportDataSetContainer::~TExportDataSetContainer() = default;
QString TExportDataSetContainer::GetValue(const QString&, int)
{
    return {};
}
int TExportDataSetContainer::GetRecordCount() const
{
    return 0;
}
int TExportDataSetContainer::GetRecNo() const
{
    return 0;
}
void TExportDataSetContainer::Next() { }
void TExportDataSetContainer::First() { }
void TExportDataSetContainer::Clear() { }
void TExportDataSetContainer::GetData(TTbConnection&, const QString&, const QString&) { }
void TExportDataSetContainer::AfterGetValue(const QString&, QString&) { }
int TExportDataSetContainer::LocateField(const QString&, int)
{
    return -1;
}
QString TExportDataSetContainer::FormatCell(int) const
{
    return {};
}
int TExportDataSetContainer::ColumnIndex(const QString&) const
{
    return -1;
}
QString TExportDataSetContainer::MainRecordKey() const
{
    return {};
}
QString TExportDataSetContainer::CellText(int, int) const
{
    return {};
}

void TExportAdditionalDataSetContainer::CreateInstantLocate(const QString&) { }
int TExportAdditionalDataSetContainer::LocateField(const QString&, int)
{
    return -1;
}
void TExportAdditionalDataSetContainer::DataOpened() { }
void TExportMultiLanguageDataSetContainer::CreateInstantLocate() { }
int TExportMultiLanguageDataSetContainer::LocateField(const QString&, int)
{
    return -1;
}
void TExportMultiLanguageDataSetContainer::DataOpened() { }
QString TExportMultiValueDataSetContainer::GetValue(const QString&, int)
{
    return {};
}
void TExportMultiValueDataSetContainer::CreateRecNoAssignment() { }
void TExportMultiValueDataSetContainer::AfterGetItemValue(const QString&, QString&, int) { }
void TExportMultiValueDataSetContainer::DataOpened() { }

}  // namespace tb
