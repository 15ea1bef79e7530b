// The add-on side base classes and the contract's value types, as an add-on
// built on them uses them: the command and task lists by index (out of range
// gives an empty command but fails a task), the position each object gets,
// QueryInterface along an interface's bases, an operation a derived class did
// not supply failing its call with the message, and strings that go both
// ways. Then the info cache's checks of an entry, each with its log text.
#include "app/AppTestSupport.h"

#include "plugins/TbPluginManager.h"

#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtXml/QDomDocument>
#include <gtest/gtest.h>

namespace tb {
namespace {

using namespace addon;

class ContractCommand : public TTbPluginCommand {
public:
    using TTbPluginCommand::TTbPluginCommand;
    std::u16string Get_CommandCaption() override
    {
        return u"Command " + std::u16string(1, u'0' + char16_t(FCommandIndex));
    }
    std::u16string Get_CommandID() override { return u"cmd"; }
    // CommandExecute left out: its call fails.
};

class ContractTask : public TTbPluginSchedulerTask {
public:
    using TTbPluginSchedulerTask::TTbPluginSchedulerTask;
    std::u16string Get_TaskID() override { return u"task"; }
    std::u16string Get_TaskName() override { return u"Nightly"; }
};

class ContractAddon : public TTbPluginWithScheduler {
public:
    ContractAddon()
    {
        FCommands.AddCommand<ContractCommand>();
        FCommands.AddCommand<ContractCommand>();
        FSchedulerTasks.AddTask<ContractTask>();
    }
};

TEST(AddonContract, TheBaseClassesAnswerByIndexAndByInterfaceAndFailWithTheMessage)
{
    TComPtr<IPluginWithSchedulerSupport> addon(new ContractAddon);
    int32_t count = 0;
    EXPECT_EQ(addon->get_CommandsCount(&count), S_OK);
    EXPECT_EQ(count, 2);
    for (const int32_t outside : {-1, 2}) {
        IPluginCommand* command = reinterpret_cast<IPluginCommand*>(1);
        EXPECT_EQ(addon->get_PluginCommand(outside, &command), S_OK) << outside;
        EXPECT_EQ(command, nullptr) << outside;
    }
    TComPtr<IPluginCommand> second;
    ASSERT_EQ(addon->get_PluginCommand(1, second.Put()), S_OK);
    TBstr caption;
    EXPECT_EQ(second->get_CommandCaption(caption.Put()), S_OK);
    EXPECT_EQ(caption.Str(), u"Command 1");  // its position in the list
    EXPECT_EQ(second->CommandExecute(), E_FAIL);
    EXPECT_EQ(ErrorDescriptionOf(second.Get()), u"Abstract Error");

    TComPtr<IPluginSchedulerTask> task;
    EXPECT_EQ(addon->get_PluginSchedulerTask(0, task.Put()), S_OK);
    EXPECT_TRUE(task);
    EXPECT_EQ(addon->get_PluginSchedulerTask(1, task.Put()), E_FAIL);
    EXPECT_EQ(ErrorDescriptionOf(addon.Get()), u"List index out of bounds (1)");

    // Along the interface's bases, and nothing it does not implement.
    EXPECT_TRUE(addon.As<IPlugin>());
    EXPECT_TRUE(addon.As<IUnknown>());
    EXPECT_TRUE(addon.As<ITbErrorInfo>());
    EXPECT_FALSE(addon.As<IPluginSettings>());
    EXPECT_FALSE(addon.As<IPluginCommand>());
    TBstr name;
    EXPECT_EQ(addon->get_PluginName(name.Put()), E_FAIL);

    // Strings of the contract, characters beyond the 16-bit range included.
    const std::u16string text = u"Caf\u00e9 \U0001F600 <&>";
    const TBstr copy(text);
    EXPECT_EQ(SysStringLen(copy.Get()), text.size());
    EXPECT_EQ(copy.Str(), text);
    EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(text)), text);
    EXPECT_EQ(Utf8ToUtf16("a\xff"
                          "b"),
        u"a\uFFFDb");
    EXPECT_EQ(BstrView(nullptr), u"");
}

// A built-in add-on of the program, named by its constructor's argument.
class BuiltInAddon : public TTbPluginWithScheduler {
public:
    explicit BuiltInAddon(std::u16string AName) : name_(std::move(AName))
    {
        FSchedulerTasks.AddTask<ContractTask>();
    }
    std::u16string Get_PluginName() override { return name_; }
    std::u16string Get_PluginDescription() override { return u"built in"; }
    std::u16string Get_PluginVersion() override { return u"1.0"; }
    std::u16string Get_PluginID() override { return name_; }

private:
    std::u16string name_;
};

TEST(AddonContract, BuiltInAddonsAreReadAtOnceAndAToolbarCommandOutsideALoadIsIgnored)
{
    TTbPluginManager manager;
    TTbPlugin* first = manager.AddAddon(TComPtr<IPlugin>(new BuiltInAddon(u"Backup")).Get());
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->IsLoaded());
    EXPECT_EQ(first->FVersion, QStringLiteral("1.0"));
    ASSERT_EQ(first->Commands().size(), 0u);
    // A later add-on's task of the same identifier takes the entry over.
    ASSERT_NE(manager.AddAddon(TComPtr<IPlugin>(new BuiltInAddon(u"Import")).Get()), nullptr);
    QStringList tasks;
    manager.GetTaskList(tasks);
    EXPECT_EQ(tasks, QStringList{QStringLiteral("task=Import: Nightly")});
    // The first add-on in the list answers a lookup.
    EXPECT_EQ(manager.FindPluginTask(QStringLiteral("task"))->Plugin(), first);
    // No library is loading: nobody takes the command.
    manager.AddOrInitToolbarCommand(
        QStringLiteral("t"), QStringLiteral("T"), true, 1, QString(), nullptr);
    EXPECT_EQ(manager.FindPluginToolbarCommand(QStringLiteral("t")), nullptr);
}

// The cache entry of a library file, as the cache reads it.
class AddonCacheTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        Library = Dir.path() + QStringLiteral("/libentry.so");
        QFile file(Library);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not loaded by this test");
    }
    QString Seconds() const
    {
        const QDateTime modified = QFileInfo(Library).lastModified();
        return QString::number(
            QDateTime(modified.date(), modified.time(), Qt::UTC).toSecsSinceEpoch());
    }
    QString Library;
};

TEST_F(AddonCacheTest, AnEntryIsTakenOnlyWhenItDescribesTheFileAsItIsNow)
{
    const QString good = QStringLiteral("<plugin><filename>libentry.so</filename><lastmodified>%1"
                                        "</lastmodified><id>entry</id><name>Entry</name>"
                                        "<description>D</description><icon>%2</icon>%3</plugin>");
    const QString items =
        QStringLiteral("<commands><command><id>c</id><name>C</name></command></commands>"
                       "<toolbarcommands><toolbarcommand><id>t</id><name>T</name><destinationid>x"
                       "</destinationid></toolbarcommand></toolbarcommands>");
    const struct {
        const char* Case;
        QString Xml;
        QString Log;  // the last line of the check
    } cases[] = {
        {"no element", QString(), QStringLiteral("Addon info missing")},
        {"another element", QStringLiteral("<other><id>x</id></other>"),
            QStringLiteral("Addon info missing")},
        {"no children", QStringLiteral("<plugin/>"), QStringLiteral("Addon info incorrect 0")},
        {"another time", good.arg(QStringLiteral("12"), QString(), QString()),
            QStringLiteral("Addon info incorrect 1")},
        {"an unreadable time", good.arg(QStringLiteral("soon"), QString(), QString()),
            QStringLiteral("Addon info incorrect 1")},
        {"no id",
            good.arg(Seconds(), QString(), QString())
                .replace(QStringLiteral("<id>entry</id>"), QString()),
            QStringLiteral("Addon info incorrect 2")},
        {"a broken icon", good.arg(Seconds(), QStringLiteral("AAAA"), QString()),
            QStringLiteral("Addon info incorrect 3")},
        {"a good entry", good.arg(Seconds(), QString(), items),
            QStringLiteral("Addon info loaded")},
    };
    for (const auto& entry : cases) {
        TTbPluginLibrary library(Library);
        QDomDocument document;
        if (!entry.Xml.isEmpty()) {
            ASSERT_TRUE(document.setContent(entry.Xml)) << entry.Case;
        }
        Services->Lines.clear();
        const bool taken = library.ReadInfoFromXml(document.documentElement());
        EXPECT_EQ(taken, entry.Log == u"Addon info loaded") << entry.Case;
        const QStringList lines =
            Services->TextsOf(QStringLiteral("TTbPluginLibrary.ReadInfoFromXml()"));
        ASSERT_EQ(lines.size(), 2) << entry.Case;
        EXPECT_EQ(lines.first(), QStringLiteral("Addon \"libentry.so\": loading addon info"));
        EXPECT_EQ(lines.last(), entry.Log) << entry.Case;
        if (taken) {
            EXPECT_EQ(library.FName, QStringLiteral("Entry"));
            ASSERT_EQ(library.Commands().size(), 1u);
            EXPECT_EQ(library.Commands().front()->FId, QStringLiteral("c"));
            EXPECT_FALSE(library.Commands().front()->FIPluginCommand);
            ASSERT_EQ(library.ToolbarCommands().size(), 1u);
            // Unreadable or missing: the defaults.
            EXPECT_EQ(library.ToolbarCommands().front()->FDestinationId, -1);
            EXPECT_TRUE(library.ToolbarCommands().front()->FAddToSubMenu);
        }
    }
}

}  // namespace
}  // namespace tb
