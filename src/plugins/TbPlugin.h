#pragma once
// One add-on of the host and its items: a built-in add-on object
// (TTbPluginVirtual) or a shared library of the plugins folder
// (TTbPluginLibrary), which is described once in the info cache and loaded
// only when one of its items is used. An add-on's items are its commands
// (the main window's "Addons" bar), scheduler tasks, and the toolbar and
// popup commands it registers for entity windows while it initialises.
//
// Main thread.

#include "foundation/Exception.h"
#include "plugins/sdk/TbPluginsBase.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <memory>
#include <vector>

class QDomDocument;
class QDomElement;

namespace tb {

class TTbPlugin;
class ITbPluginHostObject;

class TPluginItem {
public:
    explicit TPluginItem(TTbPlugin* APlugin) : FPlugin(APlugin) { }
    virtual ~TPluginItem() = default;
    TTbPlugin* Plugin() const { return FPlugin; }

    TTbPlugin* FPlugin;  // not owned
    QString FName;
    QString FId;
    QByteArray FIcon;  // the icon file's bytes (.ico); empty: none
    QString FDescription;
};

class TPluginCommand : public TPluginItem {
public:
    using TPluginItem::TPluginItem;
    // Loads the add-on when needed, then runs the command. Throws
    // EPluginError when the add-on has no such live command, or its failure.
    void Execute();
    addon::TComPtr<addon::IPluginCommand> FIPluginCommand;
};

class TPluginTask : public TPluginItem {
public:
    using TPluginItem::TPluginItem;
    // True when the task reported success. Throws the add-on's failure.
    bool ExecuteTask(const QString& ATaskConfigID, QString& ATaskResultLog);
    bool CreateOrModifyConfiguration(QString& ATaskConfigID);
    QStringList GetTaskConfigList();
    addon::TComPtr<addon::IPluginSchedulerTask> FIPluginSchedulerTask;
};

class TPluginToolbarCommand : public TPluginItem {
public:
    using TPluginItem::TPluginItem;
    void Execute();
    addon::TComPtr<addon::ITbNotifyEvent> FITbNotifyEvent;
    int FDestinationId = -1;  // a TillbayForms value
    bool FAddToSubMenu = true;
};

class TPluginPopupCommand : public TPluginToolbarCommand {
public:
    using TPluginToolbarCommand::TPluginToolbarCommand;
};

// A failure of an add-on: its own message, or why the host refused it.
class EPluginError : public Exception {
public:
    using Exception::Exception;
};

class TTbPlugin {
public:
    TTbPlugin() = default;
    virtual ~TTbPlugin();
    TTbPlugin(const TTbPlugin&) = delete;
    TTbPlugin& operator=(const TTbPlugin&) = delete;

    // Makes sure the add-on's object is live (a library is loaded). Throws
    // EPluginError when it cannot be.
    virtual void LoadPluginIfNeed() = 0;

    TPluginCommand* FindCommand(const QString& AId) const;
    TPluginPopupCommand* FindPopupCommand(const QString& AId) const;
    TPluginTask* FindTask(const QString& AId) const;
    TPluginToolbarCommand* FindToolbarCommand(const QString& AId) const;

    void AddOrInitCommand(addon::IPluginCommand* ACommand);
    void AddOrInitTask(addon::IPluginSchedulerTask* ATask);
    void AddOrInitToolbarCommand(const QString& AId, const QString& ACaption, bool AAddToSubMenu,
        int ADestinationId, const QString& AIconText, addon::ITbNotifyEvent* AEvent);
    void AddOrInitPopupCommand(const QString& AId, const QString& ACaption, bool AAddToSubMenu,
        int ADestinationId, const QString& AIconText, addon::ITbNotifyEvent* AEvent);
    void ShowPluginSettings();
    // Fills what is still empty of the identity, and the items, from the
    // live object.
    void ReadPluginInfo();

    const std::vector<std::unique_ptr<TPluginCommand>>& Commands() const { return FPluginCommands; }
    const std::vector<std::unique_ptr<TPluginTask>>& Tasks() const { return FPluginTasks; }
    const std::vector<std::unique_ptr<TPluginToolbarCommand>>& ToolbarCommands() const
    {
        return FPluginToolbarCommands;
    }
    const std::vector<std::unique_ptr<TPluginPopupCommand>>& PopupCommands() const
    {
        return FPluginPopupCommands;
    }
    bool IsLoaded() const { return bool(FIPlugin); }

    QString FId;
    QString FName;
    QString FDescription;
    QString FVersion;
    QByteArray FIcon;
    bool FIsCanShowPluginSettings = false;

protected:
    // Releases the live object and frees the items.
    void ReleaseAll();

    std::vector<std::unique_ptr<TPluginCommand>> FPluginCommands;
    std::vector<std::unique_ptr<TPluginTask>> FPluginTasks;
    std::vector<std::unique_ptr<TPluginToolbarCommand>> FPluginToolbarCommands;
    std::vector<std::unique_ptr<TPluginPopupCommand>> FPluginPopupCommands;
    addon::TComPtr<addon::IPlugin> FIPlugin;
};

// A built-in add-on: its object is live from the start.
class TTbPluginVirtual : public TTbPlugin {
public:
    TTbPluginVirtual(addon::IPlugin* AIPlugin, const QByteArray& AIcon);
    void LoadPluginIfNeed() override { }
};

// An add-on library of the plugins folder.
class TTbPluginLibrary : public TTbPlugin {
public:
    explicit TTbPluginLibrary(const QString& APathToPluginFile);
    ~TTbPluginLibrary() override;  // FinalizePlugin, then the library is unloaded

    // dlopen, the contract version, the initializer, the icon, the items.
    // Throws EPluginError ("Incompatible Addon: <path>" and the reason).
    void LoadPluginIfNeed() override;
    // True when the cache element describes the file as it is now.
    bool ReadInfoFromXml(const QDomElement& ANode);
    void WriteInfoToXml(QDomElement& ANode) const;
    // Whole seconds from 1970 to the file's modification time in local
    // time; 0 when it cannot be read.
    qint64 GetFileModifiedSeconds() const;
    QString FileName() const;
    QString Path() const { return FPathToPluginFile; }
    bool IsLoading() const { return FIsPluginLoading; }

private:
    void Unload();

    QString FPathToPluginFile;
    void* FLibraryHandle = nullptr;
    bool FIsPluginLoading = false;
    addon::TComPtr<addon::ITbPluginHost> FHost;
};

// The .ico bytes of an icon text (Base64); empty for an empty or broken
// text (logged under AMethod).
QByteArray IconFromBase64(const QString& AText, const QString& AMethod);
// The Base64 text of icon bytes; empty when they are no icon file.
QString IconToBase64(const QByteArray& AIcon);

// The text a failed call on AObject left (its error info), or the status.
QString AddonCallError(addon::IUnknown* AObject, addon::HRESULT AStatus);
// Throws EPluginError with AddonCallError when AStatus failed.
void CheckAddonCall(addon::IUnknown* AObject, addon::HRESULT AStatus);
QString FromBstr(const char16_t* AText);

}  // namespace tb
