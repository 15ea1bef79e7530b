#pragma once
// The post bar: a strip at the bottom of an editor that is on screen while
// the editor holds unsaved changes and offers "Apply" and "Cancel". It asks
// its editor once a second (and after every post or cancel) whether there is
// anything to post. GUI thread.

#include "app/CustomBaseFrame.h"

#include <QtCore/QTimer>

#include <functional>

class QLabel;
class QPushButton;

namespace tb {

class TFormatLabel;

class TFramePostChanges : public TCustomBaseFrame {
    Q_OBJECT

public:
    // True posts, false cancels.
    using TPostChangesEvent = std::function<void(bool AApply)>;
    // Answers whether there are changes to post.
    using TCanPostChangesUpdate = std::function<void(bool& ACanPost)>;

    explicit TFramePostChanges(QWidget* AParent = nullptr);
    // The bar as the editor makes it: owned by AOwner, at the bottom of
    // AParent, hidden until the first change.
    static TFramePostChanges* CreateFrame(QObject* AOwner, QWidget* AParent,
        TPostChangesEvent AOnPostChanges, TCanPostChangesUpdate ACanPostChangesUpdate);

    // Refreshes the visibility, then posts when there is something to post.
    void PostChanges();
    // Cancels when the bar is on screen.
    void CancelChanges();
    void UpdateVisibility();
    bool CanPostChanges() const { return FCanPostChanges; }
    bool InvisibleMode() const { return FInvisibleMode; }
    void SetInvisibleMode(bool AValue);

    QPushButton* bbPost() const { return FPost; }
    QPushButton* bbCancel() const { return FCancel; }
    TFormatLabel* llPostHintInfo() const { return FHintLabel; }
    QLabel* iPostHintInfo() const { return FHintIcon; }
    QTimer* tShowPostChages() { return &FTimer; }

    bool AutoSizeParentHeight() override { return false; }
    bool AutoSizeParentWidth() override { return false; }

protected:
    void resizeEvent(QResizeEvent* AEvent) override;

private:
    void FirePost(bool AApply);
    void UpdateHintVisibility();

    TPostChangesEvent FOnPostChanges;
    TCanPostChangesUpdate FCanPostChangesUpdate;
    bool FCanPostChanges = false;
    bool FInvisibleMode = false;
    QTimer FTimer;
    QLabel* FHintIcon;
    TFormatLabel* FHintLabel;
    QPushButton* FPost;
    QPushButton* FCancel;
};

}  // namespace tb
