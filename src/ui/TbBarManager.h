#pragma once
// TTbBarManager: the toolbar of a list displayer (its main bar) and its
// further bars (filter, pagination), with the popup menu that repeats the
// buttons for the list. Buttons carry fixed names by which stored toolbar
// layouts and tests find them, and the access right that governs them.
// Thread: main thread.

#include <QtCore/QObject>
#include <QtCore/QString>

#include <functional>

class QAction;
class QMenu;
class QToolBar;
class QWidget;

namespace tb {

class TTbBarManager : public QObject {
public:
    TTbBarManager(QObject* AOwner, QWidget* AParent, const QString& AName);
    ~TTbBarManager() override;

    QToolBar* Bar() const { return FBar; }
    // A further bar, named "Toolbar_" and its index, captioned "Toolbar " and
    // its index when the caption is blank.
    QToolBar* AddBar(const QString& ACaption, bool AAllowClose = false, bool AWholeRow = false,
        bool AUseRestSpace = false);
    // A button on the main bar (and in the popup menu when asked). The access
    // id (-1: none) is kept on the action as "accessId".
    QAction* AddButtonToMainBar(const QString& AIconName, const QString& ALargeIconName,
        int AUserAccessId, bool ABeginGroup, bool AIncludeToPopUp, const QString& AName,
        const QString& AHint, const QString& ACaption, std::function<void()> AAction);
    QAction* CurrentItem() const { return FCurrentItem; }
    QAction* FindItem(const QString& AName) const;
    QMenu* PopUpMenu();
    void BeginUpdate() { ++FUpdating; }
    void EndUpdate() { FUpdating = std::max(0, FUpdating - 1); }
    void FinalizeCreation() { }

private:
    QWidget* FParent;
    QToolBar* FBar;
    QMenu* FPopup = nullptr;
    QAction* FCurrentItem = nullptr;
    int FBars = 0;
    int FUpdating = 0;
};

}  // namespace tb
