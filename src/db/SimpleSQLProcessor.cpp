/*
 * Runs a side statement or reads a single value, turning an exception from the statement into a
 * log entry plus an error text, a null field or a default. ExecuteSQL has its own query object
 * while the readers share one TDataOperator; both are created on first use and kept. The value
 * readers all go through GetSQLResultField, whose field belongs to the operator's dataset and must
 * be used before the next read.
 */
#include "db/SimpleSQLProcessor.h"

#include "db/ConnectionSetup.h"
#include "db/DataOperator.h"
#include "db/TbConnection.h"
#include "foundation/LogFacade.h"

namespace tb {

TSimpleSQLProcessor::TSimpleSQLProcessor() = default;

// Defined here because the header only forward declares the classes held by the unique_ptr
// members, which need the complete types to be destroyed.
TSimpleSQLProcessor::~TSimpleSQLProcessor() = default;

TDataOperator& TSimpleSQLProcessor::Operator()
{
    if (!FDataOperator)
        FDataOperator = std::make_unique<TDataOperator>();
    return *FDataOperator;
}

void TSimpleSQLProcessor::ExecuteSQL(const QString& ASQL, QString& AError)
{
    AError.clear();
    try {
        // A blank statement counts as success, with AError already cleared.
        if (ASQL.trimmed().isEmpty())
            return;
        if (!FQuery)
            FQuery = TTbQueryBase::CreateAndSet(TDataOperator::GetConnection());
        TTbConnection* c = FQuery->Connection();
        const QString text =
            ExpandPrefixMacro(c ? c->NormalizeSQLTableNames(ASQL) : ASQL, QString());
        FQuery->SetSQL(text);
        if (!text.isEmpty())
            FQuery->Execute();
        FQuery->close();
    } catch (const std::exception& e) {
        AError = QString::fromUtf8(e.what());
        LogException(e, QStringLiteral("TSimpleSQLProcessor.ExecuteSQL -> ") + ASQL);
    } catch (...) {
        AError = QStringLiteral("non-standard exception");
        LogException(
            std::current_exception(), QStringLiteral("TSimpleSQLProcessor.ExecuteSQL -> ") + ASQL);
    }
}

TDataField* TSimpleSQLProcessor::GetSQLResultField(const QString& ASQL)
{
    try {
        TDataOperator& op = Operator();
        op.Activate(ASQL);
        // A statement that leaves no open dataset or no columns gives null as a failure does, but
        // without a log entry.
        if (op.HasDataSet() && op.DataSet().isOpen() && op.DataSet().fieldCount() > 0)
            return &op.DataSet().field(0);
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TSimpleSQLProcessor.GetSQLResultField -> ") + ASQL);
    } catch (...) {
        LogException(std::current_exception(),
            QStringLiteral("TSimpleSQLProcessor.GetSQLResultField -> ") + ASQL);
    }
    return nullptr;
}

int TSimpleSQLProcessor::GetSQLResultAsInteger(const QString& ASQL, int ADef)
{
    const TDataField* f = GetSQLResultField(ASQL);
    return f ? static_cast<int>(f->asInteger()) : ADef;
}

QString TSimpleSQLProcessor::GetSQLResultAsString(const QString& ASQL, const QString& ADef)
{
    const TDataField* f = GetSQLResultField(ASQL);
    if (!f)
        return ADef;
    // The text is taken before the dataset is closed, since the field belongs to that dataset.
    const QString r = f->asString();
    Operator().DataSet().close();
    return r;
}

QVariant TSimpleSQLProcessor::GetSQLResultAsVariant(const QString& ASQL)
{
    const TDataField* f = GetSQLResultField(ASQL);
    return f ? f->value() : QVariant();
}

}  // namespace tb
