#pragma once
// TTbBarManager: the toolbars of one owner (a list displayer, a frame, a
// window): its main bar and further bars, buttons with fixed names by which
// stored layouts and tests find them and the access right that governs
// them, the popup menu that repeats buttons for a list, and the servicing
// menu of every bar (align, lock one or all bars, large icons).
//
// Layouts: FinalizeCreation names every unnamed item, hashes the owner
// chain's names into a file stem (MD5 of "outermost_..._owner_manager"),
// writes the layout as the code built it to
// "BarManagersSettings/DEFSETTINGS_<stem>.ini" and loads the user's
// "BarManagersSettings/<stem>.ini" under the data folder; the form's close
// saves the user's file, ResetSettings goes back to the built one. Beside
// each bar's section, "ListOfLockedBars" in "VantropeTillbayInternalSettings"
// names the locked bars joined by ",". TTbBarManagerSupervisor lists every
// manager of the process (the main window's "restore default layout").
// Thread: main thread.

#include "ui/TbFormObservable.h"

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QToolBar;
class QWidget;

namespace tb {

class TTbIniFile;

enum TTbBarItemType { bitSimple = 0, bitServicing = 1, bitUnCustomizable = 2 };

// How a bar button shows: its glyph alone (its caption only when it has no
// glyph, the caption being its tooltip), or the caption beside the glyph.
enum class TBarPaintStyle { Standard, CaptionAndGlyph };

// A locked bar's settings from before it was locked.
struct TBarInfo {
    bool Movable = true;
    bool Floatable = true;
    bool Close = true;
    Qt::ToolBarAreas AllowedAreas = Qt::AllToolBarAreas;
};

class TTbBarManager : public QObject, public IFormCloseSubscriber {
public:
    TTbBarManager(QObject* AOwner, QWidget* AParent, const QString& AName);
    ~TTbBarManager() override;

    QToolBar* Bar() const { return FBar; }
    QToolBar* MainBar() const { return FBar; }
    // Every bar of the manager, the main bar first.
    const QList<QToolBar*>& Bars() const { return bars_; }
    // A further bar, named "Toolbar_" and its index, captioned "Toolbar " and
    // its index when the caption is blank.
    QToolBar* AddBar(const QString& ACaption, bool AAllowClose = false, bool AWholeRow = false,
        bool AUseRestSpace = false);
    // A button on the main bar (and in the popup menu when asked), with the
    // glyph of AIconName and its caption beside it. The access id (-1: none)
    // is kept on the action as "accessId"; a blank hint is the caption with
    // its first letter capitalised.
    QAction* AddButtonToMainBar(const QString& AIconName, const QString& ALargeIconName,
        int AUserAccessId, bool ABeginGroup, bool AIncludeToPopUp, const QString& AName,
        const QString& AHint, const QString& ACaption, std::function<void()> AAction);
    // A sub-menu on the main bar (and in the popup menu when asked), opened
    // by a click on its button, which shows its caption beside the glyph;
    // the menu's action carries AName and the access id as a button's does.
    QMenu* AddSubMenuToMainBar(const QString& AIconName, const QString& ALargeIconName,
        int AUserAccessId, bool ABeginGroup, bool AIncludeToPopUp, const QString& AName,
        const QString& ACaption);
    // Glyph alone or caption beside it, for a button of one of the bars.
    void SetPaintStyle(QAction* AItem, TBarPaintStyle AStyle);
    static TBarPaintStyle PaintStyle(const QAction* AItem);
    QAction* CurrentItem() const { return FCurrentItem; }
    QAction* FindItem(const QString& AName) const;
    QMenu* PopUpMenu();
    void BeginUpdate() { ++FUpdating; }
    void EndUpdate() { FUpdating = std::max(0, FUpdating - 1); }

    // Once every bar and item exists: names, file names, the built layout
    // saved, the user's loaded, the form's close subscribed.
    void FinalizeCreation();
    bool StoreToIni() const { return FStoreToIni; }
    void SetStoreToIni(bool AOn) { FStoreToIni = AOn; }
    const QString& SettingFileName() const { return FSettingFileName; }
    const QString& DefSettingFileName() const { return FDefSettingFileName; }
    // The owner chain's names joined by "_" and the manager's own name.
    QString IdentityText() const;
    QWidget* Form() const { return FForm; }
    bool IsOnForm(const QWidget* AForm) const { return AForm && AForm == FForm; }

    void SaveSettings();
    // The built layout again; the user's file is deleted.
    void ResetSettings();
    // Errors are logged, never raised.
    void SaveToIni(const QString& AFileName);
    void LoadFromIni(const QString& AFileName);

    // A floating bar is left alone.
    void LockBar(QToolBar* ABar);
    void UnLockBar(QToolBar* ABar, bool ARemoveFromList);
    bool IsLocked(QToolBar* ABar) const { return FLockedBars.contains(ABar); }
    bool LargeIcons() const { return FLargeIcons; }
    void SetLargeIcons(bool AOn);
    // The servicing menu for a bar (filled anew on each call; owned by the manager).
    QMenu* ServicingMenu(QToolBar* ACurrentBar);
    void OnFormClose(QWidget* AForm, TCloseAction& AAction) override;

private:
    void prepareBar(QToolBar* ABar);
    // An item's name, hint, access id and glyphs, on the main bar and, when
    // asked, in the popup menu.
    void placeOnMainBar(QAction* AAction, const QString& AIconName, const QString& ALargeIconName,
        int AUserAccessId, bool ABeginGroup, bool AIncludeToPopUp, const QString& AName,
        const QString& AHint);
    void dockBar(QToolBar* ABar, Qt::ToolBarArea AArea);
    bool allAllLocked() const;

    QWidget* FParent;
    QPointer<QWidget> FForm;
    QToolBar* FBar;
    QList<QToolBar*> bars_;
    std::unique_ptr<QMenu> FPopup;  // made on first use; no parent
    std::unique_ptr<QMenu> FServicing;
    QAction* FCurrentItem = nullptr;
    QHash<QToolBar*, TBarInfo> FLockedBars;
    QString FSettingFileName;
    QString FDefSettingFileName;
    bool FStoreToIni = true;
    bool FLargeIcons = false;
    bool finalized_ = false;
    int FUpdating = 0;
};

// Every bar manager of the process.
class TTbBarManagerSupervisor {
public:
    static TTbBarManagerSupervisor& Instance();
    // The folder of the layout files: "BarManagersSettings" under the data folder.
    static QString SettingsFolder();
    // Tests and a data folder chosen later point it elsewhere.
    static void SetSettingsFolder(const QString& AFolder);

    TTbBarManager* AddManager(QWidget* AOwner, const QString& AName);
    const QList<TTbBarManager*>& Managers() const { return FManagers; }
    // "Restore default layout": every manager back to its built layout.
    void ResetAll();

private:
    friend class TTbBarManager;
    void add(TTbBarManager* AManager) { FManagers.append(AManager); }
    void remove(TTbBarManager* AManager) { FManagers.removeAll(AManager); }

    QList<TTbBarManager*> FManagers;
};

}  // namespace tb
