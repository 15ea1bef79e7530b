#include "model/TbModelQuery.h"

#include "foundation/TextUtils.h"
#include "model/ShopText.h"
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

// The query result as the dataset reads it. Text cells are
// decoded when read: a page is decoded only as far as it is looked at.
class TModelRows final : public TDataRows {
public:
    TModelRows(std::unique_ptr<TMySqlResult> AResult, bool ADecode,
        const std::function<bool(const QString&)>& AIsShopText)
        : FResult(std::move(AResult)), FDecode(ADecode)
    {
        const QList<TDataFieldDef> defs = mySqlFieldDefs(FResult->fields());
        for (const TDataFieldDef& d : defs) {
            FTextColumn.append(IsTextField(d.dataType));
            FShopText.append(FTextColumn.last() && AIsShopText && AIsShopText(d.name));
        }
    }

    qsizetype rowCount() const override { return FResult->rowCount(); }
    int columnCount() const override { return FResult->columnCount(); }
    QVariant value(qsizetype row, int column) const override
    {
        if (FShopText.value(column) && !FResult->isNull(row, column))
            return DecodeShopText(FResult->text(row, column));
        if (!FDecode || !FTextColumn.value(column) || FResult->isNull(row, column))
            return FResult->value(row, column);
        const QString text = FResult->text(row, column);
        return text.contains(QLatin1Char('&')) ? DecodeHtmlEntities(text) : text;
    }
    bool isNull(qsizetype row, int column) const override { return FResult->isNull(row, column); }

    const TMySqlResult& Result() const { return *FResult; }

private:
    std::unique_ptr<TMySqlResult> FResult;
    bool FDecode;
    QList<bool> FTextColumn;
    QList<bool> FShopText;
};

// Values set in memory go to the record the cursor is on, through the
// dataset's own overlay: after rows were inserted, deleted or edited here a
// record number no longer names a row of the result.
class TModelDataSet final : public TDataSet {
public:
    QList<QVariant> CurrentValues() const { return recordValues(recNo() - 1); }
    void ReplaceCurrent(const QList<QVariant>& AValues) { replaceCurrentRecord(AValues); }
};

TTbModelQuery::TTbModelQuery(const QVariant& ALanguage)
    : FLanguage(ALanguage), FDataSet(std::make_unique<TModelDataSet>())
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
    FRows = std::make_shared<TModelRows>(std::move(AResult), FReplaceHtmlCodes, FIsShopText);
    // The same dataset object reopened: lookups and links keep pointing at it.
    FDataSet->open(FRows, defs);
}

void TTbModelQuery::Close()
{
    FDataSet->close();
    FRows.reset();
}

bool TTbModelQuery::HasCurrentRecord() const
{
    return FRows && FDataSet->isOpen() && !FDataSet->isEmpty() && !FDataSet->eof();
}

void TTbModelQuery::SetCurrentValue(int AColumn, const QVariant& AValue)
{
    if (!HasCurrentRecord() || AColumn < 0 || AColumn >= FDataSet->dataFieldCount())
        return;
    if (FDataSet->isEditing()) {
        // A record being edited or inserted holds its values in the edit buffer.
        FDataSet->field(AColumn).setValue(AValue);
        return;
    }
    auto& data = static_cast<TModelDataSet&>(*FDataSet);
    QList<QVariant> values = data.CurrentValues();
    values[AColumn] = AValue;
    data.ReplaceCurrent(values);
}

bool TTbModelQuery::ReplaceCurrentRow(const TMySqlResult& AResult)
{
    if (!HasCurrentRecord() || AResult.rowCount() == 0)
        return false;
    auto& data = static_cast<TModelDataSet&>(*FDataSet);
    QList<QVariant> values = data.CurrentValues();
    for (int c = 0; c < FDataSet->dataFieldCount(); ++c) {
        const int source = AResult.fieldIndex(FDataSet->field(c).fieldName());
        if (source < 0)
            continue;
        const QString text = AResult.text(0, source);
        const bool textField = IsTextField(FDataSet->field(c).dataType());
        values[c] = AResult.isNull(0, source) ? QVariant()
            : textField && FIsShopText && FIsShopText(FDataSet->field(c).fieldName())
            ? QVariant(DecodeShopText(text))
            : FReplaceHtmlCodes && textField ? QVariant(DecodeHtmlEntities(text))
                                             : AResult.value(0, source);
    }
    data.ReplaceCurrent(values);
    return true;
}

}  // namespace tb
