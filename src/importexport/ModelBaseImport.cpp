#include "importexport/ModelBaseImport.h"

#include "importexport/PreImportModel.h"
#include "importexport/RegionalDataConverter.h"

#include "db/DataOperator.h"
#include "db/TbConnection.h"
#include "foundation/Exception.h"

namespace tb {

void TImportDataSet::SetFields(const QStringList& ANames, const QStringList& ADisplayLabels)
{
    FNames = ANames;
    FDisplayLabels = ADisplayLabels;
}
int TImportDataSet::FieldIndex(const QString& AName) const
{
    return FIndex.value(AName, -1);
}
void TImportDataSet::Open()
{
    FActive = true;
}
void TImportDataSet::Close()
{
    FActive = false;
}
void TImportDataSet::Append() { }
void TImportDataSet::SetFieldText(int, const QString&) { }
void TImportDataSet::SetFieldText(const QString&, const QString&) { }
void TImportDataSet::SetSourceRow(qint64, qint64) { }
void TImportDataSet::Post() { }
void TImportDataSet::Cancel() { }
void TImportDataSet::First() { }
void TImportDataSet::Next() { }
bool TImportDataSet::Eof() const
{
    return true;
}
void TImportDataSet::MoveTo(int) { }
QString TImportDataSet::FieldText(int) const
{
    return {};
}
QString TImportDataSet::FieldText(const QString&) const
{
    return {};
}
bool TImportDataSet::FieldIsSet(int) const
{
    return false;
}
qint64 TImportDataSet::SourceRow() const
{
    return 0;
}
qint64 TImportDataSet::SourceLine() const
{
    return 0;
}
const TImportDataSet::TRecord* TImportDataSet::Current() const
{
    return nullptr;
}

TModelBaseImport::TModelBaseImport() = default;
TModelBaseImport::~TModelBaseImport() = default;
QString TModelBaseImport::GetFieldList()
{
    return {};
}
QString TModelBaseImport::GetIDFieldList() const
{
    return {};
}
QString TModelBaseImport::GetMainTableFields() const
{
    return {};
}
QString TModelBaseImport::GetDBFieldName(const QString&) const
{
    return {};
}
TFieldType TModelBaseImport::GetFieldTypeByLabel(const QString&) const
{
    return ftString;
}
TImportDataSet* TModelBaseImport::GetImportDataSet(const QString&)
{
    return nullptr;
}
void TModelBaseImport::AddRelatedTable(const QString&, const QString&) { }
void TModelBaseImport::InitializeImportProcess() { }
bool TModelBaseImport::ExecuteImport()
{
    return false;
}
void TModelBaseImport::AddImportError(const QString&) { }
QString TModelBaseImport::GetBeforeAfterInfo(const TImportFileInfo&)
{
    return {};
}
QString TModelBaseImport::GetResultsInfo(const TImportFileInfo&)
{
    return {};
}
TTbConnection& TModelBaseImport::Connection() const
{
    throw EProgrammingError(QStringLiteral("No connection."));
}
QString TModelBaseImport::SQLText(const QString&) const
{
    return {};
}
QString TModelBaseImport::SQLName(const QString&)
{
    return {};
}
void TModelBaseImport::ExecuteStatements(const QStringList&) { }
QVariant TModelBaseImport::FieldValueToSQLValue(const QString&, const QString&)
{
    return {};
}
void TModelBaseImport::InitFields() { }

}  // namespace tb
