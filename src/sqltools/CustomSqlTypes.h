#pragma once
// The small types of the stored SQL queries: the parameter markup (":" for a
// parameter bound as a string, "&" for a macro pasted into the text, a kind
// code, "." and a short name: date.From), the parameter kinds, the parameter
// value lists with their file and Base64 string forms, the relation
// descriptions of a folder manager, and the run log.
// Thread: value types; one owner thread each.

#include "foundation/CustomSqlRelation.h"

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <memory>
#include <vector>

namespace tb {

enum TParamType { ptParam, ptMacro };

struct TParamKind {
    TParamType ParamType = ptParam;
    QString Code;  // three or four lower-case letters
    QString Caption;
    QString Description;
    QChar GetParamTypeChar() const { return ParamType == ptParam ? u':' : u'&'; }
};

class TParamKindList : public QList<TParamKind> {
public:
    // The caption of the first kind with exactly that code; empty when none.
    QString GetParamKindCaption(const QString& AParamCode) const;
};

struct TMacro {
    QString Name;  // as written in SQL: "/*PREFIX*/"
    QString Caption;
};

struct TPredefinedParam {
    QString Name;  // a full parameter name
    QString Caption;
};

// "date" + "From" = "date.From".
QString MakeParamFullName(const QString& AKindCode, const QString& AShortName);
// The text before the first "."; without one "uknw" for names shorter than
// five characters, else their first four.
QString ExtractParamKindCode(const QString& AParamName);
// The text after the first "."; without one empty for names shorter than
// five characters, else everything from the fifth on.
QString ExtractParamShortName(const QString& AParamName);
// Same kind code and short name (case-sensitive): date.From is dateFrom.
bool SameParamName(const QString& A, const QString& B);

class TPredefinedParamList : public QList<TPredefinedParam> {
public:
    bool ContainsParam(const QString& AParamName) const;
};

struct TNameAndValue {
    QString Name;
    QVariant Value;  // null: the parameter has no value
};

// The parameter values of a query, in order, one entry per name.
class TParamValueList : public QList<TNameAndValue> {
public:
    // Appends unless the name is there; the index, or -1 when refused.
    qsizetype Add(const TNameAndValue& AValue);
    qsizetype Add(const QString& AName, const QVariant& AValue = {})
    {
        return Add({AName, AValue});
    }
    bool ContainsParam(const QString& AParamName) const;
    QVariant GetParamValue(const QString& AParamName) const;
    // Replaces the value in place, else appends.
    void SetParamValue(const QString& AParamName, const QVariant& AValue);
    void RemoveParam(const QString& AParamName);
    // Every own entry whose name AList holds takes AList's value.
    void SetValuesFromList(const TParamValueList& AList);
    QStringList Names() const;
    void Assign(const TParamValueList& AList);

    // The parameter file: one line of XML in UTF-8, values left out when
    // empty. Reading keeps the first entry of a name; it throws
    // EInvalidArgument for a document that is not XML (the list is then
    // left empty).
    QByteArray SaveToBytes() const;
    void LoadFromBytes(const QByteArray& ABytes);
    // Written atomically. Throws EInOutError.
    void SaveToFile(const QString& AFileName) const;
    // A missing file leaves the list empty. Throws as LoadFromBytes.
    void LoadFromFile(const QString& AFileName);
    // The Base64 of the file's bytes; loading a blank text changes nothing.
    QString SaveToString() const;
    void LoadFromString(const QString& AString);
};

// A value as the parameter file and the statements read it ("1", "0" for
// a check box; dates and times in the user's short regional format).
QString ParamValueText(const QVariant& AValue);

struct TCustomSqlToParamValues {
    QString CustomSqlName;
    TParamValueList ParamValues;
};

// The parameter values of several queries (the import's after-import
// actions keep them in their settings this way).
class TCustomSqlToParamValuesList : public QList<TCustomSqlToParamValues> {
public:
    // The values of the first entry of exactly that name; null when none.
    TParamValueList* GetParamValues(const QString& ACustomSqlName);
    QString SaveToString() const;
    void LoadFromString(const QString& AString);
    void Assign(const TCustomSqlToParamValuesList* AList);
};

class TCustomSqlRelationInfo {
public:
    TCustomSqlRelationInfo(TCustomSqlRelation ARelation, const QString& ACaption)
        : CustomSqlRelation(ARelation), Caption(ACaption)
    {
    }
    void AddPredefinedParam(const QString& AName, const QString& ACaption)
    {
        PredefinedParams.append({AName, ACaption});
    }
    // The caption of the first entry that is the same parameter; empty when none.
    QString GetPredefinedParamCaption(const QString& AName) const;
    // The resource name of the relation's picture ("custom_sql_prod"); the
    // simple one for relations without their own.
    QString GlyphName() const;

    TCustomSqlRelation CustomSqlRelation;
    QString Caption;
    bool AllowCustomParams = true;
    TPredefinedParamList PredefinedParams;
};

class TCustomSqlRelationInfoList : public std::vector<std::unique_ptr<TCustomSqlRelationInfo>> {
public:
    TCustomSqlRelationInfo* FindInfo(TCustomSqlRelation ARelation) const;
    TCustomSqlRelationInfo* Add(TCustomSqlRelation ARelation, const QString& ACaption);
};

// One statement of a run and its outcome line.
struct TCustomSqlLogItem {
    QDateTime StartTime;
    QString Sql;  // empty for a check that failed
    QString Result;  // "/*Result: ... */" or "/*Error: ...*/"
};

class TCustomSqlLog : public QList<TCustomSqlLogItem> {
public:
    // Three lines per item: a dated rule, the statement (compacted to 100
    // characters with AShortSql), the result line.
    void AddToStrings(QStringList& AStrings, bool AShortSql) const;
    QString ToString() const;
    bool HasError() const;
};

}  // namespace tb
