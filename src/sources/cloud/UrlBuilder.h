#pragma once
// An address with query parameters. Each parameter value is percent-encoded
// on its own (every character outside the unreserved set), so a value holding
// "&", "=", "#", "%", "+" or "?" stays one value. Any thread; an object
// belongs to one.

#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QString>

namespace tb {

class TUrlBuilder {
public:
    // ABaseUrl is used as given (it holds no query).
    explicit TUrlBuilder(const QString& ABaseUrl) : FBaseUrl(ABaseUrl) { }

    // Replaces the value of a name already set in place; an empty value
    // removes the parameter.
    TUrlBuilder& SetParam(const QString& AName, const QString& AValue);
    QString BuildUrl() const;
    // The parameters alone, as a form body or a query ("a=1&b=2").
    QString BuildQuery() const;

private:
    QString FBaseUrl;
    QList<QPair<QString, QString>> FParams;
};

}  // namespace tb
