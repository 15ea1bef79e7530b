/*
 * Puts SQL conditions in place of the macros found in a report's text. ReplaceReportMacros takes
 * the macros in list order, looks up a caller's value under the normalised key, falls back to the
 * setting's default, and lets either one into the text only after the pattern check. Keys have to
 * be built with ReportMacroKey, or a caller's value is not found and the default is used instead.
 */
#include "sqltools/ReportMacros.h"

#include "foundation/ServiceInterfaces.h"

#include <QtCore/QRegularExpression>

namespace tb {

namespace {

const QString& LanguageMacroOfReportMacros()
{
    static const QString name = QStringLiteral("/*CURRENT_LANGUAGE_ID*/");
    return name;
}

bool MatchesWholeOfReportMacros(const QRegularExpression& APattern, const QString& AValue)
{
    return APattern.match(AValue).hasMatch();
}

}  // namespace

EReportMacroError::EReportMacroError(const QString& AMacroName, const QString& AValue)
    : Exception(QStringLiteral("The value \"%1\" of the report macro %2 is not a list of ids or "
                               "a comparison with one id")
                    .arg(AValue, AMacroName.trimmed())),
      FMacroName(AMacroName.trimmed())
{
}

QStringList ReportMacroList()
{
    const auto services = CommonUtilsMethods();
    const QString lines =
        services ? services->GetCustomReportsMacroList() : CustomReportsMacroList();
    QStringList list;
    for (const QString& line : lines.split(QRegularExpression(QStringLiteral("[\r\n]+")))) {
        // A run of line breaks counts as one separator, yet a leading or trailing break still
        // yields an empty piece, as does a line of blanks.
        if (!line.trimmed().isEmpty())
            list << line.trimmed();
    }
    return list;
}

QString ReportMacroKey(const QString& AMacroName)
{
    return AMacroName.trimmed().toUpper();
}

bool IsSafeReportMacroValue(const QString& AMacroName, const QString& AValue)
{
    // Whole-text patterns: nothing may follow the comparison, so a value
    // can never close a bracket of the query or start a clause of its own.
    static const QRegularExpression idList(
        QStringLiteral("\\A\\s*IN\\s*\\(\\s*\\d+(\\s*,\\s*\\d+)*\\s*\\)\\s*\\z"),
        QRegularExpression::CaseInsensitiveOption);
    // The patterns are static, so they are built once and shared by later calls.
    static const QRegularExpression anyRow(QStringLiteral("\\A\\s*<>\\s*-1\\s*\\z"));
    static const QRegularExpression oneId(QStringLiteral("\\A\\s*=\\s*\\d+\\s*\\z"));
    static const QRegularExpression integer(QStringLiteral("\\A\\s*\\d+\\s*\\z"));
    // The language macro takes a bare number such as "3", which the other macros refuse; " = 3"
    // and "IN (3)" are refused here in turn.
    if (ReportMacroKey(AMacroName) == LanguageMacroOfReportMacros())
        return MatchesWholeOfReportMacros(integer, AValue)
            || MatchesWholeOfReportMacros(anyRow, AValue);
    return MatchesWholeOfReportMacros(idList, AValue) || MatchesWholeOfReportMacros(anyRow, AValue)
        || MatchesWholeOfReportMacros(oneId, AValue);
}

QString DefaultReportMacroValue(const QString& AMacroName)
{
    const auto services = CommonUtilsMethods();
    const QString value =
        services ? services->GetCustomReportsMacroValue(ReportMacroKey(AMacroName)) : QString();
    // No setting (no current language): every row.
    return value.trimmed().isEmpty() ? QStringLiteral(" <> -1 ") : value;
}

QString ReplaceReportMacros(
    const QString& AText, const QStringList& AMacroList, const QMap<QString, QString>& AValues)
{
    QString text = AText;
    for (const QString& macro : AMacroList) {
        // An empty name counts as contained in every text, and replacing it would insert the value
        // between the characters.
        if (macro.isEmpty() || !text.contains(macro, Qt::CaseInsensitive))
            continue;
        const QString key = ReportMacroKey(macro);
        const auto found = AValues.constFind(key);
        const QString value = found != AValues.constEnd() ? *found : DefaultReportMacroValue(macro);
        // The default passes the same check as a caller's value, so a malformed setting also ends
        // in the exception.
        if (!IsSafeReportMacroValue(macro, value))
            throw EReportMacroError(macro, value);
        text.replace(macro, value, Qt::CaseInsensitive);
    }
    return text;
}

}  // namespace tb
