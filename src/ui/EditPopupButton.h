#pragma once
// TTbEditPopupButton: an extra button at the right end of a text field that
// opens a menu of snippets (macros of a sheet-title field, for instance);
// choosing one inserts it at the caret, replacing the selection, or with
// overwrite on replaces the whole text. Every "&" of a snippet's caption is
// removed. Configured by chained calls:
//   (new
//   TTbEditPopupButton(edit))->SetMenuItems(macros).SetOverwriteText(false).SetAsControlPopup();
// The caller owns the object; the button stays with the edit.
// Thread: main thread.

#include "foundation/OwnedObject.h"

#include <QtCore/QPointer>
#include <QtCore/QStringList>

class QAction;
class QLineEdit;
class QMenu;
class QToolButton;

namespace tb {

class TTbEditPopupButton {
public:
    explicit TTbEditPopupButton(QLineEdit* AControl);
    ~TTbEditPopupButton();
    TTbEditPopupButton(const TTbEditPopupButton&) = delete;
    TTbEditPopupButton& operator=(const TTbEditPopupButton&) = delete;

    // The button shows the caption; its width is the caption's width + 10.
    TTbEditPopupButton& SetButtonCaption(const QString& ACaption);
    // The snippet menu is also the field's context menu.
    TTbEditPopupButton& SetAsControlPopup();
    // One menu item per text, after the items already there.
    TTbEditPopupButton& SetMenuItems(const QStringList& AItems);
    TTbEditPopupButton& SetOverwriteText(bool AOverwrite);

    QToolButton* Button() const { return FButton; }
    QMenu* PopupMenu() const { return FPopupMenu; }
    // What a click on a menu item does.
    void MenuItemClick(QAction* AItem);

private:
    void placeButton();

    QPointer<QLineEdit> FControl;
    QPointer<QToolButton> FButton;
    TOwnedObject<QMenu> FPopupMenu;
    bool FIsOverwrite = false;
};

}  // namespace tb
