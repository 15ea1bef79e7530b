/*
 * Builds a tree of nested groups and items on top of Qt's box layouts. Each group keeps its
 * children in a list of its own, and Rebuild turns that list, with the children's alignments, into
 * the contents of FLayout. Adding a child, changing an alignment or changing the direction all end
 * in Rebuild, so the box layout is never patched in place. Children are parented to the group's
 * body widget, which moves into a frame once a caption is set.
 */
#include "platform/widgets/LayoutControl.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>

namespace tb {

namespace {

constexpr int kSpacing = 6;

}  // namespace

void TdxCustomLayoutItem::SetAlignHorz(TdxLayoutAlignHorz AValue)
{
    // The value is stored first, because PlaceChild makes the group read it back. Without a parent
    // group it is only stored.
    FAlignHorz = AValue;
    if (TdxLayoutGroup* group = ParentGroup())
        group->PlaceChild(this);
}

void TdxCustomLayoutItem::SetAlignVert(TdxLayoutAlignVert AValue)
{
    FAlignVert = AValue;
    if (TdxLayoutGroup* group = ParentGroup())
        group->PlaceChild(this);
}

TdxLayoutGroup* TdxCustomLayoutItem::ParentGroup() const
{
    // Walks up instead of testing the direct parent: between a child and its group lie the body
    // widget and, with a caption, the frame. The search starts above this object, so a group never
    // finds itself.
    for (QObject* p = parent(); p; p = p->parent()) {
        if (auto* group = qobject_cast<TdxLayoutGroup*>(p))
            return group;
    }
    return nullptr;
}

TdxLayoutItem::TdxLayoutItem(QWidget* AParent) : TdxCustomLayoutItem(AParent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kSpacing);
    FCaption = new QLabel(this);
    // Hidden while empty, so the layout reserves neither width nor spacing for it.
    FCaption->hide();
    layout->addWidget(FCaption);
}

void TdxLayoutItem::SetControl(QWidget* AControl)
{
    auto* layout = static_cast<QHBoxLayout*>(this->layout());
    // FControl is a QPointer: a control deleted elsewhere reads as null here and is not touched.
    if (FControl)
        layout->removeWidget(FControl);
    FControl = AControl;
    if (AControl) {
        AControl->setParent(this);
        // Stretch 1 gives the control the spare width; the caption keeps its own.
        layout->addWidget(AControl, 1);
        // setParent hides a widget when it changes its parent, hence the explicit show.
        AControl->show();
    }
}

QString TdxLayoutItem::Caption() const
{
    return FCaption->text();
}

void TdxLayoutItem::SetCaption(const QString& ACaption)
{
    FCaption->setText(ACaption);
    FCaption->setVisible(!ACaption.isEmpty());
}

TdxLayoutGroup::TdxLayoutGroup(QWidget* AParent) : TdxCustomLayoutItem(AParent)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    FBody = new QWidget(this);
    outer->addWidget(FBody);
    // FLayout belongs to FBody, not to the group, so it stays valid when SetCaption moves the body
    // into a frame.
    FLayout = new QBoxLayout(QBoxLayout::TopToBottom, FBody);
    FLayout->setContentsMargins(0, 0, 0, 0);
    FLayout->setSpacing(kSpacing);
    FLayout->addStretch(1);
}

void TdxLayoutGroup::SetLayoutDirection(TdxLayoutDirection ADirection)
{
    FDirection = ADirection;
    FLayout->setDirection(ADirection == TdxLayoutDirection::ldVertical ? QBoxLayout::TopToBottom
                                                                       : QBoxLayout::LeftToRight);
    // Size policies and alignments depend on the direction, so turning the box layout alone is not
    // enough.
    Rebuild();
}

QString TdxLayoutGroup::Caption() const
{
    return FFrame ? FFrame->title() : QString();
}

void TdxLayoutGroup::SetCaption(const QString& ACaption)
{
    // The frame is made once, by the first call, and stays; later calls change only its title.
    if (!FFrame) {
        // The body moves into a captioned frame.
        FFrame = new QGroupBox(this);
        auto* frameLayout = new QVBoxLayout(FFrame);
        layout()->removeWidget(FBody);
        FBody->setParent(FFrame);
        frameLayout->addWidget(FBody);
        layout()->addWidget(FFrame);
    }
    FFrame->setTitle(ACaption);
    FFrame->setFlat(!FShowBorder);
}

void TdxLayoutGroup::SetShowBorder(bool AValue)
{
    FShowBorder = AValue;
    // Before a frame exists the value is only remembered; SetCaption applies it.
    if (FFrame)
        FFrame->setFlat(!AValue);
}

TdxLayoutGroup* TdxLayoutGroup::CreateGroup()
{
    auto* group = new TdxLayoutGroup(FBody);
    Add(group);
    return group;
}

TdxLayoutItem* TdxLayoutGroup::CreateItem(QWidget* AControl)
{
    // FBody is the parent from the start, so ParentGroup already works before the item is in the
    // list.
    auto* item = new TdxLayoutItem(FBody);
    item->SetControl(AControl);
    Add(item);
    return item;
}

void TdxLayoutGroup::Add(TdxCustomLayoutItem* AChild)
{
    FChildren.append(AChild);
    Rebuild();
}

QList<TdxCustomLayoutItem*> TdxLayoutGroup::Children() const
{
    QList<TdxCustomLayoutItem*> children;
    for (const auto& child : FChildren) {
        // Children deleted elsewhere have become null pointers in FChildren and are left out, so
        // Rebuild never meets them.
        if (child)
            children << child.data();
    }
    return children;
}

void TdxLayoutGroup::PlaceChild(TdxCustomLayoutItem*)
{
    Rebuild();
}

void TdxLayoutGroup::Rebuild()
{
    // Lays the children out again: along the group's direction a "client"
    // child takes the spare room; across it a "client" child takes the
    // whole breadth, the others keep their size at their side.
    while (QLayoutItem* item = FLayout->takeAt(0))
        delete item;
    const bool vertical = FDirection == TdxLayoutDirection::ldVertical;
    bool anyClient = false;
    for (TdxCustomLayoutItem* child : Children()) {
        // Along the direction only client or not matters: in a vertical group avTop, avCenter and
        // avBottom give the same result, and the order of the list decides the place.
        const bool alongClient = vertical ? child->AlignVert() == TdxLayoutAlignVert::avClient
                                          : child->AlignHorz() == TdxLayoutAlignHorz::ahClient;
        Qt::Alignment across;
        if (vertical) {
            switch (child->AlignHorz()) {
            case TdxLayoutAlignHorz::ahLeft:
                across = Qt::AlignLeft;
                break;
            case TdxLayoutAlignHorz::ahCenter:
                across = Qt::AlignHCenter;
                break;
            case TdxLayoutAlignHorz::ahRight:
                across = Qt::AlignRight;
                break;
            case TdxLayoutAlignHorz::ahClient:
                // No alignment flag means the child fills the whole breadth.
                break;
            }
        } else {
            switch (child->AlignVert()) {
            case TdxLayoutAlignVert::avTop:
                across = Qt::AlignTop;
                break;
            case TdxLayoutAlignVert::avCenter:
                across = Qt::AlignVCenter;
                break;
            case TdxLayoutAlignVert::avBottom:
                across = Qt::AlignBottom;
                break;
            case TdxLayoutAlignVert::avClient:
                break;
            }
        }
        QSizePolicy policy = child->sizePolicy();
        const bool acrossClient = vertical ? child->AlignHorz() == TdxLayoutAlignHorz::ahClient
                                           : child->AlignVert() == TdxLayoutAlignVert::avClient;
        const QSizePolicy::Policy grow = QSizePolicy::Expanding;
        const QSizePolicy::Policy keep = QSizePolicy::Preferred;
        // Replaces both of the child's policies. In a vertical group a child with ahClient and
        // avTop gets Expanding width, Fixed height and stretch 0; with avClient its height is
        // Expanding too, with stretch 1. Several client children have equal stretch.
        if (vertical) {
            policy.setHorizontalPolicy(acrossClient ? grow : keep);
            policy.setVerticalPolicy(alongClient ? grow : QSizePolicy::Fixed);
        } else {
            policy.setVerticalPolicy(acrossClient ? grow : keep);
            policy.setHorizontalPolicy(alongClient ? grow : QSizePolicy::Fixed);
        }
        child->setSizePolicy(policy);
        FLayout->addWidget(child, alongClient ? 1 : 0, across);
        anyClient = anyClient || alongClient;
    }
    // Without a client child the children keep together at the start.
    if (!anyClient)
        FLayout->addStretch(1);
}

TdxLayoutControl::TdxLayoutControl(QWidget* AParent) : QWidget(AParent)
{
    setObjectName(QStringLiteral("LayoutControl"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    FRoot = new TdxLayoutGroup(this);
    FRoot->setObjectName(QStringLiteral("Root"));
    // The root has no parent group, so these two calls only store the values; the layout below
    // makes it fill the control.
    FRoot->SetAlignHorz(TdxLayoutAlignHorz::ahClient);
    FRoot->SetAlignVert(TdxLayoutAlignVert::avClient);
    layout->addWidget(FRoot);
}

}  // namespace tb
