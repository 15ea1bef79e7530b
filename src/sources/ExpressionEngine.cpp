/*
 * Evaluates SQL expressions by letting the local server run them as a SELECT. Execute normalizes
 * the text, PrepareStatement replaces macros by quoted, escaped values, and a restricted session,
 * opened on first need and kept, computes the result. NextToken cuts the text into quoted and
 * unquoted runs, and macros count only in unquoted ones. Expression and scan position are members
 * which Execute, CollectUsedMacroIndexes and IsExprContainsMacro overwrite, so these calls must
 * not overlap on one engine. Macro names and values are two lists matched by position. A field
 * macro without a value makes the prepared text itself the result.
 */
#include "sources/ExpressionEngine.h"

#include "db/ConnectionSetup.h"
#include "db/SqlUtils.h"
#include "db/TbConnectionHooks.h"
#include "foundation/Log.h"
#include "foundation/LogFacade.h"
#include "foundation/SharedTexts.h"
#include "foundation/TextHelpers.h"
#include "importexport/RegionalDataConverter.h"
#include "platform/localserver/LocalServer.h"
#include "settings/CustomManagerSettings.h"
#include "settings/ManagerSettings.h"
#include "settings/SecretStore.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>

namespace tb {

namespace {

const QString kExpressionSecretKey = QStringLiteral("ExpressionAccountSecret");
const QString kExpressionTimeLimitKey = QStringLiteral("ExpressionStatementTimeLimit");
constexpr int kExpressionShownLength = 50;

// Index names compare without regard to case.
qsizetype ExpressionIndexOf(const QStringList& ANames, const QString& AName)
{
    // The first match wins when a name occurs twice, and -1 means not found.
    for (qsizetype i = 0; i < ANames.size(); ++i)
        if (ANames.at(i).compare(AName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool IsQuoteChar(QChar c)
{
    return c == QLatin1Char('\'') || c == QLatin1Char('"');
}

bool IsFloatFieldType(TFieldType t)
{
    return t == ftFloat || t == ftCurrency || t == ftBCD;
}

// A number or date as a locale-free text; anything else its own text.
QString ExpressionVariantText(const QVariant& AValue)
{
    // Null becomes an empty text, so PrepareStatement puts '' into the SQL and not the keyword
    // NULL.
    if (!AValue.isValid() || AValue.isNull())
        return {};
    switch (AValue.typeId()) {
    case QMetaType::Bool:
        return AValue.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::UShort:
        return QString::number(AValue.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return QString::number(AValue.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return FloatToSQLText(AValue.toDouble());
    case QMetaType::QDate:
        return DateToSQLText(AValue.toDate());
    // Only the date is kept; the time of day is dropped.
    case QMetaType::QDateTime:
        return DateToSQLText(AValue.toDateTime().date());
    default:
        return AValue.toString();
    }
}

}  // namespace

// Returns the password of the restricted database account, creating one when the settings hold no
// reference or the secret store cannot fetch it. The settings hold only what the store hands back,
// not the password itself.
QString ExpressionAccountPassword()
{
    TCustomManagerSettings& settings = ManagerSettings();
    const QString reference = settings.GetSettings(kExpressionSecretKey);
    if (TSecretStore::isReference(reference)) {
        try {
            return settings.SecretStore().fetch(reference);
        } catch (const ESecretError& e) {
            // The account's password is set again at every start, so a lost
            // one is only replaced.
            LogException(e, QStringLiteral("ExpressionAccountPassword"));
        }
    }
    // 192 bits from the system's secure generator.
    const QString password = SecureRandomHex(24);
    // The old reference is passed along with the new password, and the store's answer is saved at
    // once so that the next start finds the same secret.
    const QString stored = settings.SecretStore().store(reference, password);
    settings.SetSettings(kExpressionSecretKey, stored);
    settings.SaveGlobalValueToRegistry(kExpressionSecretKey);
    return password;
}

// The connection object is made here but not opened; Execute does that when first needed. With the
// default names a column macro reads [CSV_COL(3)].
TExpressionEngine::TExpressionEngine()
    : FEmbeddedConnection(std::make_unique<TMySqlConnection>()),
      FMacroValueNameSufix(QStringLiteral(")]")),
      FFieldValueMacroName(QStringLiteral("[FIELD_VALUE]")),
      FMacroValueNamePrefix(QStringLiteral("[CSV_COL("))
{
}

TExpressionEngine::~TExpressionEngine() = default;

void TExpressionEngine::SetMacroIndexCountIfNumeric(int AMacroCount)
{
    // Names run from 1, so a count of 3 gives "1", "2" and "3", and zero or less leaves no names.
    // Values already set stay at their positions.
    FMacroIndexNamesList.clear();
    for (int i = 1; i <= AMacroCount; ++i)
        FMacroIndexNamesList.append(QString::number(i));
}

bool TExpressionEngine::SetMacroValue(const QString& AMacroIndex, const QString& AValue)
{
    const qsizetype index = ExpressionIndexOf(FMacroIndexNamesList, AMacroIndex);
    if (index < 0)
        return false;
    // The values list may be shorter than the names, so it is filled up with empty texts: setting
    // the third name first creates two blanks before it.
    while (FMacroValuesList.size() <= index)
        FMacroValuesList.append(QString());
    FMacroValuesList[index] = AValue;
    return true;
}

QString TExpressionEngine::MacroValue(const QString& AMacroIndex) const
{
    // An unknown name and a known one without a value both give an empty text.
    const qsizetype index = ExpressionIndexOf(FMacroIndexNamesList, AMacroIndex);
    return index >= 0 && index < FMacroValuesList.size() ? FMacroValuesList.at(index) : QString();
}

void TExpressionEngine::SetFieldValue(const QVariant& AValue)
{
    FFieldValue = AValue;
    // The flag is separate from the value because a null value that was given is replaced by '',
    // while one never given leaves the macro in the text.
    FFieldValueSpecified = true;
}

QString TExpressionEngine::ResultAsString() const
{
    return ExpressionVariantText(FResultValue);
}

qint64 TExpressionEngine::ResultAsInteger() const
{
    // A double is rounded to the nearest whole number, so 2.6 gives 3. A text must be a whole
    // number once trimmed: "12" gives 12, but "12.5" or a word gives 0.
    if (FResultValue.typeId() == QMetaType::Double)
        return qRound64(FResultValue.toDouble());
    if (FResultValue.typeId() == QMetaType::QString)
        return FResultValue.toString().trimmed().toLongLong();
    return FResultValue.toLongLong();
}

double TExpressionEngine::ResultAsFloat() const
{
    // Text is read with a decimal point whatever the system's locale, and gives 0 when it is no
    // number.
    return FResultValue.typeId() == QMetaType::QString
        ? FResultValue.toString().trimmed().toDouble()
        : FResultValue.toDouble();
}

QString TExpressionEngine::Normalized(const QString& AExpression)
{
    // Trimming comes first so that an equals sign after leading blanks is found. Just one is
    // removed: " =1+1" becomes "1+1".
    QString text = AExpression.trimmed();
    if (text.startsWith(QLatin1Char('=')))
        text.remove(0, 1);
    return text;
}

// Gives the next run of FExpression from FLastPos, either one quoted literal with its quotes or
// everything up to the next quote. The expression CONCAT('a', b) yields CONCAT( then 'a' then , b)
// in turn. Callers set FLastPos to 0 first; -1 marks the end. A doubled quote needs no special
// case: 'it''s' comes out as two quoted runs, 'it' and 's', which are copied side by side.
bool TExpressionEngine::NextToken(TToken& AToken)
{
    const qsizetype n = FExpression.size();
    if (FLastPos < 0 || FLastPos >= n)
        return false;
    const qsizetype start = FLastPos;
    const QChar first = FExpression.at(start);
    // A quote that is never closed keeps this value, so the rest of the text counts as quoted and
    // no macro in it is replaced.
    qsizetype end = n;
    if (IsQuoteChar(first)) {
        // To the next quote of the same kind that no odd run of backslashes
        // (counted back no further than the opening quote) escapes.
        for (qsizetype j = start + 1; j < n; ++j) {
            if (FExpression.at(j) != first)
                continue;
            // In 'a\'b' the middle quote follows one backslash and is passed over; in 'a\\' the
            // last quote follows two, which are an escaped backslash, and closes the literal.
            qsizetype slashes = 0;
            for (qsizetype k = j - 1; k > start && FExpression.at(k) == QLatin1Char('\\'); --k)
                ++slashes;
            if (slashes % 2 == 0) {
                end = j + 1;
                break;
            }
        }
        AToken.quoted = true;
    } else {
        for (qsizetype j = start; j < n; ++j)
            if (IsQuoteChar(FExpression.at(j))) {
                end = j;
                break;
            }
        AToken.quoted = false;
    }
    AToken.start = start;
    AToken.length = end - start;
    FLastPos = end < n ? end : -1;
    return true;
}

// Gives the escaped text of a column macro from the values list, without the surrounding quotes,
// which PrepareStatement adds. The type decides whether the entry is first brought into a
// locale-free number form.
QString TExpressionEngine::ValueListText(const QString& AIndexName, TFieldType AExplicitType,
    bool AHasExplicitType, TFieldType AFieldType) const
{
    const qsizetype position = ExpressionIndexOf(FMacroIndexNamesList, AIndexName);
    // A list shorter than the names: the literal of a pair of double quotes,
    // as stored configurations expect.
    if (position < 0 || position >= FMacroValuesList.size())
        return QStringLiteral("\"\"");
    const QString entry = FMacroValuesList.at(position);
    TFieldType type = AExplicitType;
    // A type written in the macro takes precedence. Otherwise the field's type applies, and the
    // event may replace it for this column.
    if (!AHasExplicitType) {
        type = AFieldType;
        if (FOnGetMacroValueTypeEvent)
            FOnGetMacroValueTypeEvent(AIndexName, type);
    }
    QString text = entry;
    try {
        if (isIntegerFieldType(type))
            text = QString::number(TryConvertToInteger(entry));
        else if (IsFloatFieldType(type))
            text = FloatToSQLText(TryConvertToFloat(entry));
    } catch (const std::exception&) {
        text = entry;  // a value that does not convert is used as it stands
    }
    return EscapeMySQLString(text);
}

// Builds FResultStringExpression from FExpression by copying quoted runs unchanged and replacing
// macros elsewhere. With the value 5 in column 3, "[CSV_COL(3)] * 2" becomes "'5' * 2". ACollect
// receives the name of each column macro replaced, repeats included.
TExpressionExecuteResult TExpressionEngine::PrepareStatement(
    TFieldType AFieldType, QStringList* ACollect)
{
    FResultStringExpression.clear();
    FLastPos = 0;
    TExpressionExecuteResult result = eerExecuted;
    QString& out = FResultStringExpression;
    const QString& prefix = FMacroValueNamePrefix;
    const QString& suffix = FMacroValueNameSufix;
    const QString& fieldMacro = FFieldValueMacroName;
    TToken token;
    while (NextToken(token)) {
        const QStringView run = QStringView(FExpression).mid(token.start, token.length);
        // Text inside quotes is the user's own literal, so something that looks like a macro there
        // stays as typed.
        if (token.quoted) {
            out += run;
            continue;
        }
        qsizetype p = 0;
        while (p < run.size()) {
            // A prefix counts only when the suffix follows in the same run; otherwise it is
            // treated as ordinary text.
            qsizetype pre = prefix.isEmpty() ? -1 : run.indexOf(prefix, p);
            const qsizetype suf = pre >= 0 ? run.indexOf(suffix, pre + prefix.size()) : -1;
            if (suf < 0 || suffix.isEmpty())
                pre = -1;
            // After one field macro has been left standing, the others need no search: they pass
            // through with the surrounding text.
            const qsizetype fv =
                result != eerPreparedSQL && !fieldMacro.isEmpty() ? run.indexOf(fieldMacro, p) : -1;
            if (pre < 0 && fv < 0) {
                out += run.mid(p);
                break;
            }
            // The macro further left is handled first, so the output keeps the order of the text.
            // Only the source run is searched, so a value that itself contains a macro is inserted
            // as data and not expanded.
            if (pre >= 0 && (fv < 0 || pre < fv)) {
                out += run.mid(p, pre - p);
                const QString inner =
                    run.mid(pre + prefix.size(), suf - pre - prefix.size()).toString();
                // The part after the first comma is the type: "3,int" is column 3 as an integer.
                const qsizetype comma = inner.indexOf(QLatin1Char(','));
                const QString name = comma >= 0 ? inner.left(comma) : inner;
                bool hasType = false;
                TFieldType explicitType = ftUnknown;
                if (comma >= 0) {
                    const QString kind = inner.mid(comma + 1).trimmed().toLower();
                    // Set for an unrecognized type word too; the type is then ftUnknown and the
                    // field's type is not used instead.
                    hasType = true;
                    if (kind == QLatin1String("string"))
                        explicitType = ftString;
                    else if (kind == QLatin1String("int"))
                        explicitType = ftInteger;
                    else if (kind == QLatin1String("float"))
                        explicitType = ftFloat;
                }
                // The name must be in the index list even when an event supplies the values, so a
                // mistyped column is reported before anything reaches the server.
                if (!FMacroIndexNamesList.contains(name, Qt::CaseInsensitive)) {
                    FLastErrorMessage = SharedCVFmt(
                        QStringLiteral("csCannotFindValueForMacro"), {prefix + inner + suffix});
                    return eerError;
                }
                QString value;
                // With the event set, the values list, the macro's type and the field's type play
                // no part; the returned value is written in its own form.
                if (FOnGetMacroValueEvent)
                    value = EscapeMySQLString(ExpressionVariantText(FOnGetMacroValueEvent(name)));
                else
                    value = ValueListText(name, explicitType, hasType, AFieldType);
                if (ACollect != nullptr)
                    ACollect->append(name);
                // Every value goes in as a quoted string, numbers too, and the server converts it
                // where the expression calculates.
                out += QLatin1Char('\'') + value + QLatin1Char('\'');
                p = suf + suffix.size();
            } else if (FFieldValueSpecified) {
                out += run.mid(p, fv - p);
                out += QLatin1Char('\'') + EscapeMySQLString(ExpressionVariantText(FFieldValue))
                    + QLatin1Char('\'');
                p = fv + fieldMacro.size();
            } else {
                out += run.mid(p, fv + fieldMacro.size() - p);
                // The field macro stays in the text for the caller to fill in. Column macros after
                // it are still replaced.
                result = eerPreparedSQL;
                p = fv + fieldMacro.size();
            }
        }
    }
    return result;
}

void TExpressionEngine::OpenSession()
{
    ITbLocalServer* server = LocalServer();
    // Execute catches this and reports it as a failed evaluation.
    if (server == nullptr)
        throw TLocalServerError(QStringLiteral("The local server is not available"));
    FEmbeddedConnection->connect(
        server->RestrictedSessionOptions(kExpressionAccountName, ExpressionAccountPassword()));
    // The server's own lenient mode, set here rather than trusted: the
    // escaping of the values relies on it (no NO_BACKSLASH_ESCAPES).
    FEmbeddedConnection->execute(QStringLiteral("SET SESSION sql_mode = %1")
                                     .arg(FEmbeddedConnection->quoteString(TLocalServer::SqlMode)));
    // At least one second is enforced, because the server takes 0 as no limit at all and an
    // endless expression would then block the caller.
    const int limit = qMax(1, ManagerSettings().GetIntegerSettings(kExpressionTimeLimitKey));
    FEmbeddedConnection->execute(QStringLiteral("SET SESSION max_statement_time = %1").arg(limit));
}

// Runs one expression and keeps its value and type for the Result methods. The answer eerExecuted
// means a value was computed, eerPreparedSQL that FResultValue holds SQL text with the field macro
// still in it, and eerError that LastErrorMessage tells why.
TExpressionExecuteResult TExpressionEngine::Execute(
    const QString& AExpression, TFieldType AFieldType, QStringList* ACollectUsedMacroIndexes)
{
    FLastErrorMessage.clear();
    if (ACollectUsedMacroIndexes != nullptr)
        ACollectUsedMacroIndexes->clear();
    const QString text = Normalized(AExpression);
    // A blank expression counts as executed without touching the server, and the earlier result
    // stays.
    if (AExpression.trimmed().isEmpty())
        return eerExecuted;
    FExpression = text;
    const TExpressionExecuteResult prepared =
        PrepareStatement(AFieldType, ACollectUsedMacroIndexes);
    if (prepared == eerError)
        return eerError;
    if (prepared == eerPreparedSQL) {
        FResultValueType = ftString;
        FResultValue = FResultStringExpression;
        return eerPreparedSQL;
    }
    try {
        // Opening inside the try makes a server that is missing or refuses the login an ordinary
        // eerError.
        if (!FEmbeddedConnection->isConnected())
            OpenSession();
        // Only the first column of the first row counts, so the expression "1, 2" gives 1. A query
        // without rows, possible when the expression brings its own FROM, gives a null value with
        // the column's type.
        const auto rows =
            FEmbeddedConnection->query(QStringLiteral("SELECT ") + FResultStringExpression);
        if (rows->columnCount() > 0) {
            FResultValueType = rows->fields().at(0).dataType();
            FResultValue = rows->rowCount() > 0 ? rows->value(0, 0) : QVariant();
        } else {
            FResultValueType = ftUnknown;
            FResultValue = QVariant();
        }
        return eerExecuted;
    } catch (const std::exception& e) {
        // A session that broke (or never opened) is made anew next time.
        const auto* error = dynamic_cast<const TMySqlError*>(&e);
        // An error the server reported, such as a syntax mistake, leaves the session usable, and
        // keeping it saves a new login for the next expression.
        if (error == nullptr || !error->isServerError())
            FEmbeddedConnection->close();
        QString shown = FResultStringExpression;
        // The message shows the text after replacement, so long column values are cut to keep it
        // readable.
        if (shown.size() > kExpressionShownLength)
            shown = shown.left(kExpressionShownLength) + QStringLiteral("...");
        FLastErrorMessage =
            SharedCVFmt(QStringLiteral("csCannotEvaluateExpression"), {shown, ExceptionText(e)});
        return eerError;
    }
}

// Lists the column macros of an expression without evaluating it. Names are not checked against
// the index list, and one used twice is listed twice.
void TExpressionEngine::CollectUsedMacroIndexes(
    const QString& AExpression, QStringList* AUsedMacroIndexes)
{
    if (AExpression.isEmpty() || AUsedMacroIndexes == nullptr)
        return;
    try {
        FExpression = Normalized(AExpression);
        FLastPos = 0;
        AUsedMacroIndexes->clear();
        const QString& prefix = FMacroValueNamePrefix;
        const QString& suffix = FMacroValueNameSufix;
        // Searching for an empty prefix would match everywhere, so nothing is collected then.
        if (prefix.isEmpty() || suffix.isEmpty())
            return;
        TToken token;
        while (NextToken(token)) {
            if (token.quoted)
                continue;
            const QStringView run = QStringView(FExpression).mid(token.start, token.length);
            qsizetype p = 0;
            while (true) {
                const qsizetype pre = run.indexOf(prefix, p);
                if (pre < 0)
                    break;
                // The suffix is looked for behind the prefix, and without one the rest of this run
                // holds no complete macro.
                const qsizetype suf = run.indexOf(suffix, pre + prefix.size());
                if (suf < 0)
                    break;
                AUsedMacroIndexes->append(
                    run.mid(pre + prefix.size(), suf - pre - prefix.size()).toString());
                p = suf + suffix.size();
            }
        }
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TExpressionEngine.CollectUsedMacroIndexes"));
    }
}

bool TExpressionEngine::IsExprContainsFieldValueMacro(const QString& AExpression)
{
    return IsExprContainsMacro(AExpression, FFieldValueMacroName);
}

bool TExpressionEngine::IsExprContainsMacro(const QString& AExpression, const QString& AMacro)
{
    if (AExpression.isEmpty() || AMacro.isEmpty())
        return false;
    // The text is taken as given, since a leading equals sign does not affect the search.
    FExpression = AExpression;
    FLastPos = 0;
    TToken token;
    while (NextToken(token))
        if (!token.quoted
            && QStringView(FExpression).mid(token.start, token.length).contains(AMacro))
            return true;
    return false;
}

// Tests an expression by really running it with blank inputs, so an error that depends on actual
// values can go unnoticed. The inputs and the result type are put back afterwards.
bool TExpressionEngine::IsExpressionValide(const QString& AExpression)
{
    const QStringList savedValues = FMacroValuesList;
    const QVariant savedFieldValue = FFieldValue;
    const bool savedSpecified = FFieldValueSpecified;
    const TFieldType savedType = FResultValueType;
    FFieldValue = QString();
    // Without a field value Execute would answer eerPreparedSQL, and each expression with a field
    // macro would count as invalid.
    FFieldValueSpecified = true;
    // One blank per name makes every listed column resolve to ''. An event for macro values is
    // still asked first if one is set.
    FMacroValuesList = QStringList(FMacroIndexNamesList.size(), QString());
    const bool valid = Execute(AExpression) == eerExecuted;
    FResultValueType = savedType;
    FFieldValue = savedFieldValue;
    FFieldValueSpecified = savedSpecified;
    FMacroValuesList = savedValues;
    return valid;
}

bool TExpressionEngine::ShowEditor(QObject* AParent, const TExpressionEditorTexts* ATexts)
{
    // A copy goes to the editor because anything it evaluates through this engine overwrites
    // FExpression. The edited text is taken over only when the user confirms.
    QString text = FExpression;
    if (!ShowEditorForString(text, AParent, ATexts))
        return false;
    FExpression = text;
    return true;
}

bool TExpressionEngine::ShowEditorForString(
    QString& AExpression, QObject* AParent, const TExpressionEditorTexts* ATexts)
{
    const QStringList savedValues = FMacroValuesList;
    try {
        IExpressionEditorFactory* editor = ExpressionEditorFactory();
        // Without a registered editor, as in a run without windows, this is the same as
        // cancelling.
        if (editor == nullptr)
            return false;
        // This lets an expression with the field macro be evaluated while the editor is open, with
        // '' in its place.
        if (!FFieldValueSpecified)
            SetFieldValue(QVariant());
        // One blank per name is added behind the existing values, so every name has an entry even
        // when the list was empty or short.
        for (qsizetype i = 0; i < FMacroIndexNamesList.size(); ++i)
            FMacroValuesList.append(QString());
        QString text = AExpression;
        const bool ok = editor->ShowExpressionEditor(*this, text, AParent, ATexts);
        // Values tried out in the editor are discarded on confirming, on cancelling and, below, on
        // an exception.
        FMacroValuesList = savedValues;
        if (ok)
            AExpression = text;
        return ok;
    } catch (const std::exception& e) {
        FMacroValuesList = savedValues;
        LogException(e, QStringLiteral("TExpressionEngine.ShowEditor()"));
        return false;
    }
}

}  // namespace tb
