// Stored SQL queries on disk, byte for byte: the text file with its relation
// line, line ends, encoding and byte-order mark; the parameter file; the
// Base64 string forms; the parameter names; the folder listing with its name
// and version rules; names refused; a rename that moves all files or none;
// folders that cannot be used.

#include "sqltools/CustomSqlManager.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace tb {

namespace {

// A file that cannot be opened gives a marker text instead of empty bytes, so a missing file and
// an empty one differ in the comparisons.
QByteArray ReadOfCustomSqlFilesTest(const QString& APath)
{
    QFile file(APath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Parent folders are not made here, so a manager has to have created Custom_SQL before a query
// file is written into it.
void WriteOfCustomSqlFilesTest(const QString& APath, const QByteArray& ABytes)
{
    QFile file(APath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(ABytes);
}

QStringList FilesOfCustomSqlFilesTest(const QString& ADir)
{
    return QDir(ADir).entryList(QDir::Files, QDir::Name);
}

QStringList NamesOfCustomSqlFilesTest(const TCustomSqlManagerBase& AManager)
{
    QStringList names;
    for (const auto& sql : AManager.CustomSqls())
        names << sql->Name();
    return names;
}

// QString holds two-byte units, hence the length times two; no byte-order mark is added. The bytes
// come in the machine's own order, so this is UTF-16LE on a little-endian machine.
QByteArray Utf16LeOfCustomSqlFilesTest(const QString& AText)
{
    return QByteArray(reinterpret_cast<const char*>(AText.utf16()), AText.size() * 2);
}

// Tries a real file instead of reading the permission bits, because root can write despite them.
// The probe is removed again so that it does not turn up in the folder listings.
bool CanCreateInOfCustomSqlFilesTest(const QString& AFolder)
{
    QFile probe(QDir(AFolder).filePath(QStringLiteral("probe.tmp")));
    if (!probe.open(QIODevice::WriteOnly))
        return false;
    probe.close();
    probe.remove();
    return true;
}

// Makes the folder refuse new files: by its mode, or for root (whom the mode
// does not stop) by the immutable attribute. False when neither holds.
bool DenyWritesOfCustomSqlFilesTest(const QString& AFolder)
{
    ::chmod(QFile::encodeName(AFolder).constData(), 0500);
    // Mode 0500 leaves the owner reading and searching, so the tests can still list and read the
    // files once new ones are refused.
    if (!CanCreateInOfCustomSqlFilesTest(AFolder))
        return true;
    // The exit code is not looked at: the file system may not support the attribute, and the
    // second probe tells whether it took effect.
    QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), AFolder});
    return !CanCreateInOfCustomSqlFilesTest(AFolder);
}

// Undoes the denial in reverse: the attribute goes first, since chmod fails on an immutable
// folder. The folder check skips chattr where Folder is a plain file or was not made.
void AllowWritesOfCustomSqlFilesTest(const QString& AFolder)
{
    if (geteuid() == 0 && QFileInfo(AFolder).isDir())
        QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), AFolder});
    ::chmod(QFile::encodeName(AFolder).constData(), 0700);
}

}  // namespace

// GoogleTest builds a new fixture for each test, so each starts with its own empty temporary
// folder. Managers made by Manager() work on the same Folder, so a second one reads what is on
// disk by then.
class CustomSqlFilesTest : public ::testing::Test {
protected:
    // Folder is named here but not created. The manager makes it, which lets one test put a plain
    // file in its place first.
    void SetUp() override
    {
        ASSERT_TRUE(Root.isValid());
        Folder = QDir(Root.path()).filePath(QStringLiteral("Custom_SQL"));
    }
    // Runs after skipped and failed tests too, and before Root is destroyed. A folder still marked
    // immutable would keep QTemporaryDir from deleting it.
    void TearDown() override { AllowWritesOfCustomSqlFilesTest(Folder); }
    std::unique_ptr<TCustomSqlManagerOpenCart> Manager()
    {
        return std::make_unique<TCustomSqlManagerOpenCart>(Folder);
    }
    QString Path(const QString& AFile) const { return QDir(Folder).filePath(AFile); }

    QTemporaryDir Root;
    QString Folder;
};

TEST_F(CustomSqlFilesTest, FilesAreWrittenBackByteForByteInTheEncodingTheyWereReadIn)
{
    auto manager = Manager();
    TCustomSql* created = manager->AddCustomSql(QStringLiteral("fresh"));
    // A new query is on disk at once, as a relation line for 0 with no SQL after it.
    EXPECT_EQ(ReadOfCustomSqlFilesTest(Path(QStringLiteral("fresh.sql"))), QByteArray("#0\r\n"));
    EXPECT_EQ(created->CustomSqlRelation(), csrSimple);

    // UTF-16LE with its mark and a relation line; UTF-8 without a mark.
    const QString text = QStringLiteral("#3\r\nSELECT 'Köln' AS city;\r\nSELECT 2\r\n");
    const QByteArray utf16 = QByteArray("\xFF\xFE") + Utf16LeOfCustomSqlFilesTest(text);
    const QByteArray utf8 = QStringLiteral("#4\r\n-- Straße\r\nUPDATE x SET a = 'é'\r\n").toUtf8();
    const QByteArray utf8Bom = QByteArray("\xEF\xBB\xBF") + QByteArray("#1\r\nSELECT 1\r\n");
    WriteOfCustomSqlFilesTest(Path(QStringLiteral("wide.sql")), utf16);
    WriteOfCustomSqlFilesTest(Path(QStringLiteral("plain.sql")), utf8);
    WriteOfCustomSqlFilesTest(Path(QStringLiteral("marked.sql")), utf8Bom);
    // The three files were written past the manager, so it has to read the folder again before
    // they can be found.
    manager->Refresh();

    TCustomSql* wide = manager->FindCustomSql(QStringLiteral("wide"));
    TCustomSql* plain = manager->FindCustomSql(QStringLiteral("plain"));
    TCustomSql* marked = manager->FindCustomSql(QStringLiteral("marked"));
    ASSERT_TRUE(wide && plain && marked);
    EXPECT_EQ(wide->CustomSqlRelation(), csrCustomers);
    EXPECT_EQ(plain->CustomSqlRelation(), csrOrders);
    EXPECT_EQ(marked->CustomSqlRelation(), csrProducts);
    // Sql() leaves out the relation line, turns CR LF into LF and drops the last line end, so the
    // #3 file gives two lines joined by one LF. Save has to put all of that back for the bytes to
    // match.
    EXPECT_EQ(wide->Sql(), QStringLiteral("SELECT 'Köln' AS city;\nSELECT 2"));
    EXPECT_EQ(plain->Sql(), QStringLiteral("-- Straße\nUPDATE x SET a = 'é'"));
    for (TCustomSql* sql : {wide, plain, marked})
        sql->Save();
    EXPECT_EQ(ReadOfCustomSqlFilesTest(Path(QStringLiteral("wide.sql"))), utf16);
    EXPECT_EQ(ReadOfCustomSqlFilesTest(Path(QStringLiteral("plain.sql"))), utf8);
    EXPECT_EQ(ReadOfCustomSqlFilesTest(Path(QStringLiteral("marked.sql"))), utf8Bom);

    // A relation change saves at once, in the same encoding.
    wide->SetCustomSqlRelation(csrProducts);
    EXPECT_EQ(ReadOfCustomSqlFilesTest(Path(QStringLiteral("wide.sql"))),
        QByteArray("\xFF\xFE")
            + Utf16LeOfCustomSqlFilesTest(
                QStringLiteral("#1\r\nSELECT 'Köln' AS city;\r\nSELECT 2\r\n")));

    // The string form is the file's bytes; read back it gives the same text and relation.
    const QString form = wide->SaveToString();
    EXPECT_EQ(QByteArray::fromBase64(form.toLatin1()),
        ReadOfCustomSqlFilesTest(Path(QStringLiteral("wide.sql"))));
    // This query is made without a manager and needs relation descriptions of its own. Products
    // has to be among them, because a relation without a description reads as simple.
    TCustomSqlRelationInfoList infos;
    infos.Add(csrSimple, QStringLiteral("Simple"));
    infos.Add(csrProducts, QStringLiteral("Linked to products"));
    TCustomSqlOpenCart copy(QStringLiteral("copy"), QString(), &infos);
    copy.LoadFromString(form, true);
    EXPECT_EQ(copy.Sql(), wide->Sql());
    EXPECT_EQ(copy.CustomSqlRelation(), csrProducts);
    // Equal Base64 means equal bytes, so the copy took over the UTF-16 encoding and the mark along
    // with the text.
    EXPECT_EQ(copy.SaveToString(), form);
}

TEST_F(CustomSqlFilesTest, TheRelationLineIsADigitAfterTheHashOrItIsSql)
{
    auto manager = Manager();
    // The rows that end up simple differ in their text. Without a digit after the hash the line is
    // SQL and stays; with one it is taken off even if the relation is unknown, so #7 leaves just
    // SELECT 4.
    struct Case {
        const char* file;
        QByteArray bytes;
        TCustomSqlRelation relation;
        QString text;
    } cases[] = {
        {"orders.sql", "#4\r\nSELECT 1\r\n", csrOrders, QStringLiteral("SELECT 1")},
        {"hash.sql", "#\r\nSELECT 2\r\n", csrSimple, QStringLiteral("#\nSELECT 2")},
        {"letter.sql", "#a comment\r\nSELECT 3\r\n", csrSimple,
            QStringLiteral("#a comment\nSELECT 3")},
        // No description for relation 7 in the shop: it reads as simple.
        {"unknown.sql", "#7\r\nSELECT 4\r\n", csrSimple, QStringLiteral("SELECT 4")},
    };
    for (const Case& c : cases)
        WriteOfCustomSqlFilesTest(Path(QString::fromLatin1(c.file)), c.bytes);
    manager->Refresh();
    for (const Case& c : cases) {
        QString name = QString::fromLatin1(c.file);
        name.chop(4);
        TCustomSql* sql = manager->FindCustomSql(name);
        ASSERT_NE(sql, nullptr) << c.file;
        EXPECT_EQ(sql->CustomSqlRelation(), c.relation) << c.file;
        EXPECT_EQ(sql->Sql(), c.text) << c.file;
    }
}

TEST_F(CustomSqlFilesTest, TheParameterFileIsOneLineOfXmlWithoutEmptyValues)
{
    TParamValueList values;
    values.Add(QStringLiteral("date.From"), QStringLiteral("2024-01-05"));
    // Has no value, so it is left out of the saved bytes and is gone after the round trip below as
    // well.
    values.Add(QStringLiteral("strn.Empty"));
    values.Add(QStringLiteral("prod.SelProd"), QStringLiteral("1,2"));
    EXPECT_EQ(values.SaveToBytes(),
        QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><paramvalues>"
                   "<param name=\"date.From\">2024-01-05</param>"
                   "<param name=\"prod.SelProd\">1,2</param></paramvalues>"));

    TParamValueList read;
    // Four entries give two: the second a.x loses to the first, and the nameless one is dropped.
    // b.y has no text but is kept with a null value.
    read.LoadFromBytes("<?xml version=\"1.0\" encoding=\"UTF-8\"?><paramvalues>"
                       "<param name=\"a.x\">first</param><param name=\"a.x\">second</param>"
                       "<param name=\"\">nameless</param><param name=\"b.y\"></param>"
                       "</paramvalues>");
    ASSERT_EQ(read.size(), 2);
    EXPECT_EQ(read.GetParamValue(QStringLiteral("a.x")).toString(), QStringLiteral("first"));
    EXPECT_TRUE(read.ContainsParam(QStringLiteral("b.y")));
    EXPECT_TRUE(read.GetParamValue(QStringLiteral("b.y")).isNull());

    // String forms: a round trip, a blank text changing nothing, an empty
    // list still a document that empties the target.
    TParamValueList back;
    back.LoadFromString(values.SaveToString());
    EXPECT_EQ(
        back.Names(), (QStringList{QStringLiteral("date.From"), QStringLiteral("prod.SelProd")}));
    back.LoadFromString(QStringLiteral("   "));
    EXPECT_EQ(back.size(), 2);
    back.Assign(TParamValueList());
    EXPECT_TRUE(back.isEmpty());

    TCustomSqlToParamValuesList actions;
    actions.append({QStringLiteral("mark shipped"), values});
    actions.append({QStringLiteral("reprice"), read});
    TCustomSqlToParamValuesList restored;
    restored.LoadFromString(actions.SaveToString());
    ASSERT_EQ(restored.size(), 2);
    ASSERT_NE(restored.GetParamValues(QStringLiteral("mark shipped")), nullptr);
    EXPECT_EQ(restored.GetParamValues(QStringLiteral("mark shipped"))->SaveToBytes(),
        values.SaveToBytes());
    EXPECT_EQ(
        restored.GetParamValues(QStringLiteral("reprice"))->SaveToBytes(), read.SaveToBytes());
    // Query names are matched by letter case here, unlike in the manager's FindCustomSql, and a
    // miss gives null.
    EXPECT_EQ(restored.GetParamValues(QStringLiteral("Reprice")), nullptr);
}

TEST_F(CustomSqlFilesTest, ParameterNamesSplitIntoKindAndShortName)
{
    // With a dot the name splits at the first one, so a.b.c gives a and b.c. Without a dot the
    // first four characters are the kind, so dateFrom gives date and From, while dat is too short
    // and gets uknw with an empty short name.
    struct Case {
        QString name, kind, shortName;
    } cases[] = {
        {QStringLiteral("date.From"), QStringLiteral("date"), QStringLiteral("From")},
        {QStringLiteral("dateFrom"), QStringLiteral("date"), QStringLiteral("From")},
        {QStringLiteral("dat"), QStringLiteral("uknw"), QString()},
        {QStringLiteral("a.b.c"), QStringLiteral("a"), QStringLiteral("b.c")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExtractParamKindCode(c.name), c.kind) << c.name.toStdString();
        EXPECT_EQ(ExtractParamShortName(c.name), c.shortName) << c.name.toStdString();
    }
    // Both spellings split into date and From, so they name the same parameter. The letter case of
    // the short name still counts.
    EXPECT_TRUE(SameParamName(QStringLiteral("date.From"), QStringLiteral("dateFrom")));
    EXPECT_FALSE(SameParamName(QStringLiteral("date.From"), QStringLiteral("date.from")));

    TCustomSqlRelationInfoList infos;
    infos.Add(csrSimple, QStringLiteral("Simple"));
    TCustomSqlOpenCart sql(QStringLiteral("q"), QString(), &infos);
    // xyzw is not among the known kinds, so the query answers uknw and the caption falls back to
    // the full name. For a known kind such as date the caption is the short name alone.
    EXPECT_EQ(sql.GetParamKindCode(QStringLiteral("xyzw.Limit")), QStringLiteral("uknw"));
    EXPECT_EQ(sql.GetParamCaption(QStringLiteral("xyzw.Limit")), QStringLiteral("xyzw.Limit"));
    EXPECT_EQ(sql.GetParamCaption(QStringLiteral("date.From")), QStringLiteral("From"));
    EXPECT_EQ(sql.ParamKindByName(QStringLiteral("prod.SelProd")).ParamType, ptMacro);
    EXPECT_EQ(sql.ParamKinds().first().Code, QStringLiteral("prod"));
}

TEST_F(CustomSqlFilesTest, TheListingTakesTheNameBeforeTheFirstDotAndOnlyVersionZero)
{
    {
        auto manager = Manager();  // makes the folder
    }
    for (const char* file :
        {"a.sql", "a.v0.sql", "a.old.sql", "b.v2.sql", "c.values.sql", "d.prm", "e.sql"})
        WriteOfCustomSqlFilesTest(Path(QString::fromLatin1(file)), "#0\r\n");
    // The manager reads the folder as it is made, so no Refresh is needed. The three files
    // beginning with a give one entry; b.v2 has version 2, c.values is left out too, and d.prm is
    // not an SQL file.
    auto manager = Manager();
    EXPECT_EQ(NamesOfCustomSqlFilesTest(*manager),
        (QStringList{QStringLiteral("a"), QStringLiteral("e")}));
    // The lookup ignores letter case, so A finds a. In the same way the new name E below clashes
    // with the existing e.
    EXPECT_EQ(manager->FindCustomSql(QStringLiteral("A"))->Version(), 0);

    // New names with "." (or a path) are refused with a reason; nothing is written.
    const QStringList before = FilesOfCustomSqlFilesTest(Folder);
    for (const QString& name :
        {QStringLiteral("sales.2020"), QStringLiteral(".hidden"), QStringLiteral("../out"),
            QStringLiteral("a\\b"), QStringLiteral("tab\there"), QStringLiteral("E")}) {
        // A try block instead of EXPECT_THROW, since the message has to be read. ADD_FAILURE does
        // not end the test, so the remaining names are still tried.
        try {
            manager->AddCustomSql(name);
            ADD_FAILURE() << "accepted: " << name.toStdString();
        } catch (const ECustomSqlError& e) {
            EXPECT_FALSE(QString::fromUtf8(e.what()).isEmpty());
        }
    }
    EXPECT_EQ(FilesOfCustomSqlFilesTest(Folder), before);
    EXPECT_FALSE(QFile::exists(QDir(Root.path()).filePath(QStringLiteral("out.sql"))));
}

TEST_F(CustomSqlFilesTest, RenameAndDeleteTouchOnlyTheQuerysOwnFiles)
{
    auto manager = Manager();
    TCustomSql* sales = manager->AddCustomSql(QStringLiteral("sales"));
    sales->SetSql(QStringLiteral("SELECT 1"));
    sales->Save();
    WriteOfCustomSqlFilesTest(
        Path(QStringLiteral("sales.prm")), "<?xml version=\"1.0\"?><paramvalues/>");
    // Version 3 belongs to the query although the listing leaves such files out, so a rename and a
    // delete have to take it along.
    WriteOfCustomSqlFilesTest(Path(QStringLiteral("sales.v3.sql")), "#0\r\nSELECT 3\r\n");
    // Another query's file that only begins like this one, read as "sales" by
    // the listing rule, is not this query's to move or delete.
    WriteOfCustomSqlFilesTest(Path(QStringLiteral("sales.2020.sql")), "#0\r\nSELECT 2020\r\n");
    WriteOfCustomSqlFilesTest(Path(QStringLiteral("salesman.sql")), "#0\r\n");

    manager->RenameCustomSql(sales, QStringLiteral("revenue"));
    // The same object lives on under the new name, so sales stays usable for the calls below.
    EXPECT_EQ(sales->Name(), QStringLiteral("revenue"));
    EXPECT_EQ(FilesOfCustomSqlFilesTest(Folder),
        (QStringList{QStringLiteral("revenue.prm"), QStringLiteral("revenue.sql"),
            QStringLiteral("revenue.v3.sql"), QStringLiteral("sales.2020.sql"),
            QStringLiteral("salesman.sql")}));
    EXPECT_THROW(manager->RenameCustomSql(sales, QStringLiteral("x.y")), ECustomSqlError);

    manager->DeleteCustomSql(sales);
    EXPECT_EQ(FilesOfCustomSqlFilesTest(Folder),
        (QStringList{QStringLiteral("sales.2020.sql"), QStringLiteral("salesman.sql")}));
    EXPECT_EQ(manager->FindCustomSql(QStringLiteral("revenue")), nullptr);
}

TEST_F(CustomSqlFilesTest, AReadOnlyFolderRefusesCreateAndRenameAndKeepsTheFiles)
{
    auto manager = Manager();
    TCustomSql* kept = manager->AddCustomSql(QStringLiteral("kept"));
    kept->SetSql(QStringLiteral("SELECT 1"));
    kept->Save();
    WriteOfCustomSqlFilesTest(Path(QStringLiteral("kept.prm")), "<paramvalues/>");
    const QByteArray sqlBytes = ReadOfCustomSqlFilesTest(Path(QStringLiteral("kept.sql")));
    if (!DenyWritesOfCustomSqlFilesTest(Folder))
        GTEST_SKIP() << "the folder cannot be made read-only here";

    // A failed create must leave no query in memory either, or the manager would list one that has
    // no file.
    EXPECT_THROW(manager->AddCustomSql(QStringLiteral("new")), ECustomSqlError);
    EXPECT_EQ(manager->FindCustomSql(QStringLiteral("new")), nullptr);
    // The rename would move two files, kept.sql and kept.prm. After the failure the name in memory
    // and both names on disk must be the old ones, so that the manager and the folder still agree.
    EXPECT_THROW(manager->RenameCustomSql(kept, QStringLiteral("moved")), ECustomSqlError);
    EXPECT_EQ(kept->Name(), QStringLiteral("kept"));
    EXPECT_EQ(FilesOfCustomSqlFilesTest(Folder),
        (QStringList{QStringLiteral("kept.prm"), QStringLiteral("kept.sql")}));
    EXPECT_EQ(ReadOfCustomSqlFilesTest(Path(QStringLiteral("kept.sql"))), sqlBytes);
}

TEST_F(CustomSqlFilesTest, AFileWhereTheFolderShouldBeListsNothingAndSaysWhy)
{
    // Written before the manager exists, so that the manager meets a plain file where it would
    // make its folder.
    WriteOfCustomSqlFilesTest(Folder, "not a folder");
    auto manager = Manager();
    // Making the manager does not throw here: the list stays empty and the reason is kept in
    // FolderError. The exception comes with the first attempt to add a query.
    EXPECT_TRUE(manager->CustomSqls().empty());
    EXPECT_TRUE(manager->FolderError().contains(QStringLiteral("is a file")))
        << manager->FolderError().toStdString();
    EXPECT_THROW(manager->AddCustomSql(QStringLiteral("q")), ECustomSqlError);
    EXPECT_EQ(ReadOfCustomSqlFilesTest(Folder), QByteArray("not a folder"));
}

}  // namespace tb
