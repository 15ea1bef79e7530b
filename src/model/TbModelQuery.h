#pragma once
// TTbModelQuery: the dataset of a read model. It holds the statement texts
// (the page and the one-row refresh), the store language its rows belong to
// (Null for language-independent models) and the loaded rows. Text columns
// read with their HTML character references decoded ("&amp;" reads as "&"),
// and values a caller sets stay in memory: neither ever reaches the
// database.
// Thread: the thread that owns the model.

#include "platform/dataset/DataSet.h"

#include <QtCore/QHash>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <functional>
#include <memory>

namespace tb {

class TMySqlResult;
class TModelRows;

class TTbModelQuery {
public:
    explicit TTbModelQuery(const QVariant& ALanguage = {});
    ~TTbModelQuery();
    TTbModelQuery(const TTbModelQuery&) = delete;
    TTbModelQuery& operator=(const TTbModelQuery&) = delete;

    const QVariant& Language() const { return FLanguage; }
    bool ReplaceHtmlCodes() const { return FReplaceHtmlCodes; }
    void SetReplaceHtmlCodes(bool A) { FReplaceHtmlCodes = A; }
    // Text columns that AIsShopText names (by column name) hold the shop's
    // escaped form: they read as typed (DecodeShopText). Decided at each open.
    void SetShopTextColumns(std::function<bool(const QString&)> AIsShopText)
    {
        FIsShopText = std::move(AIsShopText);
    }

    const QString& SQL() const { return FSQL; }
    void SetSQL(const QString& A) { FSQL = A; }
    const QString& RefreshSQL() const { return FRefreshSQL; }
    void SetRefreshSQL(const QString& A) { FRefreshSQL = A; }

    // Takes the rows of a query result; the dataset is positioned on the
    // first row.
    void Open(std::unique_ptr<TMySqlResult> AResult);
    void Close();
    bool Active() const { return FDataSet->isOpen(); }
    TDataSet& Data() { return *FDataSet; }
    const TDataSet& Data() const { return *FDataSet; }

    // A column of the current record changed in memory only.
    void SetCurrentValue(int AColumn, const QVariant& AValue);
    // Every column of the current record replaced by the first row of
    // AResult (matched by column name), in memory; false when AResult has
    // no row or there is no current record.
    bool ReplaceCurrentRow(const TMySqlResult& AResult);

private:
    bool HasCurrentRecord() const;

    QVariant FLanguage;
    bool FReplaceHtmlCodes = true;
    std::function<bool(const QString&)> FIsShopText;
    QString FSQL;
    QString FRefreshSQL;
    std::shared_ptr<TModelRows> FRows;
    std::unique_ptr<TDataSet> FDataSet;
};

}  // namespace tb
