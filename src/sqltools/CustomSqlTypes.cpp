/*
 * Keeps the parameter values, relation kinds and run log that go with stored queries, and turns
 * values and log into text. A parameter name is read as a kind code and a short name, and
 * predefined parameters are matched on those two parts, while value lists compare the whole name.
 * SaveToBytes and LoadFromBytes hold the XML form of a value list, and its file, string and Assign
 * methods are built on them. The list of queries with their values wraps those strings in a second
 * Base64 layer. Values pass through ParamValueText on the way out, so they come back as strings.
 */
#include "sqltools/CustomSqlTypes.h"

#include "foundation/Exception.h"
#include "foundation/FileNames.h"
#include "foundation/TextUtils.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QLocale>
#include <QtCore/QSaveFile>
#include <QtCore/QXmlStreamReader>
#include <QtCore/QXmlStreamWriter>

namespace tb {

QString TParamKindList::GetParamKindCaption(const QString& AParamCode) const
{
    for (const TParamKind& kind : *this)
        if (kind.Code == AParamCode)
            return kind.Caption;
    return {};
}

QString MakeParamFullName(const QString& AKindCode, const QString& AShortName)
{
    return AKindCode + u'.' + AShortName;
}

// Splits at the first dot, or after four characters when there is none: "prod.id" and "prodid"
// both give "prod". A name without a dot and shorter than five characters has no room for both
// parts and gets "uknw".
QString ExtractParamKindCode(const QString& AParamName)
{
    const qsizetype dot = AParamName.indexOf(u'.');
    if (dot >= 0)
        return AParamName.left(dot);
    return AParamName.size() < 5 ? QStringLiteral("uknw") : AParamName.left(4);
}

// The counterpart of ExtractParamKindCode and bound to the same split: "prod.id" and "prodid" both
// give "id", and "prod.a.b" gives "a.b". Change the two together, or SameParamName stops matching
// the two spellings.
QString ExtractParamShortName(const QString& AParamName)
{
    const qsizetype dot = AParamName.indexOf(u'.');
    if (dot >= 0)
        return AParamName.mid(dot + 1);
    return AParamName.size() < 5 ? QString() : AParamName.mid(4);
}

bool SameParamName(const QString& A, const QString& B)
{
    return ExtractParamKindCode(A) == ExtractParamKindCode(B)
        && ExtractParamShortName(A) == ExtractParamShortName(B);
}

bool TPredefinedParamList::ContainsParam(const QString& AParamName) const
{
    for (const TPredefinedParam& param : *this)
        if (SameParamName(param.Name, AParamName))
            return true;
    return false;
}

// --- Parameter values -------------------------------------------------------------------------

qsizetype TParamValueList::Add(const TNameAndValue& AValue)
{
    // A name already present keeps its first value, and -1 reports the refusal; SetParamValue is
    // the way to overwrite.
    if (ContainsParam(AValue.Name))
        return -1;
    append(AValue);
    return size() - 1;
}

bool TParamValueList::ContainsParam(const QString& AParamName) const
{
    for (const TNameAndValue& entry : *this)
        if (entry.Name == AParamName)
            return true;
    return false;
}

// An invalid QVariant means either an unknown name or an entry without a value; ContainsParam
// tells which.
QVariant TParamValueList::GetParamValue(const QString& AParamName) const
{
    for (const TNameAndValue& entry : *this)
        if (entry.Name == AParamName)
            return entry.Value;
    return {};
}

void TParamValueList::SetParamValue(const QString& AParamName, const QVariant& AValue)
{
    for (TNameAndValue& entry : *this) {
        if (entry.Name == AParamName) {
            entry.Value = AValue;
            return;
        }
    }
    append({AParamName, AValue});
}

void TParamValueList::RemoveParam(const QString& AParamName)
{
    removeIf([&](const TNameAndValue& entry) { return entry.Name == AParamName; });
}

// Only names already in this list take a value; further names in AList are not added, and entries
// that AList lacks keep what they had.
void TParamValueList::SetValuesFromList(const TParamValueList& AList)
{
    for (TNameAndValue& entry : *this)
        if (AList.ContainsParam(entry.Name))
            entry.Value = AList.GetParamValue(entry.Name);
}

QStringList TParamValueList::Names() const
{
    QStringList names;
    for (const TNameAndValue& entry : *this)
        names << entry.Name;
    return names;
}

// The copy is not exact: entries whose text is empty are dropped, and dates, numbers and booleans
// arrive as strings. AList must be another list, because this one is cleared before AList is read.
void TParamValueList::Assign(const TParamValueList& AList)
{
    // Through the string form, as a copy kept in settings would travel.
    clear();
    LoadFromBytes(AList.SaveToBytes());
}

// Dates and floating-point numbers follow the default locale, so 1.5 may become "1,5", and the
// text depends on the machine's settings.
QString ParamValueText(const QVariant& AValue)
{
    if (AValue.isNull() || !AValue.isValid())
        return {};
    switch (AValue.typeId()) {
    case QMetaType::Bool:
        return AValue.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::QDate:
        return QLocale().toString(AValue.toDate(), QLocale::ShortFormat);
    case QMetaType::QDateTime:
        return QLocale().toString(AValue.toDateTime(), QLocale::ShortFormat);
    case QMetaType::Double:
    case QMetaType::Float:
        // Fifteen significant digits keep 0.1 as 0.1 instead of showing the binary rounding error
        // that 17 digits would bring out.
        return QLocale().toString(AValue.toDouble(), 'g', 15);
    default:
        return AValue.toString();
    }
}

QByteArray TParamValueList::SaveToBytes() const
{
    QByteArray bytes;
    QXmlStreamWriter writer(&bytes);
    writer.setAutoFormatting(false);
    writer.writeStartDocument(QStringLiteral("1.0"));
    writer.writeStartElement(QStringLiteral("paramvalues"));
    for (const TNameAndValue& entry : *this) {
        const QString text = ParamValueText(entry.Value);
        // Null values and empty strings are both left out, so neither name is in the list after
        // loading.
        if (text.isEmpty())
            continue;
        writer.writeStartElement(QStringLiteral("param"));
        writer.writeAttribute(QStringLiteral("name"), entry.Name);
        writer.writeCharacters(text);
        writer.writeEndElement();
    }
    writer.writeEndElement();
    writer.writeEndDocument();
    // The writer gives no encoding declaration of its own choosing and
    // ends with a line break: the file is one line with UTF-8 declared.
    QByteArray result = bytes.trimmed();
    const QByteArray plain = "<?xml version=\"1.0\"?>";
    // A declaration that already names an encoding does not match this prefix and stays as it is.
    if (result.startsWith(plain))
        result.replace(0, plain.size(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    return result;
}

// Entries are gathered in a separate list and taken over only once the whole document has parsed.
// On malformed XML the method throws and this list is left empty.
void TParamValueList::LoadFromBytes(const QByteArray& ABytes)
{
    clear();
    QXmlStreamReader reader(ABytes);
    TParamValueList read;
    // Counts the open elements: the root is at 1 and the parameters are at 2.
    int depth = 0;
    bool inRoot = false;
    bool rootDone = false;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            ++depth;
            // With a root of another name nothing is read and the list ends up empty without an
            // error. The root's children are accepted whatever their tag is called.
            if (depth == 1 && !rootDone && reader.name() == QLatin1String("paramvalues")) {
                inRoot = true;
            } else if (depth == 2 && inRoot) {
                const QString name = reader.attributes().value(QStringLiteral("name")).toString();
                const QString text = reader.readElementText(QXmlStreamReader::IncludeChildElements);
                // readElementText has already consumed the end tag, so the branch below does not
                // see it. Without this step the next parameter would count as depth 3 and be
                // ignored.
                --depth;
                if (!name.isEmpty())
                    read.Add(name, text.isEmpty() ? QVariant() : QVariant(text));
            }
        } else if (reader.isEndElement()) {
            if (depth == 1 && inRoot) {
                inRoot = false;
                rootDone = true;
            }
            --depth;
        }
    }
    if (reader.hasError())
        throw EInvalidArgument(QStringLiteral("The parameter file is not a valid XML document: ")
            + reader.errorString());
    *this = read;
}

// QSaveFile writes beside the target and replaces it only in commit, so a failed save leaves the
// earlier file intact.
void TParamValueList::SaveToFile(const QString& AFileName) const
{
    QSaveFile file(AFileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(SaveToBytes()) < 0 || !file.commit())
        throw EInOutError(QStringLiteral("Cannot write the file %1: %2")
                              .arg(QDir::toNativeSeparators(AFileName), file.errorString()));
}

void TParamValueList::LoadFromFile(const QString& AFileName)
{
    clear();
    QFile file(AFileName);
    // A missing file is a normal case and gives an empty list; a file that exists but cannot be
    // opened throws.
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Cannot read the file %1: %2")
                              .arg(QDir::toNativeSeparators(AFileName), file.errorString()));
    LoadFromBytes(file.readAll());
}

QString TParamValueList::SaveToString() const
{
    return QString::fromLatin1(SaveToBytes().toBase64());
}

void TParamValueList::LoadFromString(const QString& AString)
{
    // Blank text is not an error and leaves the present entries alone, whereas LoadFromFile clears
    // the list first.
    if (AString.trimmed().isEmpty())
        return;
    LoadFromBytes(QByteArray::fromBase64(AString.trimmed().toLatin1()));
}

// The pointer leads into the list's own entry, so it must not be kept across changes to the list.
// Names are compared with case.
TParamValueList* TCustomSqlToParamValuesList::GetParamValues(const QString& ACustomSqlName)
{
    for (TCustomSqlToParamValues& entry : *this)
        if (entry.CustomSqlName == ACustomSqlName)
            return &entry.ParamValues;
    return nullptr;
}

// Writes one "name=values" line per query. The values are Base64 already, so they bring no line
// breaks of their own into the text.
QString TCustomSqlToParamValuesList::SaveToString() const
{
    QString text;
    for (const TCustomSqlToParamValues& entry : *this)
        text +=
            entry.CustomSqlName + u'=' + entry.ParamValues.SaveToString() + QStringLiteral("\r\n");
    return QString::fromLatin1(text.trimmed().toLocal8Bit().toBase64());
}

void TCustomSqlToParamValuesList::LoadFromString(const QString& AString)
{
    clear();
    // Must use the same local 8-bit encoding that SaveToString wrote, or names beyond ASCII would
    // change.
    const QString text =
        QString::fromLocal8Bit(QByteArray::fromBase64(AString.trimmed().toLatin1()));
    for (const QString& line : text.split(u'\n')) {
        if (line.trimmed().isEmpty())
            continue;
        // Only the first "=" separates, since Base64 padding may put more of them at the end. A
        // line without one is a query name with no values.
        const qsizetype eq = line.indexOf(u'=');
        TCustomSqlToParamValues entry;
        entry.CustomSqlName = eq < 0 ? line.trimmed() : line.left(eq);
        // The split at "\n" leaves the "\r" of each line end behind, which the trim removes.
        if (eq >= 0)
            entry.ParamValues.LoadFromString(line.mid(eq + 1).trimmed());
        append(entry);
    }
}

void TCustomSqlToParamValuesList::Assign(const TCustomSqlToParamValuesList* AList)
{
    // Null leaves the present entries as they are.
    if (!AList)
        return;
    LoadFromString(AList->SaveToString());
}

// --- Relations ------------------------------------------------------------------------------

QString TCustomSqlRelationInfo::GetPredefinedParamCaption(const QString& AName) const
{
    for (const TPredefinedParam& param : PredefinedParams)
        if (SameParamName(param.Name, AName))
            return param.Caption;
    return {};
}

QString TCustomSqlRelationInfo::GlyphName() const
{
    switch (CustomSqlRelation) {
    case csrProducts:
        return QStringLiteral("custom_sql_prod");
    case csrCategories:
        return QStringLiteral("custom_sql_cat");
    case csrCustomers:
        return QStringLiteral("custom_sql_cust");
    case csrOrders:
        return QStringLiteral("custom_sql_ord");
    case csrAfterImportProducts:
        return QStringLiteral("custom_sql_prod_import");
    // Relations without a picture of their own share the plain one, so a new kind works here
    // without a case.
    default:
        return QStringLiteral("custom_sql_simple");
    }
}

TCustomSqlRelationInfo* TCustomSqlRelationInfoList::FindInfo(TCustomSqlRelation ARelation) const
{
    for (const auto& info : *this)
        if (info->CustomSqlRelation == ARelation)
            return info.get();
    return nullptr;
}

// Each info is allocated on its own, so the returned pointer stays valid when the list grows; the
// list owns it. Duplicates are not checked, and FindInfo returns the first match.
TCustomSqlRelationInfo* TCustomSqlRelationInfoList::Add(
    TCustomSqlRelation ARelation, const QString& ACaption)
{
    push_back(std::make_unique<TCustomSqlRelationInfo>(ARelation, ACaption));
    return back().get();
}

// --- The run log ------------------------------------------------------------------------------

void TCustomSqlLog::AddToStrings(QStringList& AStrings, bool AShortSql) const
{
    // Each run gives three entries: a comment line with the start time, the statement, and the
    // result, even when that is empty.
    for (const TCustomSqlLogItem& item : *this) {
        AStrings << QStringLiteral("/*---------------- ")
                + QLocale().toString(item.StartTime, QLocale::ShortFormat)
                + QStringLiteral(" ------------------*/");
        AStrings << (AShortSql ? CompactText(item.Sql, 100) : item.Sql);
        AStrings << item.Result;
    }
}

QString TCustomSqlLog::ToString() const
{
    QStringList lines;
    AddToStrings(lines, false);
    return lines.join(QStringLiteral("\r\n"));
}

bool TCustomSqlLog::HasError() const
{
    // A failure is known only by its result text starting with exactly this marker, so code that
    // records errors must keep the prefix.
    for (const TCustomSqlLogItem& item : *this)
        if (item.Result.startsWith(QLatin1String("/*Error:")))
            return true;
    return false;
}

}  // namespace tb
