#include "model/FilterByTextOnField.h"

#include "db/SqlLiteralRenderer.h"

namespace tb {

QString TFilterByTextOnField::Condition(
    const QString& AExpression, const ISqlLiteralRenderer& ARenderer) const
{
    QString pattern;
    for (const QChar ch : FText) {
        if (ch == QLatin1Char('%') || ch == QLatin1Char('_') || ch == QChar(kLikeEscape))
            pattern += QChar(kLikeEscape);
        pattern += ch;
    }
    return AExpression + QStringLiteral(" LIKE ")
        + ARenderer.Literal(QString(QLatin1Char('%') + pattern + QLatin1Char('%')))
        + QStringLiteral(" ESCAPE ") + ARenderer.Literal(QString(QChar(kLikeEscape)));
}

}  // namespace tb
