#pragma once
// A shop of the test server (both fixtures) with the program's add-on side
// registered, and an add-on library opened with dlopen the way the host opens
// one: its contract version checked, InitializePluginWS given the host
// object, its first command run, FinalizePlugin before dlclose. The test
// add-on's commands read a script (TB_TESTADDON_SCRIPT) and append what they
// got to TB_TESTADDON_OUT; the results that are texts go to files of the
// test's folder.

#include "app/DataRelatedMethods.h"
#include "app/ServiceContainers.h"
#include "model/ShopHelpers.h"
#include "plugins/PluginHost.h"
#include "plugins/PluginWindows.h"
#include "plugins/TbPluginManager.h"
#include "support/AllowAllUserAccess.h"
#include "support/WaitUntil.h"
#include "ui/UiTestSupport.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

#include <dlfcn.h>

namespace tb::uitest {

// An add-on library loaded into this process.
class TOpenedAddon {
public:
    explicit TOpenedAddon(const QString& AFile)
    {
        FHandle = dlopen(QFile::encodeName(AFile).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!FHandle) {
            FError = QString::fromLocal8Bit(dlerror());
            return;
        }
        const auto version = reinterpret_cast<addon::TTbPluginContractVersionProc>(
            dlsym(FHandle, addon::kExportContractVersion));
        const auto initialize = reinterpret_cast<addon::TInitializePluginWSProc>(
            dlsym(FHandle, addon::kExportInitializePluginWS));
        if (!version || version() != addon::kTbPluginContractVersion || !initialize) {
            FError = QStringLiteral("not an add-on of this contract");
            return;
        }
        const addon::TComPtr<addon::ITbPluginHost> host = MakePluginHostObject();
        addon::IPlugin* plugin = nullptr;
        if (addon::Failed(initialize(&plugin, host.Get())) || !plugin) {
            FError = QStringLiteral("InitializePluginWS failed");
            return;
        }
        FPlugin = addon::TComPtr<addon::IPlugin>::Attach(plugin);
    }
    ~TOpenedAddon()
    {
        FPlugin.Reset();
        if (FHandle) {
            if (const auto finalize = reinterpret_cast<addon::TFinalizePluginProc>(
                    dlsym(FHandle, addon::kExportFinalizePlugin)))
                finalize();
            dlclose(FHandle);
        }
    }
    TOpenedAddon(const TOpenedAddon&) = delete;
    TOpenedAddon& operator=(const TOpenedAddon&) = delete;

    const QString& Error() const { return FError; }
    // Runs the add-on's first command; false when it failed.
    bool RunCommand()
    {
        addon::TComPtr<addon::IPluginCommand> command;
        if (!FPlugin || addon::Failed(FPlugin->get_PluginCommand(0, command.Put())) || !command)
            return false;
        return addon::Succeeded(command->CommandExecute());
    }

private:
    void* FHandle = nullptr;
    addon::TComPtr<addon::IPlugin> FPlugin;
    QString FError;
};

class ExportDataAddonShop : public ShopTest {
protected:
    // The add-on library ALibrary of the test add-ons' folder.
    void SetUpWithAddon(const QString& ALibrary)
    {
        ShopTest::SetUp();
        ASSERT_TRUE(Folder.isValid());
        test::RegisterAllowAllUserAccess();
        // The served objects' statements run on the shop core's connection.
        TMainConnectionAccess access;
        access.Connection = [this]() -> TTbConnection* {
            auto* main = dynamic_cast<TTbMainConnection*>(Core->GetMainConnection());
            return main ? &main->Connection() : nullptr;
        };
        Data = std::make_shared<TDataRelatedMethodsContainer>(access);
        SetDataRelatedMethods(Data);
        // The windows' side: selections and the data-container controller.
        RegisterPluginWindows(Ui);
        Out = Folder.path() + QStringLiteral("/out.txt");
        Script = Folder.path() + QStringLiteral("/script.txt");
        qputenv("TB_TESTADDON_OUT", Out.toUtf8());
        qputenv("TB_TESTADDON_SCRIPT", Script.toUtf8());
        Addon.emplace(QStringLiteral(TB_TESTADDON_DIR "/") + ALibrary);
        ASSERT_TRUE(Addon->Error().isEmpty()) << Addon->Error().toStdString();
    }
    void SetUp() override { SetUpWithAddon(QStringLiteral("libtestaddon.so")); }
    void TearDown() override
    {
        Addon.reset();
        SetDataRelatedMethods(nullptr);
        SetUserAccessService(nullptr);
        for (const char* name : {"TB_TESTADDON_OUT", "TB_TESTADDON_SCRIPT"})
            qunsetenv(name);
        ShopTest::TearDown();
    }
    // Runs the lines through the add-on's command; the output starts anew.
    void RunScript(const QStringList& ALines)
    {
        QFile file(Script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write((ALines.join(u'\n') + u'\n').toUtf8());
        file.close();
        QFile::remove(Out);
        ASSERT_TRUE(Addon->RunCommand());
    }
    // What the command appended, without its own first line.
    QStringList Output() const
    {
        QFile file(Out);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
        if (!lines.isEmpty() && lines.first() == u"command")
            lines.removeFirst();
        return lines;
    }
    QString File(const QString& AName) const
    {
        return Folder.path() + u'/' + AName + QStringLiteral(".xml");
    }
    static QString Read(const QString& AFile)
    {
        QFile file(AFile);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // Whether the program's log holds the line.
    bool Logged(const QString& ALine)
    {
        Logs.reset();
        const bool found = MainLog().contains(ALine);
        Logs.emplace();
        return found;
    }

    QTemporaryDir Folder;
    QString Out;
    QString Script;
    std::shared_ptr<TDataRelatedMethodsContainer> Data;
    std::optional<TOpenedAddon> Addon;
};

}  // namespace tb::uitest
