#pragma once
// The base of every frame: a reusable panel of controls created at run
// time inside a parent control of a form. It fills its parent, hands its
// size constraints to the parent, sizes the parent to its layout once it
// has been painted, carries a unique name (its stored values are keyed by
// it) and sets the caption of its parent window. GUI thread.

#include <QtWidgets/QFrame>

#include <functional>

class QLayout;

namespace tb {

class TCustomBaseFrame : public QFrame {
    Q_OBJECT

public:
    explicit TCustomBaseFrame(QWidget* AOwner = nullptr);

    // How the program creates frames: owned by AOwner (a form), placed in
    // AParent, shared look applied, named uniquely in AOwner.
    template <class T> static T* CreateBaseFrame(QObject* AOwner, QWidget* AParent)
    {
        auto* frame = new T(AParent);
        frame->SetUpBaseFrame(AOwner, AParent);
        return frame;
    }
    // With the parent's owner (its window), or the parent itself.
    template <class T> static T* CreateBaseFrame(QWidget* AParent)
    {
        return CreateBaseFrame<T>(DefaultOwner(AParent), AParent);
    }

    std::function<void(const QString& ANewCaption, const QString& AEntityName)> OnSetParentCaption;
    std::function<void(TCustomBaseFrame* ASender)> OnAfterShow;

    virtual void AlignFrame();
    virtual void SetParentCaption(const QString& ANewCaption, const QString& AEntityName);
    virtual bool AutoSizeParentHeight() { return true; }
    virtual bool AutoSizeParentWidth() { return true; }
    // Resizes the parent to the frame layout's usual size (at least 7 px).
    void CalculateParentSize();
    // Detaches the frame from its parent so that it can be freed alone.
    void ReleaseFromOwners();
    QObject* Owner() const { return FOwner; }
    bool WasCalculate() const { return FWasCalculate; }

    // The smallest ABase + number (from 1) no component of AOwner carries.
    static QString UniqueComponentName(QObject* AOwner, const QString& ABase);
    static QObject* DefaultOwner(QWidget* AParent);

protected:
    virtual void DoFrameCreated() { }
    virtual void DoFrameShow() { }
    virtual void DoFrameHide() { }
    // The layout whose usual size the parent takes (the frame's own).
    virtual QLayout* RootFrameLayout() const;
    bool event(QEvent* AEvent) override;
    void showEvent(QShowEvent* AEvent) override;
    void hideEvent(QHideEvent* AEvent) override;

private:
    void SetUpBaseFrame(QObject* AOwner, QWidget* AParent);
    QObject* FOwner = nullptr;
    bool FApplyLookAndFeel = false;
    bool FWasCalculate = false;
};

}  // namespace tb
