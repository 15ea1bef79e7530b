#pragma once
// The add-on host: one list of add-ons (built-in ones first, then the
// libraries of the plugins folder), the info cache "load_plugins_info.xml" in
// the user data folder that describes each library so that it is loaded only
// when one of its items is used, and the runs of the add-ons' items: only one
// at a time and only with the add-on right.
//
// A library without a valid cache entry is described by a probe in a child
// process (this program started with kDescribeAddonSwitch): a library that
// crashes, hangs or reports another contract version there is refused, and
// the program goes on.
//
// Main thread.

#include "plugins/TbPlugin.h"

#include <QtCore/QStringList>

#include <functional>
#include <memory>
#include <vector>

class QDomDocument;

namespace tb {

// The switch of the windowless probe mode: "<program> --describe-addon <library>".
inline constexpr const char* kDescribeAddonSwitch = "--describe-addon";

// Writes a line of the add-on host to the main log (level -1, ".log").
void PluginLog(const QString& AText, const QString& AMethod);

class TTbPluginManager {
public:
    TTbPluginManager();
    ~TTbPluginManager();  // UnloadPlugins
    TTbPluginManager(const TTbPluginManager&) = delete;
    TTbPluginManager& operator=(const TTbPluginManager&) = delete;

    // How a library is described: the program and the arguments before the
    // library's path, and how long the probe may take.
    struct TProbeOptions {
        QString Program;  // empty: this program
        QStringList Arguments;  // empty: kDescribeAddonSwitch
        int TimeoutMs = 20000;
    };
    void SetProbeOptions(TProbeOptions AOptions) { FProbe = std::move(AOptions); }
    // Told the text of every refused add-on, for the user (the log has it already).
    void SetRefusalNotice(std::function<void(const QString&)> ANotice)
    {
        FNotice = std::move(ANotice);
    }
    // Shown after a command or a toolbar or popup command ran (not a task).
    void SetAfterRunNote(std::function<void()> ANote) { FAfterRunNote = std::move(ANote); }
    // The folder of the info cache; empty: the user data folder.
    void SetCacheFolder(const QString& AFolder) { FCacheFolder = AFolder; }
    QString CacheFileName() const;

    // Registers the libraries of ADirectory (only that folder).
    void LoadPlugins(const QString& ADirectory);
    void UnloadPlugins();
    // A built-in add-on; null when reading it failed (logged).
    TTbPlugin* AddAddon(addon::IPlugin* AIPlugin, const QByteArray& AIcon = {});
    // Attach to the library that is loading; nothing when none is.
    void AddOrInitToolbarCommand(const QString& AId, const QString& ACaption, bool AAddToSubMenu,
        int ADestinationId, const QString& AIconText, addon::ITbNotifyEvent* AEvent);
    void AddOrInitPopupCommand(const QString& AId, const QString& ACaption, bool AAddToSubMenu,
        int ADestinationId, const QString& AIconText, addon::ITbNotifyEvent* AEvent);
    static QString FileExt() { return QStringLiteral(".so"); }

    TTbPlugin* FindPluginById(const QString& AId) const;
    TPluginCommand* FindPluginCommand(const QString& AId) const;
    TPluginPopupCommand* FindPluginPopupCommand(const QString& AId) const;
    TPluginTask* FindPluginTask(const QString& AId) const;
    TPluginToolbarCommand* FindPluginToolbarCommand(const QString& AId) const;
    void ShowPluginSettings(const QString& APluginID);
    const std::vector<std::unique_ptr<TTbPlugin>>& Plugins() const { return FPlugins; }

    // The runs. Throws the item's failure (EPluginError) after the running
    // flag is cleared; a refused run is only logged.
    void PluginCommandExecute(const QString& AId);
    void PluginPopupCommandExecute(const QString& AId);
    void PluginToolbarCommandExecute(const QString& AId);
    bool PluginTaskExecute(
        const QString& ATaskId, const QString& ATaskConfigId, QString& ATaskResultLog);
    bool IsPluginRunning() const { return FIsPluginRunning; }

    // "<task id>=<add-on name>: <task name>" per task, in list order.
    void GetTaskList(QStringList& AList) const;
    QString GetTaskName(const QString& ATaskId) const;
    void GetTaskSettingsList(const QString& ATaskId, QStringList& AList) const;
    bool IsPluginTaskExists(const QString& ATaskId) const;
    bool IsPluginTaskSettingsExists(const QString& ATaskId, const QString& AConfigName) const;
    bool CreateOrModifyPluginTaskConfiguration(const QString& ATaskId, QString& AConfigId);
    void SendPluginExecuteAnalytics(const TPluginItem* AItem, const QString& ASuffix);

    // The probe mode's work: describes the library at APath as its cache
    // element on stdout. Returns the process's exit code.
    int DescribeLibrary(const QString& APath);

private:
    template <class TItem, class TFind>
    bool Run(const QString& AOperation, const QString& AId, const QString& ANotFound,
        const QString& ASuffix, TFind AFind, const std::function<bool(TItem&)>& ARun,
        QString* ALog);
    // Runs a command kind and shows the post-run note.
    template <class TItem> bool ExecuteWithNote(TItem& AItem);
    // True when the library was described anew (ACache changed).
    bool InitPluginLibraryInfo(TTbPluginLibrary& ALibrary, QDomDocument& ACache);
    // The element the probe wrote; throws EPluginError with the reason.
    QString Describe(const QString& APath) const;
    void Refuse(const QString& AText);
    TTbPluginLibrary* LoadingLibrary() const;

    std::vector<std::unique_ptr<TTbPlugin>> FPlugins;
    bool FIsPluginRunning = false;
    TProbeOptions FProbe;
    std::function<void(const QString&)> FNotice;
    std::function<void()> FAfterRunNote;
    QString FCacheFolder;
};

// The process's host, made on first use.
TTbPluginManager& PluginManager();

// Why a file or folder may not be loaded from (empty: it may): writable by
// group or others, or owned by another user than this one or root; a
// symbolic link is judged by its target.
QString UnsafePluginPathReason(const QString& APath);

// The plugins folder beside the program ("Plugins"). A test build
// (TB_TEST_HOOKS) takes the folder that TILLBAY_ADDONS_FOLDER names instead;
// its libraries pass the same ownership checks as the program's own. A
// shipped build never lets the environment choose what it loads.
QString ProgramPluginsFolder();

// In main(), before anything else: runs the probe mode when the arguments
// ask for it and returns its exit code; -1 otherwise.
int RunAddonProbeIfAsked(int argc, char* argv[]);

}  // namespace tb
