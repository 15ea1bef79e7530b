#pragma once
// Builds a layout control from code, group by group and item by item: new
// groups go into the current group and become current; new items go into
// the current group and leave it current. GUI thread.

#include "platform/widgets/LayoutControl.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>

namespace tb {

class TTbLayoutControl : public QObject {
    Q_OBJECT

public:
    // The layout control fills AParent; the root group is current, aligned
    // to the client area both ways.
    TTbLayoutControl(QObject* AOwner, QWidget* AParent, bool ADoubleBuffered = false);

    TdxLayoutControl* LayoutControl() const { return FLayoutControl; }
    TdxLayoutGroup* Root() const;
    TdxLayoutGroup* CurrentGroup() const { return FCurrentGroup; }
    void SetCurrentGroup(TdxLayoutGroup* AGroup) { FCurrentGroup = AGroup; }
    TdxLayoutItem* CurrentItem() const { return FCurrentItem; }

    TdxLayoutGroup* CreateGroup(TdxLayoutAlignHorz AAlignHorz, TdxLayoutAlignVert AAlignVert);
    TdxLayoutGroup* CreateRootGroup(TdxLayoutAlignHorz AAlignHorz, TdxLayoutAlignVert AAlignVert);
    TdxLayoutItem* CreateItem(
        QWidget* AControl, TdxLayoutAlignHorz AAlignHorz, TdxLayoutAlignVert AAlignVert);
    void GoToRoot();

private:
    QPointer<TdxLayoutControl> FLayoutControl;
    QPointer<TdxLayoutGroup> FCurrentGroup;
    QPointer<TdxLayoutItem> FCurrentItem;
};

}  // namespace tb
