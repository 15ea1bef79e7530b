#pragma once
// Parameters (":name") and macros ("&name") of a dataset's SQL text. Both
// are found by the SQL tokenizer, so a colon or ampersand inside a string,
// a comment or a quoted name is left alone, as are "::", ":=" and "&&".
// Values reach the text only through the literal function the caller hands
// in (the connection's escaping); macros are text the program itself sets.
// Thread: value types.

#include "platform/dataset/FieldType.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <functional>

namespace tb {

struct TSqlParam {
    QString name;
    TFieldType dataType = ftUnknown;
    QVariant value;
    bool bound = false;  // a value was set

    void setValue(const QVariant& v)
    {
        value = v;
        bound = true;
    }
    bool isNull() const { return value.isNull(); }
};

class TSqlParams {
public:
    // The parameters of the text, in order of first use; the values of
    // parameters that keep their name are kept.
    void parse(QStringView sql);
    int count() const { return static_cast<int>(list_.size()); }
    TSqlParam& at(int i) { return list_[i]; }
    const TSqlParam& at(int i) const { return list_[i]; }
    TSqlParam* findParam(QStringView name);  // case ignored
    TSqlParam& paramByName(QStringView name);  // throws TDataSetError when absent
    void clear() { list_.clear(); }

private:
    QList<TSqlParam> list_;
};

// Names of the parameters in the text, in order, each once.
QStringList sqlParamNames(QStringView sql);
// The text with every parameter replaced by literal(name).
QString bindSqlParams(QStringView sql, const std::function<QString(const QString&)>& literal);
// The text with every "&name" whose name is a key of macros (case
// ignored) replaced by its value; other ampersands stay.
QString expandSqlMacros(QStringView sql, const QList<QPair<QString, QString>>& macros);

}  // namespace tb
