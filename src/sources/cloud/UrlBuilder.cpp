/*
 * Collects parameters in the order they were first set and joins them, encoded, to the base
 * address.
 */
#include "sources/cloud/UrlBuilder.h"

#include "platform/curl/InternetUtils.h"

namespace tb {

// Setting a=1, b=2, a=3 gives "a=3&b=2". A name removed by an empty value and set again goes to
// the end.
TUrlBuilder& TUrlBuilder::SetParam(const QString& AName, const QString& AValue)
{
    for (qsizetype i = 0; i < FParams.size(); ++i) {
        if (FParams.at(i).first != AName)
            continue;
        if (AValue.isEmpty())
            FParams.removeAt(i);
        else
            FParams[i].second = AValue;
        return *this;
    }
    if (!AValue.isEmpty())
        FParams.append({AName, AValue});
    return *this;
}

QString TUrlBuilder::BuildQuery() const
{
    QString query;
    for (const auto& param : FParams) {
        if (!query.isEmpty())
            query += QLatin1Char('&');
        query += UrlEncodeValue(param.first) + QLatin1Char('=') + UrlEncodeValue(param.second);
    }
    return query;
}

QString TUrlBuilder::BuildUrl() const
{
    const QString query = BuildQuery();
    // Without parameters the address gets no trailing "?".
    return query.isEmpty() ? FBaseUrl : FBaseUrl + QLatin1Char('?') + query;
}

}  // namespace tb
