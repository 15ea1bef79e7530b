#include "platform/widgets/TbLayoutControl.h"

#include <QtWidgets/QBoxLayout>

namespace tb {

TTbLayoutControl::TTbLayoutControl(QObject* AOwner, QWidget* AParent, bool ADoubleBuffered)
    : QObject(AOwner)
{
    // Qt paints every widget double-buffered already.
    Q_UNUSED(ADoubleBuffered);
    FLayoutControl = new TdxLayoutControl(AParent);
    if (AParent) {
        QLayout* layout = AParent->layout();
        if (!layout) {
            layout = new QVBoxLayout(AParent);
            layout->setContentsMargins(0, 0, 0, 0);
        }
        layout->addWidget(FLayoutControl);
        FLayoutControl->show();
    }
    GoToRoot();
    Root()->SetAlignHorz(TdxLayoutAlignHorz::ahClient);
    Root()->SetAlignVert(TdxLayoutAlignVert::avClient);
}

TdxLayoutGroup* TTbLayoutControl::Root() const
{
    return FLayoutControl ? FLayoutControl->Root() : nullptr;
}

TdxLayoutGroup* TTbLayoutControl::CreateGroup(
    TdxLayoutAlignHorz AAlignHorz, TdxLayoutAlignVert AAlignVert)
{
    if (!FCurrentGroup)
        GoToRoot();
    TdxLayoutGroup* group = FCurrentGroup->CreateGroup();
    group->SetAlignHorz(AAlignHorz);
    group->SetAlignVert(AAlignVert);
    FCurrentGroup = group;
    return group;
}

TdxLayoutGroup* TTbLayoutControl::CreateRootGroup(
    TdxLayoutAlignHorz AAlignHorz, TdxLayoutAlignVert AAlignVert)
{
    GoToRoot();
    return CreateGroup(AAlignHorz, AAlignVert);
}

TdxLayoutItem* TTbLayoutControl::CreateItem(
    QWidget* AControl, TdxLayoutAlignHorz AAlignHorz, TdxLayoutAlignVert AAlignVert)
{
    if (!FCurrentGroup)
        GoToRoot();
    TdxLayoutItem* item = FCurrentGroup->CreateItem(AControl);
    item->SetAlignHorz(AAlignHorz);
    item->SetAlignVert(AAlignVert);
    FCurrentItem = item;
    return item;
}

void TTbLayoutControl::GoToRoot()
{
    FCurrentGroup = Root();
}

}  // namespace tb
