/*
 * Builds the bar and keeps its visibility in step with two callbacks that CreateFrame installs:
 * one answers whether there is anything to post, the other posts or cancels. UpdateVisibility is
 * the one place that asks the question; it stores the answer and shows or hides the bar by it. The
 * timer, both buttons, PostChanges, CancelChanges and SetInvisibleMode lead there. Until the
 * question callback is set it returns at once, so earlier ticks do nothing.
 */
#include "ui/FramePostChanges.h"

#include "foundation/LogFacade.h"
#include "platform/widgets/FormatLabel.h"
#include "platform/widgets/GradientPanel.h"
#include "platform/widgets/SystemColors.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>

namespace tb {

namespace {
// Room the explanatory text needs beside the icon and the two buttons.
constexpr int kHintTextWidth = 355;
}  // namespace

TFramePostChanges::TFramePostChanges(QWidget* AParent) : TCustomBaseFrame(AParent)
{
    setObjectName(QStringLiteral("FramePostChanges"));
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, colors::clGradientInactiveCaption);
    setPalette(colours);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 2);
    auto* info = new TJDGradientPanel(this);
    info->setObjectName(QStringLiteral("pPostHintInfo"));
    info->SetColor(colors::clInfoBk);
    outer->addWidget(info);
    auto* row = new QHBoxLayout(info);
    row->setContentsMargins(4, 2, 4, 2);
    FHintIcon = new QLabel(info);
    FHintIcon->setObjectName(QStringLiteral("iPostHintInfo"));
    FHintIcon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(16, 16));
    FHintLabel = new TFormatLabel(info);
    FHintLabel->setObjectName(QStringLiteral("llPostHintInfo"));
    FHintLabel->SetCaption(QStringLiteral("<b><color=Green>[Apply]<color=black></"
                                          "b> - save changes <b>(Ctrl+S)</b>, "
                                          "<b><color=Red>[Cancel]<color=black></"
                                          "b> - discard changes <b>(Esc)</b>."));
    FPost = new QPushButton(QStringLiteral("Apply"), info);
    FPost->setObjectName(QStringLiteral("bbPost"));
    FPost->setToolTip(QStringLiteral("Save changes (Ctrl+S)"));
    FCancel = new QPushButton(QStringLiteral("Cancel"), info);
    FCancel->setObjectName(QStringLiteral("bbCancel"));
    FCancel->setToolTip(QStringLiteral("Discard changes (Esc)"));
    row->addWidget(FHintIcon);
    row->addWidget(FHintLabel, 1);
    // When the hint is hidden, this stretch takes the free width and keeps both buttons at the
    // right edge.
    row->addStretch();
    row->addWidget(FPost);
    row->addWidget(FCancel);

    connect(FPost, &QPushButton::clicked, this, [this] { FirePost(true); });
    connect(FCancel, &QPushButton::clicked, this, [this] { FirePost(false); });
    FTimer.setInterval(1000);
    connect(&FTimer, &QTimer::timeout, this, [this] { UpdateVisibility(); });
    FTimer.start();
}

TFramePostChanges* TFramePostChanges::CreateFrame(QObject* AOwner, QWidget* AParent,
    TPostChangesEvent AOnPostChanges, TCanPostChangesUpdate ACanPostChangesUpdate)
{
    auto* frame = CreateBaseFrame<TFramePostChanges>(AOwner, AParent);
    frame->FOnPostChanges = std::move(AOnPostChanges);
    frame->FCanPostChangesUpdate = std::move(ACanPostChangesUpdate);
    frame->FCanPostChanges = false;
    frame->FInvisibleMode = false;
    frame->hide();
    return frame;
}

// PostChanges and CancelChanges let an exception reach their caller; a click has no caller to
// handle it, so it is logged here. The bar is refreshed after a failure too.
void TFramePostChanges::FirePost(bool AApply)
{
    try {
        if (FOnPostChanges)
            FOnPostChanges(AApply);
    } catch (...) {
        LogException(std::current_exception(),
            AApply ? QStringLiteral("TFramePostChanges.bbPostClick")
                   : QStringLiteral("TFramePostChanges.bbCancelClick"));
    }
    UpdateVisibility();
}

void TFramePostChanges::PostChanges()
{
    // The stored answer may date from the last tick, so ask again before relying on it.
    UpdateVisibility();
    if (FCanPostChanges && FOnPostChanges)
        FOnPostChanges(true);
}

void TFramePostChanges::CancelChanges()
{
    // isVisible() is also false while a parent is hidden, and then nothing is cancelled.
    if (isVisible() && FOnPostChanges) {
        FOnPostChanges(false);
        UpdateVisibility();
    }
}

void TFramePostChanges::UpdateVisibility()
{
    if (!FCanPostChangesUpdate)
        return;
    try {
        // Starts as false, so a callback that leaves it alone means nothing to post. If the
        // callback throws, the previous answer and visibility stay.
        bool canPost = false;
        FCanPostChangesUpdate(canPost);
        FCanPostChanges = canPost;
        setVisible(FCanPostChanges && !FInvisibleMode);
    } catch (...) {
        LogException(
            std::current_exception(), QStringLiteral("TFramePostChanges.UpdateVisibility"));
    }
}

void TFramePostChanges::SetInvisibleMode(bool AValue)
{
    // FCanPostChanges is still kept up to date in this mode, so PostChanges can post while the bar
    // is hidden.
    FInvisibleMode = AValue;
    UpdateVisibility();
}

void TFramePostChanges::resizeEvent(QResizeEvent* AEvent)
{
    TCustomBaseFrame::resizeEvent(AEvent);
    UpdateHintVisibility();
}

void TFramePostChanges::UpdateHintVisibility()
{
    // Size hints do not depend on whether the hint is shown now. With an icon of 16 and buttons of
    // 75 each, a width of 521 leaves 355 and hides the hint, while 522 leaves 356 and shows it.
    const int room = width() - FHintIcon->sizeHint().width() - FPost->sizeHint().width()
        - FCancel->sizeHint().width();
    const bool show = room > kHintTextWidth;
    FHintIcon->setVisible(show);
    FHintLabel->setVisible(show);
}

}  // namespace tb
