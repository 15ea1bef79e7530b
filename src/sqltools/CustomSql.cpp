/*
 * Keeps one named SQL query with its text file and parameter values, and runs it against the store
 * database. The text is read on first use and written back with its encoding and an optional
 * leading "#n" line for the relation. A run expands the table prefix, splits the text into
 * statements, collects their placeholders, obtains and checks the values, builds all final texts
 * and only then sends them one by one. The parameter lists, the log and the open result belong to
 * the object and are replaced by each run. The parameter dialog, wait splash and connection source
 * are process-wide callbacks, shared by all queries.
 */
#include "sqltools/CustomSql.h"

#include "app/DataRelatedMethods.h"
#include "db/TbConnection.h"
#include "foundation/FileNames.h"
#include "foundation/LogFacade.h"
#include "foundation/ServiceInterfaces.h"
#include "foundation/TextFileEncoding.h"
#include "platform/mysql/MySqlConnection.h"
#include "platform/sql/SqlScriptSplitter.h"
#include "platform/sql/SqlTokenizer.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLocale>
#include <QtCore/QRegularExpression>
#include <QtCore/QSaveFile>

namespace tb {

namespace {

// The callback lives in a local static, made on first use, so a setter may be called at any point
// of the start-up without depending on the order in which globals are initialised.
TCustomSqlParamsAsk& CustomSqlParamsAskSlot()
{
    static TCustomSqlParamsAsk ask;
    return ask;
}

TCustomSqlWaitSplash& CustomSqlWaitSplashSlot()
{
    static TCustomSqlWaitSplash splash;
    return splash;
}

TCustomSqlConnectionSource& CustomSqlConnectionSlot()
{
    static TCustomSqlConnectionSource source;
    return source;
}

// One placeholder of a statement: where it stands in the text and its name
// without backquotes.
struct TCustomSqlPlaceholder {
    // Position is the index of the mark itself, and Length runs from it to the end of the name,
    // backquotes included: ":`prod.id`" has length 10.
    qsizetype Position = 0;
    qsizetype Length = 0;
    QString Name;
    // True for the "&" mark: the value is pasted into the text as it is, while a ":" value is
    // quoted as a string.
    bool Macro = false;
};

// The placeholder positions refer to this Text and rise from first to last. Execute relies on both
// when it copies the pieces between them, so Text must not change after the scan.
struct TCustomSqlStatementText {
    QString Text;
    QList<TCustomSqlPlaceholder> Placeholders;
};

// ":name", ":kind.name", ":`kind.name`" and the same after "&", outside
// strings and comments. ":=" and "&&" are operators, not placeholders.
QList<TCustomSqlPlaceholder> FindCustomSqlPlaceholders(const QString& AText)
{
    QList<TCustomSqlPlaceholder> found;
    const QList<TSqlToken> tokens = TSqlTokenizer::tokenize(AText, false);
    for (qsizetype i = 0; i + 1 < tokens.size(); ++i) {
        const TSqlToken& mark = tokens.at(i);
        if (!(mark.isSymbol(':') || mark.isSymbol('&')))
            continue;
        // Keeps the second character of "&&" from being read as the start of a macro in "a &&b".
        if (i > 0 && (tokens.at(i - 1).isSymbol('&') || tokens.at(i - 1).isSymbol(':')))
            continue;
        const TSqlToken& first = tokens.at(i + 1);
        // The name must touch its mark; ": name" with a space is left as it stands.
        if (first.position != mark.position + 1)
            continue;
        TCustomSqlPlaceholder placeholder;
        placeholder.Position = mark.position;
        placeholder.Macro = mark.isSymbol('&');
        if (first.kind == TSqlTokenKind::QuotedIdentifier && first.closed) {
            placeholder.Name = first.unquoted();
            placeholder.Length = first.position + first.text.size() - mark.position;
            i += 1;
        } else if (first.kind == TSqlTokenKind::Word) {
            QString name = first.text.toString();
            qsizetype end = first.position + first.text.size();
            qsizetype last = i + 1;
            // One dotted part is joined when the dot and the second word follow without a gap. For
            // ":date.from" at 0 the first word ends at 5, the dot is at 5 and the second word at
            // 6, so the end is 10 and the length 10.
            if (last + 2 < tokens.size() && tokens.at(last + 1).isSymbol('.')
                && tokens.at(last + 1).position == end
                && tokens.at(last + 2).kind == TSqlTokenKind::Word
                && tokens.at(last + 2).position == end + 1) {
                name += u'.' + tokens.at(last + 2).text.toString();
                end = tokens.at(last + 2).position + tokens.at(last + 2).text.size();
                last += 2;
            }
            placeholder.Name = name;
            placeholder.Length = end - mark.position;
            // Jumps over the tokens just used, so the scan continues behind the placeholder.
            i = last;
        } else {
            continue;
        }
        if (!placeholder.Name.isEmpty())
            found << placeholder;
    }
    return found;
}

QList<TCustomSqlStatementText> SplitCustomSqlText(const QString& AText)
{
    QList<TCustomSqlStatementText> statements;
    // Blank pieces are dropped here, so the statement number in an error line counts only the
    // statements that are run.
    for (const QString& text : TSqlScriptSplitter::split(AText)) {
        if (text.trimmed().isEmpty())
            continue;
        statements.append({text, FindCustomSqlPlaceholders(text)});
    }
    return statements;
}

QString CustomSqlSecondsText(qint64 AMs)
{
    // Uses the decimal sign of the user's locale: 1500 ms gives "1.50" or "1,50".
    return QLocale().toString(double(AMs) / 1000.0, 'f', 2);
}

QString CustomSqlFetchedLine(qsizetype ARows, qint64 AMs)
{
    return QStringLiteral("/*Result: \"%1 row(s) fetched ( %2 sec)\" */")
        .arg(ARows)
        .arg(CustomSqlSecondsText(AMs));
}

QString CustomSqlErrorLine(const QString& AMessage, int AStatement)
{
    return QStringLiteral("/*Error: \"%1\" in %2 statement*/").arg(AMessage).arg(AStatement);
}

// Decides which "&" values Execute checks as number lists. A further kind that carries ids must be
// added here to get that check.
bool IsIdListKind(const QString& ACode)
{
    return ACode == QLatin1String("prod") || ACode == QLatin1String("cust")
        || ACode == QLatin1String("ord");
}

}  // namespace

namespace {

QDate CustomSqlDateOf(const QVariant& AValue)
{
    if (AValue.typeId() == QMetaType::QDate)
        return AValue.toDate();
    if (AValue.typeId() == QMetaType::QDateTime)
        return AValue.toDateTime().date();
    const QString text = AValue.toString().trimmed();
    // The user's own short format is tried before ISO, so a text like "03/04/2024" follows the
    // locale's order of day and month. Text that fits no format gives an invalid date, which the
    // caller must test.
    QDate date = QLocale().toDate(text, QLocale::ShortFormat);
    if (!date.isValid())
        date = QDate::fromString(text, Qt::ISODate);
    if (!date.isValid())
        date = QLocale().toDateTime(text, QLocale::ShortFormat).date();
    return date;
}

}  // namespace

QDateTime CustomSqlDateTimeOf(const QVariant& AValue)
{
    if (AValue.typeId() == QMetaType::QDateTime)
        return AValue.toDateTime();
    if (AValue.typeId() == QMetaType::QDate)
        return AValue.toDate().startOfDay();
    const QString text = AValue.toString().trimmed();
    QDateTime value = QLocale().toDateTime(text, QLocale::ShortFormat);
    if (!value.isValid())
        value = QDateTime::fromString(text, Qt::ISODate);
    if (!value.isValid())
        value = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Text that holds a date alone becomes the start of that day; if that fails too, the returned
    // value is invalid.
    if (!value.isValid()) {
        const QDate date = CustomSqlDateOf(AValue);
        if (date.isValid())
            value = date.startOfDay();
    }
    return value;
}

// Setting an empty callback means that no dialog is shown and a run continues with the values it
// has.
void SetCustomSqlParamsAsk(TCustomSqlParamsAsk AAsk)
{
    CustomSqlParamsAskSlot() = std::move(AAsk);
}

void SetCustomSqlWaitSplash(TCustomSqlWaitSplash ASplash)
{
    CustomSqlWaitSplashSlot() = std::move(ASplash);
}

// An empty source makes GetConnection fall back to the program's main connection.
void SetCustomSqlConnectionSource(TCustomSqlConnectionSource ASource)
{
    CustomSqlConnectionSlot() = std::move(ASource);
}

QList<QPair<QVariant, QString>> LoadCustomSqlManufacturers(TTbConnection& AConnection)
{
    QList<QPair<QVariant, QString>> list;
    // NormalizeSQLTableNames puts the table prefix in place of the mark. The column numbers 0 and
    // 1 below follow the order of the SELECT list.
    const std::unique_ptr<TMySqlResult> rows =
        AConnection.Connection().query(AConnection.NormalizeSQLTableNames(QStringLiteral(
            "SELECT manufacturer_id, name FROM /*PREFIX*/manufacturer ORDER BY name")));
    for (qsizetype row = 0; row < rows->rowCount(); ++row)
        list.append({rows->value(row, 0), rows->text(row, 1)});
    return list;
}

// --- The query and its files ---------------------------------------------------------------

TCustomSql::TCustomSql(const QString& AName, const QString& ADirectory,
    const TCustomSqlRelationInfoList* ARelationInfos, QObject* AOwner)
    : QObject(AOwner), FName(AName), FRelationInfos(ARelationInfos)
{
    if (!ADirectory.isEmpty())
        FDirectory = QDir::cleanPath(ADirectory) + u'/';
    InitParamKinds();
    InitMacroses();
    // Sets a valid default first; the head of the file may replace it below.
    ApplyRelation(csrSimple);
    if (FDirectory.isEmpty())
        return;
    QFile file(SqlFileName());
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly))
            throw ECustomSqlError(
                QStringLiteral("Cannot read the file %1: %2")
                    .arg(QDir::toNativeSeparators(file.fileName()), file.errorString()));
        // Only the relation line is wanted now; the text loads on first use.
        const QByteArray head = file.read(100);
        // ReadBytes overwrites the text, the loaded flag and the encoding. They are put back, so
        // that only the relation is kept from these 100 bytes and the first use still reads the
        // whole file. A character cut at the end of the head does no harm, as that text is
        // dropped.
        const bool wasLoaded = FSqlLoaded;
        const int encoding = FEncoding;
        const QString saved = FSql;
        ReadBytes(head);
        FSql = saved;
        FSqlLoaded = wasLoaded;
        FEncoding = encoding;
    } else {
        // Creating the object for a name without a file writes that file at once, with no query
        // text in it.
        FSqlLoaded = true;
        Save();
    }
}

TCustomSql::~TCustomSql()
{
    CloseResult();
}

void TCustomSql::InitParamKinds()
{
    // Entries are appended and never replaced, so a second call on a filled list would double
    // them.
    const auto add = [this](const char* ACode, const char* ACaption) {
        FParamKinds.append(
            {ptParam, QString::fromLatin1(ACode), QString::fromLatin1(ACaption), QString()});
    };
    add("uknw", "Unknown");
    add("date", "Date");
    add("dttm", "Date and Time");
    add("strn", "String");
    add("memo", "Memo");
    add("numb", "Number");
    add("deci", "Decimal");
    add("bool", "Boolean");
}

void TCustomSql::InitMacroses()
{
    // Only describes the macro for display; the replacement itself happens in ReplaceMacroses.
    FMacroses.append(
        {QStringLiteral("/*PREFIX*/"), QStringLiteral("Current database tables prefix")});
}

TCustomSqlOpenCart::TCustomSqlOpenCart(const QString& AName, const QString& ADirectory,
    const TCustomSqlRelationInfoList* ARelationInfos, QObject* AOwner)
    : TCustomSql(AName, ADirectory, ARelationInfos, AOwner)
{
    // The base constructor can reach only its own InitParamKinds, so the list already holds the
    // general kinds. It is cleared and filled again to put the store's kinds in front without
    // doubles.
    FParamKinds.clear();
    InitParamKinds();
}

void TCustomSqlOpenCart::InitParamKinds()
{
    // The macro or parameter type here describes the kind. Execute goes by the mark in the text,
    // "&" or ":", when it inserts a value.
    FParamKinds.append({ptMacro, QStringLiteral("prod"), QStringLiteral("Products"),
        QStringLiteral("Product IDs separated by comma")});
    FParamKinds.append({ptMacro, QStringLiteral("cust"), QStringLiteral("Customers"),
        QStringLiteral("Customer IDs separated by comma")});
    FParamKinds.append({ptMacro, QStringLiteral("ord"), QStringLiteral("Orders"),
        QStringLiteral("Order IDs separated by comma")});
    FParamKinds.append(
        {ptParam, QStringLiteral("manf"), QStringLiteral("Manufacturer"), QStringLiteral("ID")});
    TCustomSql::InitParamKinds();
}

QString TCustomSql::SqlFileName() const
{
    QString name = FDirectory + FName;
    // Version 0 has no suffix: "sales.sql", while version 3 gives "sales.v3.sql". OwnFiles
    // recognises the same pattern, so the two must be changed together.
    if (FVersion > 0)
        name += QStringLiteral(".v") + QString::number(FVersion);
    return name + QStringLiteral(".sql");
}

QString TCustomSql::PrmFileName() const
{
    QString name = SqlFileName();
    // Removes the four characters of ".sql", so that "sales.v3.sql" has its values in
    // "sales.v3.prm".
    name.chop(4);
    return name + QStringLiteral(".prm");
}

QString TCustomSql::Sql()
{
    LoadSql();
    return FSql;
}

void TCustomSql::SetSql(const QString& AText)
{
    // Marks the text as loaded so that a later LoadSql does not replace it with the file's
    // content. Nothing is written until Save is called.
    FSqlLoaded = true;
    FSql = AText;
}

void TCustomSql::LoadSql()
{
    if (FSqlLoaded)
        return;
    FSqlLoaded = true;
    if (FDirectory.isEmpty())
        return;
    QFile file(SqlFileName());
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly))
        throw ECustomSqlError(
            QStringLiteral("Cannot read the file %1: %2")
                .arg(QDir::toNativeSeparators(file.fileName()), file.errorString()));
    ReadBytes(file.readAll());
}

// The byte order mark chooses the encoding, and FEncoding remembers it so that FileBytes writes
// the file back the same way. Bytes without a mark are taken as the system's local encoding.
void TCustomSql::ReadBytes(const QByteArray& ABytes)
{
    QString text;
    if (ABytes.startsWith("\xEF\xBB\xBF")) {
        FEncoding = tfeUTF8;
        text = QString::fromUtf8(ABytes.mid(3));
    } else if (ABytes.startsWith("\xFF\xFE")) {
        FEncoding = tfeUTF16LE;
        const QByteArray body = ABytes.mid(2);
        text = QString::fromUtf16(
            reinterpret_cast<const char16_t*>(body.constData()), body.size() / 2);
    } else if (ABytes.startsWith("\xFE\xFF")) {
        FEncoding = tfeUTF16BE;
        QByteArray body = ABytes.mid(2);
        // Swaps each pair to little-endian order: the bytes 00 41 become 41 00, the letter "A". A
        // single byte left at the end is ignored by the halved size.
        for (qsizetype i = 0; i + 1 < body.size(); i += 2)
            std::swap(body[i], body[i + 1]);
        text = QString::fromUtf16(
            reinterpret_cast<const char16_t*>(body.constData()), body.size() / 2);
    } else {
        FEncoding = tfeAnsi;
        text = QString::fromLocal8Bit(ABytes);
    }
    // CR LF must be replaced before the lone CR, or every Windows line end would turn into two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    // FileBytes ends each line with CR LF, the last one too. Without taking one line end off here,
    // each load and save would add an empty line.
    if (text.endsWith(u'\n'))
        text.chop(1);
    FSql = TakeRelationLine(text);
    FSqlLoaded = true;
}

QString TCustomSql::TakeRelationLine(const QString& AText)
{
    const qsizetype end = AText.indexOf(u'\n');
    const QString first = end < 0 ? AText : AText.left(end);
    // isDigit also accepts the digits of other scripts, which lie above "9" and would give a wrong
    // number below; the last test leaves ASCII digits only.
    if (!FSaveCustomSqlRelation || first.size() < 2 || first.at(0) != u'#' || !first.at(1).isDigit()
        || first.at(1).unicode() > '9')
        return AText;
    // "#2" followed by a line end and "SELECT 1" gives relation 2 and the text "SELECT 1". Just
    // one digit is read and the rest of the line is dropped, so relation values must stay within 0
    // to 9 to survive a save.
    ApplyRelation(static_cast<TCustomSqlRelation>(first.at(1).unicode() - '0'));
    return end < 0 ? QString() : AText.mid(end + 1);
}

void TCustomSql::ApplyRelation(TCustomSqlRelation ARelation)
{
    FRelation = ARelation;
    FRelationInfo = FRelationInfos ? FRelationInfos->FindInfo(ARelation) : nullptr;
    // A relation the list does not know becomes csrSimple, and the next save writes that number.
    // The info can still be null, for example when no list was given, so users of FRelationInfo
    // test it.
    if (!FRelationInfo) {
        FRelation = csrSimple;
        FRelationInfo = FRelationInfos ? FRelationInfos->FindInfo(csrSimple) : nullptr;
    }
}

void TCustomSql::SetCustomSqlRelation(TCustomSqlRelation AValue)
{
    if (AValue == FRelation)
        return;
    // The text must be loaded before the new relation is set: loading reads the relation line of
    // the file and would put the old value back.
    LoadSql();
    ApplyRelation(AValue);
    Save();
    if (FOnCustomSqlRelationChange)
        FOnCustomSqlRelationChange(*this);
}

// Builds the exact content of the file: relation 1 with the lines "a" and "b" becomes "#1", "a"
// and "b", each ended by CR LF, with the mark of the encoding in front.
QByteArray TCustomSql::FileBytes()
{
    LoadSql();
    QStringList lines;
    if (FSaveCustomSqlRelation)
        lines << u'#' + QString::number(int(FRelation));
    // Splitting an empty text would give one empty line, so it adds nothing instead.
    if (!FSql.isEmpty())
        lines << FSql.split(u'\n');
    // Every line ends with CR LF, the last one too.
    QString joined;
    for (const QString& line : lines)
        joined += line + QStringLiteral("\r\n");
    switch (FEncoding) {
    case tfeUTF8:
        return QByteArray("\xEF\xBB\xBF") + joined.toUtf8();
    case tfeUTF16LE:
        return QByteArray("\xFF\xFE")
            + QByteArray(reinterpret_cast<const char*>(joined.utf16()), joined.size() * 2);
    case tfeUTF16BE: {
        QByteArray body(reinterpret_cast<const char*>(joined.utf16()), joined.size() * 2);
        for (qsizetype i = 0; i + 1 < body.size(); i += 2)
            std::swap(body[i], body[i + 1]);
        return QByteArray("\xFE\xFF") + body;
    }
    default:
        return joined.toLocal8Bit();
    }
}

void TCustomSql::Save()
{
    // A query without a folder (an editor's own) keeps its text in memory.
    if (FDirectory.isEmpty()) {
        LoadSql();
        return;
    }
    // The bytes are made before the file is opened, because FileBytes may first have to read the
    // old text from it.
    const QByteArray bytes = FileBytes();
    // QSaveFile writes to a temporary file and puts it in place of the old one at commit.
    QSaveFile file(SqlFileName());
    // A failed write must leave the old text in place.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw ECustomSqlError(
            QStringLiteral("Cannot write the file %1: %2")
                .arg(QDir::toNativeSeparators(SqlFileName()), file.errorString()));
}

QString TCustomSql::SaveToString()
{
    // Encodes the same bytes as the file, mark and relation line included, so LoadFromString with
    // decoding restores text, relation and encoding.
    return QString::fromLatin1(FileBytes().toBase64());
}

void TCustomSql::LoadFromString(const QString& AString, bool ADecode)
{
    const QByteArray bytes =
        ADecode ? QByteArray::fromBase64(AString.trimmed().toLatin1()) : AString.toLocal8Bit();
    // Replaces the encoding as well as the text, since ReadBytes sets it from the new bytes. A
    // query with a folder is written to its file at once.
    ReadBytes(bytes);
    if (!FDirectory.isEmpty())
        Save();
}

bool TCustomSql::IsValidNewName(const QString& AName, QString& AReason)
{
    if (AName.trimmed().isEmpty()) {
        AReason = QStringLiteral("The name of a Custom SQL may not be empty");
        return false;
    }
    // The dot separates the name from its version and extension. A query named "sales.v2" would
    // have the file "sales.v2.sql", which is also version 2 of "sales".
    if (AName.startsWith(u'.') || AName.contains(u'.')) {
        AReason = QStringLiteral("The name of a Custom SQL may not contain \".\"");
        return false;
    }
    for (const QChar c : AName) {
        if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control) {
            AReason = QStringLiteral(
                "The name of a Custom SQL may not contain \"/\", \"\\\" or control characters");
            return false;
        }
    }
    return true;
}

QStringList TCustomSql::OwnFiles() const
{
    // The query's text, its versions and their parameter files; never the
    // files of another name that only begins like this one ("sales.2020").
    QStringList files;
    if (FDirectory.isEmpty())
        return files;
    // Matched against what follows the name. For "sales", the files "sales.sql" and "sales.v2.prm"
    // belong to it, but "sales2.sql" and "sales.2020.sql" do not.
    static const QRegularExpression own(QStringLiteral("^\\.(v\\d+\\.)?(sql|prm)$"));
    const QDir dir(FDirectory);
    for (const QString& entry : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!entry.startsWith(FName) || entry.size() <= FName.size())
            continue;
        if (own.match(entry.mid(FName.size())).hasMatch())
            files << entry;
    }
    return files;
}

namespace {

// The path resolved; true when it lies directly inside ADirectory.
bool IsInsideCustomSqlFolder(const QString& ADirectory, const QString& AFileName)
{
    const QString folder = QFileInfo(ADirectory).canonicalFilePath();
    if (folder.isEmpty())
        return false;
    const QFileInfo target(QDir(ADirectory).filePath(AFileName));
    // The parent is resolved instead of the file because a rename target does not exist yet, and
    // the canonical path of a missing file is empty.
    const QString parent = QFileInfo(target.absolutePath()).canonicalFilePath();
    return parent == folder && target.fileName() == AFileName;
}

}  // namespace

void TCustomSql::Rename(const QString& ANewName)
{
    QString reason;
    if (!IsValidNewName(ANewName, reason))
        throw ECustomSqlError(reason);
    // Loading first lets a read error end the rename before a file has been moved.
    LoadSql();
    if (ANewName == FName)
        return;
    const QStringList files = OwnFiles();
    QList<QPair<QString, QString>> moves;
    // All targets are checked before the first move, so a name conflict leaves every file where it
    // was. Renaming "sales" to "orders" maps "sales.v2.sql" to "orders.v2.sql".
    for (const QString& file : files) {
        const QString target = ANewName + file.mid(FName.size());
        if (!IsInsideCustomSqlFolder(FDirectory, file)
            || !IsInsideCustomSqlFolder(FDirectory, target))
            throw ECustomSqlError(
                QStringLiteral("The Custom SQL cannot be renamed to \"%1\"").arg(ANewName));
        // A name differing only in case is the same file on some drives.
        if (QFile::exists(FDirectory + target) && target.compare(file, Qt::CaseInsensitive) != 0)
            throw ECustomSqlError(
                QStringLiteral("A Custom SQL named \"%1\" exists already").arg(ANewName));
        moves.append({file, target});
    }
    QList<QPair<QString, QString>> done;
    for (const auto& move : moves) {
        QFile file(FDirectory + move.first);
        if (!file.rename(FDirectory + move.second)) {
            const QString error = file.errorString();
            // Takes back the moves already made, latest first, so that the files keep one common
            // name.
            for (auto it = done.crbegin(); it != done.crend(); ++it)
                QFile::rename(FDirectory + it->second, FDirectory + it->first);
            throw ECustomSqlError(
                QStringLiteral("The Custom SQL \"%1\" cannot be renamed: %2").arg(FName, error));
        }
        done.append(move);
    }
    // Changed last, since the file names are derived from it. For a query without a folder there
    // are no files, and this is the whole rename.
    FName = ANewName;
}

void TCustomSql::Delete()
{
    for (const QString& file : OwnFiles()) {
        if (!IsInsideCustomSqlFolder(FDirectory, file))
            continue;
        QFile f(FDirectory + file);
        // Stops at the first file that cannot be removed; those deleted before it stay deleted.
        // The object keeps its text, and a later Save would write the file again.
        if (!f.remove())
            throw ECustomSqlError(
                QStringLiteral("Cannot delete the file %1: %2")
                    .arg(QDir::toNativeSeparators(f.fileName()), f.errorString()));
    }
}

// --- Parameters -----------------------------------------------------------------------------

TParamKind TCustomSql::ParamKindByCode(const QString& AParamCode) const
{
    for (const TParamKind& kind : FParamKinds)
        if (kind.Code == AParamCode)
            return kind;
    // A code that is not listed gets the entry for unknown kinds, and the fixed value after the
    // loop covers a list that lacks even that, so callers always receive a kind.
    for (const TParamKind& kind : FParamKinds)
        if (kind.Code == QLatin1String("uknw"))
            return kind;
    return {ptParam, QStringLiteral("uknw"), QStringLiteral("Unknown"), {}};
}

TParamKind TCustomSql::ParamKindByName(const QString& AParamName) const
{
    return ParamKindByCode(ExtractParamKindCode(AParamName));
}

QString TCustomSql::GetParamKindCode(const QString& AParamName) const
{
    return ParamKindByName(AParamName).Code;
}

QString TCustomSql::GetParamCaption(const QString& AParamName) const
{
    // A caption from the relation wins. Otherwise the short name is shown when the kind is known,
    // and the full name when it is not, as its first part then has no meaning to leave out.
    if (FRelationInfo) {
        const QString caption = FRelationInfo->GetPredefinedParamCaption(AParamName);
        if (!caption.isEmpty())
            return caption;
    }
    return GetParamKindCode(AParamName) != QLatin1String("uknw") ? ExtractParamShortName(AParamName)
                                                                 : AParamName;
}

void TCustomSql::LoadParamValuesFromPrmFile()
{
    // The file is read once for the object; later runs reuse the list, which
    // SaveParamValuesToPrmFile keeps up to date. A failed read is logged and flagged rather than
    // thrown, so the query can still run.
    if (!FSavedValues) {
        FSavedValues = std::make_unique<TParamValueList>();
        try {
            if (!FDirectory.isEmpty())
                FSavedValues->LoadFromFile(PrmFileName());
        } catch (const std::exception& e) {
            FSavedValuesBroken = true;
            LogException(e, QStringLiteral("TCustomSql.LoadParamValuesFromPrmFile()"));
        }
    }
    FParamValues.SetValuesFromList(*FSavedValues);
}

void TCustomSql::SaveParamValuesToPrmFile()
{
    // Nothing is written unless the values were loaded before, which a silent run does not do.
    if (!FSavedValues || FDirectory.isEmpty())
        return;
    try {
        // Merges the current values into the saved list, so values of parameters that this text
        // does not use stay in the file.
        for (const TNameAndValue& entry : FParamValues)
            FSavedValues->SetParamValue(entry.Name, entry.Value);
        FSavedValues->SaveToFile(PrmFileName());
        FSavedValuesBroken = false;
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TCustomSql.SaveParamValuesToPrmFile()"));
    }
}

bool TCustomSql::ShowParamsDialogIfNeed()
{
    if (FParamValues.isEmpty())
        return true;
    const TCustomSqlParamsAsk& ask = CustomSqlParamsAskSlot();
    // Goes ahead when no dialog is registered; false means that the dialog was cancelled.
    return !ask || ask(*this);
}

bool TCustomSql::IsIdListValue(const QString& AValue)
{
    // Accepts an empty text, "7" and "1, 2,3", and refuses "1,,2", "1;2", "-5" and "1," with its
    // open end.
    static const QRegularExpression list(QStringLiteral("^\\s*(\\d+\\s*(,\\s*\\d+\\s*)*)?$"));
    // A window without a selection gives NULL, which is no list but harmless.
    return list.match(AValue).hasMatch()
        || AValue.trimmed().compare(u"null", Qt::CaseInsensitive) == 0;
}

// --- The run --------------------------------------------------------------------------------

TTbConnection* TCustomSql::GetConnection() const
{
    if (FConnection)
        return FConnection;
    // A registered source has the last word: if it returns null, the main connection is not tried.
    if (const TCustomSqlConnectionSource& source = CustomSqlConnectionSlot())
        return source();
    if (const auto data =
            std::dynamic_pointer_cast<TDataRelatedMethodsContainer>(DataRelatedMethods()))
        return data->MainConnection();
    return nullptr;
}

QString TCustomSql::ReplaceMacroses(const QString& AText) const
{
    TTbConnection* connection = GetConnection();
    // Without a connection the text stays as it is, so names can still be collected; Execute
    // reports the missing connection later.
    return connection ? connection->NormalizeSQLTableNames(AText) : AText;
}

TCustomSqlResult* TCustomSql::Result() const
{
    return FResult && FResult->IsOpen() ? FResult.get() : nullptr;
}

void TCustomSql::CloseResult()
{
    if (!FResult)
        return;
    // Moved out of the member before closing, so that a handler running during Close already finds
    // FResult empty and does not use the old result.
    std::unique_ptr<TCustomSqlResult> result = std::move(FResult);
    result->Close();
}

void TCustomSql::AddLogItem(const QString& ASql, const QString& AResult)
{
    FLog.append({QDateTime::currentDateTime(), ASql, AResult});
}

TCustomSqlExecuteResult TCustomSql::Execute()
{
    return Execute(Sql());
}

bool TCustomSql::PrepareParams()
{
    // Makes Execute stop once the parameter names are collected. The flag is reset on both ways
    // out, or the next real run would send nothing. The log and an open result are cleared here as
    // in a full run.
    FIsOnlyPrepareParamsMode = true;
    TCustomSqlExecuteResult result = cserError;
    try {
        result = Execute();
    } catch (...) {
        FIsOnlyPrepareParamsMode = false;
        throw;
    }
    FIsOnlyPrepareParamsMode = false;
    return result != cserError;
}

// Works in phases that each can end the run: split, collect names, fill values, check them, build
// the texts, send. No statement is sent before all checks and texts are done.
TCustomSqlExecuteResult TCustomSql::Execute(const QString& ASql)
{
    FLog.clear();
    CloseResult();
    FExecuteStatementIndex = 0;
    QList<TCustomSqlStatementText> statements;
    TTbConnection* connection = nullptr;
    try {
        connection = GetConnection();
        statements = SplitCustomSqlText(ReplaceMacroses(ASql));
    } catch (const std::exception& e) {
        AddLogItem(ASql, QStringLiteral("/*Error: \"%1\"*/").arg(ExceptionText(e)));
        return cserError;
    }

    // The list is built anew from the text, ":" names first and "&" names after them, so values
    // from an earlier run do not carry over.
    FParamValues.clear();
    for (const TCustomSqlStatementText& statement : statements)
        for (const TCustomSqlPlaceholder& placeholder : statement.Placeholders)
            if (!placeholder.Macro)
                FParamValues.Add(placeholder.Name);
    for (const TCustomSqlStatementText& statement : statements)
        for (const TCustomSqlPlaceholder& placeholder : statement.Placeholders)
            if (placeholder.Macro)
                FParamValues.Add(placeholder.Name);
    if (FIsOnlyPrepareParamsMode)
        return cserExec;

    FParamValuesPrefilled.clear();
    if (FOnGetParamValue) {
        // Goes backwards because removeAt shifts the entries behind the removed one. Names
        // answered by the handler leave FParamValues and so appear neither in the dialog nor in
        // the parameter file.
        for (qsizetype i = FParamValues.size() - 1; i >= 0; --i) {
            const QString name = FParamValues.at(i).Name;
            QVariant value;
            if (FOnGetParamValue(name, value)) {
                FParamValuesPrefilled.Add(name, value);
                FParamValues.removeAt(i);
            }
        }
    }

    if (!FIsSilentMode) {
        LoadParamValuesFromPrmFile();
        const bool asked = !FParamValues.isEmpty();
        // A cancel returns before the save below, so it leaves the parameter file untouched.
        if (!ShowParamsDialogIfNeed())
            return cserCancel;
        // A parameter file that could not be read is rewritten only over
        // values the user confirmed.
        if (asked || !FSavedValuesBroken)
            SaveParamValuesToPrmFile();
    }

    // A silent run shows no dialog, so each name the handler did not answer is an error.
    if (FIsSilentMode && !FParamValues.isEmpty()) {
        AddLogItem({},
            QStringLiteral("/*Error: Not found value for parameter(s) \"%1\"*/")
                .arg(FParamValues.Names().join(QStringLiteral(", "))));
        return cserError;
    }
    // Applies to the parameters left after the handler; names it answered are accepted even when
    // the relation does not list them.
    if (FRelationInfo && !FRelationInfo->AllowCustomParams) {
        QStringList unknown;
        for (const TNameAndValue& entry : FParamValues)
            if (!FRelationInfo->PredefinedParams.ContainsParam(entry.Name))
                unknown << entry.Name;
        if (!unknown.isEmpty()) {
            AddLogItem({},
                QStringLiteral("/*Error: Unknown parameter(s) \"%1\"*/")
                    .arg(unknown.join(QStringLiteral(", "))));
            return cserError;
        }
    }
    const auto valueOf = [this](const QString& AName) {
        return FParamValuesPrefilled.ContainsParam(AName)
            ? FParamValuesPrefilled.GetParamValue(AName)
            : FParamValues.GetParamValue(AName);
    };
    // The id lists are pasted into the text: whoever supplied them (a
    // window, the import's settings, the parameter file), they must be
    // numbers, checked before anything runs.
    QStringList unsafe;
    // Values from the handler are checked like the others, because valueOf looks there first. Each
    // name is reported once, however often it occurs.
    for (const TCustomSqlStatementText& statement : statements)
        for (const TCustomSqlPlaceholder& placeholder : statement.Placeholders)
            if (placeholder.Macro && IsIdListKind(ExtractParamKindCode(placeholder.Name))
                && !IsIdListValue(ParamValueText(valueOf(placeholder.Name)))
                && !unsafe.contains(placeholder.Name))
                unsafe << placeholder.Name;
    if (!unsafe.isEmpty()) {
        AddLogItem({},
            QStringLiteral("/*Error: Not a list of numbers separated by comma in "
                           "parameter(s) \"%1\"*/")
                .arg(unsafe.join(QStringLiteral(", "))));
        return cserError;
    }
    if (!connection) {
        AddLogItem({}, QStringLiteral("/*Error: \"There is no store connection\"*/"));
        return cserError;
    }

    // All texts are completed before the first is sent, so an error while inserting a value leaves
    // the database unchanged by this run.
    QStringList texts;
    try {
        TMySqlConnection& mysql = connection->Connection();
        for (const TCustomSqlStatementText& statement : statements) {
            QString text;
            qsizetype at = 0;
            for (const TCustomSqlPlaceholder& placeholder : statement.Placeholders) {
                // Copies the text up to the mark and moves past the placeholder. In "WHERE
                // id=:numb.a AND x" the position is 9 and the length 7, so the copy goes on at 16.
                text += QStringView(statement.Text).mid(at, placeholder.Position - at);
                at = placeholder.Position + placeholder.Length;
                const QVariant value = valueOf(placeholder.Name);
                if (placeholder.Macro) {
                    // With a null value "IN (&prod.list)" becomes "IN (NULL)", which is valid SQL
                    // and matches no row.
                    text += value.isNull() || !value.isValid() ? QStringLiteral("NULL")
                                                               : ParamValueText(value);
                    continue;
                }
                QString bound = ParamValueText(value);
                // Dates are recognised by the kind in the name and rewritten from the user's
                // format to the one MySQL reads. Text that is no date becomes the zero date.
                if (placeholder.Name.startsWith(QLatin1String("date."))) {
                    const QDate date = CustomSqlDateOf(value);
                    bound = date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd"))
                                           : QStringLiteral("0000-00-00");
                } else if (placeholder.Name.startsWith(QLatin1String("dttm."))) {
                    const QDateTime date = CustomSqlDateTimeOf(value);
                    bound = date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                           : QStringLiteral("0000-00-00 00:00:00");
                }
                // Numbers are quoted too: 5 is sent as '5', which MySQL converts where a number is
                // needed.
                text += mysql.quoteString(bound);
            }
            text += QStringView(statement.Text).mid(at);
            texts << text;
        }
    } catch (const std::exception& e) {
        AddLogItem(ASql, QStringLiteral("/*Error: \"%1\"*/").arg(ExceptionText(e)));
        return cserError;
    }

    FExecuteWithErrors = false;
    const TCustomSqlWaitSplash& splash = CustomSqlWaitSplashSlot();
    if (splash)
        splash(true, QStringLiteral("Executing SQL..."));
    // Index of the log line whose rows are still arriving, or -1; that line gets its final count
    // and time later.
    int resultItem = -1;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const QString& text = texts.at(i);
        // Raised before the statement is sent, so an error line names the failing one, counted
        // from 1.
        ++FExecuteStatementIndex;
        QElapsedTimer timer;
        timer.start();
        const qint64 startedAt = QDateTime::currentMSecsSinceEpoch();
        try {
            TMySqlConnection& mysql = connection->Connection();
            qint64 affected = 0;
            std::unique_ptr<TMySqlStream> stream = mysql.executeOrStream(text, affected);
            if (stream) {
                CloseResult();
                const bool last = i + 1 == texts.size();
                FResult = std::make_unique<TCustomSqlResult>(
                    std::move(stream), mysql.codec(), last ? FFirstRows : 0);
                FResult->SetStartedAt(startedAt);
                // The rows of an earlier SELECT are read to the end, because the connection cannot
                // take the next statement while rows are still pending.
                if (!last)
                    FResult->ReadAll();
                // A read error is turned into an exception, so the handler below logs it and ends
                // the run like any other failure.
                if (!FResult->Error().isEmpty())
                    throw ECustomSqlError(FResult->Error());
                AddLogItem(text, CustomSqlFetchedLine(FResult->RowCount(), timer.elapsed()));
                if (!FResult->Finished())
                    resultItem = int(FLog.size() - 1);
            } else {
                // A statement without rows ends what the last SELECT showed.
                CloseResult();
                AddLogItem(text,
                    QStringLiteral("/*Result: \"%1 row(s) affected ( %2 sec)\" */")
                        .arg(affected)
                        .arg(CustomSqlSecondsText(timer.elapsed())));
            }
        } catch (const std::exception& e) {
            AddLogItem(text, CustomSqlErrorLine(ExceptionText(e), FExecuteStatementIndex));
            FExecuteWithErrors = true;
            // The statements after the failed one are not sent.
            break;
        }
    }
    if (splash)
        splash(false, {});

    if (resultItem >= 0 && FResult) {
        // The count and time of the last SELECT are exact once its rows are all there.
        const int statement = FExecuteStatementIndex;
        TCustomSqlResult* result = FResult.get();
        connect(result, &TCustomSqlResult::ArrivalFinished, this,
            [this, result, resultItem, statement] {
                // Ignores a late signal: another run may have replaced the result or cleared the
                // log since. The captured pointer is compared before it is used.
                if (FResult.get() != result || resultItem >= FLog.size())
                    return;
                FLog[resultItem].Result =
                    CustomSqlFetchedLine(result->RowCount(), result->ElapsedMs());
                // Rows can fail after Execute has already returned cserOpen, so this error gets a
                // log line of its own and sets the flag afterwards.
                if (!result->Error().isEmpty()) {
                    AddLogItem(
                        FLog.at(resultItem).Sql, CustomSqlErrorLine(result->Error(), statement));
                    FExecuteWithErrors = true;
                }
                emit ResultFinished();
            });
        // Started after the connection is made, so the end of the rows cannot be missed.
        FResult->ReadOn();
    }
    if (FExecuteWithErrors)
        return cserError;
    return Result() ? cserOpen : cserExec;
}

}  // namespace tb
