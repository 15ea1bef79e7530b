/*
 * Asks in a modal dialog whether to run the quick connection wizard, and reports the answer as a
 * modal result. The constructor builds the hint and two actions, and CreateBigButtons then gives
 * each action a large button in the same layout. Yes runs the wizard and closes with mrOk, No
 * closes with mrCancel. ShowWarningMessage wraps creation, the modal run and disposal in one call.
 */
#include "orders/OrderWithOutBridgeDialog.h"

#include "app/BigButtonManager.h"
#include "app/KqHintPanel.h"
#include "foundation/LogFacade.h"
#include "foundation/OwnedObject.h"
#include "model/ConnectionWizardHook.h"
#include "platform/widgets/GradientPanel.h"

#include <QtGui/QAction>
#include <QtWidgets/QVBoxLayout>

#include <exception>

namespace tb {

namespace {

constexpr int kNoBridgeButtonHeight = 60;
constexpr int kNoBridgeButtonWidth = 500;
constexpr int kNoBridgeGap = 8;
// The hint panel's pale yellow.
const QColor kNoBridgeHintColor(0xFF, 0xFF, 0xC1);

}  // namespace

TfmOrderWithOutBridgeDialog::TfmOrderWithOutBridgeDialog(QWidget* AOwner)
    : TfmDialogBase(AOwner, QStringLiteral("Cannot complete request"))
{
    setObjectName(QStringLiteral("fmOrderWithOutBridgeDialog"));
    setWindowTitle(QStringLiteral("Cannot complete request"));
    SetFormDescription(QStringLiteral("Cannot complete request"));
    auto* layout = new QVBoxLayout(ContentPanel());
    layout->setContentsMargins(kNoBridgeGap, kNoBridgeGap, kNoBridgeGap, kNoBridgeGap);
    layout->setSpacing(kNoBridgeGap);
    FHint = new TKqHintPanel(ContentPanel());
    FHint->setObjectName(QStringLiteral("hpHint"));
    FHint->SetColorBk(kNoBridgeHintColor);
    FHint->SetLabelText(
        QStringLiteral("To select order shipping and payment, you should <b>upload bridge php "
                       "file via FTP</b>. It can be done in a few connection wizard steps.")
        + QStringLiteral("<br>")
        + QStringLiteral("Would you like to <b>run the wizard right now?</b> "));
    FHint->setFixedHeight(64);
    layout->addWidget(FHint);

    FYes = new QAction(QStringLiteral("Yes"), this);
    FYes->setObjectName(QStringLiteral("acYes"));
    FYes->setToolTip(QStringLiteral("Run the wizard right now."));
    FYes->setStatusTip(FYes->toolTip());
    FNo = new QAction(QStringLiteral("No"), this);
    FNo->setObjectName(QStringLiteral("acNo"));
    FNo->setToolTip(QStringLiteral("Maybe later."));
    FNo->setStatusTip(FNo->toolTip());
    connect(FYes, &QAction::triggered, this, [this] {
        // The wizard's own outcome does not matter here: the caller tries
        // the bridge again either way.
        try {
            // An exception from the wizard is logged and stops here, so the dialog still closes
            // with mrOk below.
            RunQuickConnectionWizard();
        } catch (const std::exception& e) {
            LogException(e, QStringLiteral("TfmOrderWithOutBridgeDialog.acYes"));
        }
        SetModalResult(mrOk);
    });
    connect(FNo, &QAction::triggered, this, [this] { SetModalResult(mrCancel); });
    // Needs FYes and FNo and the content layout, so it comes after them; the stretch that follows
    // keeps the buttons directly under the hint.
    CreateBigButtons();
    layout->addStretch();
    // The two buttons are the answers: the footer with OK and Cancel goes.
    pnlDialogBottom()->hide();
    // The height adds the header, the hint of 64, two buttons of 60 and four gaps of 8: the two
    // margins and the two spacings between the three widgets. The width is 500 + 2 * 8 = 516.
    resize(kNoBridgeButtonWidth + 2 * kNoBridgeGap,
        pnlDialogTop()->sizeHint().height() + FHint->height() + 2 * kNoBridgeButtonHeight
            + 4 * kNoBridgeGap);
}

void TfmOrderWithOutBridgeDialog::CreateBigButtons()
{
    try {
        for (QAction* action : {FYes, FNo}) {
            TcxBigButton* button = TcxBigButton::CreateBigButton(ContentPanel(), action);
            // Drops the "ac" of the action's name, so acYes gives bbYes.
            button->setObjectName(QStringLiteral("bb") + action->objectName().mid(2));
            button->setFixedSize(kNoBridgeButtonWidth, kNoBridgeButtonHeight);
            ContentPanel()->layout()->addWidget(button);
            FButtons.append(button);
        }
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TfmOrderWithOutBridgeDialog.CreateBigButtons"));
    }
}

TcxBigButton* TfmOrderWithOutBridgeDialog::ButtonOf(QAction* AAction) const
{
    // Matches by the action a button carries; null when CreateBigButtons failed before making that
    // button.
    for (TcxBigButton* button : FButtons)
        if (button->Action() == AAction)
            return button;
    return nullptr;
}

bool TfmOrderWithOutBridgeDialog::ShowWarningMessage(QWidget* AOwner)
{
    const TOwnedObject<TfmOrderWithOutBridgeDialog> dialog(new TfmOrderWithOutBridgeDialog(AOwner));
    return dialog->ShowModalOK();
}

}  // namespace tb
