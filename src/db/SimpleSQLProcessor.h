#pragma once
// One statement run, or one value read, on the operators' current store
// connection, every failure logged and swallowed: for callers to whom a
// failed side statement must not end the work (they get a default instead).
// Thread: main thread.

#include <QtCore/QString>
#include <QtCore/QVariant>

#include <memory>

namespace tb {

class TDataField;
class TDataOperator;
class TTbQueryBase;

class TSimpleSQLProcessor {
public:
    TSimpleSQLProcessor();
    ~TSimpleSQLProcessor();
    TSimpleSQLProcessor(const TSimpleSQLProcessor&) = delete;
    TSimpleSQLProcessor& operator=(const TSimpleSQLProcessor&) = delete;

    // Runs ASQL ("/*PREFIX*/" expanded); AError gets the message of a
    // failure (logged), empty otherwise.
    void ExecuteSQL(const QString& ASQL, QString& AError);
    // The first field of ASQL's result (the dataset stays open until the
    // next call); null when it could not be opened (logged).
    TDataField* GetSQLResultField(const QString& ASQL);
    // A result without rows still has its field: 0, "" and Null, not ADef.
    int GetSQLResultAsInteger(const QString& ASQL, int ADef);
    QString GetSQLResultAsString(const QString& ASQL, const QString& ADef);
    QVariant GetSQLResultAsVariant(const QString& ASQL);

private:
    TDataOperator& Operator();

    std::unique_ptr<TDataOperator> FDataOperator;
    std::unique_ptr<TTbQueryBase> FQuery;
};

}  // namespace tb
