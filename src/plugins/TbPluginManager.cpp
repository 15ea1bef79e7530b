/*
 * Finds add-on libraries in a folder, learns what each one offers, and later finds and runs their
 * items by id. LoadPlugins takes a library's description from the XML cache while it still fits
 * the file, and otherwise from a child process, by default this same program, which enters through
 * RunAddonProbeIfAsked and answers on standard output. FPlugins holds the add-ons in registration
 * order: lookups return the first match, and unloading starts at the back. Commands and tasks are
 * executed through Run, which checks the user's right, admits one run at a time and reports it to
 * analytics.
 */
#include "plugins/TbPluginManager.h"

#include "app/AnalyticTracker.h"
#include "foundation/Log.h"
#include "foundation/LogFacade.h"
#include "foundation/ScopeGuard.h"
#include "foundation/ServiceInterfaces.h"
#include "foundation/UserAccess.h"
#include "foundation/UserRights.h"
#include "plugins/PluginHost.h"
#include "plugins/served/CatalogBridge.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QSaveFile>
#include <QtXml/QDomDocument>

#include <algorithm>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace tb {

namespace {

// Shared by both ends of the probe: DescribeLibrary writes it before its reason, and Describe
// recognises and strips it. The text must stay the same on both sides.
const QString kRefusedPrefix = QStringLiteral("REFUSED: ");

// The root must be named "plugins": LoadCache rejects a document with another root, and
// InitPluginLibraryInfo appends its elements to it.
QDomDocument EmptyCache()
{
    QDomDocument document;
    document.appendChild(document.createProcessingInstruction(
        QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
    document.appendChild(document.createElement(QStringLiteral("plugins")));
    return document;
}

// A missing, unreadable or malformed cache, or one with another root, counts as empty. The cost is
// only that the libraries are described again.
QDomDocument LoadCache(const QString& AFileName)
{
    QFile file(AFileName);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return EmptyCache();
    QDomDocument document;
    if (!document.setContent(&file) || document.documentElement().tagName() != u"plugins")
        return EmptyCache();
    return document;
}

// Matches the bare file name exactly; whether the element still fits the file is decided later by
// ReadInfoFromXml. The result is a handle into ACache's own tree, so the caller can replace it
// there. It is a null element when nothing matches.
QDomElement CachedElement(const QDomDocument& ACache, const QString& AFileName)
{
    for (QDomElement node = ACache.documentElement().firstChildElement(QStringLiteral("plugin"));
         !node.isNull(); node = node.nextSiblingElement(QStringLiteral("plugin"))) {
        if (node.firstChildElement(QStringLiteral("filename")).text() == AFileName)
            return node;
    }
    return {};
}

}  // namespace

void PluginLog(const QString& AText, const QString& AMethod)
{
    if (const auto utils = CommonUtilsMethods())
        utils->AddLogStr(AText, AMethod, QStringLiteral(".log"), -1);
    else
        WriteLog(AText, AMethod);
}

// Returns an empty text when the path is accepted, otherwise the reason as a phrase that
// LoadPlugins puts after the path.
QString UnsafePluginPathReason(const QString& APath)
{
    const QFileInfo info(APath);
    // For a link, the file it leads to is examined. canonicalFilePath is empty when that target is
    // missing, which the next test relies on.
    const QString target = info.isSymLink() ? info.canonicalFilePath() : info.absoluteFilePath();
    if (target.isEmpty())
        return QStringLiteral("the link's target does not exist");
    struct stat status { };
    if (::stat(QFile::encodeName(target).constData(), &status) != 0)
        return QStringLiteral("it cannot be read");
    // One of the two write bits is enough to refuse: mode 0664 has the group bit and is refused,
    // while 0644 and 0755 pass.
    if (status.st_mode & (S_IWGRP | S_IWOTH))
        return QStringLiteral("it is writable by group or others");
    // Files of the current user and of root (uid 0) are accepted, so a folder installed by the
    // system's administrator can be used.
    if (status.st_uid != ::getuid() && status.st_uid != 0)
        return QStringLiteral("it belongs to another user");
    return {};
}

TTbPluginManager::TTbPluginManager() = default;

// Unloads explicitly because the vector's own destructor does not promise to destroy the last
// add-on first. After an earlier UnloadPlugins the list is already empty.
TTbPluginManager::~TTbPluginManager()
{
    UnloadPlugins();
}

TTbPluginManager& PluginManager()
{
    static TTbPluginManager manager;
    return manager;
}

// FCacheFolder wins over the user's data folder. Both "/a" and "/a/" give
// "/a/load_plugins_info.xml"; with neither folder known the name is relative to the working
// directory.
QString TTbPluginManager::CacheFileName() const
{
    QString folder = FCacheFolder;
    if (folder.isEmpty()) {
        if (const auto utils = CommonUtilsMethods())
            folder = utils->GetUserAppDataDir();
    }
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        folder += u'/';
    return folder + QStringLiteral("load_plugins_info.xml");
}

// Reports one refused library or folder and returns, so loading goes on with the next. The notice
// callback is optional; the log entry is made either way.
void TTbPluginManager::Refuse(const QString& AText)
{
    PluginLog(AText, QStringLiteral("TTbPluginManager.LoadPlugins()"));
    if (FNotice)
        FNotice(AText);
}

// Adds to what FPlugins already holds, so add-ons registered earlier stay in front and win a
// lookup when ids are equal. A library that fails is reported and dropped without stopping the
// others.
void TTbPluginManager::LoadPlugins(const QString& ADirectory)
{
    const QString method = QStringLiteral("TTbPluginManager.LoadPlugins()");
    PluginLog(QStringLiteral("Start addons library loading"), method);
    const QString cacheFile = CacheFileName();
    QDomDocument cache = LoadCache(cacheFile);
    // A missing cache file counts as a change, so the first start writes one even when no library
    // is found.
    bool cacheChanged = !QFileInfo::exists(cacheFile);
    const QDir folder(ADirectory);
    if (folder.exists()) {
        // The folder is checked as well as each file, because whoever can write to a folder can
        // replace the files in it, whatever their own modes are.
        if (const QString why = UnsafePluginPathReason(folder.absolutePath()); !why.isEmpty()) {
            Refuse(QStringLiteral("Addons folder refused: %1: %2").arg(folder.absolutePath(), why));
        } else {
            // Sorting by name makes the registration order repeatable, and with it the lookup and
            // unloading order.
            const QStringList names = folder.entryList(
                {QStringLiteral("*") + FileExt()}, QDir::Files | QDir::Readable, QDir::Name);
            for (const QString& name : names) {
                const QString path = folder.absoluteFilePath(name);
                PluginLog(QStringLiteral("Trying to load addon file \"%1\".").arg(path), method);
                if (const QString why = UnsafePluginPathReason(path); !why.isEmpty()) {
                    Refuse(QStringLiteral("Incompatible Addon: %1: %2").arg(path, why));
                    continue;
                }
                auto library = std::make_unique<TTbPluginLibrary>(path);
                // Stays valid after the move and when the vector grows, since the vector stores
                // only the owning pointer. The catch block uses it to find the entry to remove.
                TTbPluginLibrary* added = library.get();
                FPlugins.push_back(std::move(library));
                try {
                    // The |= keeps an earlier true and, unlike ||, still makes the call for every
                    // library.
                    cacheChanged |= InitPluginLibraryInfo(*added, cache);
                } catch (const std::exception& E) {
                    std::erase_if(FPlugins, [added](const auto& A) { return A.get() == added; });
                    Refuse(ExceptionText(E));
                }
            }
        }
    }
    // Written only when a library was described anew: an ordinary start
    // reads the cache and leaves it as it is.
    if (cacheChanged) {
        // QSaveFile writes to a temporary file and replaces the old one on commit, so an
        // interrupted write leaves the previous cache whole.
        QSaveFile file(cacheFile);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(cache.toByteArray(2));
            file.commit();
        }
    }
    PluginLog(QStringLiteral("Addons loading complete"), method);
}

// Returns false when the cached element was good and the cache is untouched, true when a fresh
// description was put into it. Throws EPluginError when the library cannot be described.
bool TTbPluginManager::InitPluginLibraryInfo(TTbPluginLibrary& ALibrary, QDomDocument& ACache)
{
    QDomElement cached = CachedElement(ACache, ALibrary.FileName());
    if (ALibrary.ReadInfoFromXml(cached))
        return false;
    // Described in a child process: this one loads the library only once
    // one of its items is used.
    QDomDocument described;
    if (!described.setContent(Describe(ALibrary.Path()))
        || described.documentElement().tagName() != u"plugin")
        throw EPluginError(
            QStringLiteral("Incompatible Addon: %1: no description").arg(ALibrary.Path()));
    // A node belongs to its document, so it is copied into the cache's document, with its
    // children, before it can be inserted there.
    QDomElement fresh = ACache.importNode(described.documentElement(), true).toElement();
    // Replacing a stale element instead of appending keeps CachedElement, which returns the first
    // match, from finding the old one again.
    if (cached.isNull())
        ACache.documentElement().appendChild(fresh);
    else
        ACache.documentElement().replaceChild(fresh, cached);
    // The library is filled from the fresh element by the same route as from the cache. This also
    // refuses a file that changed while the probe was running.
    if (!ALibrary.ReadInfoFromXml(fresh))
        throw EPluginError(QStringLiteral("Incompatible Addon: %1: its description was refused")
                               .arg(ALibrary.Path()));
    return true;
}

// Blocks the caller until the probe ends or times out. Returns its output only on exit code 0; a
// refusal, a timeout and a crash each become an EPluginError with its own text.
QString TTbPluginManager::Describe(const QString& APath) const
{
    QProcess probe;
    const QString program =
        FProbe.Program.isEmpty() ? QCoreApplication::applicationFilePath() : FProbe.Program;
    // Configured arguments replace the default switch, but the path is always last. By default the
    // child sees program, switch and path, the three arguments RunAddonProbeIfAsked requires.
    QStringList arguments = FProbe.Arguments;
    if (arguments.isEmpty())
        arguments << QString::fromLatin1(kDescribeAddonSwitch);
    arguments << APath;
    // Keeps what the add-on prints to standard error out of the text that is parsed as XML.
    probe.setProcessChannelMode(QProcess::SeparateChannels);
    probe.start(program, arguments);
    const QString refused = QStringLiteral("Incompatible Addon: ") + APath;
    if (!probe.waitForStarted(FProbe.TimeoutMs))
        throw EPluginError(refused + QStringLiteral(": the probe did not start"));
    // Starting and finishing each get the full limit. With 20000 ms, the worst case is about 20 +
    // 20 s, plus up to 5 s for the killed process to go.
    if (!probe.waitForFinished(FProbe.TimeoutMs)) {
        probe.kill();
        probe.waitForFinished(5000);
        throw EPluginError(refused
            + QStringLiteral(": it did not finish its initialisation within %1 s")
                  .arg(FProbe.TimeoutMs / 1000.0));
    }
    const QString output = QString::fromUtf8(probe.readAllStandardOutput());
    if (probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0)
        return output;
    // The child's reason already names the add-on, so it is passed on without the "Incompatible
    // Addon" text; trimmed() removes the newline DescribeLibrary added.
    if (probe.exitStatus() == QProcess::NormalExit && output.startsWith(kRefusedPrefix))
        throw EPluginError(output.mid(kRefusedPrefix.size()).trimmed());
    throw EPluginError(refused
        + QStringLiteral(": it crashed while it initialised (exit %1)")
              .arg(probe.exitStatus() == QProcess::CrashExit ? QStringLiteral("by a signal")
                                                             : QString::number(probe.exitCode())));
}

// The child's side of Describe. Returns the process exit code: 0 after the XML was written, 3
// after a refusal was written in its place.
int TTbPluginManager::DescribeLibrary(const QString& APath)
{
    auto library = std::make_unique<TTbPluginLibrary>(QFileInfo(APath).absoluteFilePath());
    TTbPluginLibrary* added = library.get();
    // Registered before it is loaded, because LoadingLibrary searches FPlugins when the add-on
    // adds its toolbar and popup commands during initialisation.
    FPlugins.push_back(std::move(library));
    // Runs on both returns, after the output was flushed. A crash while unloading still makes
    // Describe refuse the add-on, since it looks at the exit status too.
    const TScopeExit unload([this] { UnloadPlugins(); });
    try {
        added->LoadPluginIfNeed();
        QDomDocument document;
        QDomElement node = document.createElement(QStringLiteral("plugin"));
        document.appendChild(node);
        added->WriteInfoToXml(node);
        const QByteArray text = document.toByteArray();
        std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
        std::fflush(stdout);
        return 0;
    } catch (const std::exception& E) {
        const QByteArray text = (kRefusedPrefix + ExceptionText(E)).toUtf8() + '\n';
        std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
        std::fflush(stdout);
        return 3;
    }
}

QString ProgramPluginsFolder()
{
#ifdef TB_TEST_HOOKS
    // An unset and an empty variable are treated alike: both fall through to the folder beside the
    // executable.
    const QString folder = qEnvironmentVariable("TILLBAY_ADDONS_FOLDER");
    if (!folder.isEmpty())
        return folder;
#endif
    return QCoreApplication::applicationDirPath() + QStringLiteral("/Plugins");
}

// Returns -1 when the arguments do not ask for a probe, so that the caller can go on with its
// normal start; any other value is the exit code for the process.
int RunAddonProbeIfAsked(int argc, char* argv[])
{
    if (argc != 3 || qstrcmp(argv[1], kDescribeAddonSwitch) != 0)
        return -1;
    QCoreApplication app(argc, argv);
    return PluginManager().DescribeLibrary(QFile::decodeName(argv[2]));
}

// Popping one entry at a time finishes each add-on, its library included, before the next one is
// touched. With no add-ons left the loop does nothing.
void TTbPluginManager::UnloadPlugins()
{
    LogDebug(QStringLiteral("TTbPluginManager.UnloadPlugins start"), {});
    // What an add-on handed in to be written later is written before the
    // add-ons (and with them the task run or the program) go.
    FinishPendingCatalogWriteBacks();
    ClearReconnectNotifications();
    // The last registered goes first: a library may use what an earlier one registered.
    while (!FPlugins.empty())
        FPlugins.pop_back();
    LogDebug(QStringLiteral("TTbPluginManager.UnloadPlugins finish"), {});
}

// The manager owns the new add-on; the returned pointer is valid until it is unloaded. A failure
// is logged and gives null, with FPlugins left as it was.
TTbPlugin* TTbPluginManager::AddAddon(addon::IPlugin* AIPlugin, const QByteArray& AIcon)
{
    try {
        FPlugins.push_back(std::make_unique<TTbPluginVirtual>(AIPlugin, AIcon));
        return FPlugins.back().get();
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TTbPluginManager.AddAddon"));
        return nullptr;
    }
}

// Registration calls do not say which add-on they come from, so the library now initialising is
// taken as their source. The cast passes over built-in add-ons, which have no loading phase.
TTbPluginLibrary* TTbPluginManager::LoadingLibrary() const
{
    for (const auto& plugin : FPlugins) {
        if (auto* library = dynamic_cast<TTbPluginLibrary*>(plugin.get());
            library && library->IsLoading())
            return library;
    }
    return nullptr;
}

// Hands the command to the library that is initialising. At any other time there is no library to
// own it, and the call has no effect.
void TTbPluginManager::AddOrInitToolbarCommand(const QString& AId, const QString& ACaption,
    bool AAddToSubMenu, int ADestinationId, const QString& AIconText, addon::ITbNotifyEvent* AEvent)
{
    if (TTbPluginLibrary* library = LoadingLibrary())
        library->AddOrInitToolbarCommand(
            AId, ACaption, AAddToSubMenu, ADestinationId, AIconText, AEvent);
}

void TTbPluginManager::AddOrInitPopupCommand(const QString& AId, const QString& ACaption,
    bool AAddToSubMenu, int ADestinationId, const QString& AIconText, addon::ITbNotifyEvent* AEvent)
{
    if (TTbPluginLibrary* library = LoadingLibrary())
        library->AddOrInitPopupCommand(
            AId, ACaption, AAddToSubMenu, ADestinationId, AIconText, AEvent);
}

TTbPlugin* TTbPluginManager::FindPluginById(const QString& AId) const
{
    for (const auto& plugin : FPlugins) {
        if (plugin->FId == AId)
            return plugin.get();
    }
    return nullptr;
}

// Forms a whole function body: it expects a parameter named AId and returns on every path. The
// first add-on in registration order that has the id wins, and the item stays owned by that
// add-on.
#define TB_FIND_ACROSS(AFind)                                                                      \
    for (const auto& plugin : FPlugins) {                                                          \
        if (auto* item = plugin->AFind(AId))                                                       \
            return item;                                                                           \
    }                                                                                              \
    return nullptr;

TPluginCommand* TTbPluginManager::FindPluginCommand(const QString& AId) const {
    TB_FIND_ACROSS(FindCommand)}

TPluginPopupCommand* TTbPluginManager::FindPluginPopupCommand(const QString& AId) const {
    TB_FIND_ACROSS(FindPopupCommand)}

TPluginTask* TTbPluginManager::FindPluginTask(const QString& AId) const {TB_FIND_ACROSS(FindTask)}

TPluginToolbarCommand* TTbPluginManager::FindPluginToolbarCommand(const QString& AId) const
{
    TB_FIND_ACROSS(FindToolbarCommand)
}

#undef TB_FIND_ACROSS

// Does not go through Run, so it neither tests nor sets FIsPluginRunning. An unknown id is only
// logged.
void TTbPluginManager::ShowPluginSettings(const QString& APluginID)
{
    if (TTbPlugin* plugin = FindPluginById(APluginID)) {
        plugin->ShowPluginSettings();
        return;
    }
    PluginLog(QStringLiteral("Plugin not found"),
        QStringLiteral("TTbPluginManager.ShowPluginSettings('") + APluginID + QStringLiteral("')"));
}

// ---- Runs --------------------------------------------------------------------------------

template <class TItem, class TFind>
bool TTbPluginManager::Run(const QString& AOperation, const QString& AId, const QString& ANotFound,
    const QString& ASuffix, TFind AFind, const std::function<bool(TItem&)>& ARun, QString* ALog)
{
    const QString method = QStringLiteral("TTbPluginManager.") + AOperation + QStringLiteral("('")
        + AId + QStringLiteral("')");
    // The scheduler right covers commands as well as tasks. Only PluginTaskExecute passes a log,
    // so only there does the caller receive the denial as text.
    if (!AccessGranted(kTaskSchedulerRight)) {
        PluginLog(QStringLiteral("Access denied"), method);
        if (ALog)
            *ALog = QStringLiteral("Cannot run ") + AId + QStringLiteral(": Access denied");
        return false;
    }
    // One flag serves every kind of item, so an item that tries to start another through the
    // manager while it runs gets false at once instead of nesting.
    if (FIsPluginRunning) {
        PluginLog(QStringLiteral("An instance of Parcelwright already running."), method);
        return false;
    }
    FIsPluginRunning = true;
    // Declared outside the block because analytics needs it after the flag is cleared. The add-on
    // must therefore not be unloaded during its own run.
    TItem* item = nullptr;
    bool result = false;
    {
        // Clears the flag on a return and on an exception alike; left set after a throw, it would
        // turn away every later run.
        const TScopeExit clear([this] { FIsPluginRunning = false; });
        item = (this->*AFind)(AId);
        if (!item) {
            PluginLog(ANotFound, method);
            return false;
        }
        result = ARun(*item);
    }
    // Reached also when a task reports failure, but not when the run throws or the item was not
    // found.
    SendPluginExecuteAnalytics(item, ASuffix);
    return result;
}

// The note is called only after Execute returns normally. True means no more than that nothing was
// thrown, since commands have no result of their own.
template <class TItem> bool TTbPluginManager::ExecuteWithNote(TItem& AItem)
{
    AItem.Execute();
    if (FAfterRunNote)
        FAfterRunNote();
    return true;
}

// Run's result is dropped, so a denied, busy or unknown command shows only in the log, while a
// failure thrown by the add-on reaches the caller.
void TTbPluginManager::PluginCommandExecute(const QString& AId)
{
    Run<TPluginCommand>(
        QStringLiteral("PluginCommandExecute"), AId, QStringLiteral("Plugin command not found"), {},
        &TTbPluginManager::FindPluginCommand,
        [this](TPluginCommand& AItem) { return ExecuteWithNote(AItem); }, nullptr);
}

void TTbPluginManager::PluginPopupCommandExecute(const QString& AId)
{
    Run<TPluginPopupCommand>(
        QStringLiteral("PluginPopupCommandExecute"), AId, QStringLiteral("Popup command not found"),
        QStringLiteral(" (Popup)"), &TTbPluginManager::FindPluginPopupCommand,
        [this](TPluginPopupCommand& AItem) { return ExecuteWithNote(AItem); }, nullptr);
}

// Searches the toolbar list alone. Popup commands derive from toolbar commands but are kept in a
// list of their own, so their ids are not found here.
void TTbPluginManager::PluginToolbarCommandExecute(const QString& AId)
{
    Run<TPluginToolbarCommand>(
        QStringLiteral("PluginToolbarCommandExecute"), AId,
        QStringLiteral("Toolbar command not found"), QStringLiteral(" (Bar)"),
        &TTbPluginManager::FindPluginToolbarCommand,
        [this](TPluginToolbarCommand& AItem) { return ExecuteWithNote(AItem); }, nullptr);
}

bool TTbPluginManager::PluginTaskExecute(
    const QString& ATaskId, const QString& ATaskConfigId, QString& ATaskResultLog)
{
    // Cleared first, so that a run turned away early cannot leave the previous run's text in the
    // caller's string.
    ATaskResultLog.clear();
    return Run<TPluginTask>(
        QStringLiteral("PluginTaskExecute"), ATaskId, QStringLiteral("Task not found"),
        QStringLiteral(" (Scheduler)"), &TTbPluginManager::FindPluginTask,
        [&](TPluginTask& AItem) { return AItem.ExecuteTask(ATaskConfigId, ATaskResultLog); },
        &ATaskResultLog);
}

// Runs after the item has done its work, so a failure here is logged and not passed on as a
// failure of the item. Without an existing tracker nothing is sent.
void TTbPluginManager::SendPluginExecuteAnalytics(const TPluginItem* AItem, const QString& ASuffix)
{
    if (!AItem)
        return;
    try {
        TGoogleAnalyticTracker* tracker = AnalyticTrackerIfCreated();
        if (!tracker)
            return;
        const TTbPlugin* plugin = AItem->Plugin();
        const QString name = plugin ? plugin->FName : QString();
        const QString version = plugin ? plugin->FVersion : QString();
        // Sends two records. Item "Print" of add-on "Labels", version 1.2, run from the toolbar
        // gives "Labels" with "Print (Bar)", then "Labels" with "1.2".
        tracker->SendExecute(name, AItem->FName + ASuffix);
        tracker->SendExecute(name, version);
    } catch (const std::exception& E) {
        PluginLog(ExceptionText(E), QStringLiteral("TTbPluginManager.SendPluginExecuteAnalytics"));
    }
}

// ---- Tasks -------------------------------------------------------------------------------

void TTbPluginManager::GetTaskList(QStringList& AList) const
{
    AList.clear();
    for (const auto& plugin : FPlugins) {
        for (const auto& task : plugin->Tasks()) {
            const QString entry =
                task->FId + u'=' + plugin->FName + QStringLiteral(": ") + task->FName;
            // The "=" belongs to the key so that id "T1" does not match an entry beginning "T10=".
            // A repeated id overwrites its line in place, leaving one line for each id.
            const QString key = task->FId + u'=';
            auto existing = std::find_if(AList.begin(), AList.end(),
                [&key](const QString& ALine) { return ALine.startsWith(key); });
            if (existing != AList.end())
                *existing = entry;
            else
                AList << entry;
        }
    }
}

QString TTbPluginManager::GetTaskName(const QString& ATaskId) const
{
    const TPluginTask* task = FindPluginTask(ATaskId);
    return task ? task->FName : QStringLiteral("<Unknown>");
}

// The list is cleared before the lookup, so an unknown task gives an empty list and not the
// caller's old content.
void TTbPluginManager::GetTaskSettingsList(const QString& ATaskId, QStringList& AList) const
{
    AList.clear();
    if (TPluginTask* task = FindPluginTask(ATaskId))
        AList = task->GetTaskConfigList();
}

bool TTbPluginManager::IsPluginTaskExists(const QString& ATaskId) const
{
    return FindPluginTask(ATaskId) != nullptr;
}

bool TTbPluginManager::IsPluginTaskSettingsExists(
    const QString& ATaskId, const QString& AConfigName) const
{
    TPluginTask* task = FindPluginTask(ATaskId);
    if (!task)
        return false;
    // Configuration names are compared without regard to case: "daily" is found when the task
    // lists "Daily".
    return task->GetTaskConfigList().contains(AConfigName, Qt::CaseInsensitive);
}

// AConfigId is passed by reference for the task to change. For an unknown task the result is false
// and AConfigId keeps its value.
bool TTbPluginManager::CreateOrModifyPluginTaskConfiguration(
    const QString& ATaskId, QString& AConfigId)
{
    TPluginTask* task = FindPluginTask(ATaskId);
    return task && task->CreateOrModifyConfiguration(AConfigId);
}

}  // namespace tb
