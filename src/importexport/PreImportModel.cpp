#include "importexport/PreImportModel.h"

#include "importexport/ExpressionEvaluator.h"
#include "importexport/ModelBaseImport.h"
#include "importexport/RegionalDataConverter.h"

#include "foundation/CSVParser.h"

namespace tb {

TPreImportModel::TPreImportModel() = default;
TPreImportModel::~TPreImportModel() = default;
void TPreImportModel::SetSourceFile(const QString&, const QString&, TFileCharset) { }
const TImportFileInfo& TPreImportModel::GetFileInfo()
{
    return FFileInfo;
}
QList<QPair<QString, bool>> TPreImportModel::GetFieldListForRelationsFrame() const
{
    return {};
}
QString TPreImportModel::GetListOfAssignedFields() const
{
    return {};
}
bool TPreImportModel::PrepareConverting()
{
    return true;
}
bool TPreImportModel::ConvertFileIfNeeded(TConvertionInfo&)
{
    return true;
}
QString TPreImportModel::GetPreparationErrors() const
{
    return {};
}
QString TPreImportModel::GetConverterSettings()
{
    return {};
}
void TPreImportModel::SetConverterSettings(const QString&) { }
void TPreImportModel::DestroyConverter() { }
void TPreImportModel::InitImportProcess() { }
bool TPreImportModel::GetNeedExecuteCurrentBlock() const
{
    return true;
}
void TPreImportModel::ParseNextPortion() { }
bool TPreImportModel::FillImportDataSet(TImportDataSet&, QHash<int, qint64>&)
{
    return true;
}
void TPreImportModel::AddPreImportError(const QString&) { }
int TPreImportModel::GetFirstRowIndex() const
{
    return 0;
}
int TPreImportModel::GetLastRowIndex() const
{
    return -1;
}
QString TPreImportModel::MakeTableKey(const QString& ATable, int)
{
    return ATable;
}
void TPreImportModel::SplitTableKey(const QString&, QString&, int&) { }

}  // namespace tb
