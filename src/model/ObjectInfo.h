#pragma once
// Change records of the older model generation: one record says that one
// value (a column, a store or layout assignment, a detail row) changed from
// an old text to a new text. A post record holds those of one edited record.
// Lists of values (the columns of a detail row, alternating name and value)
// are kept as one text joined by ListSeparator().
// Thread: any (value types); an operator belongs to its user.

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <memory>

namespace tb {

struct TObjectInfo {
    QString Name;
    QString OldValue;
    QString NewValue;
    QString Table;
    int LanguageID = -1;  // -1: not a per-language value
};

struct TPostInfo {
    QString IDFieldName;
    int ID = 0;
    bool IsNew = false;
    QString ChangedTables;  // one table name per line
    QList<TObjectInfo> Changes;
};

class TObjectInfoOperator {
public:
    TObjectInfoOperator() = default;
    explicit TObjectInfoOperator(const TObjectInfo& AObjectsInfo) : FObjectsInfo(AObjectsInfo) { }

    static const QString& ListSeparator();

    const TObjectInfo& ObjectInfo() const { return FObjectsInfo; }
    void CopyTo(TObjectInfo& AObjectInfo) const { AObjectInfo = FObjectsInfo; }

    QVariant Name() const { return FObjectsInfo.Name; }
    void SetName(const QVariant& AValue) { FObjectsInfo.Name = AValue.toString(); }
    const QString& NameAsString() const { return FObjectsInfo.Name; }
    // 0 for a blank name or one that is no number (never throws).
    int NameAsInteger() const;
    QVariant OldValue() const { return FObjectsInfo.OldValue; }
    void SetOldValue(const QVariant& AValue) { FObjectsInfo.OldValue = AValue.toString(); }
    QVariant NewValue() const { return FObjectsInfo.NewValue; }
    void SetNewValue(const QVariant& AValue) { FObjectsInfo.NewValue = AValue.toString(); }
    const QString& OldValueAsString() const { return FObjectsInfo.OldValue; }
    const QString& NewValueAsString() const { return FObjectsInfo.NewValue; }
    QStringList OldValueAsArray() const { return ConvertValueToArray(FObjectsInfo.OldValue); }
    void SetOldValueAsArray(const QStringList& A)
    {
        FObjectsInfo.OldValue = ConvertArrayToValue(A);
    }
    QStringList NewValueAsArray() const { return ConvertValueToArray(FObjectsInfo.NewValue); }
    void SetNewValueAsArray(const QStringList& A)
    {
        FObjectsInfo.NewValue = ConvertArrayToValue(A);
    }
    const QString& Table() const { return FObjectsInfo.Table; }
    void SetTable(const QString& A) { FObjectsInfo.Table = A; }
    int Language() const { return FObjectsInfo.LanguageID; }
    void SetLanguage(int A) { FObjectsInfo.LanguageID = A; }
    bool IsEmpty() const;

    // Fields ArrayValueChanges always reports / does not report when only
    // their value changed (unless also force-changed).
    void AddForceChangedField(const QString& AField);
    void AddForceIgnoredField(const QString& AField);
    // The name/value pairs of a list value that count as changed, from the
    // new value: all of a new row (no old value), none when the lists do not
    // line up.
    QStringList ArrayValueChanges() const;

    // An empty text gives no element; otherwise one more than separators.
    static QStringList ConvertValueToArray(const QString& AValue);
    static QString ConvertArrayToValue(const QStringList& AArray);

private:
    TObjectInfo FObjectsInfo;
    std::unique_ptr<QStringList> FForceChangedFields;
    std::unique_ptr<QStringList> FForceIgnoredFields;
};

}  // namespace tb
