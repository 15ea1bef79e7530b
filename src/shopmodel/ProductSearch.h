#pragma once
// The shop's product search: the SQL that finds products by a text in
// chosen fields (id, name, model and the product codes), with the filters
// for specials and disabled products and a row limit, and the chosen row as
// name/value pairs. The product search dialogs show it; the point of sale
// runs the same SQL for a scanned or typed code.
//
// The search text only ever enters the SQL as a string literal escaped by
// the session that runs it, and as a LIKE pattern whose own wildcards are
// escaped, so "%" and "_" match only themselves. The shop keeps its texts
// HTML-escaped: a text column is compared with the text in that form.
// Ids to leave out and the limit are taken as integers, the limit within
// 1 to 500. No widgets. Thread: main thread.

#include <QtCore/QChar>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace tb {

class TDataOperator;
class TDataSet;
class TOCConnectionInfo;

// The fields of the search, by their index in the dialog's field list.
enum TProductSearchField {
    psfId,
    psfName,
    psfModel,
    psfSku,
    psfUpc,
    psfEan,
    psfJan,
    psfIsbn,
    psfMpn,
};
inline constexpr int kProductSearchFieldCount = 9;
inline constexpr int kProductSearchMinLimit = 1;
inline constexpr int kProductSearchMaxLimit = 500;
inline constexpr int kProductSearchDefaultLimit = 50;
// The store version from which the shop has EAN, JAN, ISBN and MPN.
inline constexpr int kProductSearchCodesVersion = 15400;

// What a caller that shows no dialog asks for (the point of sale).
class TSearchParameters {
public:
    QString SearchString;
    // Field names: "id", "name", "model", "sku", "upc", "ean", "jan",
    // "isbn", "mpn" (blanks and letter case ignored); none: every field.
    QStringList Fields;
    bool ExactMatch = false;
    int Limit = kProductSearchDefaultLimit;
    bool ShowDisabled = true;
};

// Everything the search SQL depends on: the dialog's controls.
struct TProductSearchCriteria {
    QString Text;
    // The ticked field indexes; empty: every field the shop has.
    QList<int> Fields;
    bool ExactMatch = false;
    int Limit = kProductSearchDefaultLimit;
    // Products with specials only (true), without (false), either (none).
    std::optional<bool> Special;
    bool ShowDisabled = true;
    // A comma list of product ids to leave out.
    QString IgnoreProdId;
    // 0 and above: the reward points of that customer group are read too.
    int CustomerGroupID = -1;
};

// The LIKE escape character: not the backslash, whose meaning in a pattern
// changes with the session's NO_BACKSLASH_ESCAPES.
inline constexpr QChar kProductSearchLikeEscape = u'!';
// "%text%" with the text's own "%", "_" and escape characters escaped, for
// LIKE ... ESCAPE '!'.
QString ProductSearchLikePattern(const QString& AText);

// The index of a field name of TSearchParameters; -1 for another text.
int ProductSearchFieldIndex(const QString& AName);
// The captions of the field list the shop of that version has ("ID" ...
// "UPC", and "EAN" ... "MPN" from version 15400).
QStringList ProductSearchFieldCaptions(int AStoreVersion);
// The criteria of the parameters (their fields as indexes, unknown names
// left out).
TProductSearchCriteria ProductSearchCriteria(const TSearchParameters& AParameters);
// The integers of a comma list; other parts are left out.
QList<int> ProductSearchIdList(const QString& AList);

// The search SQL, with the table-prefix macro for the operators'
// connection to expand. The text is trimmed and compared in lower case;
// "*" matches every product.
QString ProductSearchSql(const TOCConnectionInfo& ACi, const TProductSearchCriteria& ACriteria);
// Opens the search into AOperator; a failure is logged by the connection
// and leaves it closed (false).
bool OpenProductSearch(
    TDataOperator& AOperator, const TOCConnectionInfo& ACi, const TProductSearchCriteria& A);

// One column of a chosen product row.
struct TProductRecordField {
    QString Name;
    QString Value;
};
using TProductRecord = QList<TProductRecordField>;

// The current row of a search result, every column in query order, its
// value as text as for SQL; the shop's escaped texts (name, model, codes)
// as typed, so that whoever writes them again escapes them once.
TProductRecord ProductSearchRecord(const TOCConnectionInfo& ACi, TDataSet& AResult);
// The value of a column of a record; empty when there is none.
QString ProductRecordValue(const TProductRecord& ARecord, const QString& AName);

}  // namespace tb
