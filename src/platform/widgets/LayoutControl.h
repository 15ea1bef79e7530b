#pragma once
// A layout control built from code: nested groups (laid out one under the
// other or side by side, optionally with a caption) holding items, each an
// optional caption and a control. Every group and item has a horizontal and
// a vertical alignment in its group: left/top, centre, right/bottom, or
// client (it takes the room there is). GUI thread.

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

class QBoxLayout;
class QGroupBox;
class QLabel;
namespace tb {

class TdxLayoutGroup;

enum class TdxLayoutAlignHorz { ahLeft, ahCenter, ahRight, ahClient };
enum class TdxLayoutAlignVert { avTop, avCenter, avBottom, avClient };
enum class TdxLayoutDirection { ldVertical, ldHorizontal };

// What groups and items share: the place in the parent group.
class TdxCustomLayoutItem : public QWidget {
    Q_OBJECT

public:
    TdxLayoutAlignHorz AlignHorz() const { return FAlignHorz; }
    TdxLayoutAlignVert AlignVert() const { return FAlignVert; }
    void SetAlignHorz(TdxLayoutAlignHorz AValue);
    void SetAlignVert(TdxLayoutAlignVert AValue);
    TdxLayoutGroup* ParentGroup() const;
    virtual QString Caption() const = 0;
    virtual void SetCaption(const QString& ACaption) = 0;

protected:
    explicit TdxCustomLayoutItem(QWidget* AParent) : QWidget(AParent) { }

private:
    TdxLayoutAlignHorz FAlignHorz = TdxLayoutAlignHorz::ahLeft;
    TdxLayoutAlignVert FAlignVert = TdxLayoutAlignVert::avTop;
};

class TdxLayoutItem : public TdxCustomLayoutItem {
    Q_OBJECT

public:
    explicit TdxLayoutItem(QWidget* AParent = nullptr);
    QWidget* Control() const { return FControl; }
    void SetControl(QWidget* AControl);
    QString Caption() const override;
    void SetCaption(const QString& ACaption) override;
    QLabel* CaptionLabel() const { return FCaption; }

private:
    QLabel* FCaption;
    QPointer<QWidget> FControl;
};

class TdxLayoutGroup : public TdxCustomLayoutItem {
    Q_OBJECT

public:
    explicit TdxLayoutGroup(QWidget* AParent = nullptr);
    TdxLayoutDirection LayoutDirection() const { return FDirection; }
    void SetLayoutDirection(TdxLayoutDirection ADirection);
    // A caption shows the group in a captioned frame.
    QString Caption() const override;
    void SetCaption(const QString& ACaption) override;
    bool ShowBorder() const { return FShowBorder; }
    void SetShowBorder(bool AValue);

    TdxLayoutGroup* CreateGroup();
    TdxLayoutItem* CreateItem(QWidget* AControl = nullptr);
    // The groups and items in this group, in order.
    QList<TdxCustomLayoutItem*> Children() const;
    // Puts AChild where its alignments say (after they changed).
    void PlaceChild(TdxCustomLayoutItem* AChild);

private:
    void Add(TdxCustomLayoutItem* AChild);
    void Rebuild();
    QBoxLayout* FLayout;
    QGroupBox* FFrame = nullptr;
    QWidget* FBody;
    TdxLayoutDirection FDirection = TdxLayoutDirection::ldVertical;
    bool FShowBorder = false;
    QList<QPointer<TdxCustomLayoutItem>> FChildren;
};

class TdxLayoutControl : public QWidget {
    Q_OBJECT

public:
    explicit TdxLayoutControl(QWidget* AParent = nullptr);
    TdxLayoutGroup* Root() const { return FRoot; }

private:
    TdxLayoutGroup* FRoot;
};

}  // namespace tb
