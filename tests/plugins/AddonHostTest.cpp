// The add-on host with the real test add-on (a shared library built against
// the public headers only) in a plugins folder of the test: the first start
// describes it by the probe (the real program in its probe mode) into the
// info cache, read back with xmllint; later starts take the cache and run
// nothing; broken, hanging and unsafe libraries are refused while the others
// load.
#include "app/AppTestSupport.h"

#include "plugins/TbPluginManager.h"
#include "support/WaitUntil.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace tb {
namespace {

// The plugin manager outlives each test, so the fixture points it at folders of its own and undoes
// each setting afterwards. What the add-on did is observed from outside: through the counter file,
// the cache file, the notices and the log.
class AddonHostTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        ASSERT_TRUE(Plugins.isValid());
        Counter = Dir.path() + QStringLiteral("/counter.txt");
        // The environment passes to child processes, so initialisations in the probe and in this
        // process are counted in the same file.
        qputenv("TB_TESTADDON_COUNTER", Counter.toUtf8());
        PluginManager().SetCacheFolder(DataDir());
        // The probe is the real program, and the last number is its time limit in milliseconds.
        PluginManager().SetProbeOptions({QStringLiteral(TB_APP_PATH), {}, 60000});
        // The callback holds a pointer to this fixture, so it must be taken out again before the
        // fixture is destroyed.
        PluginManager().SetRefusalNotice([this](const QString& AText) { Notices << AText; });
    }
    void TearDown() override
    {
        // Add-ons are unloaded first, while their folder, the cache folder and the counter
        // variable are all still in place; then the callback into this fixture goes, and the base
        // class comes last.
        PluginManager().UnloadPlugins();
        PluginManager().SetRefusalNotice({});
        PluginManager().SetCacheFolder({});
        qunsetenv("TB_TESTADDON_COUNTER");
        AppTest::TearDown();
    }
    // Copies the built add-on ASource ("testaddon") into the plugins folder as AName.
    QString AddLibrary(const QString& ASource, QString AName = {})
    {
        if (AName.isEmpty())
            AName = QStringLiteral("lib%1.so").arg(ASource);
        const QString target = Plugins.path() + u'/' + AName;
        // QFile::copy does not overwrite, so using one name twice in a test fails here. EXPECT is
        // used because ASSERT cannot stand in a function that returns a value.
        EXPECT_TRUE(QFile::copy(QStringLiteral(TB_TESTADDON_DIR "/lib%1.so").arg(ASource), target));
        // The rights are set outright to 0755: a write right for group or others taken over from
        // the built file would get the library refused.
        QFile::setPermissions(target,
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                | QFileDevice::ExeOther);
        return target;
    }
    int Initialisations() const
    {
        QFile file(Counter);
        // No file yet means that no add-on has been initialised, so it counts as 0 and is no
        // error.
        if (!file.open(QIODevice::ReadOnly))
            return 0;
        return int(file.readAll().count('\n'));
    }
    QString XPath(const QString& AExpression) const
    {
        // The cache is read by an outside program and not by the code that wrote it, so an error
        // shared by writer and reader cannot hide.
        QProcess xmllint;
        xmllint.start(QStringLiteral("xmllint"),
            {QStringLiteral("--xpath"), AExpression, PluginManager().CacheFileName()});
        // Also fails when xmllint is not installed, as a process that did not start never
        // finishes.
        EXPECT_TRUE(xmllint.waitForFinished(20000));
        return QString::fromUtf8(xmllint.readAllStandardOutput()).trimmed();
    }
    QStringList LoadedIds() const
    {
        // Lists what the manager knows, in its order. An add-on described by the cache is included
        // although its library is not loaded in this process.
        QStringList ids;
        for (const auto& plugin : PluginManager().Plugins())
            ids << plugin->FId;
        return ids;
    }

    QTemporaryDir Plugins;
    QString Counter;
    QStringList Notices;
};

// Three starts in a row, each an unload and a load: the first asks the probe, the second takes the
// cache, the third finds the file's time changed. The initialisation count goes 1, 1, 2. Last
// comes a refusal at first use.
TEST_F(AddonHostTest, ANewLibraryIsDescribedByTheProbeCachedThenTakenFromTheCacheUntilTouched)
{
    const QString path = AddLibrary(QStringLiteral("testaddon"));
    PluginManager().LoadPlugins(Plugins.path());
    ASSERT_EQ(LoadedIds(), QStringList{QStringLiteral("testaddon")})
        << Notices.join(u'\n').toStdString();
    // The reference points into the manager's list and must not be used after the next
    // UnloadPlugins.
    const TTbPlugin& plugin = *PluginManager().Plugins().front();
    // Described by the probe alone: this process has not loaded it.
    EXPECT_FALSE(plugin.IsLoaded());
    EXPECT_EQ(Initialisations(), 1);
    ASSERT_EQ(plugin.Commands().size(), 1u);
    EXPECT_EQ(plugin.Commands().front()->FName, QStringLiteral("Test Command"));
    EXPECT_FALSE(plugin.FIcon.isEmpty());

    const QDateTime modified = QFileInfo(path).lastModified();
    // The local clock reading is taken as if it were UTC. A file changed at 12:00 in a zone two
    // hours ahead of UTC gives the seconds of 12:00 UTC, 7200 more than its real time stamp.
    const qint64 seconds = QDateTime(modified.date(), modified.time(), Qt::UTC).toSecsSinceEpoch();
    // The keys are those of the cache format, "verison" included; spelt otherwise the query would
    // find nothing. An empty list leaves out its element, hence no popupcommands, and the last
    // query checks that filename is the first child.
    const struct {
        const char* XPath;
        QString Expected;
    } cases[] = {
        {"string(/plugins/plugin/filename)", QStringLiteral("libtestaddon.so")},
        {"string(/plugins/plugin/lastmodified)", QString::number(seconds)},
        {"string(/plugins/plugin/id)", QStringLiteral("testaddon")},
        {"string(/plugins/plugin/name)", QStringLiteral("Test Addon")},
        {"string(/plugins/plugin/verison)", QStringLiteral("1.2.3")},
        {"string(/plugins/plugin/canshowsettings)", QStringLiteral("False")},
        {"string(/plugins/plugin/commands/command/id)", QStringLiteral("testaddon.command")},
        {"string(/plugins/plugin/tasks/task/id)", QStringLiteral("testaddon.task")},
        {"string(/plugins/plugin/tasks/task/name)", QStringLiteral("Test Task")},
        {"string(/plugins/plugin/toolbarcommands/toolbarcommand/id)",
            QStringLiteral("testaddon.customers")},
        {"string(/plugins/plugin/toolbarcommands/toolbarcommand/destinationid)",
            QStringLiteral("1")},
        {"string(/plugins/plugin/toolbarcommands/toolbarcommand/addtosubmenu)",
            QStringLiteral("True")},
        {"count(/plugins/plugin/popupcommands)", QStringLiteral("0")},
        {"count(/plugins/plugin/*[1][self::filename])", QStringLiteral("1")},
    };
    for (const auto& check : cases)
        EXPECT_EQ(XPath(QString::fromLatin1(check.XPath)), check.Expected) << check.XPath;
    EXPECT_FALSE(XPath(QStringLiteral("string(/plugins/plugin/icon)")).isEmpty());

    // The next start: the cache entry is taken and nothing runs.
    PluginManager().UnloadPlugins();
    // Emptied so that the exact comparison of log lines below sees those of the second start
    // alone.
    Services->Lines.clear();
    PluginManager().LoadPlugins(Plugins.path());
    EXPECT_EQ(LoadedIds(), QStringList{QStringLiteral("testaddon")});
    EXPECT_EQ(Initialisations(), 1);
    EXPECT_EQ(Services->TextsOf(QStringLiteral("TTbPluginLibrary.ReadInfoFromXml()")),
        (QStringList{QStringLiteral("Addon \"libtestaddon.so\": loading addon info"),
            QStringLiteral("Addon info loaded")}));

    // A changed library is described again.
    PluginManager().UnloadPlugins();
    QFile file(path);
    // ReadWrite keeps the contents, where WriteOnly alone would cut the library to nothing;
    // setting the time needs an open file.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // The time goes back an hour, not forward: an entry counts as outdated when the times differ,
    // not just when the file is newer.
    ASSERT_TRUE(file.setFileTime(modified.addSecs(-3600), QFileDevice::FileModificationTime));
    file.close();
    Services->Lines.clear();
    PluginManager().LoadPlugins(Plugins.path());
    EXPECT_EQ(Initialisations(), 2);
    EXPECT_TRUE(Services->TextsOf(QStringLiteral("TTbPluginLibrary.ReadInfoFromXml()"))
                    .contains(QStringLiteral("Addon info incorrect 1")));
    // The new description replaces the old entry; one added beside it would give 2.
    EXPECT_EQ(XPath(QStringLiteral("count(/plugins/plugin)")), QStringLiteral("1"));
    EXPECT_EQ(XPath(QStringLiteral("string(/plugins/plugin/lastmodified)")),
        QString::number(seconds - 3600));

    // Made writable by others after the start, it is not loaded on first use.
    ::chmod(QFile::encodeName(path).constData(), 0775);
    // The command is found from the description alone. Executing it is what makes the manager load
    // the library, and with that check its rights once more.
    TPluginCommand* command =
        PluginManager().FindPluginCommand(QStringLiteral("testaddon.command"));
    ASSERT_NE(command, nullptr);
    try {
        command->Execute();
        // Reached just when Execute returns normally, which would mean that the changed library
        // was accepted.
        ADD_FAILURE() << "loaded";
    } catch (const EPluginError& E) {
        EXPECT_EQ(ExceptionText(E),
            QStringLiteral("Incompatible Addon: %1: it is writable by group or others").arg(path));
    }
    EXPECT_FALSE(PluginManager().Plugins().front()->IsLoaded());
    // Still 2: the refusal came before any code of the library ran.
    EXPECT_EQ(Initialisations(), 2);
}

TEST_F(AddonHostTest, BrokenHangingAndUnsafeLibrariesAreRefusedWhileTheOthersLoad)
{
    // The limit is cut from 60 to 4 seconds so that the hanging library does not hold up the test;
    // the "4 s" in its expected reason below follows from it.
    PluginManager().SetProbeOptions({QStringLiteral(TB_APP_PATH), {}, 4000});
    AddLibrary(QStringLiteral("testaddon"));
    const QString open = AddLibrary(QStringLiteral("testaddon"), QStringLiteral("libopen.so"));
    ::chmod(QFile::encodeName(open).constData(), 0775);
    // A link has no write rights of its own worth checking, so the check has to look at the file
    // it leads to. The notice names the link.
    ASSERT_TRUE(QFile::link(open, Plugins.path() + QStringLiteral("/liblink.so")));
    const struct {
        const char* Source;
        const char* Reason;
    } refused[] = {
        {"testaddon_noinit", "no initializer"},
        {"testaddon_otherversion", "contract version 2, this program's is 1"},
        {"testaddon_crash", "it crashed while it initialised"},
        {"testaddon_hang", "it did not finish its initialisation within 4 s"},
    };
    for (const auto& library : refused)
        AddLibrary(QString::fromLatin1(library.Source));
    PluginManager().LoadPlugins(Plugins.path());

    // The good library is listed; the cache names only what was described.
    EXPECT_EQ(LoadedIds(), QStringList{QStringLiteral("testaddon")});
    EXPECT_EQ(XPath(QStringLiteral("count(/plugins/plugin)")), QStringLiteral("1"));
    // Joined into one text, so the checks do not depend on the order in which the libraries are
    // tried.
    const QString notices = Notices.join(u'\n');
    for (const auto& library : refused) {
        const QString text = QStringLiteral("Incompatible Addon: %1/lib%2.so: %3")
                                 .arg(Plugins.path(), QString::fromLatin1(library.Source),
                                     QString::fromLatin1(library.Reason));
        EXPECT_TRUE(notices.contains(text)) << text.toStdString() << "\n" << notices.toStdString();
        // Each refusal is reported twice, to the user through the notice and in the log, and both
        // must carry the same text.
        EXPECT_TRUE(Services->TextsOf(QStringLiteral("TTbPluginManager.LoadPlugins()"))
                        .join(u'\n')
                        .contains(text));
    }
    for (const char* name : {"libopen.so", "liblink.so"}) {
        const QString text =
            QStringLiteral("Incompatible Addon: %1/%2: it is writable by group or others")
                .arg(Plugins.path(), QString::fromLatin1(name));
        EXPECT_TRUE(notices.contains(text)) << text.toStdString() << "\n" << notices.toStdString();
    }
    // A library with no initializer was never initialised; the crash was,
    // in the probe only. No refused library is loaded in this process.
    EXPECT_EQ(Initialisations(), 3);

    // A plugins folder others may write to is not read at all.
    PluginManager().UnloadPlugins();
    // Cleared so that the exact comparison below proves a single notice for the folder and none
    // for the libraries in it.
    Notices.clear();
    ::chmod(QFile::encodeName(Plugins.path()).constData(), 0777);
    // The folder's mode is open to all just for this call; it is put back at once, before the
    // checks.
    PluginManager().LoadPlugins(Plugins.path());
    ::chmod(QFile::encodeName(Plugins.path()).constData(), 0700);
    EXPECT_TRUE(LoadedIds().isEmpty());
    EXPECT_EQ(Notices,
        QStringList{QStringLiteral("Addons folder refused: %1: it is writable by group or others")
                        .arg(QDir(Plugins.path()).absolutePath())});
}

}  // namespace
}  // namespace tb
