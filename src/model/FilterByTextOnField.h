#pragma once
// A further filter of a read model: the rows whose column contains a text,
// as the user typed it into a grid's filter row. The text is matched as it
// stands: its "%", "_" and the escape character are literal, and it reaches
// SQL only as a literal escaped by the connection's renderer.
// Thread: the thread that owns the read model.

#include "model/SharedModelGetDataBaseFilters.h"

namespace tb {

class TFilterByTextOnField : public TFilterBy {
public:
    const QString& FieldName() const { return FFieldName; }
    void SetFieldName(const QString& A) { FFieldName = A; }
    const QString& Text() const { return FText; }
    void SetText(const QString& A) { FText = A; }
    bool CanApply() const override { return !FFieldName.isEmpty() && !FText.trimmed().isEmpty(); }
    // AExpression LIKE '%text%' ESCAPE '|'. An expression that holds the
    // shop's escaped form (AShopText, model/ShopText.h) is also searched for
    // the text in that form: a value written raw before still matches as typed.
    QString Condition(const QString& AExpression, const ISqlLiteralRenderer& ARenderer,
        bool AShopText = false) const;

private:
    QString FFieldName;
    QString FText;
};

}  // namespace tb
