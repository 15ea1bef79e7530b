/*
 * Models an add-on and the commands, tasks, toolbar and popup items it offers. A library add-on
 * can be described from saved XML without opening the library: the items then exist with id and
 * name but with empty interface pointers. The first run of an item calls LoadPluginIfNeed, which
 * opens the library, checks its contract version, initializes it and matches the live interfaces
 * to the known items by id. WriteInfoToXml saves the description together with the file's
 * modification time, and ReadInfoFromXml refuses it once that time differs. Interfaces must be
 * released before the library is closed, which fixes the order in Unload.
 */
#include "plugins/TbPlugin.h"

#include "foundation/LogFacade.h"
#include "foundation/ScopeGuard.h"
#include "plugins/PluginHost.h"
#include "plugins/TbPluginManager.h"
#include "transfer/ImageConverter.h"

#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtXml/QDomDocument>

#include <dlfcn.h>

namespace tb {

using namespace addon;

// Copies by the view's length, so the result does not depend on the add-on's buffer, which may be
// freed right after.
QString FromBstr(const char16_t* AText)
{
    const std::u16string_view text = BstrView(AText);
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

namespace {

std::u16string ToU16(const QString& AText)
{
    return AText.toStdU16String();
}

// A text the add-on hands out through its out parameter.
template <class I, class M> QString ReadText(I* AObject, M AMethod)
{
    // The status is checked before the text is looked at, so a failing getter throws EPluginError
    // instead of passing for an empty text.
    TBstr text;
    CheckAddonCall(AObject, (AObject->*AMethod)(text.Put()));
    return FromBstr(text.Get());
}

// A missing child reads as an empty text, the same as an empty one; callers can't tell the two
// apart.
QString ChildText(const QDomElement& ANode, const QString& AName)
{
    return ANode.firstChildElement(AName).text();
}

// The value goes in as a text node, so characters special to XML, as in "Salt & Co", are escaped
// when the document is saved.
void AddText(QDomElement& ANode, const QString& AName, const QString& AText)
{
    QDomDocument document = ANode.ownerDocument();
    QDomElement child = document.createElement(AName);
    child.appendChild(document.createTextNode(AText));
    ANode.appendChild(child);
}

QString BoolText(bool AValue)
{
    return AValue ? QStringLiteral("True") : QStringLiteral("False");
}

// Accepts both words in either case and with spaces around them; anything else, a missing element
// or "1" included, gives ADefault.
bool ReadBool(const QDomElement& ANode, const QString& AName, bool ADefault)
{
    const QString text = ChildText(ANode, AName).trimmed();
    if (text.compare(u"True", Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(u"False", Qt::CaseInsensitive) == 0)
        return false;
    return ADefault;
}

void WriteToolbarItems(QDomElement& ANode, const QString& AGroup, const QString& AItem,
    const std::vector<const TPluginToolbarCommand*>& AItems)
{
    // An empty group is left out altogether; the reader takes a missing group as no items.
    if (AItems.empty())
        return;
    QDomElement group = ANode.ownerDocument().createElement(AGroup);
    for (const TPluginToolbarCommand* item : AItems) {
        QDomElement node = ANode.ownerDocument().createElement(AItem);
        AddText(node, QStringLiteral("id"), item->FId);
        AddText(node, QStringLiteral("name"), item->FName);
        AddText(node, QStringLiteral("description"), item->FDescription);
        AddText(node, QStringLiteral("destinationid"), QString::number(item->FDestinationId));
        AddText(node, QStringLiteral("addtosubmenu"), BoolText(item->FAddToSubMenu));
        AddText(node, QStringLiteral("icon"), IconToBase64(item->FIcon));
        group.appendChild(node);
    }
    ANode.appendChild(group);
}

template <class T>
void ReadToolbarItems(const QDomElement& ANode, const QString& AGroup, const QString& AItem,
    TTbPlugin* APlugin, std::vector<std::unique_ptr<T>>& AList)
{
    // A missing group gives a null element, whose first child is null too, so the loop simply does
    // not run.
    for (QDomElement node = ANode.firstChildElement(AGroup).firstChildElement(AItem);
         !node.isNull(); node = node.nextSiblingElement(AItem)) {
        auto item = std::make_unique<T>(APlugin);
        item->FId = ChildText(node, QStringLiteral("id"));
        item->FName = ChildText(node, QStringLiteral("name"));
        item->FDescription = ChildText(node, QStringLiteral("description"));
        bool ok = false;
        const int destination = ChildText(node, QStringLiteral("destinationid")).toInt(&ok);
        // "7" gives 7, while a missing or unreadable number gives -1 instead of the 0 that toInt
        // returns on failure.
        item->FDestinationId = ok ? destination : -1;
        item->FAddToSubMenu = ReadBool(node, QStringLiteral("addtosubmenu"), true);
        item->FIcon = IconFromBase64(
            ChildText(node, QStringLiteral("icon")), QStringLiteral("LoadIconFromXml()"));
        AList.push_back(std::move(item));
    }
}

// Linear search; the first item with the id wins. The pointer survives growth of the list, since
// the items sit in their own allocations, but not a clear of it.
template <class T> T* FindIn(const std::vector<std::unique_ptr<T>>& AList, const QString& AId)
{
    for (const auto& item : AList) {
        if (item->FId == AId)
            return item.get();
    }
    return nullptr;
}

}  // namespace

QString AddonCallError(IUnknown* AObject, HRESULT AStatus)
{
    // The add-on's own description comes first. The fallback prints the status unsigned and padded
    // to eight hex digits, so E_FAIL reads 0x80004005 and not a negative number.
    const std::u16string text = ErrorDescriptionOf(AObject);
    if (!text.empty())
        return QString::fromStdU16String(text);
    return QStringLiteral("Add-on call failed (0x%1)")
        .arg(quint32(AStatus), 8, 16, QLatin1Char('0'));
}

void CheckAddonCall(IUnknown* AObject, HRESULT AStatus)
{
    if (Failed(AStatus))
        throw EPluginError(AddonCallError(AObject, AStatus));
}

QByteArray IconFromBase64(const QString& AText, const QString& AMethod)
{
    // No icon is a normal case and is not logged, unlike a damaged one below.
    if (AText.trimmed().isEmpty())
        return {};
    // Decoding stops at the first bad character; the lenient mode would skip it and give bytes
    // that differ from the saved icon.
    const auto decoded = QByteArray::fromBase64Encoding(
        AText.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || !IsValidIconStream(*decoded)) {
        PluginLog(QStringLiteral("Invalid icon data"), AMethod);
        return {};
    }
    return *decoded;
}

QString IconToBase64(const QByteArray& AIcon)
{
    // An invalid icon is saved as an empty text, because ReadInfoFromXml refuses the whole
    // description over an add-on icon it can't read.
    if (AIcon.isEmpty() || !IsValidIconStream(AIcon))
        return {};
    return QString::fromLatin1(AIcon.toBase64());
}

// ---- Items -------------------------------------------------------------------------------

void TPluginCommand::Execute()
{
    // An item read from XML gets its interface only here, when loading matches it by id. If
    // loading fails after the library was opened, Unload clears the lists and destroys this very
    // item, so nothing may touch the members once this call has thrown.
    FPlugin->LoadPluginIfNeed();
    // Empty after a successful load means that the library no longer offers a command with the
    // saved id.
    if (!FIPluginCommand)
        throw EPluginError(QStringLiteral("TPluginCommand Cannot find addon command id: ") + FId);
    CheckAddonCall(FIPluginCommand.Get(), FIPluginCommand->CommandExecute());
}

void TPluginToolbarCommand::Execute()
{
    FPlugin->LoadPluginIfNeed();
    // ReadPluginInfo does not fill this handler; it arrives through AddOrInitToolbarCommand, so
    // the add-on has to register the item under the same id when it is loaded.
    if (!FITbNotifyEvent)
        throw EPluginError(
            QStringLiteral("TPluginToolbarCommand Cannot find addon toolbar command id: ") + FId);
    CheckAddonCall(FITbNotifyEvent.Get(), FITbNotifyEvent->Execute());
}

bool TPluginTask::ExecuteTask(const QString& ATaskConfigID, QString& ATaskResultLog)
{
    // Cleared first, so that a run that throws does not leave the log of an earlier one.
    ATaskResultLog.clear();
    FPlugin->LoadPluginIfNeed();
    if (!FIPluginSchedulerTask)
        throw EPluginError(QStringLiteral("TPluginTask Cannot find addon task id: ") + FId);
    const TBstr config(ToU16(ATaskConfigID));
    TBstr log;
    VARIANT_BOOL result = VARIANT_FALSE;
    CheckAddonCall(FIPluginSchedulerTask.Get(),
        FIPluginSchedulerTask->ExecuteTask(config.Get(), log.Put(), &result));
    ATaskResultLog = FromBstr(log.Get());
    // False is the task's own answer, while a call that fails throws; callers have to handle both.
    return result != 0;
}

bool TPluginTask::CreateOrModifyConfiguration(QString& ATaskConfigID)
{
    FPlugin->LoadPluginIfNeed();
    if (!FIPluginSchedulerTask)
        throw EPluginError(QStringLiteral("TPluginTask Cannot find addon task id: ") + FId);
    // An in and out parameter: the add-on may replace the string, so after the call the variable
    // holds whichever string is to be freed.
    BSTR config = SysAllocString(ToU16(ATaskConfigID));
    VARIANT_BOOL result = VARIANT_FALSE;
    const HRESULT status = FIPluginSchedulerTask->CreateOrModifyConfiguration(&config, &result);
    // The text is copied and the string freed before the status is checked, because the check may
    // throw and the string would then leak.
    ATaskConfigID = FromBstr(config);
    SysFreeString(config);
    CheckAddonCall(FIPluginSchedulerTask.Get(), status);
    return result != 0;
}

QStringList TPluginTask::GetTaskConfigList()
{
    FPlugin->LoadPluginIfNeed();
    // In contrast to running a task, asking an unknown one for its configurations gives an empty
    // list and no error.
    if (!FIPluginSchedulerTask)
        return {};
    QString text = ReadText(FIPluginSchedulerTask.Get(), &IPluginSchedulerTask::get_TaskConfigList);
    // Two lines that each end in CR LF split into three parts, the last one empty, and that one is
    // dropped. An empty text splits into one empty part and so ends as an empty list. Empty lines
    // in the middle stay.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// ---- TTbPlugin ---------------------------------------------------------------------------

TTbPlugin::~TTbPlugin()
{
    ReleaseAll();
}

// Drops the interface and destroys the items with theirs. Pointers got earlier from the Find
// methods are invalid afterwards.
void TTbPlugin::ReleaseAll()
{
    FIPlugin.Reset();
    FPluginCommands.clear();
    FPluginTasks.clear();
    FPluginToolbarCommands.clear();
    FPluginPopupCommands.clear();
}

TPluginCommand* TTbPlugin::FindCommand(const QString& AId) const
{
    return FindIn(FPluginCommands, AId);
}

TPluginPopupCommand* TTbPlugin::FindPopupCommand(const QString& AId) const
{
    return FindIn(FPluginPopupCommands, AId);
}

TPluginTask* TTbPlugin::FindTask(const QString& AId) const
{
    return FindIn(FPluginTasks, AId);
}

TPluginToolbarCommand* TTbPlugin::FindToolbarCommand(const QString& AId) const
{
    return FindIn(FPluginToolbarCommands, AId);
}

void TTbPlugin::AddOrInitCommand(IPluginCommand* ACommand)
{
    if (!ACommand)
        return;
    const QString id = ReadText(ACommand, &IPluginCommand::get_CommandID);
    TPluginCommand* item = FindCommand(id);
    // A known item, such as one read from XML, keeps its saved caption and icon and only receives
    // the live interface. A new one takes the add-on's icon, so FIcon has to be set before this
    // runs.
    if (!item) {
        auto made = std::make_unique<TPluginCommand>(this);
        made->FId = id;
        made->FName = ReadText(ACommand, &IPluginCommand::get_CommandCaption);
        made->FIcon = FIcon;
        item = made.get();
        FPluginCommands.push_back(std::move(made));
    }
    item->FIPluginCommand = TComPtr<IPluginCommand>(ACommand);
}

void TTbPlugin::AddOrInitTask(IPluginSchedulerTask* ATask)
{
    if (!ATask)
        return;
    const QString id = ReadText(ATask, &IPluginSchedulerTask::get_TaskID);
    TPluginTask* item = FindTask(id);
    // Works as for commands: a saved task keeps its name, and just the interface is renewed.
    if (!item) {
        auto made = std::make_unique<TPluginTask>(this);
        made->FId = id;
        made->FName = ReadText(ATask, &IPluginSchedulerTask::get_TaskName);
        item = made.get();
        FPluginTasks.push_back(std::move(made));
    }
    item->FIPluginSchedulerTask = TComPtr<IPluginSchedulerTask>(ATask);
}

namespace {
// Shared by toolbar and popup items. Registering an id again replaces only its event handler; the
// caption, destination, sub-menu flag and icon of the first registration or of the XML stay, even
// when the arguments differ.
template <class T>
void AddOrInitBarItem(TTbPlugin* APlugin, std::vector<std::unique_ptr<T>>& AList,
    const QString& AId, const QString& ACaption, bool AAddToSubMenu, int ADestinationId,
    const QString& AIconText, ITbNotifyEvent* AEvent)
{
    T* item = FindIn(AList, AId);
    if (!item) {
        auto made = std::make_unique<T>(APlugin);
        made->FId = AId;
        made->FName = ACaption;
        made->FDestinationId = ADestinationId;
        made->FAddToSubMenu = AAddToSubMenu;
        made->FIcon = IconFromBase64(AIconText, QStringLiteral("GetIconFromString()"));
        item = made.get();
        AList.push_back(std::move(made));
    }
    item->FITbNotifyEvent = TComPtr<ITbNotifyEvent>(AEvent);
}
}  // namespace

void TTbPlugin::AddOrInitToolbarCommand(const QString& AId, const QString& ACaption,
    bool AAddToSubMenu, int ADestinationId, const QString& AIconText, ITbNotifyEvent* AEvent)
{
    AddOrInitBarItem(this, FPluginToolbarCommands, AId, ACaption, AAddToSubMenu, ADestinationId,
        AIconText, AEvent);
}

void TTbPlugin::AddOrInitPopupCommand(const QString& AId, const QString& ACaption,
    bool AAddToSubMenu, int ADestinationId, const QString& AIconText, ITbNotifyEvent* AEvent)
{
    AddOrInitBarItem(this, FPluginPopupCommands, AId, ACaption, AAddToSubMenu, ADestinationId,
        AIconText, AEvent);
}

void TTbPlugin::ShowPluginSettings()
{
    LoadPluginIfNeed();
    // An add-on without the settings interface is passed over in silence.
    if (auto settings = FIPlugin.As<IPluginSettings>())
        CheckAddonCall(settings.Get(), settings->ShowSettings());
}

// Fills only what is still empty, so values read from XML win over the library's. A failing call
// throws and ends the reading where it stands.
void TTbPlugin::ReadPluginInfo()
{
    if (!FIPlugin)
        return;
    IPlugin* plugin = FIPlugin.Get();
    if (FId.isEmpty())
        FId = ReadText(plugin, &IPlugin::get_PluginID);
    if (FName.isEmpty())
        FName = ReadText(plugin, &IPlugin::get_PluginName);
    if (FDescription.isEmpty())
        FDescription = ReadText(plugin, &IPlugin::get_PluginDescription);
    if (FVersion.isEmpty())
        FVersion = ReadText(plugin, &IPlugin::get_PluginVersion);
    int32_t count = 0;
    CheckAddonCall(plugin, plugin->get_CommandsCount(&count));
    for (int32_t i = 0; i < count; ++i) {
        TComPtr<IPluginCommand> command;
        CheckAddonCall(plugin, plugin->get_PluginCommand(i, command.Put()));
        AddOrInitCommand(command.Get());
    }
    // Whether the interface is there decides the flag, replacing the value read from XML.
    FIsCanShowPluginSettings = bool(FIPlugin.As<IPluginSettings>());
    // Scheduler support is optional; an add-on without it just has no tasks.
    if (auto scheduler = FIPlugin.As<IPluginWithSchedulerSupport>()) {
        int32_t tasks = 0;
        CheckAddonCall(scheduler.Get(), scheduler->get_PluginSchedulerTaskCount(&tasks));
        for (int32_t i = 0; i < tasks; ++i) {
            TComPtr<IPluginSchedulerTask> task;
            CheckAddonCall(scheduler.Get(), scheduler->get_PluginSchedulerTask(i, task.Put()));
            AddOrInitTask(task.Get());
        }
    }
}

TTbPluginVirtual::TTbPluginVirtual(IPlugin* AIPlugin, const QByteArray& AIcon)
{
    FIPlugin = TComPtr<IPlugin>(AIPlugin);
    // The icon goes in before ReadPluginInfo, which copies it into each new command.
    FIcon = AIcon;
    ReadPluginInfo();
}

// ---- TTbPluginLibrary --------------------------------------------------------------------

TTbPluginLibrary::TTbPluginLibrary(const QString& APathToPluginFile)
    : FPathToPluginFile(APathToPluginFile)
{
}

TTbPluginLibrary::~TTbPluginLibrary()
{
    // An exception must not leave a destructor. Unloading here also means that the base
    // destructor, which runs later, finds nothing left that belongs to the closed library.
    try {
        Unload();
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TTbPluginLibrary.Destroy"));
    }
}

// The order matters: releasing an interface runs code inside the library, so the items and the
// host object go first, then the library's finalizer, and dlclose last. Closing earlier would
// leave pointers into unmapped code.
void TTbPluginLibrary::Unload()
{
    ReleaseAll();
    FHost.Reset();
    if (!FLibraryHandle)
        return;
    // The finalizer is an optional export; a library without it is just closed.
    if (auto finalize =
            reinterpret_cast<TFinalizePluginProc>(dlsym(FLibraryHandle, kExportFinalizePlugin)))
        finalize();
    // The handle is cleared along with the close, so a second Unload stops at the test above
    // instead of closing twice.
    dlclose(std::exchange(FLibraryHandle, nullptr));
}

QString TTbPluginLibrary::FileName() const
{
    return QFileInfo(FPathToPluginFile).fileName();
}

// The stamp that ties the saved XML to the library file; 0 when the file is missing. A file
// changed at 12:00 local time in a zone two hours ahead of UTC gives the count for 12:00 UTC, 7200
// more than its real time. The stamp thus follows the local zone, and after a change of zone the
// saved description no longer matches.
qint64 TTbPluginLibrary::GetFileModifiedSeconds() const
{
    const QFileInfo info(FPathToPluginFile);
    if (!info.exists())
        return 0;
    const QDateTime modified = info.lastModified();
    // The wall-clock time of the modification, counted as if it were UTC.
    QDateTime local(modified.date(), modified.time(), Qt::UTC);
    return local.toSecsSinceEpoch();
}

// Does nothing when the add-on is already loaded. Otherwise it returns with the interface and
// items in place or throws EPluginError; a failure after the library was opened also unloads it
// again.
void TTbPluginLibrary::LoadPluginIfNeed()
{
    if (FIPlugin)
        return;
    FIsPluginLoading = true;
    // Resets the flag on each way out, the throws below included.
    const TScopeExit clear([this] { FIsPluginLoading = false; });
    const QString method = QStringLiteral("TTbPluginLibrary.LoadPluginIfNeed()");
    PluginLog(QStringLiteral("Addon \"%1\": loading addon library").arg(FileName()), method);
    const QString refused = QStringLiteral("Incompatible Addon: ") + FPathToPluginFile;
    // Judged again when it is loaded: it may have changed since the start.
    if (const QString why = UnsafePluginPathReason(FPathToPluginFile); !why.isEmpty())
        throw EPluginError(refused + QStringLiteral(": ") + why);
    // RTLD_NOW resolves all symbols at once, so a library with a missing one fails here and not in
    // the middle of a later call. RTLD_LOCAL keeps its symbols from being used by libraries loaded
    // after it.
    FLibraryHandle =
        dlopen(QFile::encodeName(FPathToPluginFile).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!FLibraryHandle)
        throw EPluginError(refused + QStringLiteral(": ") + QString::fromLocal8Bit(dlerror()));
    try {
        // Asked before any other export is called, because the interfaces can be relied on only
        // when both sides were built to the same contract.
        const auto version = reinterpret_cast<TTbPluginContractVersionProc>(
            dlsym(FLibraryHandle, kExportContractVersion));
        if (!version)
            throw EPluginError(refused + QStringLiteral(": no contract version"));
        // The versions must be equal; a newer library is refused just like an older one.
        if (const int32_t found = version(); found != kTbPluginContractVersion)
            throw EPluginError(refused
                + QStringLiteral(": contract version %1, this program's is %2")
                      .arg(found)
                      .arg(kTbPluginContractVersion));
        const auto initWS = reinterpret_cast<TInitializePluginWSProc>(
            dlsym(FLibraryHandle, kExportInitializePluginWS));
        const auto initWR = reinterpret_cast<TInitializePluginWRProc>(
            dlsym(FLibraryHandle, kExportInitializePluginWR));
        if (!initWS && !initWR)
            throw EPluginError(refused + QStringLiteral(": no initializer"));
        TComPtr<IPlugin> plugin;
        HRESULT status = S_OK;
        // With both initializers exported, the one that takes the host object is used. The host is
        // kept in a member so that it lives as long as the library is loaded.
        if (initWS) {
            FHost = MakePluginHostObject();
            status = initWS(plugin.Put(), FHost.Get());
        } else {
            status = initWR(plugin.Put());
        }
        // A success status without an object is refused too; the message then shows 0x00000000.
        if (Failed(status) || !plugin)
            throw EPluginError(refused
                + QStringLiteral(": the initializer failed (0x%1)")
                      .arg(quint32(status), 8, 16, QLatin1Char('0')));
        // From here on LoadPluginIfNeed returns at once, so a nested call made while the
        // information is being read does not open the library again.
        FIPlugin = plugin;
        // An icon known from XML is kept. Next comes a PNG beside the library: "mail.v2.so" looks
        // for "mail.v2.png", since only the last suffix is cut. The library's own export is asked
        // last.
        if (FIcon.isEmpty()) {
            const QString png = QFileInfo(FPathToPluginFile).absolutePath() + u'/'
                + QFileInfo(FPathToPluginFile).completeBaseName() + QStringLiteral(".png");
            FIcon = IconFileOfPng(png);
            if (FIcon.isEmpty()) {
                if (const auto icon = reinterpret_cast<TGetPluginIconProc>(
                        dlsym(FLibraryHandle, kExportGetPluginIcon)))
                    if (const char* text = icon())
                        FIcon = IconFromBase64(
                            QString::fromLatin1(text), QStringLiteral("GetIconFromString()"));
            }
        }
        // Comes after the icon is settled, since new commands copy it.
        ReadPluginInfo();
    } catch (...) {
        // Leaves no half-loaded add-on behind. The items read from XML go as well, so the add-on
        // has no commands afterwards.
        Unload();
        throw;
    }
    PluginLog(QStringLiteral("Addon \"%1\": addon library loaded").arg(FileName()), method);
}

// Answers false, with the reason logged, when the saved description can't be used. The fields may
// already be partly overwritten by then, because the icon is checked after id, name and
// description are set.
bool TTbPluginLibrary::ReadInfoFromXml(const QDomElement& ANode)
{
    const QString method = QStringLiteral("TTbPluginLibrary.ReadInfoFromXml()");
    PluginLog(QStringLiteral("Addon \"%1\": loading addon info").arg(FileName()), method);
    const auto refuse = [&method](const QString& AText) {
        PluginLog(AText, method);
        return false;
    };
    try {
        if (ANode.isNull() || ANode.tagName() != u"plugin")
            return refuse(QStringLiteral("Addon info missing"));
        if (!ANode.hasChildNodes())
            return refuse(QStringLiteral("Addon info incorrect 0"));
        const QDomElement modified = ANode.firstChildElement(QStringLiteral("lastmodified"));
        bool ok = false;
        qint64 seconds = modified.text().trimmed().toLongLong(&ok);
        // A failed conversion yields 0, which is also the stamp of a missing file; -1 keeps those
        // two from matching.
        if (!ok)
            seconds = -1;
        // Any difference counts, also an older file: a saved 1000 against 999 or 1001 is refused.
        if (modified.isNull() || seconds != GetFileModifiedSeconds())
            return refuse(QStringLiteral("Addon info incorrect 1"));
        if (ChildText(ANode, QStringLiteral("id")).isEmpty())
            return refuse(QStringLiteral("Addon info incorrect 2"));
        FId = ChildText(ANode, QStringLiteral("id"));
        FName = ChildText(ANode, QStringLiteral("name"));
        FDescription = ChildText(ANode, QStringLiteral("description"));
        const QString iconText = ChildText(ANode, QStringLiteral("icon")).trimmed();
        FIcon = IconFromBase64(iconText, QStringLiteral("LoadIconFromXml()"));
        // A text that is there but gives no icon marks the entry as damaged; an empty text only
        // means that the add-on has none.
        if (!iconText.isEmpty() && FIcon.isEmpty())
            return refuse(QStringLiteral("Addon info incorrect 3"));
        FIsCanShowPluginSettings = ReadBool(ANode, QStringLiteral("canshowsettings"), false);
        // Emptied first, so that reading again does not double the items.
        FPluginCommands.clear();
        FPluginTasks.clear();
        FPluginToolbarCommands.clear();
        FPluginPopupCommands.clear();
        for (QDomElement node = ANode.firstChildElement(QStringLiteral("commands"))
                                    .firstChildElement(QStringLiteral("command"));
             !node.isNull(); node = node.nextSiblingElement(QStringLiteral("command"))) {
            // The item has no interface until the library is loaded. A bad icon of a single
            // command only leaves that command without one and does not refuse the entry.
            auto item = std::make_unique<TPluginCommand>(this);
            item->FId = ChildText(node, QStringLiteral("id"));
            item->FName = ChildText(node, QStringLiteral("name"));
            item->FDescription = ChildText(node, QStringLiteral("description"));
            item->FIcon = IconFromBase64(
                ChildText(node, QStringLiteral("icon")), QStringLiteral("LoadIconFromXml()"));
            FPluginCommands.push_back(std::move(item));
        }
        for (QDomElement node = ANode.firstChildElement(QStringLiteral("tasks"))
                                    .firstChildElement(QStringLiteral("task"));
             !node.isNull(); node = node.nextSiblingElement(QStringLiteral("task"))) {
            auto item = std::make_unique<TPluginTask>(this);
            item->FId = ChildText(node, QStringLiteral("id"));
            item->FName = ChildText(node, QStringLiteral("name"));
            FPluginTasks.push_back(std::move(item));
        }
        ReadToolbarItems(ANode, QStringLiteral("toolbarcommands"), QStringLiteral("toolbarcommand"),
            this, FPluginToolbarCommands);
        ReadToolbarItems(ANode, QStringLiteral("popupcommands"), QStringLiteral("popupcommand"),
            this, FPluginPopupCommands);
        PluginLog(QStringLiteral("Addon info loaded"), method);
        return true;
    } catch (const std::exception& E) {
        // An exception while reading also ends as a logged refusal and does not reach the caller.
        return refuse(ExceptionText(E));
    }
}

void TTbPluginLibrary::WriteInfoToXml(QDomElement& ANode) const
{
    // Removes the earlier content, so writing to the same node again replaces the description
    // instead of adding a second one.
    while (!ANode.firstChild().isNull())
        ANode.removeChild(ANode.firstChild());
    AddText(ANode, QStringLiteral("filename"), FileName());
    // Taken from the file at the time of writing; ReadInfoFromXml compares it with the file it
    // finds later.
    AddText(ANode, QStringLiteral("lastmodified"), QString::number(GetFileModifiedSeconds()));
    AddText(ANode, QStringLiteral("id"), FId);
    AddText(ANode, QStringLiteral("name"), FName);
    AddText(ANode, QStringLiteral("description"), FDescription);
    AddText(ANode, QStringLiteral("verison"), FVersion);
    AddText(ANode, QStringLiteral("canshowsettings"), BoolText(FIsCanShowPluginSettings));
    AddText(ANode, QStringLiteral("icon"), IconToBase64(FIcon));
    // A handle to the same document, not a copy, so the new elements belong to the tree they are
    // put into.
    QDomDocument document = ANode.ownerDocument();
    if (!FPluginCommands.empty()) {
        QDomElement group = document.createElement(QStringLiteral("commands"));
        for (const auto& item : FPluginCommands) {
            QDomElement node = document.createElement(QStringLiteral("command"));
            AddText(node, QStringLiteral("id"), item->FId);
            AddText(node, QStringLiteral("name"), item->FName);
            AddText(node, QStringLiteral("description"), item->FDescription);
            AddText(node, QStringLiteral("icon"), IconToBase64(item->FIcon));
            group.appendChild(node);
        }
        ANode.appendChild(group);
    }
    if (!FPluginTasks.empty()) {
        QDomElement group = document.createElement(QStringLiteral("tasks"));
        for (const auto& item : FPluginTasks) {
            QDomElement node = document.createElement(QStringLiteral("task"));
            AddText(node, QStringLiteral("id"), item->FId);
            AddText(node, QStringLiteral("name"), item->FName);
            group.appendChild(node);
        }
        ANode.appendChild(group);
    }
    // Collected as plain pointers to the common base, so that one writer serves both the toolbar
    // and the popup list. The pointers are used only within this call and own nothing.
    std::vector<const TPluginToolbarCommand*> toolbar;
    for (const auto& item : FPluginToolbarCommands)
        toolbar.push_back(item.get());
    WriteToolbarItems(
        ANode, QStringLiteral("toolbarcommands"), QStringLiteral("toolbarcommand"), toolbar);
    std::vector<const TPluginToolbarCommand*> popup;
    for (const auto& item : FPluginPopupCommands)
        popup.push_back(item.get());
    WriteToolbarItems(
        ANode, QStringLiteral("popupcommands"), QStringLiteral("popupcommand"), popup);
}

}  // namespace tb
