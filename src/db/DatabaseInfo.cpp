/*
 * Reads the tables and columns of a MySQL or MariaDB database into memory and answers lookups from
 * there. A full refresh stores the connection and prefix, then fills the tables from
 * information_schema or, if that fails, from SHOW TABLES and DESCRIBE; a single table can be read
 * again later over the same connection. Maps own the tables and fields, while parallel vectors of
 * plain pointers give access by index, so both must change together. Methods that hold the mutex
 * call others that lock it again, so it has to be recursive. Pointers handed out last only until
 * their table is removed or refreshed.
 */
#include "db/DatabaseInfo.h"

#include "foundation/LogFacade.h"
#include "platform/mysql/MySqlConnection.h"
#include "platform/mysql/MySqlDataSet.h"

namespace tb {

namespace {

const QString kPrefixMacro = QStringLiteral("/*PREFIX*/");

// Used when a column type comes without a length, and for a length that is not a number.
struct TypeDefaults {
    int size;
    int precision;  // -1: the type has no precision
};

// Types that are missing here, such as DATE or TEXT, keep size and precision 0.
const QHash<QString, TypeDefaults>& typeDefaults()
{
    static const QHash<QString, TypeDefaults> table{
        {QStringLiteral("TINYINT"), {4, -1}},
        {QStringLiteral("SMALLINT"), {6, -1}},
        {QStringLiteral("MEDIUMINT"), {9, -1}},
        {QStringLiteral("INTEGER"), {11, -1}},
        {QStringLiteral("INT"), {11, -1}},
        {QStringLiteral("SIGNED"), {11, -1}},
        {QStringLiteral("UNSIGNED"), {11, -1}},
        {QStringLiteral("BIGINT"), {20, -1}},
        {QStringLiteral("FLOAT"), {9, 3}},
        {QStringLiteral("DOUBLE"), {15, 3}},
        {QStringLiteral("DECIMAL"), {12, 4}},
        {QStringLiteral("TIMESTAMP"), {14, -1}},
        {QStringLiteral("YEAR"), {4, -1}},
        {QStringLiteral("CHAR"), {20, -1}},
        {QStringLiteral("VARCHAR"), {255, -1}},
        {QStringLiteral("BINARY"), {1, -1}},
        {QStringLiteral("VARBINARY"), {1, -1}},
        {QStringLiteral("BIT"), {4, -1}},
    };
    return table;
}

// Blanks around the number are allowed: " 10 " gives 10, while an empty text gives def.
int toIntDef(const QString& text, int def)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : def;
}

// 'a','b,c','it''s' -> a | b,c | it's
QStringList splitQuotedList(QStringView text)
{
    QStringList out;
    QString current;
    bool quoted = false;
    // Tells an empty text, which gives no entries, from a pair of quotes with nothing between,
    // which gives one empty entry.
    bool any = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == QLatin1Char('\'')) {
                // Two quotes inside a quoted value stand for one, and both are consumed here. A
                // single quote ends the value.
                if (i + 1 < text.size() && text[i + 1] == QLatin1Char('\'')) {
                    current += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                current += c;
            }
        } else if (c == QLatin1Char('\'')) {
            quoted = true;
            any = true;
        } else if (c == QLatin1Char(',')) {
            // Only a comma outside quotes separates entries, which is how 'b,c' stays whole.
            out.append(current);
            current.clear();
        } else {
            current += c;
            any = true;
        }
    }
    // The last entry has no comma after it and is added here. A text that ends in a comma thus
    // gets an empty last entry.
    if (any || !out.isEmpty())
        out.append(current);
    return out;
}

// MariaDB (10.2.7 on) reports information_schema defaults as SQL: NULL for
// no default and quoted literals; the metadata keeps values, as MySQL does.
QVariant normaliseMariaDbDefault(const QVariant& value)
{
    if (value.isNull() || value.typeId() != QMetaType::QString)
        return value;
    const QString text = value.toString();
    // Only the bare word means that there is no default; a quoted 'NULL' goes on to the next test
    // and stays a text.
    if (text == QLatin1String("NULL"))
        return QVariant(QMetaType::fromType<QString>());
    // The length test matters for a lone quote, which would pass both as the opening and as the
    // closing one.
    if (text.size() >= 2 && text.startsWith(QLatin1Char('\''))
        && text.endsWith(QLatin1Char('\''))) {
        QString inner = text.mid(1, text.size() - 2);
        inner.replace(QLatin1String("''"), QLatin1String("'"));
        inner.replace(QLatin1String("\\\\"), QLatin1String("\\"));
        return inner;
    }
    // Numbers and expressions such as current_timestamp() carry no quotes and stay as they are.
    return value;
}

}  // namespace

// ---- TFieldInfos ----------------------------------------------------------

void TFieldInfos::SetFullFieldType(const QString& AText)
{
    // All parsed parts are reset first, because the early returns below leave them untouched and
    // the object may have held another type.
    FSize = 0;
    FPrecision = 0;
    FUnsigned = false;
    FZerofill = false;
    FEnumValues.reset();
    const QString text = AText.trimmed();
    const qsizetype paren = text.indexOf(QLatin1Char('('));
    // The base type also ends at a blank: servers without display widths
    // write "int unsigned".
    qsizetype end = paren < 0 ? text.size() : paren;
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    if (blank >= 0 && blank < end)
        end = blank;
    // "int(10) unsigned" has its bracket at 3 and its blank at 7, so it is cut at 3; "int
    // unsigned" has only the blank at 3. Both give "int".
    fTypeStr = text.left(end);
    const QString upper = text.toUpper();
    // IsNumeric reads fTypeStr, so it must be set by now. The test also keeps an ENUM value that
    // contains the word unsigned from setting the flag.
    if (IsNumeric()) {
        FUnsigned = upper.contains(QLatin1String("UNSIGNED"));
        FZerofill = upper.contains(QLatin1String("ZEROFILL"));
    }
    const QString base = fTypeStr.toUpper();
    if (base == QLatin1String("ENUM") || base == QLatin1String("SET")) {
        // The length leaves out both brackets: "enum('a','b')" has 13 characters and its bracket
        // at 4, so the 7 characters between are split. Without brackets the list is empty but
        // present, so every ENUM or SET has one.
        if (paren >= 0 && text.endsWith(QLatin1Char(')')))
            FEnumValues = std::make_unique<QStringList>(
                splitQuotedList(QStringView(text).mid(paren + 1, text.size() - paren - 2)));
        else
            FEnumValues = std::make_unique<QStringList>();
        return;
    }
    const auto it = typeDefaults().constFind(base);
    if (it == typeDefaults().constEnd())
        return;
    QString inner;
    // Cuts at the first closing bracket: "decimal(10,2) unsigned" leaves "10,2", from which size
    // 10 and precision 2 are read. A bare "decimal" gets 12 and 4 from the table.
    if (paren >= 0)
        inner = text.mid(paren + 1).section(QLatin1Char(')'), 0, 0);
    FSize = paren >= 0 ? toIntDef(inner.section(QLatin1Char(','), 0, 0), it->size) : it->size;
    // A type marked -1 keeps precision 0, which FullFieldType leaves out.
    if (it->precision >= 0) {
        const QString precisionText =
            inner.contains(QLatin1Char(',')) ? inner.section(QLatin1Char(','), 1) : inner;
        FPrecision = paren >= 0 ? toIntDef(precisionText, it->precision) : it->precision;
    }
}

// Builds the text from the parsed parts and not from the server's wording: "int unsigned" comes
// back as INT(11) UNSIGNED, with the size from the defaults. ENUM and SET have size 0, so they
// appear as the bare word without their values.
QString TFieldInfos::FullFieldType() const
{
    QString r = fTypeStr.toUpper();
    if (FSize > 0) {
        r += QStringLiteral("(%1").arg(FSize);
        if (FPrecision > 0)
            r += QStringLiteral(",%1").arg(FPrecision);
        r += QLatin1Char(')');
    }
    if (FUnsigned)
        r += QLatin1String(" UNSIGNED");
    if (FZerofill)
        r += QLatin1String(" ZEROFILL");
    return r;
}

TFieldType TFieldInfos::DataType() const
{
    static const QHash<QString, TFieldType> types{
        {QStringLiteral("TINYINT"), ftSmallint},
        {QStringLiteral("SMALLINT"), ftSmallint},
        {QStringLiteral("BOOLEAN"), ftSmallint},
        {QStringLiteral("MEDIUMINT"), ftInteger},
        {QStringLiteral("INTEGER"), ftInteger},
        {QStringLiteral("INT"), ftInteger},
        {QStringLiteral("SIGNED"), ftInteger},
        {QStringLiteral("UNSIGNED"), ftInteger},
        {QStringLiteral("BIGINT"), ftLargeint},
        {QStringLiteral("BIT"), ftLargeint},
        {QStringLiteral("FLOAT"), ftFloat},
        {QStringLiteral("DOUBLE"), ftFloat},
        {QStringLiteral("DECIMAL"), ftFloat},
        {QStringLiteral("DATE"), ftDate},
        {QStringLiteral("DATETIME"), ftDateTime},
        {QStringLiteral("TIMESTAMP"), ftDateTime},
        {QStringLiteral("TIME"), ftTime},
        {QStringLiteral("YEAR"), ftWord},
        {QStringLiteral("CHAR"), ftWideString},
        {QStringLiteral("VARCHAR"), ftWideString},
        {QStringLiteral("ENUM"), ftWideString},
        {QStringLiteral("SET"), ftWideString},
        {QStringLiteral("BINARY"), ftWideString},
        {QStringLiteral("VARBINARY"), ftWideString},
        {QStringLiteral("TINYBLOB"), ftBlob},
        {QStringLiteral("BLOB"), ftBlob},
        {QStringLiteral("MEDIUMBLOB"), ftBlob},
        {QStringLiteral("LONGBLOB"), ftBlob},
        {QStringLiteral("GEOMETRY"), ftBlob},
        {QStringLiteral("TINYTEXT"), ftWideMemo},
        {QStringLiteral("TEXT"), ftWideMemo},
        {QStringLiteral("MEDIUMTEXT"), ftWideMemo},
        {QStringLiteral("LONGTEXT"), ftWideMemo},
    };
    // The cut at the bracket is needed because RefreshTableInfo stores the type text whole:
    // "varchar(50)" is looked up as VARCHAR. A name that is not in the table gives ftUnknown.
    return types.value(fTypeStr.section(QLatin1Char('('), 0, 0).toUpper(), ftUnknown);
}

bool TFieldInfos::IsNumeric() const
{
    static const QStringList numeric{QStringLiteral("TINYINT"), QStringLiteral("SMALLINT"),
        QStringLiteral("MEDIUMINT"), QStringLiteral("INTEGER"), QStringLiteral("INT"),
        QStringLiteral("SIGNED"), QStringLiteral("UNSIGNED"), QStringLiteral("BIGINT"),
        QStringLiteral("FLOAT"), QStringLiteral("DOUBLE"), QStringLiteral("DECIMAL")};
    // The whole of fTypeStr is compared, so only a bare word such as int matches; "int(11)" does
    // not.
    return numeric.contains(fTypeStr.trimmed().toUpper());
}

bool TFieldInfos::IsPrimaryKey() const
{
    // In a primary key over several columns the server marks each of them PRI, so this can hold
    // for more than one field of a table.
    return FColumnKey.trimmed().toLower() == QLatin1String("pri");
}

bool TFieldInfos::IsUniqueKey() const
{
    // A column of a unique index that spans several columns can be reported as MUL instead, so
    // false here does not rule out such an index.
    return FColumnKey.trimmed().toLower() == QLatin1String("uni");
}

bool TFieldInfos::IsMultipleKey() const
{
    return FColumnKey.trimmed().toLower() == QLatin1String("mul");
}

// ---- TTableInfos ----------------------------------------------------------

TTableInfos::TTableInfos(const QString& ATableName, TDatabaseInfo* AOwner)
    : FOwner(AOwner), FTableName(ATableName)
{
}

void TTableInfos::AddFieldInfo(std::unique_ptr<TFieldInfos> AFieldInfo)
{
    // The key is trimmed while the field keeps its name as read; FieldExist trims its argument to
    // match.
    const QString name = AFieldInfo->fFieldName.trimmed();
    if (FTableFields.count(name))
        throw EDatabaseInfoError(
            QStringLiteral("Duplicate column %1 in table %2").arg(name, FTableName));
    // The plain pointer is taken before the move, after which AFieldInfo is empty.
    FTableFieldsIndex.push_back(AFieldInfo.get());
    FTableFields.emplace(name, std::move(AFieldInfo));
    // The cached key list may now lack this field; GetPrimaryKeysList builds it again on the next
    // request.
    FPrimaryKeysList.reset();
}

void TTableInfos::DeleteFieldInfo(const QString& AFieldName)
{
    // The name is used as given, without the trimming that AddFieldInfo and FieldExist do.
    if (FTableFields.erase(AFieldName) == 0)
        return;
    // The erased field has been destroyed, so its pointer must not stay in the index.
    FTableFieldsIndex.clear();
    for (const auto& [name, field] : FTableFields)
        FTableFieldsIndex.push_back(field.get());
    FPrimaryKeysList.reset();
}

TFieldInfos* TTableInfos::GetField(const QString& AName) const
{
    const auto it = FTableFields.find(AName);
    return it == FTableFields.end() ? nullptr : it->second.get();
}

bool TTableInfos::FieldExist(const QString& AField) const
{
    return GetField(AField.trimmed()) != nullptr;
}

TFieldInfos* TTableInfos::GetFieldItem(int Index) const
{
    // An index out of range gives null instead of an exception.
    if (Index < 0 || Index >= FieldsCount())
        return nullptr;
    return FTableFieldsIndex[static_cast<size_t>(Index)];
}

void TTableInfos::AddBasicField(const QString& AFieldName)
{
    // The check ignores case and outer blanks, so a name is listed once, in the spelling that came
    // first.
    if (!FieldIsBasic(AFieldName))
        FBasicFields.append(AFieldName.trimmed());
}

void TTableInfos::AddBasicFields(const QString& AFieldsStr)
{
    // Replaces the former list. The lines "id", an empty one, "Name" and "ID" leave id and Name.
    FBasicFields.clear();
    for (const QString& line : AFieldsStr.trimmed().split(QLatin1Char('\n'))) {
        const QString name = line.trimmed();
        if (!name.isEmpty())
            AddBasicField(name);
    }
}

bool TTableInfos::FieldIsBasic(const QString& AField) const
{
    return FBasicFields.contains(AField.trimmed(), Qt::CaseInsensitive);
}

QStringList TTableInfos::GetFieldsList(TFieldListType AListType) const
{
    QStringList r;
    for (const TFieldInfos* f : FTableFieldsIndex) {
        // With the columns id, name and note, of which id and name are basic, ftBasic gives id and
        // name, ftAddition gives note and ftFull gives all three. A basic name without a matching
        // column has no effect.
        const bool basic = FieldIsBasic(f->fFieldName);
        if (AListType == ftFull || (AListType == ftBasic && basic)
            || (AListType == ftAddition && !basic))
            r.append(f->fFieldName);
    }
    return r;
}

const QStringList& TTableInfos::GetPrimaryKeysList()
{
    // Built on the first request and kept, even when empty, until a field is added or deleted. The
    // returned reference is good only until then.
    if (!FPrimaryKeysList) {
        FPrimaryKeysList = std::make_unique<QStringList>();
        for (const TFieldInfos* f : FTableFieldsIndex) {
            if (f->IsPrimaryKey())
                FPrimaryKeysList->append(f->fFieldName);
        }
    }
    return *FPrimaryKeysList;
}

bool TTableInfos::GetUniqueFields(QStringList& AArray) const
{
    AArray.clear();
    // The columns of a primary key over several columns are listed one by one, although only
    // together are they unique.
    for (const auto& [name, f] : FTableFields) {
        if (f->IsPrimaryKey() || f->IsUniqueKey())
            AArray.append(f->fFieldName);
    }
    return !AArray.isEmpty();
}

bool TTableInfos::GetRequiredFields(QStringList& AArray) const
{
    AArray.clear();
    for (const auto& [name, f] : FTableFields) {
        // Only NOT NULL counts; a column is listed even when it has a default value.
        if (!f->fNull)
            AArray.append(f->fFieldName);
    }
    return !AArray.isEmpty();
}

// ---- TDatabaseInfo --------------------------------------------------------

const QString TDatabaseInfo::MacroNameFields = QStringLiteral("/*FIELDS*/");
const QString TDatabaseInfo::MacroNameJoins = QStringLiteral("/*JOINS*/");

TDatabaseInfo::TDatabaseInfo(TOpenProc AOpenProc) : fOpenProc(std::move(AOpenProc)) { }

TDatabaseInfo::~TDatabaseInfo() = default;

// Both ways dereference fConnection, so a refresh must have stored it first and the connection
// must still exist.
std::unique_ptr<TDataSet> TDatabaseInfo::OpenDataSet(const QString& ASQL)
{
    if (fOpenProc)
        return fOpenProc(*fConnection, ASQL);
    return openMySqlDataSet(*fConnection, ASQL);
}

// With the prefix "app_", the macro followed by "users" becomes "app_users". A text without the
// macro is only trimmed.
QString TDatabaseInfo::ExpandPrefix(const QString& AText) const
{
    QString r = AText;
    r.replace(kPrefixMacro, FPrefix);
    return r.trimmed();
}

void TDatabaseInfo::ClearTables()
{
    // The index is emptied before the tables it points to are destroyed.
    FDatabaseTablesIndex.clear();
    FDatabaseTables.clear();
}

void TDatabaseInfo::RebuildIndex()
{
    FDatabaseTablesIndex.clear();
    for (const auto& [name, table] : FDatabaseTables)
        FDatabaseTablesIndex.push_back(table.get());
}

// Does not lock: callers take the mutex themselves. The name must already be expanded.
TTableInfos* TDatabaseInfo::FindTable(const QString& AFullName) const
{
    const auto it = FDatabaseTables.find(AFullName);
    return it == FDatabaseTables.end() ? nullptr : it->second.get();
}

void TDatabaseInfo::ReadServerVersion()
{
    FMySQLVersion.clear();
    try {
        auto ds = OpenDataSet(QStringLiteral("SELECT @@`version` AS mysql_version"));
        if (!ds->isEmpty())
            FMySQLVersion = ds->fieldByName(u"mysql_version").asString();
        // A blank answer is replaced by the version of the client library.
        if (FMySQLVersion.trimmed().isEmpty())
            FMySQLVersion = TMySqlConnection::clientVersion();
    } catch (const std::exception& e) {
        LogStr(
            QString::fromUtf8(e.what()), QStringLiteral("TDatabaseInfo.GetConnectionMySQLVersion"));
        // A failure does not stop the refresh. With an empty version the server is handled as
        // MySQL, not as MariaDB.
        FMySQLVersion.clear();
    }
}

bool TDatabaseInfo::RefreshDatabaseInfoFromSchema(
    TMySqlConnection& AConnection, const QString& APrefix)
{
    // Held for the whole refresh, so lookups from other threads wait for the server queries and do
    // not see a half-filled catalogue.
    QMutexLocker lock(&FInfoCriticalSection);
    // Basic fields are set by callers and cannot be read from the server. They are saved by table
    // name here and put back after the tables are rebuilt; those of a table that no longer exists
    // are dropped.
    QHash<QString, QString> basics;
    for (const TTableInfos* t : FDatabaseTablesIndex) {
        if (!t->BasicFieldsText().isEmpty())
            basics.insert(t->Name(), t->BasicFieldsText());
    }
    // The order matters: the version query needs the connection, and the schema pass needs the
    // version to decide how defaults are read.
    fConnection = &AConnection;
    FPrefix = APrefix.trimmed();
    ReadServerVersion();
    bool schemaPass = true;
    try {
        RefreshFromInformationSchema(APrefix);
    } catch (const std::exception& e) {
        LogStr(QString::fromUtf8(e.what()),
            QStringLiteral("TDatabaseInfo.RefreshDatabaseInfoFromSchema"));
        // False tells the caller that the tables came from the fallback. An exception that leaves
        // the fallback itself is not caught here.
        schemaPass = false;
        RefreshFromShowTables(APrefix);
    }
    for (auto it = basics.cbegin(); it != basics.cend(); ++it) {
        if (TTableInfos* t = FindTable(it.key()))
            t->AddBasicFields(it.value());
    }
    return schemaPass;
}

void TDatabaseInfo::RefreshFromInformationSchema(const QString& APrefix)
{
    ClearTables();
    // Every value is escaped by the session; the prefix is a LIKE pattern of
    // its own, so its _ and % are escaped too and match only themselves.
    QString sql = QStringLiteral("SELECT table_name, column_name, column_type, is_nullable, "
                                 "column_default, column_key, collation_name FROM "
                                 "information_schema.columns WHERE table_schema = %1 ")
                      .arg(fConnection->quoteString(fConnection->options().database));
    if (!APrefix.isEmpty()) {
        QString pattern = APrefix;
        // Backslashes come first; done later, this step would double the ones added for % and _.
        // The prefix "my_" becomes my\_ and then no longer matches a table named "myxlist".
        pattern.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
        pattern.replace(QLatin1Char('%'), QLatin1String("\\%"));
        pattern.replace(QLatin1Char('_'), QLatin1String("\\_"));
        sql += QStringLiteral(" AND table_name LIKE %1")
                   .arg(fConnection->quoteString(pattern + QLatin1Char('%')));
    }
    // Keeps the columns of a table together and in table order, which is also the order in which
    // the index receives them.
    sql += QLatin1String(" ORDER BY table_name, ordinal_position");
    auto ds = OpenDataSet(sql);
    // The throw ends the schema pass, and RefreshDatabaseInfoFromSchema then turns to SHOW TABLES.
    if (ds->fieldCount() < 7 || ds->field(0).def().size <= 21)
        throw EDatabaseInfoError(QStringLiteral("Incorrect field size [21]"));
    const bool mariaDb = FMySQLVersion.contains(QLatin1String("MariaDB"), Qt::CaseInsensitive);
    // The fields are looked up once; each reference gives the value of the current row as the loop
    // moves on.
    TDataField& tableName = ds->fieldByName(u"table_name");
    TDataField& columnName = ds->fieldByName(u"column_name");
    TDataField& columnType = ds->fieldByName(u"column_type");
    TDataField& isNullable = ds->fieldByName(u"is_nullable");
    TDataField& columnDefault = ds->fieldByName(u"column_default");
    TDataField& columnKey = ds->fieldByName(u"column_key");
    TDataField& collation = ds->fieldByName(u"collation_name");
    // Serves only the progress callback.
    const int count = static_cast<int>(ds->recordCount());
    for (ds->first(); !ds->eof(); ds->next()) {
        const QString name = tableName.asString().trimmed();
        TTableInfos* table = FindTable(name);
        // A table is created at its first column row. AddTableInfo takes over ownership, so the
        // pointer is fetched again by name.
        if (!table) {
            AddTableInfo(CreateTable(name));
            table = FindTable(name);
        }
        auto f = std::make_unique<TFieldInfos>();
        f->FTableName = name;
        f->fFieldName = columnName.asString();
        f->SetFullFieldType(columnType.asString());
        // Anything but NO counts as nullable, an empty text included.
        f->fNull = isNullable.asString().compare(QLatin1String("NO"), Qt::CaseInsensitive) != 0;
        f->fDefValue =
            mariaDb ? normaliseMariaDbDefault(columnDefault.value()) : columnDefault.value();
        f->FColumnKey = columnKey.asString();
        f->FCollationName = collation.asString();
        // A repeated column throws here, which gives up the whole schema pass, not just this
        // table.
        table->AddFieldInfo(std::move(f));
        if (FShowProgress)
            FShowProgress(static_cast<int>(ds->recNo()), count);
    }
}

std::unique_ptr<TTableInfos> TDatabaseInfo::DescribeTable(
    const QString& ATableName, bool AParseTypes)
{
    auto table = CreateTable(ATableName);
    // Quoted as an identifier, so that a table name with special characters or a reserved word
    // still works.
    auto ds = OpenDataSet(
        QStringLiteral("DESCRIBE %1").arg(TMySqlConnection::quoteIdentifier(ATableName)));
    const int count = static_cast<int>(ds->recordCount());
    for (ds->first(); !ds->eof(); ds->next()) {
        auto f = std::make_unique<TFieldInfos>();
        f->fFieldName = ds->fieldByName(u"field").asString();
        // The SHOW TABLES pass asks for parsed types. RefreshTableInfo does not: the type text
        // then stays whole in fTypeStr, and size, flags and key are not read.
        if (AParseTypes) {
            f->FTableName = ATableName;
            f->SetFullFieldType(ds->fieldByName(u"type").asString());
            f->FColumnKey = ds->fieldByName(u"key").asString();
        } else {
            f->fTypeStr = ds->fieldByName(u"type").asString();
        }
        f->fNull =
            ds->fieldByName(u"null").asString().compare(QLatin1String("NO"), Qt::CaseInsensitive)
            != 0;
        f->fDefValue = ds->fieldByName(u"default").value();
        table->AddFieldInfo(std::move(f));
        if (FShowProgress)
            FShowProgress(static_cast<int>(ds->recNo()), count);
    }
    return table;
}

void TDatabaseInfo::RefreshFromShowTables(const QString& APrefix)
{
    // Removes what a failed schema pass may have added; otherwise AddTableInfo would reject those
    // tables as duplicates.
    ClearTables();
    auto tables = OpenDataSet(QStringLiteral("SHOW TABLES"));
    for (tables->first(); !tables->eof(); tables->next()) {
        const QString name = tables->field(0).asString().trimmed();
        // SHOW TABLES is not filtered, so the prefix is tested here. It is compared as plain text,
        // which needs no escaping.
        if (!APrefix.isEmpty() && !name.startsWith(APrefix, Qt::CaseInsensitive))
            continue;
        try {
            AddTableInfo(DescribeTable(name, true));
        } catch (const std::exception& e) {
            // one unreadable table must not hide the others
            LogStr(QString::fromUtf8(e.what()),
                QStringLiteral("TDatabaseInfo.RefreshDatabaseInfoFromSchema"));
        }
    }
}

void TDatabaseInfo::RefreshTableInfo(const QString& AFullTableName)
{
    QMutexLocker lock(&FInfoCriticalSection);
    const QString name = AFullTableName.trimmed();
    // The old entry goes first, since AddTableInfo refuses a name it already has. A table that no
    // longer exists on the server therefore disappears here too.
    DeleteTableInfo(name);
    // An exact name, not a LIKE pattern: information_schema compares it as is.
    auto found =
        OpenDataSet(QStringLiteral("SELECT table_name FROM information_schema.tables WHERE "
                                   "table_schema = DATABASE() AND table_name = %1")
                        .arg(fConnection->quoteString(name)));
    // The name is taken from the server's answer. Without a row nothing is added.
    for (found->first(); !found->eof(); found->next())
        AddTableInfo(DescribeTable(found->field(0).asString(), false));
}

TTableInfos* TDatabaseInfo::GetTable(const QString& ATableName) const
{
    QMutexLocker lock(&FInfoCriticalSection);
    QString name = ATableName.trimmed();
    // Backquotes are removed so that a quoted name copied from SQL text is found as well.
    name.remove(QLatin1Char('`'));
    // The lock ends with the return, so the caller must not keep the pointer across a refresh or a
    // deletion.
    return FindTable(ExpandPrefix(name));
}

TTableInfos* TDatabaseInfo::GetTableWP(const QString& ATableName) const
{
    return GetTable(kPrefixMacro + ATableName.trimmed());
}

bool TDatabaseInfo::TableExist(const QString& ATableName, bool IncludePrefix) const
{
    QMutexLocker lock(&FInfoCriticalSection);
    // With the prefix "app_" and IncludePrefix set, "users" is looked up as "app_users".
    // Backquotes are not removed here, unlike in GetTable.
    return FindTable(ExpandPrefix(IncludePrefix ? kPrefixMacro + ATableName : ATableName))
        != nullptr;
}

bool TDatabaseInfo::TablesExist(const QStringList& ATableNames, bool AIncludePrefix) const
{
    // An empty list is answered with false, although no name in it is missing.
    if (ATableNames.isEmpty())
        return false;
    for (const QString& name : ATableNames) {
        // Each name locks on its own, so a refresh in another thread can fall between two of them.
        if (!TableExist(name, AIncludePrefix))
            return false;
    }
    return true;
}

bool TDatabaseInfo::FieldsExist(
    const QString& ATableName, const QStringList& AFields, bool IncludePrefix) const
{
    // Held until the fields have been checked, so that the table cannot be removed in between.
    QMutexLocker lock(&FInfoCriticalSection);
    const TTableInfos* table =
        FindTable(ExpandPrefix(IncludePrefix ? kPrefixMacro + ATableName : ATableName));
    if (!table)
        return false;
    // An empty field list gives true as soon as the table exists.
    for (const QString& field : AFields) {
        if (!table->FieldExist(field))
            return false;
    }
    return true;
}

TTableInfos* TDatabaseInfo::GetTableIndex(int Index) const
{
    QMutexLocker lock(&FInfoCriticalSection);
    // The index is checked under the same lock as the access, so a count read earlier may be out
    // of date without harm.
    if (Index < 0 || Index >= static_cast<int>(FDatabaseTablesIndex.size()))
        return nullptr;
    return FDatabaseTablesIndex[static_cast<size_t>(Index)];
}

int TDatabaseInfo::TablesCount() const
{
    QMutexLocker lock(&FInfoCriticalSection);
    return static_cast<int>(FDatabaseTablesIndex.size());
}

void TDatabaseInfo::ListTables(QStringList& AList) const
{
    QMutexLocker lock(&FInfoCriticalSection);
    // Appends to what the list already holds; TableNamesToList empties it first.
    for (const TTableInfos* t : FDatabaseTablesIndex)
        AList.append(t->Name());
}

void TDatabaseInfo::TableNamesToList(QStringList& CurrList) const
{
    CurrList.clear();
    ListTables(CurrList);
}

void TDatabaseInfo::AddTableInfo(std::unique_ptr<TTableInfos> ATableInfo)
{
    // Both refresh passes get here with the mutex already held.
    QMutexLocker lock(&FInfoCriticalSection);
    const QString name = ATableInfo->Name().trimmed();
    if (FDatabaseTables.count(name))
        throw EDatabaseInfoError(QStringLiteral("Duplicate table %1").arg(name));
    // The pointer is stored before the move empties ATableInfo.
    FDatabaseTablesIndex.push_back(ATableInfo.get());
    FDatabaseTables.emplace(name, std::move(ATableInfo));
}

void TDatabaseInfo::DeleteTableInfo(const QString& AFullTableName)
{
    QMutexLocker lock(&FInfoCriticalSection);
    // Rebuilt only when a table was really erased, because the index then still points to the
    // destroyed one.
    if (FDatabaseTables.erase(AFullTableName))
        RebuildIndex();
}

std::unique_ptr<TTableInfos> TDatabaseInfo::CreateTable(const QString& ATableName)
{
    return std::make_unique<TTableInfos>(ATableName, this);
}

}  // namespace tb
