/*
 * Builds the modal message box and lays it out in two passes. The constructor measures the text,
 * creates a button for each requested kind and centres them in a row of equal widths;
 * CreateMessageDialogEx then applies captions and timeouts from the records, widens buttons whose
 * text does not fit and places the row again. Countdown timers are set up in the second pass and
 * started from showEvent. Button presses and Escape both end in done, which can refuse one chosen
 * result and keep the box open.
 */
#include "app/MessageDialogEx.h"

#include "app/KqControlCountdownTimer.h"
#include "foundation/ConstantStorage.h"

#include <QtGui/QCloseEvent>
#include <QtGui/QFontMetrics>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>

#include <algorithm>

namespace tb {

namespace {

constexpr int kDialogMargin = 10;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;
constexpr int kButtonSpacing = 6;
constexpr int kIconSize = 32;
constexpr int kMaxTextWidth = 420;

// The class library's own titles of the four box types.
const TResourceString kWarningTitle = {"SMsgDlgWarning", "Warning"};
const TResourceString kErrorTitle = {"SMsgDlgError", "Error"};
const TResourceString kInformationTitle = {"SMsgDlgInformation", "Information"};
const TResourceString kConfirmTitle = {"SMsgDlgConfirm", "Confirm"};

// SP_CustomBase doubles as the "no icon" mark: the constructor tests for it and then creates no
// image label, so FImage stays null.
QStyle::StandardPixmap IconOf(TMsgDlgType AType)
{
    switch (AType) {
    case TMsgDlgType::mtWarning:
        return QStyle::SP_MessageBoxWarning;
    case TMsgDlgType::mtError:
        return QStyle::SP_MessageBoxCritical;
    case TMsgDlgType::mtInformation:
        return QStyle::SP_MessageBoxInformation;
    case TMsgDlgType::mtConfirmation:
        return QStyle::SP_MessageBoxQuestion;
    case TMsgDlgType::mtCustom:
        break;
    }
    return QStyle::SP_CustomBase;
}

}  // namespace

// The text is looked up on each call, so a title replaced through SetMessageBoxTitles shows in
// boxes created afterwards. A custom box has no entry of its own and takes the application's
// display name.
QString TKqMessageDialog::Title(TMsgDlgType ADlgType)
{
    switch (ADlgType) {
    case TMsgDlgType::mtWarning:
        return TResourceStrings::Text(&kWarningTitle);
    case TMsgDlgType::mtError:
        return TResourceStrings::Text(&kErrorTitle);
    case TMsgDlgType::mtInformation:
        return TResourceStrings::Text(&kInformationTitle);
    case TMsgDlgType::mtConfirmation:
        return TResourceStrings::Text(&kConfirmTitle);
    case TMsgDlgType::mtCustom:
        break;
    }
    return QGuiApplication::applicationDisplayName();
}

void TKqMessageDialog::SetMessageBoxTitles(const QString& ATitle)
{
    for (const TResourceString* title :
        {&kWarningTitle, &kErrorTitle, &kInformationTitle, &kConfirmTitle})
        TResourceStrings::Translate(title, ATitle);
}

TKqMessageDialog::TKqMessageDialog(const QString& AMessage, TMsgDlgType ADlgType,
    TMsgDlgButtons AButtons, TMsgDlgBtn ADefaultButton, QWidget* AParent)
    : QDialog(AParent)
{
    setObjectName(QStringLiteral("MessageDialog"));
    setWindowTitle(Title(ADlgType));
    setModal(true);
    int textLeft = kDialogMargin;
    if (IconOf(ADlgType) != QStyle::SP_CustomBase) {
        FImage = new QLabel(this);
        FImage->setObjectName(QStringLiteral("Image"));
        FImage->setPixmap(style()->standardIcon(IconOf(ADlgType)).pixmap(kIconSize, kIconSize));
        FImage->setGeometry(kDialogMargin, kDialogMargin, kIconSize, kIconSize);
        // With an icon the text starts at 10 + 32 + 10 = 52, without one at 10.
        textLeft = kDialogMargin + kIconSize + kDialogMargin;
    }
    FMessage = new QLabel(AMessage, this);
    FMessage->setObjectName(QStringLiteral("Message"));
    // Plain text keeps markup in a message, such as "<b>", visible as typed; a label left to
    // itself would guess and might render it.
    FMessage->setTextFormat(Qt::PlainText);
    FMessage->setWordWrap(true);
    const QFontMetrics fm(FMessage->font());
    // The text wraps at 420 pixels, while the height of 100000 is only a bound it should not
    // reach. A short message gives a narrower rectangle, and so a narrower label.
    const QRect textBox = fm.boundingRect(
        QRect(0, 0, kMaxTextWidth, 100000), Qt::TextWordWrap | Qt::AlignLeft, AMessage);
    FMessage->setGeometry(textLeft, kDialogMargin, textBox.width() + 2, textBox.height() + 2);

    QList<QPushButton*> buttons;
    // Buttons are created in the order of the enumeration, whatever order the caller had in mind.
    // The loop ends at mbClose, so a kind placed after it would get no button.
    for (int kind = 0; kind <= int(TMsgDlgBtn::mbClose); ++kind) {
        const auto btn = TMsgDlgBtn(kind);
        if (!(AButtons & MsgDlgButton(btn)))
            continue;
        auto* button = new QPushButton(MsgDlgBtnCaption(btn), this);
        // Button() finds the button again by this name, so both must take it from MsgDlgBtnName.
        button->setObjectName(MsgDlgBtnName(btn));
        // Inside a dialog push buttons are auto-default, and Enter would then follow the focus.
        // Switched off, Enter stays with the default button chosen below.
        button->setAutoDefault(false);
        const int result = MsgDlgBtnModalResult(btn);
        if (btn == TMsgDlgBtn::mbHelp)
            connect(button, &QPushButton::clicked, this, [this] {
                // OnHelp is read at the click and not at construction, so it can be assigned after
                // the box is built.
                if (OnHelp)
                    OnHelp();
            });
        else
            connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
        if (btn == ADefaultButton) {
            button->setDefault(true);
            button->setFocus();
        }
        buttons << button;
    }
    const int count = int(buttons.size());
    // Two buttons take 2 * 75 + 6 = 156 pixels. The max keeps the spacing at zero when there are
    // no buttons.
    const int rowWidth = count * kButtonWidth + std::max(0, count - 1) * kButtonSpacing;
    // QRect::bottom() is the last row inside the rectangle, hence the + 1. For a text lower than
    // the icon, the icon's lower edge at 42 decides.
    const int contentBottom =
        std::max(FMessage->geometry().bottom() + 1, FImage ? kDialogMargin + kIconSize : 0);
    const int clientWidth =
        std::max(textLeft + FMessage->width() + kDialogMargin, rowWidth + 2 * kDialogMargin);
    const int buttonTop = contentBottom + 2 * kDialogMargin;
    int x = (clientWidth - rowWidth) / 2;
    for (QPushButton* button : buttons) {
        button->setGeometry(x, buttonTop, kButtonWidth, kButtonHeight);
        x += kButtonWidth + kButtonSpacing;
    }
    // The size is fixed, so code that adds something to the box later has to set a new fixed size
    // itself.
    setFixedSize(clientWidth, buttonTop + kButtonHeight + kDialogMargin);
}

// Gives null when the box was built without a button of this kind.
QPushButton* TKqMessageDialog::Button(TMsgDlgBtn AKind) const
{
    return findChild<QPushButton*>(MsgDlgBtnName(AKind), Qt::FindDirectChildrenOnly);
}

void TKqMessageDialog::done(int AResult)
{
    // A negative RefusedCloseResult switches this check off. On a refusal the base class is not
    // called, so the modal loop goes on.
    if (RefusedCloseResult >= 0 && AResult == RefusedCloseResult)
        return;
    QDialog::done(AResult);
}

void TKqMessageDialog::showEvent(QShowEvent* AEvent)
{
    QDialog::showEvent(AEvent);
    TMessageMethodClass::OnShowDialog(this);
}

void TKqMessageDialog::closeEvent(QCloseEvent* AEvent)
{
    // The title-bar close ends the box as Cancel, unless Cancel is refused.
    if (RefusedCloseResult == mrCancel) {
        AEvent->ignore();
        return;
    }
    QDialog::closeEvent(AEvent);
}

void TMessageMethodClass::OnShowDialog(QWidget* ASender)
{
    if (!ASender)
        return;
    const auto timers = ASender->findChildren<TKqControlCountdownTimer*>();
    for (TKqControlCountdownTimer* timer : timers) {
        // The search goes through all levels of children, so timers that do not sit directly on a
        // button are filtered out. A running timer is left alone, so showing the box again does
        // not restart its countdown.
        if (qobject_cast<QAbstractButton*>(timer->parent()) && !timer->isActive())
            timer->start();
    }
}

std::unique_ptr<TKqMessageDialog> CreateMessageDialogEx(
    const QString& AMsg, TMsgDlgType ADlgType, const TMsgDlgBtnExArray& AButtons)
{
    // The first match in array order wins: {mbNo, mbYes, mbOK} gives mbYes. If Retry stands but
    // the box has no such button, the constructor marks no default.
    TMsgDlgBtn def = TMsgDlgBtn::mbRetry;
    for (const TMsgDlgBtnEx& button : AButtons) {
        if (button.DlgBtn == TMsgDlgBtn::mbOK || button.DlgBtn == TMsgDlgBtn::mbYes) {
            def = button.DlgBtn;
            break;
        }
    }
    return CreateMessageDialogEx(AMsg, ADlgType, AButtons, def);
}

std::unique_ptr<TKqMessageDialog> CreateMessageDialogEx(const QString& AMsg, TMsgDlgType ADlgType,
    const TMsgDlgBtnExArray& AButtons, TMsgDlgBtn ADefaultButton)
{
    auto box =
        std::make_unique<TKqMessageDialog>(AMsg, ADlgType, ArrayToSet(AButtons), ADefaultButton);
    struct Found {
        QPushButton* Button;
        const TMsgDlgBtnEx* Record;
    };
    // Follows the order of AButtons, which the set passed to the constructor has lost; this order
    // decides the final positions. The records are pointed to, not copied, and stay valid because
    // AButtons outlives the list.
    QList<Found> found;
    for (const TMsgDlgBtnEx& record : AButtons) {
        if (QPushButton* button = box->Button(record.DlgBtn))
            found.append({button, &record});
    }
    if (found.isEmpty())
        return box;
    int a = found.first().Button->x();
    int r = 0;
    int s = 0;
    for (const Found& f : found) {
        a = std::min(a, f.Button->x());
        r = std::max(r, f.Button->x() + f.Button->width());
        s += f.Button->width();
    }
    const int n = int(found.size());
    // Recovers the spacing from the constructor's row. Buttons of 75 at x = 100 and 181 give a =
    // 100, r = 256, s = 150, so (256 - 100 - 150) / 1 = 6. A single button has no gap, which also
    // avoids dividing by zero.
    const int gap = n >= 2 ? (r - a - s) / (n - 1) : 0;
    const QFontMetrics fm(box->font());
    int total = 0;
    for (int i = 0; i < n; ++i) {
        QPushButton* button = found[i].Button;
        const TMsgDlgBtnEx& record = *found[i].Record;
        if (!record.Caption.isEmpty())
            button->setText(record.Caption);
        if (record.Timeout > 0) {
            auto* timer = new TKqControlCountdownTimer(button);
            timer->SetTimeout(record.Timeout);
            timer->UpdateControl();
        }
        // Measured after the caption and the timer update, so that a text changed by either is
        // counted. Buttons only grow: a text of 80 pixels needs 98, while one of 40 leaves the
        // width at 75.
        const int needed = fm.horizontalAdvance(button->text()) + 18;
        if (button->width() < needed)
            button->resize(needed, button->height());
        total += button->width() + (i > 0 ? gap : 0);
    }
    int clientWidth = box->width();
    // The leftmost button's old x serves as the margin on both sides: a row of 300 with a = 20
    // needs 340. A box that is already wide enough keeps its width.
    if (total > 0 && clientWidth < total + 2 * a) {
        clientWidth = total + 2 * a;
        box->setFixedWidth(clientWidth);
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            box->move((screen->geometry().width() - box->width()) / 2, box->y());
    }
    int x = (clientWidth - total) / 2;
    QWidget* previous = nullptr;
    for (const Found& f : found) {
        f.Button->move(x, f.Button->y());
        x += f.Button->width() + gap;
        // Tab follows the row as it is now placed, not the order in which the buttons were
        // created.
        if (previous)
            QWidget::setTabOrder(previous, f.Button);
        previous = f.Button;
    }
    return box;
}

}  // namespace tb
