/*
 * Turns option values into the flat texts a saved configuration stores and back, and holds the
 * named values themselves. Writers append tokens, each ended by the separator; readers peel them
 * off the front of a working copy, so a writer and its reader have to keep the same order of
 * values. Nothing is escaped, so a value must not contain the separator itself.
 */
#include "importexport/ImpExpOptions.h"

#include "foundation/VariantConv.h"

namespace tb {

const QString& OptionSeparator()
{
    static const QString separator = QStringLiteral("~|[{|}--->{|}]|~");
    return separator;
}

const QString& NewLineMarker()
{
    static const QString marker = QStringLiteral("~|([NEWLINESYMBOL])|~");
    return marker;
}

QString JoinOptionTokens(const QStringList& AValues)
{
    // An empty value still takes its place: {"a", ""} gives "a", separator, separator, which reads
    // back as "a" and an empty token.
    QString text;
    for (const QString& value : AValues)
        text += value + OptionSeparator();
    return AValues.isEmpty() ? OptionSeparator() : text;
}

QString ExtractOptionToken(QString& AText)
{
    // An empty token and an exhausted text both come back empty; a caller that must tell them
    // apart looks at what is left in AText, as ReadImportRelationsOptionText does.
    const qsizetype at = AText.indexOf(OptionSeparator());
    if (at < 0) {
        QString rest = AText;
        AText.clear();
        return rest;
    }
    QString token = AText.left(at);
    AText.remove(0, at + OptionSeparator().size());
    return token;
}

bool OptionTextToBoolean(const QString& AText, bool ADefault)
{
    // Numbers are tried first, so "-1" and "2" are true and " 0 " is false. Blank text, or digits
    // too large for 64 bits, match neither a number nor a word and end at ADefault.
    const QString text = AText.trimmed();
    bool isNumber = false;
    const qlonglong number = text.toLongLong(&isNumber);
    if (isNumber)
        return number != 0;
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    return ADefault;
}

QString FormatSettingsToOptionText(const TFormatSettings& AValue)
{
    const auto character = [](QChar AChar) { return AChar.isNull() ? QString() : QString(AChar); };
    return JoinOptionTokens({character(AValue.DecimalSeparator),
        character(AValue.ThousandSeparator), character(AValue.DateSeparator),
        character(AValue.TimeSeparator), AValue.ShortDateFormat, AValue.LongDateFormat,
        AValue.ShortTimeFormat, AValue.LongTimeFormat});
}

void ReadFormatSettingsOptionText(const QString& AText, TFormatSettings& AValue)
{
    QString rest = AText;
    // Same order as in FormatSettingsToOptionText. A null separator was written there as an empty
    // token, so reading it leaves the character the target already has.
    QChar* separators[] = {&AValue.DecimalSeparator, &AValue.ThousandSeparator,
        &AValue.DateSeparator, &AValue.TimeSeparator};
    for (QChar* separator : separators)
        if (const QString token = ExtractOptionToken(rest); !token.isEmpty())
            *separator = token.at(0);
    QString* formats[] = {&AValue.ShortDateFormat, &AValue.LongDateFormat, &AValue.ShortTimeFormat,
        &AValue.LongTimeFormat};
    for (QString* format : formats)
        if (const QString token = ExtractOptionToken(rest); !token.isEmpty())
            *format = token;
}

QString ImportRelationsToOptionText(const TImportRelations& ARelations)
{
    QString text;
    for (auto it = ARelations.cbegin(); it != ARelations.cend(); ++it) {
        const QString& label = it.key();
        const TImportRelation& relation = it.value();
        QString expression = relation.Expression;
        // For label "Name", column 2, expression "a", CR LF, "b" and a set flag the tokens are
        // "Name", "2", "a" + marker + "b" and "-1". A lone LF is not replaced.
        expression.replace(QLatin1String("\r\n"), NewLineMarker());
        for (const QString& value : {label, QString::number(relation.CSVColumnIndex), expression,
                 relation.HasFieldValueMacro ? QStringLiteral("-1") : QStringLiteral("0")})
            text += value + OptionSeparator();
    }
    return text;
}

void ReadImportRelationsOptionText(const QString& AText, TImportRelations& ARelations)
{
    QString rest = AText;
    while (!rest.trimmed().isEmpty()) {
        // The four tokens are taken in separate statements because each call shortens rest. A
        // record cut off after its label still gives a relation, with column -1, an empty
        // expression and a false flag.
        const QString label = ExtractOptionToken(rest);
        TImportRelation relation;
        bool isNumber = false;
        const int column = ExtractOptionToken(rest).trimmed().toInt(&isNumber);
        relation.CSVColumnIndex = isNumber ? column : -1;
        relation.Expression = ExtractOptionToken(rest);
        relation.Expression.replace(NewLineMarker(), QLatin1String("\r\n"));
        relation.HasFieldValueMacro = OptionTextToBoolean(ExtractOptionToken(rest), false);
        ARelations.insert(label, relation);
    }
}

QString TOutPutOptions::TOption::AsString() const
{
    return VarToTextDef(Value, QString());
}

int TOutPutOptions::TOption::AsInteger() const
{
    return VarToIntDef(Value, 0);
}

bool TOutPutOptions::TOption::AsBoolean() const
{
    return VarToBoolDef(Value, false);
}

const TOutPutOptions::TOption& TOutPutOptions::GetOption(const QString& AName) const
{
    // Uses find, not operator[], so asking for an unknown name does not create it. The returned
    // reference survives writes of other options, but not Clear.
    const auto found = FOptionsList.find(AName);
    if (found == FOptionsList.end())
        throw EImpExpOptionNotFound(QStringLiteral("Option \"%1\" not found").arg(AName));
    return found->second;
}

bool TOutPutOptions::ContainsOption(const QString& AName) const
{
    return FOptionsList.find(AName) != FOptionsList.end();
}

void TOutPutOptions::SetOption(const QString& AName, const QVariant& AValue)
{
    FOptionsList[AName].Value = AValue;
}

QStringList TOutPutOptions::OptionNames() const
{
    QStringList names;
    // The map yields the names sorted, not in the order they were written.
    for (const auto& entry : FOptionsList)
        names.append(entry.first);
    return names;
}

TImportOutPutOptions::TImportOutPutOptions() : FOwnRelations(std::make_unique<TImportRelations>())
{
    // Makes the pointer usable from construction on; whoever redirects it has to keep the new
    // target alive while this object uses it.
    ImportRelations = FOwnRelations.get();
}

}  // namespace tb
