#pragma once
// One field of a dataset: name, type, flags, and the value of the record the
// dataset is on (or of its edit buffer while editing). A field belongs to
// its dataset and lives as long as the dataset stays open.
// Thread: the thread that owns the dataset.

#include "platform/Exception.h"
#include "platform/dataset/FieldType.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <functional>

namespace tb {

class TDataSet;
class TDataField;

class TDataSetError : public Exception {
public:
    explicit TDataSetError(const QString& message);
};

enum TFieldKind { fkData, fkCalculated };

struct TDataFieldDef {
    QString name;
    TFieldType dataType = ftUnknown;
    qint64 size = 0;  // declared length (characters or bytes)
    int precision = 0;  // digits after the point
    bool required = false;  // NOT NULL without a value of its own (auto-increment is not)
    QString originTable;  // table and column the values come from, when known
    QString originColumn;
    QString originDatabase;
    TFieldKind kind = fkData;
    bool primaryKey = false;
    bool autoIncrement = false;
    bool readOnly = false;
    QString displayLabel;  // caption; the name when empty
    QString defaultExpression;  // the column's default as text, when known
};

// A definition of a field with only its name, type and size.
inline TDataFieldDef fieldDef(const QString& name, TFieldType type, qint64 size = 0)
{
    TDataFieldDef d;
    d.name = name;
    d.dataType = type;
    d.size = size;
    return d;
}

using TFieldNotifyEvent = std::function<void(TDataField&)>;
using TFieldGetTextEvent = std::function<QString(const TDataField&)>;

class TDataField {
public:
    TDataField(TDataSet& owner, int index, TDataFieldDef def);

    TDataSet& dataSet() const { return owner_; }
    const QString& fieldName() const { return def_.name; }
    TFieldType dataType() const { return def_.dataType; }
    const TDataFieldDef& def() const { return def_; }
    int index() const { return index_; }
    TFieldKind fieldKind() const { return def_.kind; }
    bool isCalculated() const { return def_.kind == fkCalculated; }
    bool required() const { return def_.required; }
    void setRequired(bool on) { def_.required = on; }
    bool readOnly() const { return def_.readOnly; }
    void setReadOnly(bool on) { def_.readOnly = on; }
    qint64 size() const { return def_.size; }
    QString displayLabel() const
    {
        return def_.displayLabel.isEmpty() ? def_.name : def_.displayLabel;
    }
    void setDisplayLabel(const QString& label) { def_.displayLabel = label; }
    const QString& defaultExpression() const { return def_.defaultExpression; }
    void setDefaultExpression(const QString& text) { def_.defaultExpression = text; }
    bool isTextType() const;  // string and wide string
    bool isMemoType() const;  // memo and wide memo
    bool isIntegerType() const;
    bool isFloatType() const;  // float, currency, BCD
    bool isDateTimeType() const;  // date, time, date-time

    // The value of the current record (the edit buffer while editing); a
    // dataset without records reads as Null.
    QVariant value() const;
    bool isNull() const;
    // The value before the edit under way (the stored record), Null while inserting.
    QVariant oldValue() const;
    // The value the edit under way gives (the current value outside editing).
    QVariant newValue() const;
    QString asString() const;  // Null gives an empty text
    qlonglong asInteger(qlonglong def = 0) const;  // Null or not a number gives def
    double asFloat(double def = 0) const;
    bool asBoolean(bool def = false) const;
    QDateTime asDateTime() const;  // invalid for Null
    QString displayText() const;  // the OnGetText text, else asString

    // Writes the edit buffer (or, while calculating, the calculated value).
    // A value that does not convert to the field's type throws.
    void setValue(const QVariant& value);
    void clear() { setValue(QVariant()); }
    void setAsString(const QString& text) { setValue(text); }

    void setOnChange(TFieldNotifyEvent handler) { onChange_ = std::move(handler); }
    const TFieldNotifyEvent& onChange() const { return onChange_; }
    void setOnGetText(TFieldGetTextEvent handler) { onGetText_ = std::move(handler); }

    // The text form of a value of this field (what asString gives for it).
    static QString textOf(const QVariant& value);
    // The value converted to the field's type; throws when it does not convert.
    QVariant converted(const QVariant& value) const;

private:
    TDataSet& owner_;
    int index_;
    TDataFieldDef def_;
    TFieldNotifyEvent onChange_;
    TFieldGetTextEvent onGetText_;
};

}  // namespace tb
