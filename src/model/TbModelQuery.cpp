#include "model/TbModelQuery.h"

#include "foundation/TextUtils.h"
#include "platform/mysql/MySqlDataSet.h"
#include "platform/mysql/MySqlResult.h"

namespace tb {

namespace {

bool IsTextField(TFieldType AType)
{
    return AType == ftString || AType == ftMemo || AType == ftWideString || AType == ftWideMemo
        || AType == ftFixedChar || AType == ftFixedWideChar;
}

}  // namespace

// The query result with the cells set in memory on top. Text cells are
// decoded when read: a page is decoded only as far as it is looked at.
class TModelRows final : public TDataRows {
public:
    TModelRows(std::unique_ptr<TMySqlResult> AResult, bool ADecode)
        : FResult(std::move(AResult)), FDecode(ADecode)
    {
        const QList<TDataFieldDef> defs = mySqlFieldDefs(FResult->fields());
        for (const TDataFieldDef& d : defs)
            FTextColumn.append(IsTextField(d.dataType));
    }

    qsizetype rowCount() const override { return FResult->rowCount(); }
    int columnCount() const override { return FResult->columnCount(); }
    QVariant value(qsizetype row, int column) const override
    {
        const auto it = FSet.constFind(Key(row, column));
        if (it != FSet.cend())
            return it.value();
        if (!FDecode || !FTextColumn.value(column) || FResult->isNull(row, column))
            return FResult->value(row, column);
        const QString text = FResult->text(row, column);
        return text.contains(QLatin1Char('&')) ? DecodeHtmlEntities(text) : text;
    }
    bool isNull(qsizetype row, int column) const override
    {
        const auto it = FSet.constFind(Key(row, column));
        if (it != FSet.cend())
            return it.value().isNull();
        return FResult->isNull(row, column);
    }

    const TMySqlResult& Result() const { return *FResult; }
    void Set(qsizetype row, int column, const QVariant& value)
    {
        FSet.insert(Key(row, column), value);
    }

private:
    static qint64 Key(qsizetype row, int column) { return (qint64(row) << 16) | qint64(column); }

    std::unique_ptr<TMySqlResult> FResult;
    bool FDecode;
    QList<bool> FTextColumn;
    QHash<qint64, QVariant> FSet;
};

TTbModelQuery::TTbModelQuery(const QVariant& ALanguage)
    : FLanguage(ALanguage), FDataSet(std::make_unique<TDataSet>())
{
    // Rows added in memory are the model's own business, as on every query
    // dataset: no required-field check.
    FDataSet->setCheckRequired(false);
}

TTbModelQuery::~TTbModelQuery() = default;

void TTbModelQuery::Open(std::unique_ptr<TMySqlResult> AResult)
{
    Close();
    const QList<TDataFieldDef> defs = mySqlFieldDefs(AResult->fields());
    FRows = std::make_shared<TModelRows>(std::move(AResult), FReplaceHtmlCodes);
    // The same dataset object reopened: lookups and links keep pointing at it.
    FDataSet->open(FRows, defs);
}

void TTbModelQuery::Close()
{
    FDataSet->close();
    FRows.reset();
}

void TTbModelQuery::SetValue(qsizetype ARow, int AColumn, const QVariant& AValue)
{
    if (FRows && ARow >= 0 && ARow < FRows->rowCount() && AColumn >= 0
        && AColumn < FRows->columnCount())
        FRows->Set(ARow, AColumn, AValue);
}

bool TTbModelQuery::ReplaceRow(qsizetype ARow, const TMySqlResult& AResult)
{
    if (!FRows || AResult.rowCount() == 0)
        return false;
    for (int c = 0; c < FDataSet->fieldCount(); ++c) {
        const int source = AResult.fieldIndex(FDataSet->field(c).fieldName());
        if (source < 0)
            continue;
        const QString text = AResult.text(0, source);
        const QVariant v = AResult.isNull(0, source) ? QVariant()
            : FReplaceHtmlCodes && IsTextField(FDataSet->field(c).dataType())
            ? QVariant(DecodeHtmlEntities(text))
            : AResult.value(0, source);
        SetValue(ARow, c, v);
    }
    return true;
}

}  // namespace tb
