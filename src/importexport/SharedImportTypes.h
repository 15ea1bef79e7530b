#pragma once
// The vocabulary of the per-entity import engine, its wizard and its log:
// import kinds and results, the field relations of an entity and their
// "relations" configuration text, the skip rules and their "skip_rules"
// text, the value container one logical record is gathered in (one value
// per source row), the per-cell errors and the map from source row to shop
// id. The older engines have relation types of the same names, so these
// live in a namespace of their own.
// Thread: the thread of the import that uses them.

#include "platform/dataset/FieldType.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>

namespace tb::sharedimport {

// The ordinals are what configuration files store.
enum TImportType { itInsertAndUpdate = 0, itInsert = 1, itUpdate = 2, itForceInsert = 3 };
enum TImportResult { irSuccess = 0, irFailure = 1, irCancel = 2 };
enum TExportResult { erSuccess = 0, erFailure = 1, erCancel = 2 };
enum TRecordSkipCondition { rscEqual = 0, rscNotEqual = 1, rscBigger = 2, rscLesser = 3 };
enum TRecordSkipValueType { rsvtDbField = 0, rsvtSourceField = 1, rsvtExpression = 2 };
enum TImportFieldOption { ifoCanBeId = 0, ifoIsId = 1 };
// Where an import's source comes from (configuration key "import_source").
enum TFileSource { fsLocal = 0, fsHttp = 1, fsFtp = 2, fsGSheets = 3 };

// A set of TImportFieldOption: bit n for the option of ordinal n.
class TImportFieldOptions {
public:
    TImportFieldOptions() = default;
    TImportFieldOptions(std::initializer_list<TImportFieldOption> AOptions)
    {
        for (TImportFieldOption o : AOptions)
            Include(o);
    }
    bool Contains(TImportFieldOption A) const { return (FBits & Bit(A)) != 0; }
    void Include(TImportFieldOption A) { FBits = quint8(FBits | Bit(A)); }
    void Exclude(TImportFieldOption A) { FBits = quint8(FBits & ~Bit(A)); }
    bool IsEmpty() const { return FBits == 0; }
    quint8 ToByte() const { return FBits; }
    bool operator==(const TImportFieldOptions& A) const { return FBits == A.FBits; }

private:
    static quint8 Bit(TImportFieldOption A) { return quint8(1u << unsigned(A)); }
    quint8 FBits = 0;
};

// One relation between a shop field and the source.
struct TImportFieldInfo {
    QString DbFieldName;  // the edit model's field; the dictionary key
    QString SourceFieldName;  // the source column; empty when none
    QString Expression;  // a value expression; when not empty it wins over the column
    TImportFieldOptions Options;
    TFieldType FieldType = ftUnknown;
};

// DbFieldName -> relation. Enumerated in the order the fields were added,
// so that the "relations" text of an entity is always the same.
class TImportFields {
public:
    // The relation of the field: a blank name adds nothing and gives an
    // empty record; a known name gives the stored one unchanged. A field
    // of a type that cannot identify records (unknown, small integer,
    // Boolean, date, time, date-time) is stored without ifoCanBeId.
    TImportFieldInfo AddField(
        const QString& AFieldName, TImportFieldOptions AOptions, TFieldType AFieldType);
    bool Contains(const QString& AName) const { return FIndex.contains(AName); }
    // Null for an unknown name.
    TImportFieldInfo* Find(const QString& AName);
    const TImportFieldInfo* Find(const QString& AName) const;
    // In enumeration order.
    const QList<TImportFieldInfo>& Items() const { return FItems; }
    QList<TImportFieldInfo>& Items() { return FItems; }
    qsizetype Count() const { return FItems.size(); }
    void Clear();
    // The DbFieldNames of the relations with ifoIsId.
    QStringList GetIdFields() const;

    // The "relations" text: per relation the field, the column, the Base64
    // of the expression and "1"/"0" for ifoIsId, joined by ",", the whole
    // Base64-encoded.
    QString SaveToString() const;
    // Sets column, expression and ifoIsId of the relations the text names;
    // a text whose list is not made of groups of four changes nothing.
    void LoadFromString(const QString& AValue);

private:
    QList<TImportFieldInfo> FItems;
    QHash<QString, qsizetype> FIndex;
};

struct TRecordSkipRule {
    QString LeftSide;
    TRecordSkipValueType LeftType = rsvtDbField;
    TRecordSkipCondition RecordSkipCondition = rscEqual;
    QString RightSide;
    TRecordSkipValueType RightType = rsvtDbField;
};

class TRecordSkipRules : public QList<TRecordSkipRule> {
public:
    // The "skip_rules" text: five items per rule, the whole Base64-encoded.
    QString SaveToString() const;
    // Clears the rules, then reads them; a list not made of groups of five
    // adds none.
    void LoadFromString(const QString& AValue);
};

// "=", "<>", ">", "<".
QString SkipConditionToText(TRecordSkipCondition ACondition);
// ">", "<", "="; any other text is rscNotEqual.
TRecordSkipCondition SkipConditionFromText(const QString& AText);

// The values of one logical record: per field one value per source row the
// record spans, and the numbers of those rows.
class TImportRecord {
public:
    void InitField(const QString& AName);
    void Clear();
    // Empties every value list and SourceRecords; the fields stay.
    void ClearValues();

    // The field cursor.
    void ResetCurrentField() { FCurrentField = -1; }
    bool GoToNextField();
    bool GoToField(const QString& AName);
    bool HasField(const QString& AName) const { return FIndex.contains(AName); }
    const QStringList& GetFieldNames() const { return FFields; }
    int FieldCount() const { return int(FFields.size()); }
    QString CurrentFieldName() const;
    // Empty list before the first or past the last field.
    QStringList& CurrentFieldValues();

    // The value cursor: -1 before the first value. GoNext advances while
    // the first field has a value at the next index.
    void GoToStart() { FCurrentIndex = -1; }
    bool GoNext();
    int CurrentIndex() const { return FCurrentIndex; }
    void SetCurrentIndex(int A) { FCurrentIndex = A; }
    QString CurrentFieldValue() const;

    // The value at the value cursor (or the first value): false and empty
    // for an unknown field, no values or a cursor past them; else whether
    // the value is not empty.
    bool GetFieldValue(const QString& AName, QString& AValue, bool AGetFirstValue) const;
    // Appends a value to the field's list (the field is added when unknown).
    void AddValue(const QString& AName, const QString& AValue);
    // Of one field; empty for an unknown one.
    QStringList Values(const QString& AName) const;
    // One text per field in field order: its first value or empty.
    QStringList GetFieldValues() const;
    bool RecordIsEmpty() const;

    QList<int>& SourceRecords() { return FSourceRecords; }
    const QList<int>& SourceRecords() const { return FSourceRecords; }

private:
    // The fields in order, each one's position, and the values by field
    // position: a copy of the record (a pending record's) shares all three,
    // and emptying it makes one list of empty lists, not a hash of them.
    QStringList FFields;
    QHash<QString, int> FIndex;
    QList<QStringList> FValues;
    int FCurrentIndex = -1;
    int FCurrentField = -1;
    QStringList FNone;
    QList<int> FSourceRecords;
};

struct TImportDataError {
    bool IsWarning = false;
    QString Text;
};

class TImportDataErrorsInCell : public QList<TImportDataError> {
public:
    // Each entry as "WARNING. " or "ERROR! " + text, joined by CR LF.
    QString GetText() const;
    bool HasError() const;
};

// Field name -> (source row -> the entries of that cell).
class TImportDataErrors {
public:
    void AddFieldError(const QString& AFieldName, int ARow, bool AIsWarning, const QString& AText);
    // Null when the cell has no entries.
    const TImportDataErrorsInCell* Cell(const QString& AFieldName, int ARow) const;
    // Whether any cell of the row holds an error (not a warning).
    bool RowHasError(int ARow) const;
    QStringList FieldNames() const { return FFieldOrder; }
    // The rows of a field with entries, ascending.
    QList<int> Rows(const QString& AFieldName) const;
    bool IsEmpty() const { return FFieldOrder.isEmpty(); }
    int Count() const;  // the cells with entries
    void Clear();

private:
    QStringList FFieldOrder;
    QHash<QString, QHash<int, TImportDataErrorsInCell>> FErrors;
};

// Source row -> shop record id.
class TRecordNumberToDbId : public QHash<int, int> {
public:
    // -1 for a row without id.
    int GetDbId(int ARow) const { return value(ARow, -1); }
};

}  // namespace tb::sharedimport
