/*
 * Builds a LIKE condition for the typed text, with a second LIKE joined by OR when the text's
 * stored form differs.
 */
#include "model/FilterByTextOnField.h"

#include "db/SqlLiteralRenderer.h"
#include "model/ShopText.h"

namespace tb {

QString TFilterByTextOnField::Condition(
    const QString& AExpression, const ISqlLiteralRenderer& ARenderer, bool AShopText) const
{
    const auto like = [&](const QString& AText) {
        QString pattern;
        for (const QChar ch : AText) {
            // With | as the escape character, 5%_a becomes %5|%|_a%, where just the outer two %
            // signs are wildcards.
            if (ch == QLatin1Char('%') || ch == QLatin1Char('_') || ch == QChar(kLikeEscape))
                pattern += QChar(kLikeEscape);
            pattern += ch;
        }
        return AExpression + QStringLiteral(" LIKE ")
            + ARenderer.Literal(QString(QLatin1Char('%') + pattern + QLatin1Char('%')))
            + QStringLiteral(" ESCAPE ") + ARenderer.Literal(QString(QChar(kLikeEscape)));
    };
    const QString stored = AShopText ? EscapeShopText(FText) : FText;
    if (stored == FText)
        return like(FText);
    // One arg call fills both places, since a second call could take a % and digit inside the
    // pattern for a place marker.
    return QStringLiteral("(%1 OR %2)").arg(like(FText), like(stored));
}

}  // namespace tb
