// The report object over its folder, without a server: which ".sql" files
// become queries, the links "settings.ini" gives, a save that writes the
// whole folder or, when a write fails, leaves the previous version whole,
// names that would lead outside the reports root, the macro values and
// the template's editable entries.

#include "sqltools/CustomReport.h"
#include "sqltools/CustomReportSql.h"

#include "foundation/FileNames.h"
#include "settings/IniFile.h"

#include "support/QStringPrinter.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QColor>

#include <gtest/gtest.h>

#include <functional>

namespace tb {

namespace {

// Works on plain files in a temporary folder of its own, with no server and no connection. The
// tests write a report folder by hand, let the report load or save it, and then compare files and
// bytes, so the helpers here must not go through the report object.
class CustomReportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        // Only the path is set; the folder itself appears when a test first writes below it.
        root_ = dir_.path() + QStringLiteral("/Custom_Reports/");
        report_.SetReportsDir(root_);
    }

    // Ends in a slash, the form FullReportDir is later compared with.
    QString folder(const QString& AReport) const { return root_ + AReport + QLatin1Char('/'); }
    // Creates the folders on the way, so tests can write nested files directly. A failed check
    // ends this helper alone: the failure is recorded, but the calling test goes on.
    static void write(const QString& AFileName, const QByteArray& ABytes)
    {
        QDir().mkpath(QFileInfo(AFileName).absolutePath());
        QFile file(AFileName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << qPrintable(AFileName);
        file.write(ABytes);
    }
    // The marker for a file that cannot be opened differs from the empty bytes of an empty file,
    // so a comparison tells the two apart.
    static QByteArray read(const QString& AFileName)
    {
        QFile file(AFileName);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    // Every file below the folder with its bytes, for comparing whole folders.
    static QMap<QString, QByteArray> snapshot(const QString& AFolder)
    {
        // Keyed by relative path and sorted by the map, so the order in which the folder is read
        // has no influence. Only files are collected: an empty folder leaves no trace, which the
        // failed-save test makes use of.
        QMap<QString, QByteArray> files;
        QDirIterator it(AFolder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            files.insert(QDir(AFolder).relativeFilePath(path), read(path));
        }
        return files;
    }
    // Hidden entries are listed too, so a work folder left beside the report by a save would show
    // up.
    QStringList rootEntries() const
    {
        return QDir(root_).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    // Everything but the text is constant. Two templates with the same text compare equal, and a
    // different text is enough to tell two versions apart.
    static TReportTemplate smallTemplate(const QString& AText)
    {
        TReportTemplate t;
        t.reportName = QStringLiteral("Small");
        t.author = QStringLiteral("Shop");
        // Four different numbers, so the version text shows which of them lands where.
        t.versionMajor = 2;
        t.versionMinor = 1;
        t.versionRelease = 3;
        t.versionBuild = 44;
        TReportPage page;
        page.name = QStringLiteral("Page1");
        TReportBand band;
        band.kind = TReportBandKind::ReportTitle;
        band.name = QStringLiteral("Title");
        TReportObject text;
        text.name = QStringLiteral("Caption");
        text.rect = QRectF(0, 0, 50, 6);
        text.text = AText;
        band.objects << text;
        page.bands << band;
        t.pages << page;
        return t;
    }

    QTemporaryDir dir_;
    QString root_;
    TCustomReport report_;
};

}  // namespace

TEST_F(CustomReportTest, LoadsTheIdentifierQueriesAndTheLinksOfSettings)
{
    const QString f = folder(QStringLiteral("Orders"));
    // Three bytes of byte-order mark, then the query. The mark must not turn up in SQLText. A hex
    // escape takes in every hex digit that follows, so a text starting with a letter from A to F
    // or a digit would need to be split into two literals here.
    write(f + QStringLiteral("orders.sql"), "\xEF\xBB\xBFSELECT order_id FROM /*PREFIX*/order");
    // Without a byte-order mark the text is UTF-8 all the same.
    write(f + QStringLiteral("_lines.sql"), "SELECT 'Grüße' AS greeting, order_id");
    // The extension counts in capitals as well.
    write(f + QStringLiteral("totals.SQL"), "SELECT 1");
    // This and the next three must not become queries. A name has to be an identifier, so a
    // leading digit, a hyphen and a second dot rule a file out, and sub-folders are not searched.
    write(f + QStringLiteral("1st.sql"), "SELECT 'digit first'");
    write(f + QStringLiteral("my-query.sql"), "SELECT 'hyphen'");
    write(f + QStringLiteral("two.parts.sql"), "SELECT 'dot'");
    write(f + QStringLiteral("nested/inner.sql"), "SELECT 'sub-folder'");
    // The relation is stored as a number, and 3 is read back below as crrOrdersRelation. The other
    // sections are named after the query whose link they describe.
    write(f + QStringLiteral("settings.ini"),
        "[Default]\r\nReportRelation=3\r\n"
        "[_lines]\r\nMasterSource=orders\r\nMasterFields=order_id\r\nDetailFields=order_id\r\n"
        // A master the report does not have: no link, its fields not read.
        "[totals]\r\nMasterSource=ghost\r\nMasterFields=a\r\nDetailFields=b\r\n"
        // The master's name compares exactly.
        "[orders]\r\nMasterSource=TOTALS\r\nMasterFields=x\r\nDetailFields=y\r\n");

    report_.LoadReport(QStringLiteral("Orders"));

    QStringList names;
    for (int i = 0; i < report_.SQLCount(); ++i)
        names << report_.SQLName(i);
    // Three of the seven files, sorted by name and not in the order written. The underscore sorts
    // before the small letters, so _lines comes first.
    EXPECT_EQ(names,
        (QStringList{
            QStringLiteral("_lines"), QStringLiteral("orders"), QStringLiteral("totals")}));
    EXPECT_EQ(report_.SQLText(0), QStringLiteral("SELECT 'Grüße' AS greeting, order_id"));
    EXPECT_EQ(report_.SQLText(1), QStringLiteral("SELECT order_id FROM /*PREFIX*/order"));
    EXPECT_EQ(report_.ReportRelation(), crrOrdersRelation);
    EXPECT_EQ(report_.FullReportDir(), f);
    // Filling the report from disk uses the same object that edits do, yet must not count as an
    // edit.
    EXPECT_FALSE(report_.Modified());

    TCustomReportSql* lines = report_.FindSQL(QStringLiteral("_lines"));
    ASSERT_TRUE(lines);
    // The link is a pointer to the other query object, not its name, so a master has to exist
    // before it can be set.
    EXPECT_EQ(lines->MasterSource(), report_.FindSQL(QStringLiteral("orders")));
    EXPECT_EQ(lines->MasterFields(), QStringLiteral("order_id"));
    EXPECT_EQ(lines->DetailFields(), QStringLiteral("order_id"));
    for (const QString& unlinked : {QStringLiteral("orders"), QStringLiteral("totals")}) {
        const TCustomReportSql* sql = report_.FindSQL(unlinked);
        EXPECT_EQ(sql->MasterSource(), nullptr) << qPrintable(unlinked);
        EXPECT_TRUE(sql->MasterFields().isEmpty()) << qPrintable(unlinked);
        EXPECT_TRUE(sql->DetailFields().isEmpty()) << qPrintable(unlinked);
    }
    // The engine knows each query's data set and the link.
    const TReportDataSource* source =
        report_.frReport().findDataSource(QStringLiteral("_lines_DS"));
    ASSERT_TRUE(source);
    // The engine works on the query object itself and knows it as the query's name with _DS added;
    // the master is referred to in the same form, orders_DS.
    EXPECT_EQ(source->dataSet, lines);
    EXPECT_EQ(source->masterName, QStringLiteral("orders_DS"));
    // One source for each query, linked or not.
    EXPECT_EQ(report_.frReport().dataSources().size(), 3);
}

TEST_F(CustomReportTest, AnEmptyFolderIsOneEmptyDefaultQueryAndSavesAsThreeFiles)
{
    // The folder must exist even though it is empty; it is the folder that makes the report.
    QDir().mkpath(folder(QStringLiteral("Empty")));
    report_.LoadReport(QStringLiteral("Empty"));
    ASSERT_EQ(report_.SQLCount(), 1);
    EXPECT_EQ(report_.SQLName(0), QStringLiteral("default"));
    EXPECT_TRUE(report_.SQLText(0).isEmpty());
    EXPECT_TRUE(report_.frReport().reportTemplate().isEmpty());
    EXPECT_EQ(report_.ReportRelation(), crrNoRelation);

    // Nothing has been edited, and the save still writes the complete set of files.
    report_.SaveReport();
    const QString f = folder(QStringLiteral("Empty"));
    QStringList files = QDir(f).entryList(QDir::Files | QDir::Hidden);
    files.sort();
    EXPECT_EQ(files,
        (QStringList{QStringLiteral("default.sql"), QStringLiteral("report.fr3"),
            QStringLiteral("settings.ini")}));
    // An empty query still gives a file, holding nothing but the byte-order mark.
    EXPECT_EQ(read(f + QStringLiteral("default.sql")), QByteArray("\xEF\xBB\xBF"));
    // Having no relation is written out as 0, so the key is there even for a default report.
    EXPECT_EQ(TTbIniFile(f + QStringLiteral("settings.ini"))
                  .ReadString(QStringLiteral("Default"), QStringLiteral("ReportRelation"), {}),
        QStringLiteral("0"));
    // Nothing may remain beside the report once the save is done.
    EXPECT_EQ(rootEntries(), QStringList{QStringLiteral("Empty")});
}

TEST_F(CustomReportTest, ASavedReportLoadsBackAsItWasAndKeepsWhatItDoesNotOwn)
{
    const QString f = folder(QStringLiteral("Kept"));
    // Loaded as a query and then deleted from the report below, so the save has to remove its
    // file.
    write(f + QStringLiteral("stale.sql"), "SELECT 'gone after the save'");
    // These three belong to the folder but not to the report: a query in a sub-folder, a picture,
    // and a template under another name than report.fr3. The save has to carry them over
    // unchanged.
    write(f + QStringLiteral("nested/inner.sql"), "SELECT 'kept'");
    write(f + QStringLiteral("logo.png"), "not really a picture");
    write(f + QStringLiteral("old layout.fr3"), "<kept/>");
    // A query file that is a link out of the root: the save writes a file
    // of its own, never through the link.
    write(dir_.path() + QStringLiteral("/outside.sql"), "SELECT 'outside'");
    ASSERT_TRUE(QFile::link(
        dir_.path() + QStringLiteral("/outside.sql"), f + QStringLiteral("detail.sql")));
    // Holds a key and a section the report knows nothing about, next to those it does. Both must
    // survive while ReportRelation is rewritten.
    write(f + QStringLiteral("settings.ini"),
        "[Default]\r\nReportRelation=1\r\nNote=kept\r\n[Custom]\r\nKey=kept\r\n"
        "[master]\r\nMasterSource=none\r\n");
    report_.LoadReport(QStringLiteral("Kept"));
    // Index 0 each time, because the remaining queries move up after a deletion.
    while (report_.SQLCount() > 0)
        report_.DeleteSQL(0);
    // The text has two statements and a CR LF between them; both must come back exactly, so line
    // ends may not be converted on the way.
    report_.AddSQL(QStringLiteral("master"), QStringLiteral("SELECT 1 AS id;\r\nSELECT 2"));
    report_.AddSQL(QStringLiteral("detail"), QStringLiteral("SELECT 'ü' AS id"));
    TCustomReportSql* detail = report_.FindSQL(QStringLiteral("detail"));
    // Both queries were added first, since the link takes a pointer to the master.
    detail->SetMasterSource(report_.FindSQL(QStringLiteral("master")));
    detail->SetMasterFields(QStringLiteral("id"));
    detail->SetDetailFields(QStringLiteral("id"));
    report_.SetReportRelation(crrCustomersRelation);
    report_.frReport().setTemplate(smallTemplate(QStringLiteral("Saved")));
    EXPECT_TRUE(report_.Modified());
    report_.SaveReport();
    // A save that succeeds clears the flag; the failed one in the next test leaves it set.
    EXPECT_FALSE(report_.Modified());

    EXPECT_FALSE(QFile::exists(f + QStringLiteral("stale.sql")));
    EXPECT_EQ(read(f + QStringLiteral("nested/inner.sql")), QByteArray("SELECT 'kept'"));
    EXPECT_EQ(read(f + QStringLiteral("logo.png")), QByteArray("not really a picture"));
    EXPECT_EQ(read(f + QStringLiteral("old layout.fr3")), QByteArray("<kept/>"));
    // Saved files are UTF-8 with a byte-order mark, the ü being the two bytes C3 BC.
    EXPECT_EQ(
        read(f + QStringLiteral("detail.sql")), QByteArray("\xEF\xBB\xBFSELECT '\xC3\xBC' AS id"));
    // The link has been replaced by an ordinary file, and the text it pointed to is as before.
    EXPECT_FALSE(QFileInfo(f + QStringLiteral("detail.sql")).isSymLink());
    EXPECT_EQ(read(dir_.path() + QStringLiteral("/outside.sql")), QByteArray("SELECT 'outside'"));
    const TTbIniFile ini(f + QStringLiteral("settings.ini"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Default"), QStringLiteral("Note"), {}),
        QStringLiteral("kept"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Custom"), QStringLiteral("Key"), {}),
        QStringLiteral("kept"));
    EXPECT_EQ(rootEntries(), QStringList{QStringLiteral("Kept")});

    // A new object, so everything compared from here on has been read from the files.
    TCustomReport again;
    again.SetReportsDir(root_);
    again.LoadReport(QStringLiteral("Kept"));
    ASSERT_EQ(again.SQLCount(), 2);
    // Looks for the index by name, so the check does not depend on how the queries are ordered.
    EXPECT_EQ(again.SQLText(again.SQLName(0) == QStringLiteral("master") ? 0 : 1),
        QStringLiteral("SELECT 1 AS id;\r\nSELECT 2"));
    EXPECT_EQ(again.ReportRelation(), crrCustomersRelation);
    EXPECT_EQ(again.frReport().reportTemplate(), smallTemplate(QStringLiteral("Saved")));
    // The text is put together as release, major, minor and then the build: 3, 2, 1 and 44 from
    // the small template.
    EXPECT_EQ(again.ReportVersion(), QStringLiteral("3.2.1(Build: 44)"));
    const TCustomReportSql* loaded = again.FindSQL(QStringLiteral("detail"));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->MasterSource(), again.FindSQL(QStringLiteral("master")));
    EXPECT_EQ(loaded->MasterFields(), QStringLiteral("id"));

    // A renamed detail is written under its new name; the old section stays
    // and links a query of that name again on the next load.
    again.SetSQLName(again.FindSQL(QStringLiteral("detail")) == &again.CustomReportSql(0) ? 0 : 1,
        QStringLiteral("renamed"));
    again.SaveReport();
    const TTbIniFile renamed(f + QStringLiteral("settings.ini"));
    // The link follows the query to its new name, and the section says so in full.
    EXPECT_EQ(renamed.ReadString(QStringLiteral("renamed"), QStringLiteral("MasterSource"), {}),
        QStringLiteral("master"));
    // The section of the old name is treated like any other content the report does not own and is
    // not cleaned up.
    EXPECT_EQ(renamed.ReadString(QStringLiteral("detail"), QStringLiteral("MasterSource"), {}),
        QStringLiteral("master"));
    EXPECT_FALSE(QFile::exists(f + QStringLiteral("detail.sql")));
    // AddSQL sets no master, so the link found after the next load comes solely from the section
    // left in settings.ini. The save in between does not clear it either.
    again.AddSQL(QStringLiteral("detail"), QStringLiteral("SELECT 3 AS id"));
    again.SaveReport();
    again.LoadReport(QStringLiteral("Kept"));
    EXPECT_EQ(again.FindSQL(QStringLiteral("detail"))->MasterSource(),
        again.FindSQL(QStringLiteral("master")));
}

TEST_F(CustomReportTest, AFailedSaveLeavesThePreviousVersionWhole)
{
    const QString f = folder(QStringLiteral("Safe"));
    write(f + QStringLiteral("default.sql"), "\xEF\xBB\xBFSELECT 'previous'");
    write(f + QStringLiteral("settings.ini"), "[Default]\r\nReportRelation=3\r\n");
    report_.LoadReport(QStringLiteral("Safe"));
    // Saves once with a template, so that the previous version is a complete one with all its
    // files, and only then takes the snapshot.
    report_.frReport().setTemplate(smallTemplate(QStringLiteral("Previous")));
    report_.SaveReport();
    const auto before = snapshot(f);

    // Text, relation and template all change. If the save had replaced just one file before
    // failing, the snapshot would differ.
    report_.SetSQLText(0, QStringLiteral("SELECT 'next'"));
    report_.SetReportRelation(crrNoRelation);
    report_.frReport().setTemplate(smallTemplate(QStringLiteral("Next")));
    // The file of the new query cannot be written: a folder holds its name.
    ASSERT_TRUE(QDir().mkpath(f + QStringLiteral("blocked.sql")));
    report_.AddSQL(QStringLiteral("blocked"), QStringLiteral("SELECT 'never written'"));
    EXPECT_THROW(report_.SaveReport(), EInOutError);
    // The folder standing in the way is empty, and the snapshot collects only files, so it does
    // not disturb the comparison.
    EXPECT_EQ(snapshot(f), before);
    // The edits are still pending, so the user can try to save again.
    EXPECT_TRUE(report_.Modified());
    // The failed attempt must clear away its own work files as well.
    EXPECT_EQ(rootEntries(), QStringList{QStringLiteral("Safe")});

    // Names that would put a file elsewhere are refused before anything is written.
    QDir(f + QStringLiteral("blocked.sql")).removeRecursively();
    // With the blocking folder gone, only the name can make the save fail. The four are a path out
    // of the folder, a leading digit, a space, and the name the first query already has.
    for (const QString& name : {QStringLiteral("../escaped"), QStringLiteral("9lives"),
             QStringLiteral("two words"), QStringLiteral("default")}) {
        // The last index is the query added above. Setting a bad name is accepted; it is
        // SaveReport that refuses it.
        report_.SetSQLName(report_.SQLCount() - 1, name);
        EXPECT_THROW(report_.SaveReport(), ECustomReportError) << qPrintable(name);
    }
    // The same snapshot as before the first failed save: five refused saves have left the files
    // alone.
    EXPECT_EQ(snapshot(f), before);
    EXPECT_FALSE(QFile::exists(root_ + QStringLiteral("escaped.sql")));
}

TEST_F(CustomReportTest, AReportNameThatLeavesTheRootIsRefused)
{
    // A real query in a real folder, so loading would work if the name were followed out of the
    // root. The refusal cannot be put down to a missing folder.
    write(dir_.path() + QStringLiteral("/outside/default.sql"), "SELECT 'outside'");
    // A step to the parent, a leading dot, a separator, an empty name and a control character.
    for (const QString& name : {QStringLiteral("../outside"), QStringLiteral(".hidden"),
             QStringLiteral("a/b"), QStringLiteral(""), QStringLiteral("bell\a")})
        EXPECT_THROW(report_.LoadReport(name), ECustomReportError) << qPrintable(name);
}

TEST_F(CustomReportTest, ModifiedFollowsTheEditsAndAMacroKeepsOneValue)
{
    QDir().mkpath(folder(QStringLiteral("Flags")));
    report_.LoadReport(QStringLiteral("Flags"));
    // The edits run one after another on the same report. DeleteSQL(1) needs the second query that
    // AddSQL put there, so the order matters.
    const std::pair<const char*, std::function<void()>> edits[] = {
        {"AddSQL", [&] { report_.AddSQL(QStringLiteral("second"), QString()); }},
        {"SQLText", [&] { report_.SetSQLText(0, QStringLiteral("SELECT 1")); }},
        {"SQLName", [&] { report_.SetSQLName(0, QStringLiteral("first")); }},
        {"DeleteSQL", [&] { report_.DeleteSQL(1); }},
        {"ReportRelation", [&] { report_.SetReportRelation(crrProductsRelation); }},
    };
    for (const auto& [what, edit] : edits) {
        // Cleared before each edit, or the first one would hide that a later one sets nothing.
        report_.SetModified(false);
        edit();
        EXPECT_TRUE(report_.Modified()) << what;
    }
    report_.SetModified(false);
    report_.SetReportRelation(crrProductsRelation);
    EXPECT_FALSE(report_.Modified()) << "the same relation again";
    // One query is left after the edits, so index 5 lies outside the list and has to throw instead
    // of returning an empty name.
    EXPECT_THROW(report_.SQLName(5), EArgumentOutOfRange);

    // Keys are compared without surrounding blanks and without regard to case. Both calls mean the
    // same macro, and the second value, " = 6", replaces the first.
    report_.AddValueToMap(QStringLiteral(" /*orders_id_list*/"), QStringLiteral(" = 5"));
    report_.AddValueToMap(QStringLiteral("/*ORDERS_ID_LIST*/"), QStringLiteral(" = 6"));
    ASSERT_EQ(report_.AdditionalValuesMap().size(), 1);
    EXPECT_EQ(report_.AdditionalValuesMap().first(), QStringLiteral(" = 6"));
    EXPECT_EQ(report_.ReportMacroList().size(), 5);
}

TEST_F(CustomReportTest, TheDefaultFileNameCarriesTheDateWithTheFullMonth)
{
    // A default-constructed QLocale is a copy of the current default. That default is process-wide
    // and decides the month's name, so it is kept here and put back at the end.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QDir().mkpath(folder(QStringLiteral("Invoice")));
    report_.LoadReport(QStringLiteral("Invoice"));
    // A check that does not end the test on failure, so the locale is restored in any case. The
    // day is written with two digits, 7 March giving "March 07 2026".
    EXPECT_EQ(
        report_.DefaultFileName(QDate(2026, 3, 7)), QStringLiteral("Invoice (March 07 2026)"));
    QLocale::setDefault(previous);
}

TEST_F(CustomReportTest, TheEditableEntriesAreTheTemplatesPlainTextsColoursAndPictures)
{
    // Two pictures in different colours, so a replaced picture can be told from the original.
    QImage red(4, 4, QImage::Format_RGB32);
    red.fill(Qt::red);
    QImage blue(4, 4, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    TReportTemplate t;
    TReportPage page;
    page.name = QStringLiteral("Page1");
    page.background = red;
    TReportBand band;
    band.name = QStringLiteral("Title");
    // Every object gets the same font colour, whether or not its kind offers it for editing.
    const auto object = [](TReportObjectKind AKind, const QString& AName, const QString& AText) {
        TReportObject o;
        o.kind = AKind;
        o.name = AName;
        o.text = AText;
        o.font.color = QColor(Qt::darkGreen);
        return o;
    };
    band.objects << object(
        TReportObjectKind::Text, QStringLiteral("Plain"), QStringLiteral("Thanks"));
    // Here and below, last() means the object just appended, so these lines have to stay directly
    // after their append. The description is what the entry later shows as its friendly name.
    band.objects.last().description = QStringLiteral("Closing line");
    // A text with a bracketed expression: its colour can be edited, the text itself is not
    // offered.
    band.objects << object(TReportObjectKind::Text, QStringLiteral("Expression"),
        QStringLiteral("Order [default_DS.\"order_id\"]"));
    // Takes its content from a data field, so again only the colour is offered.
    band.objects << object(TReportObjectKind::Text, QStringLiteral("Bound"), QString());
    band.objects.last().dataSet = QStringLiteral("default_DS");
    band.objects.last().dataField = QStringLiteral("name");
    band.objects << object(
        TReportObjectKind::Text, QStringLiteral("Highlighted"), QStringLiteral("Due"));
    // With a highlight condition the object gives no entry at all, not even for its colour.
    band.objects.last().highlightCondition = QStringLiteral("1 == 1");
    band.objects << object(TReportObjectKind::Picture, QStringLiteral("Logo"), QString());
    band.objects.last().picture = blue;
    band.objects << object(TReportObjectKind::Picture, QStringLiteral("FieldPicture"), QString());
    // The picture comes from the data, so there is no fixed one to replace and no entry, unlike
    // Logo.
    band.objects.last().dataField = QStringLiteral("image");
    band.objects << object(TReportObjectKind::Gradient, QStringLiteral("Shade"), QString());
    // Lines are among the kinds asked for below and still yield nothing.
    band.objects << object(TReportObjectKind::Line, QStringLiteral("Rule"), QString());
    page.bands << band;
    t.pages << page;
    report_.frReport().setTemplate(t);

    const QList<TReportObjectKind> kinds{TReportObjectKind::Text, TReportObjectKind::Picture,
        TReportObjectKind::Gradient, TReportObjectKind::Line};
    // An empty name stands for the whole template, page backgrounds included.
    const TSimpleEditorControls controls = report_.GetSimpleEditorControls(QString(), kinds);
    QStringList seen;
    // Writes each entry as name, friendly name, property and tag. Judging by the values, property
    // 0 is a text, 1 a colour and 2 a picture.
    for (const auto& c : controls)
        seen << QStringLiteral("%1 %2 %3 %4")
                    .arg(c->FName, c->FUserFriendlyName)
                    .arg(int(c->FReportControlProperty))
                    .arg(c->FTag);
    // Eight entries in the order of the template. The gradient gives two colours that differ only
    // in the tag, 1 for the start and 2 for the end. The checks and edits below address the
    // entries by their place in this list.
    EXPECT_EQ(seen,
        (QStringList{QStringLiteral("Page1 Background 2 0"),
            QStringLiteral("Plain Closing line 0 0"), QStringLiteral("Plain Closing line 1 0"),
            QStringLiteral("Expression Expression 1 0"), QStringLiteral("Bound Bound 1 0"),
            QStringLiteral("Logo Logo 2 0"), QStringLiteral("Shade Shade 1 1"),
            QStringLiteral("Shade Shade 1 2")}));
    // Pictures travel in FObjectValue, texts and colours in FValue; which one counts follows from
    // the property.
    EXPECT_EQ(controls[0]->FObjectValue, red);
    EXPECT_EQ(controls[1]->FValue.toString(), QStringLiteral("Thanks"));
    EXPECT_EQ(controls[2]->FValue.value<QColor>(), QColor(Qt::darkGreen));
    EXPECT_EQ(controls[5]->FObjectValue, blue);
    // A band by name gives its objects and no background; only the kinds asked for.
    EXPECT_EQ(
        report_.GetSimpleEditorControls(QStringLiteral("Title"), {TReportObjectKind::Gradient})
            .size(),
        2u);

    // The new values are put into the entries first and reach the template through
    // SetSimpleEditorControls.
    controls[0]->FObjectValue = blue;
    controls[1]->FValue = QStringLiteral("Thank you");
    controls[2]->FValue = QColor(Qt::magenta);
    // A null image is a valid value and takes the picture away.
    controls[5]->FObjectValue = QImage();
    controls[6]->FValue = QColor(Qt::yellow);
    controls[7]->FValue = QColor(Qt::cyan);
    report_.SetSimpleEditorControls(controls);
    TReportTemplate& changed = report_.frReport().reportTemplate();
    EXPECT_EQ(changed.findPage(QStringLiteral("Page1"))->background, blue);
    EXPECT_EQ(changed.findObject(QStringLiteral("Plain"))->text, QStringLiteral("Thank you"));
    EXPECT_EQ(changed.findObject(QStringLiteral("Plain"))->font.color, QColor(Qt::magenta));
    EXPECT_TRUE(changed.findObject(QStringLiteral("Logo"))->picture.isNull());
    // The tag decides which end of the gradient an entry belongs to: yellow was set on tag 1, cyan
    // on tag 2.
    EXPECT_EQ(changed.findObject(QStringLiteral("Shade"))->gradientStart, QColor(Qt::yellow));
    EXPECT_EQ(changed.findObject(QStringLiteral("Shade"))->gradientEnd, QColor(Qt::cyan));
    // Its colour entry was handed back with the rest, and the expression has still kept its text.
    EXPECT_EQ(changed.findObject(QStringLiteral("Expression"))->text,
        QStringLiteral("Order [default_DS.\"order_id\"]"));
}

}  // namespace tb
