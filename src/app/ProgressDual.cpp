/*
 * Builds the progress dialog and drives its two bars. A start call stores a bar's start time and
 * template and shows the dialog; later change and increment calls pass a time check per bar before
 * they refresh the window, unless they are forced. The state of a bar is spread over
 * FProgressInfo, FMax and FMarquee under the same index. Handling events can run other slots, even
 * one that frees the dialog, which is why ProcessMessages reports whether it still exists. A
 * confirmed cancel only sets a flag; stopping the work is left to the caller.
 */
#include "app/ProgressDual.h"

#include "app/MessageDialogs.h"
#include "app/UiClock.h"
#include "foundation/LogFacade.h"
#include "foundation/TextFormat.h"
#include "platform/widgets/GradientPanel.h"
#include "platform/widgets/SystemColors.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QLocale>
#include <QtCore/QRegularExpression>
#include <QtGui/QCloseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>

#include <climits>
#include <cmath>

namespace tb {

namespace {

const QString cvTemplateDefaultHint = QStringLiteral("%d out of %d");
const QString cvCanceling = QStringLiteral("Cancelling...");
const QString cvRPSDefaultTemplate = QStringLiteral("(%d record(s)/sec)");
const QString cvProcessFinished = QStringLiteral("Process has finished: %s");
const QString WizardTime = QStringLiteral("Time spent: %s,  Remaining: %s");
const QString WizardTimeOnlySpent = QStringLiteral("Time spent: %s");
// The top of Cancel is the height minus 33: at the initial height of 185 that is 152, the y the
// constructor gives the button, and its 25 pixels of height leave 8 below it.
constexpr int kBottomReserve = 33;  // the panel's height below the Cancel button's top

// Plain bytes and the metrics without bytes fall to 1.0, so the division needs no special case.
// With dpmKBytes a position of 3072 becomes 3.
double Divisor(TDisplayProgressMetric AMetric)
{
    switch (AMetric) {
    case TDisplayProgressMetric::dpmKBytes:
        return 1024.0;
    case TDisplayProgressMetric::dpmMBytes:
        return 1048576.0;
    default:
        break;
    }
    return 1.0;
}

// StartProcess rewrites "%d" in a template for these metrics, because FormatMessage passes their
// values as doubles and not as integers.
bool IsByteMetric(TDisplayProgressMetric AMetric)
{
    return AMetric == TDisplayProgressMetric::dpmBytes
        || AMetric == TDisplayProgressMetric::dpmKBytes
        || AMetric == TDisplayProgressMetric::dpmMBytes;
}

// When the arguments do not fit, the raw template is returned, so a label shows the template's own
// text and does not go blank.
QString Fmt(const QString& ATemplate, const QVariantList& AArgs)
{
    QString result;
    return tb::TryFormatText(ATemplate, AArgs, result) ? result : ATemplate;
}

}  // namespace

// Lays out the controls at fixed coordinates, resets the state and then disables the other
// windows. The dialog itself stays hidden until a start method shows it.
TfmProgressDual::TfmProgressDual(QWidget* AOwner)
    : QDialog(AOwner, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("fmProgressDual"));
    setWindowTitle(QStringLiteral("Progress"));
    resize(602, 185);
    FPanel = new TJDGradientPanel(this);
    FPanel->setObjectName(QStringLiteral("pnlDialogBottom"));
    FPanel->SetBevelInner(TBevelCut::bvLowered);
    FPanel->BkGround().SetBeginColor(tb::colors::clGradientInactiveCaption);
    FPanel->BkGround().SetEndColor(tb::colors::clWindow);
    FPanel->BkGround().SetFillStyle(TJDSideBarFillStyle::bfsVert);
    FPanel->BkGround().SetForceFill(true);
    FImage = new QLabel(FPanel);
    FImage->setObjectName(QStringLiteral("Image"));
    FImage->setGeometry(9, 10, 32, 32);
    FImage->setScaledContents(true);
    const QIcon appIcon = QApplication::windowIcon().isNull()
        ? style()->standardIcon(QStyle::SP_ComputerIcon)
        : QApplication::windowIcon();
    FImage->setPixmap(appIcon.pixmap(32, 32));
    FHintLabel = new QLabel(FPanel);
    FHintLabel->setObjectName(QStringLiteral("HintLabel"));
    FHintLabel->setGeometry(47, 10, 464, 32);
    FHintLabel->setWordWrap(true);
    // Messages come from the callers and may hold characters such as "<"; as plain text they
    // appear literally and are not taken as markup.
    FHintLabel->setTextFormat(Qt::PlainText);
    FHintLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (int i = 0; i < 2; ++i) {
        FBar[i] = new QProgressBar(FPanel);
        FBar[i]->setObjectName(
            i == 0 ? QStringLiteral("ProgressBar") : QStringLiteral("ProgressBar2"));
        FBar[i]->setGeometry(9, i == 0 ? 48 : 112, 585, 20);
        FBar[i]->setRange(0, 0);
        FBar[i]->setTextVisible(false);
    }
    auto timeLabel = [this](const QString& name, int top) {
        auto* label = new QLabel(FPanel);
        label->setObjectName(name);
        label->setGeometry(194, top, 400, 16);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setTextFormat(Qt::PlainText);
        return label;
    };
    FTimeLabel1 = timeLabel(QStringLiteral("TimeLabel1"), 73);
    FHintLabel2 = new QLabel(FPanel);
    FHintLabel2->setObjectName(QStringLiteral("HintLabel2"));
    FHintLabel2->setGeometry(9, 94, 585, 16);
    FHintLabel2->setTextFormat(Qt::PlainText);
    FTimeLabel2 = timeLabel(QStringLiteral("TimeLabel2"), 136);
    // The second bar starts hidden; StartProcess for that bar or SetProgressVisible brings it up
    // with its labels.
    FBar[1]->hide();
    FTimeLabel2->hide();
    FCancelBtn = new QPushButton(QStringLiteral("&Cancel"), FPanel);
    FCancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    FCancelBtn->setGeometry(263, 152, 76, 25);
    connect(FCancelBtn, &QPushButton::clicked, this, &TfmProgressDual::CancelBtnClick);
    // FMarquee is still false for both bars, so this replaces the busy range set above with 0 to
    // 1000 and draws position 0.
    for (int i = 0; i < 2; ++i)
        SetMax(i, 0);
    PlaceBottom();

    // FormCreate
    FCanCloseDialog = true;
    FCancelButtonPressed = false;
    FHintLabel2->clear();
    FTimeLabel1->clear();
    FTimeLabel2->clear();
    // With a start time set here, a spent time read before any start call counts from the creation
    // of the dialog.
    const quint64 now = tb::UiTickCount();
    FProgressInfo[0].StartProcessTime = now;
    FProgressInfo[1].StartProcessTime = now;
    RecordsPerSecondTemplate = cvRPSDefaultTemplate;
    if (QScreen* s = screen())
        move(s->geometry().center() - rect().center());
    // Pending events run before the window list is taken, so a window they delete is not in it. No
    // queued events run while the loop holds raw pointers.
    QCoreApplication::processEvents();
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        // A window that is already disabled, for example by an earlier progress dialog, is not
        // recorded, so this dialog's destructor does not enable it too soon.
        if (window != this && window->isEnabled() && !window->isHidden()) {
            window->setEnabled(false);
            FDisabledWindows << window;
        }
    }
    // If the owner was disabled in the loop, Qt disabled this dialog with it as its child. A child
    // that is a window can be enabled again on its own, and without that Cancel would not react.
    setEnabled(true);
}

TfmProgressDual::~TfmProgressDual()
{
    // A recorded window may have been destroyed while the dialog existed; its QPointer is then
    // null and is skipped.
    for (const auto& window : std::as_const(FDisabledWindows)) {
        if (window)
            window->setEnabled(true);
    }
}

// The dialog comes back hidden and without a parent, so the caller has to delete it, which also
// enables the other windows again. An exception while the label and bar are set up is logged, and
// the dialog is returned all the same.
TfmProgressDual* TfmProgressDual::CreateForm_1Progress(const QString& AFirstLabel)
{
    auto* dialog = new TfmProgressDual();
    try {
        dialog->FHintLabel->setText(AFirstLabel);
        dialog->SetProgressVisible(TProgressBarNumbers::pbnSecond, false);
    } catch (...) {
        LogException(
            std::current_exception(), QStringLiteral("TfmProgressDual.CreateForm_1Progress()"));
    }
    return dialog;
}

TfmProgressDual* TfmProgressDual::CreateForm_2Progress(
    const QString& AFirstLabel, const QString& ASecondLabel)
{
    auto* dialog = new TfmProgressDual();
    try {
        dialog->FHintLabel->setText(AFirstLabel);
        dialog->FHintLabel2->setText(ASecondLabel);
        dialog->SetProgressVisible(TProgressBarNumbers::pbnSecond, true);
    } catch (...) {
        LogException(
            std::current_exception(), QStringLiteral("TfmProgressDual.CreateForm_2Progress()"));
    }
    return dialog;
}

// Stores the maximum and draws the kept position against it. A marquee bar gets only the number,
// since a range of 0 to 1000 would end its busy display.
void TfmProgressDual::SetMax(int ABar, qint64 AValue)
{
    FMax[ABar] = AValue;
    if (!FMarquee[ABar])
        FBar[ABar]->setRange(0, 1000);
    SetPosition(ABar, FProgressInfo[ABar].Position);
}

// Stores the position unchanged and draws its share of the maximum: 512 of 2048 is 0.25, a bar
// value of 250. A position beyond the maximum is drawn as 1000. A maximum of 0 or less draws an
// empty bar and so avoids a division by zero. In marquee mode nothing is drawn, but the position
// is kept for later.
void TfmProgressDual::SetPosition(int ABar, qint64 AValue)
{
    FProgressInfo[ABar].Position = AValue;
    if (FMarquee[ABar])
        return;
    // The bar shows per mille, so that 64-bit sizes fit its int range.
    const qint64 max = FMax[ABar];
    const int permille =
        max > 0 ? int(std::clamp(double(AValue) / double(max), 0.0, 1.0) * 1000) : 0;
    FBar[ABar]->setValue(permille);
}

// QProgressBar shows its busy animation while minimum and maximum are both 0. The flag has to
// change before SetPosition is called, which would otherwise still see a marquee and leave the
// kept position undrawn.
void TfmProgressDual::SetMarquee(int ABar, bool AOn)
{
    FMarquee[ABar] = AOn;
    if (AOn)
        FBar[ABar]->setRange(0, 0);
    else {
        FBar[ABar]->setRange(0, 1000);
        SetPosition(ABar, FProgressInfo[ABar].Position);
    }
}

bool TfmProgressDual::ProcessMessages()
{
    // Made before the events run, because after them the dialog may be gone and its members can no
    // longer be asked.
    QPointer<TfmProgressDual> self(this);
    QCoreApplication::processEvents();
    return bool(self);
}

// A visible dialog is painted at once without handling events. A hidden one needs events after
// show(), or it could stay unpainted while the caller's work holds the thread.
void TfmProgressDual::ShowOrRepaint()
{
    if (isVisible()) {
        raise();
        repaint();
    } else {
        show();
        ProcessMessages();
    }
}

// Stamps the time only when it lets an update through, so refused calls do not push the next one
// back. With a timeout of 200 and an update at tick 1000, a call at 1200 is refused and one at
// 1201 passes. A timeout of 0 switches the limit off; a negative one is compared as 0, so an
// update passes as soon as the tick has changed.
bool TfmProgressDual::AllowUpdate(int ABar)
{
    const quint64 now = tb::UiTickCount();
    TProgressBarInfo& info = FProgressInfo[ABar];
    if (UpdateTimeout == 0
        || now - info.LastTickCount > quint64(std::max<qint64>(0, UpdateTimeout))) {
        info.LastTickCount = now;
        return true;
    }
    return false;
}

// Has its own stamp, so the more frequent label updates do not delay event handling. During a run
// of unforced updates a click on Cancel is handled when this passes, so it can wait about two
// seconds.
bool TfmProgressDual::AllowProcess(int ABar)
{
    const quint64 now = tb::UiTickCount();
    TProgressBarInfo& info = FProgressInfo[ABar];
    if (now - info.LastTickCountProcess > 2000) {
        info.LastTickCountProcess = now;
        return true;
    }
    return false;
}

// repaint() draws at once but handles no input, so only the first branch lets the user act. A
// forced call stamps the time too, and the next unforced call does not handle events right after
// it.
void TfmProgressDual::ProcessOrRepaint(int ABar, bool AForce)
{
    if (AForce || AllowProcess(ABar)) {
        if (AForce)
            FProgressInfo[ABar].LastTickCountProcess = tb::UiTickCount();
        ProcessMessages();
    } else {
        repaint();
    }
}

// With dpmLabel the template is the message, percent signs included, and with dpmNone it is filled
// with the two integers. The byte metrics divide both values and pass doubles, so "%s" is changed
// to "%.0n" to match: with dpmMBytes, 2097152 and 4194304 are passed as 2.0 and 4.0.
QString TfmProgressDual::FormatMessage(
    TProgressBarNumbers ABar, const QString& ATemplate, qint64 APosition, qint64 AMax) const
{
    const TDisplayProgressMetric metric = FProgressInfo[int(ABar)].DisplayProgressMetric;
    if (metric == TDisplayProgressMetric::dpmLabel)
        return ATemplate;
    if (metric == TDisplayProgressMetric::dpmNone)
        return Fmt(ATemplate, {APosition, AMax});
    QString pattern = ATemplate;
    pattern.replace(QLatin1String("%s"), QLatin1String("%.0n"));
    const double d = Divisor(metric);
    return Fmt(pattern, {double(APosition) / d, double(AMax) / d});
}

QString TfmProgressDual::FormatMessage(
    TProgressBarNumbers ABar, const QString& ATemplate, qint64 AValue) const
{
    const TDisplayProgressMetric metric = FProgressInfo[int(ABar)].DisplayProgressMetric;
    if (metric == TDisplayProgressMetric::dpmLabel)
        return ATemplate;
    if (metric == TDisplayProgressMetric::dpmNone)
        return Fmt(ATemplate, {AValue});
    QString pattern = ATemplate;
    pattern.replace(QLatin1String("%s"), QLatin1String("%.0n"));
    return Fmt(pattern, {double(AValue) / Divisor(metric)});
}

// The bar's metric has to be set before this call, because it decides here whether "%d" in the
// given template becomes "%.0n". The result is stored and serves later changes that bring no
// template. Exceptions are logged and not passed on, so a display failure does not break off the
// caller's work.
void TfmProgressDual::StartProcess(TProgressBarNumbers ABar, qint64 AProgressMax,
    qint64 AProgressPosition, const QString& AMessageTemplate)
{
    const int b = int(ABar);
    try {
        SetProgressVisible(ABar, true);
        TProgressBarInfo& info = FProgressInfo[b];
        info.StartProcessTime = tb::UiTickCount();
        if (AMessageTemplate.isEmpty())
            info.TemplateHint = cvTemplateDefaultHint;
        else if (!IsByteMetric(info.DisplayProgressMetric))
            info.TemplateHint = AMessageTemplate;
        else {
            static const QRegularExpression d(
                QStringLiteral("%d"), QRegularExpression::CaseInsensitiveOption);
            info.TemplateHint = QString(AMessageTemplate).replace(d, QStringLiteral("%.0n"));
        }
        BarLabel(b)->setText(
            FormatMessage(ABar, info.TemplateHint, AProgressPosition, AProgressMax));
        // The marquee ends and the new maximum is stored before the position is set, since
        // SetPosition draws nothing in marquee mode and takes the share from FMax.
        SetMarquee(b, false);
        FMax[b] = AProgressMax;
        SetPosition(b, AProgressPosition);
        ShowOrRepaint();
    } catch (...) {
        LogException(std::current_exception(), QStringLiteral("TfmProgressDual.StartProcess()"));
    }
}

void TfmProgressDual::StartFirstProcess(
    qint64 AProgressMax, qint64 AProgressPosition, const QString& AMessageTemplate)
{
    StartProcess(TProgressBarNumbers::pbnFirst, AProgressMax, AProgressPosition, AMessageTemplate);
}

void TfmProgressDual::StartSecondProcess(
    qint64 AProgressMax, qint64 AProgressPosition, const QString& AMessageTemplate)
{
    StartProcess(TProgressBarNumbers::pbnSecond, AProgressMax, AProgressPosition, AMessageTemplate);
}

// Shows the dialog despite its name. Unlike StartProcess it leaves the visibility of the bar and
// the height of the dialog alone, and it stores a given template as it is.
void TfmProgressDual::StartFirstProcessWithoutShow(qint64 AProgressMax, qint64 AProgressPosition,
    const QString& AMessageTemplate, int ATop, int ALeft)
{
    try {
        TProgressBarInfo& info = FProgressInfo[0];
        info.StartProcessTime = tb::UiTickCount();
        info.TemplateHint = AMessageTemplate.isEmpty() ? cvTemplateDefaultHint : AMessageTemplate;
        FHintLabel->setText(FormatMessage(
            TProgressBarNumbers::pbnFirst, info.TemplateHint, AProgressPosition, AProgressMax));
        SetMarquee(0, false);
        FMax[0] = AProgressMax;
        SetPosition(0, AProgressPosition);
        show();
        // Each axis is moved only when its coordinate is not negative: a dialog at x = -800 and y
        // = 100 takes ATop but keeps its x.
        if (y() >= 0)
            move(x(), ATop);
        if (x() >= 0)
            move(ALeft, y());
        // The dialog may have been freed by the events, so it is painted only if it still exists.
        if (ProcessMessages())
            repaint();
    } catch (...) {
        LogException(
            std::current_exception(), QStringLiteral("TfmProgressDual.StartFirstProcess()"));
    }
}

// Counts operations whose total is not known. The count goes into Position, from which the rate is
// computed, and there is no share to draw. A blank template leaves the label's text as it was. The
// bar is not made visible here, so a hidden second bar needs SetProgressVisible first.
void TfmProgressDual::StartMarqueeProcess(
    TProgressBarNumbers ABar, qint64 AOperationsCount, const QString& AMessageTemplate)
{
    const int b = int(ABar);
    try {
        TProgressBarInfo& info = FProgressInfo[b];
        info.StartProcessTime = tb::UiTickCount();
        info.TemplateHint = AMessageTemplate.trimmed().isEmpty() ? QString() : AMessageTemplate;
        info.Position = AOperationsCount;
        if (!info.TemplateHint.trimmed().isEmpty())
            BarLabel(b)->setText(FormatMessage(ABar, info.TemplateHint, AOperationsCount));
        SetMarquee(b, true);
        FBar[b]->setTextVisible(false);
        ShowOrRepaint();
    } catch (...) {
        LogException(
            std::current_exception(), QStringLiteral("TfmProgressDual.StartMarqueeProcess()"));
    }
}

void TfmProgressDual::StartMarqueeFirstProcess(
    qint64 AOperationsCount, const QString& AMessageTemplate)
{
    StartMarqueeProcess(TProgressBarNumbers::pbnFirst, AOperationsCount, AMessageTemplate);
}

void TfmProgressDual::StartMarqueeSecondProcess(
    qint64 AOperationsCount, const QString& AMessageTemplate)
{
    StartMarqueeProcess(TProgressBarNumbers::pbnSecond, AOperationsCount, AMessageTemplate);
}

// A forced call skips the time check but stamps the time, so an unforced call that follows waits a
// full interval. A template given here serves this call only; an empty one falls back to the
// template stored by the start call.
void TfmProgressDual::ChangeProgress(
    TProgressBarNumbers ABar, qint64 APosition, const QString& AMessageTemplate, bool AForce)
{
    const int b = int(ABar);
    try {
        if (!AForce && !AllowUpdate(b))
            return;
        if (AForce)
            FProgressInfo[b].LastTickCount = tb::UiTickCount();
        const qint64 max = FMax[b];
        // A negative position counts back from the maximum.
        const qint64 position = APosition < 0 ? std::max<qint64>(0, max + APosition) : APosition;
        // With a maximum of 100, a given -10 has become 90 by now and -150 has become 0.
        SetPosition(b, position);
        // At position 0 there is no progress from which to estimate the remaining time, so the
        // time labels keep their text.
        if (position > 0)
            UpdateTimes();
        const QString pattern =
            AMessageTemplate.isEmpty() ? FProgressInfo[b].TemplateHint : AMessageTemplate;
        if (!pattern.isEmpty())
            BarLabel(b)->setText(FormatMessage(ABar, pattern, position, max));
        ProcessOrRepaint(b, AForce);
    } catch (...) {
        LogException(std::current_exception(), QStringLiteral("TfmProgress.ChangeProgressFirst()"));
    }
}

void TfmProgressDual::ChangeProgressFirst(
    qint64 APosition, const QString& AMessageTemplate, bool AForce)
{
    ChangeProgress(TProgressBarNumbers::pbnFirst, APosition, AMessageTemplate, AForce);
}

void TfmProgressDual::ChangeProgressSecond(
    qint64 APosition, const QString& AMessageTemplate, bool AForce)
{
    ChangeProgress(TProgressBarNumbers::pbnSecond, APosition, AMessageTemplate, AForce);
}

void TfmProgressDual::IncProgress(
    TProgressBarNumbers ABar, qint64 AOnCount, const QString& AMessageTemplate, bool AForce)
{
    ChangeProgress(ABar, FProgressInfo[int(ABar)].Position + AOnCount, AMessageTemplate, AForce);
}

void TfmProgressDual::IncProgressFirst(
    qint64 AOnCount, const QString& AMessageTemplate, bool AForce)
{
    IncProgress(TProgressBarNumbers::pbnFirst, AOnCount, AMessageTemplate, AForce);
}

void TfmProgressDual::IncProgressSecond(
    qint64 AOnCount, const QString& AMessageTemplate, bool AForce)
{
    IncProgress(TProgressBarNumbers::pbnSecond, AOnCount, AMessageTemplate, AForce);
}

// The count grows before the time check, so calls that draw nothing still count: after 50 refused
// calls of 1, the next text drawn includes all 50.
void TfmProgressDual::IncMarqueeFirst(
    qint64 AOnOperationsCount, const QString& AMessageTemplate, bool AForce)
{
    try {
        TProgressBarInfo& info = FProgressInfo[0];
        info.Position += AOnOperationsCount;
        if (!AForce && !AllowUpdate(0))
            return;
        // A marquee has no total to reach, so the label gives the spent time and the optional rate
        // but no remaining time.
        FTimeLabel1->setText(
            Fmt(WizardTimeOnlySpent, {GetProgressSpentTime(TProgressBarNumbers::pbnFirst)})
            + GetRPSText(TProgressBarNumbers::pbnFirst));
        // Once a cancel is confirmed, the label holds the cancelling text, and later counts must
        // not overwrite it.
        if (!FCancelButtonPressed) {
            const QString pattern =
                AMessageTemplate.isEmpty() ? info.TemplateHint : AMessageTemplate;
            FHintLabel->setText(
                FormatMessage(TProgressBarNumbers::pbnFirst, pattern, info.Position));
        }
        if (AForce || AllowProcess(0))
            ProcessMessages();
        else
            update();
    } catch (...) {
        LogException(std::current_exception(), QStringLiteral("TfmProgress.IncMarqueeFirst()"));
    }
}

// Refreshes the times and the first message from the stored position and maximum without moving
// the bar, for stretches in which time passes but the position does not.
void TfmProgressDual::ChangeFirstSpentTime(const QString& AMessageTemplate, bool AForce)
{
    try {
        if (!AForce && !AllowUpdate(0))
            return;
        UpdateTimes();
        const QString pattern =
            AMessageTemplate.isEmpty() ? FProgressInfo[0].TemplateHint : AMessageTemplate;
        FHintLabel->setText(FormatMessage(
            TProgressBarNumbers::pbnFirst, pattern, FProgressInfo[0].Position, FMax[0]));
        ProcessOrRepaint(0, AForce);
    } catch (...) {
        LogException(
            std::current_exception(), QStringLiteral("TfmProgressDual.ChangeFirstSpentTime()"));
    }
}

void TfmProgressDual::FinishedProgress(TProgressBarNumbers ABar, const QString& AMessageTemplate)
{
    QString text = AMessageTemplate;
    if (text.trimmed().isEmpty()) {
        // Already formatted: a "%" of the date text must stay as it is.
        text = Fmt(cvProcessFinished, {QLocale().toString(tb::UiNow(), QLocale::ShortFormat)});
        // ChangeProgress formats this text once more, which turns "%%" back into "%". With
        // dpmLabel the text is not formatted again, so doubled signs would stay visible.
        if (FProgressInfo[int(ABar)].DisplayProgressMetric != TDisplayProgressMetric::dpmLabel)
            text.replace(QLatin1String("%"), QLatin1String("%%"));
    }
    // Forced, so the final state is drawn even if another update went out a moment ago. Passing
    // the maximum as the position fills the bar when that maximum is above 0.
    ChangeProgress(ABar, FMax[int(ABar)], text, true);
}

void TfmProgressDual::FinishedProgressFirst(const QString& AMessageTemplate)
{
    FinishedProgress(TProgressBarNumbers::pbnFirst, AMessageTemplate);
}

void TfmProgressDual::FinishedProgressSecond(const QString& AMessageTemplate)
{
    FinishedProgress(TProgressBarNumbers::pbnSecond, AMessageTemplate);
}

void TfmProgressDual::ProgressBarDone()
{
    for (int b = 0; b < 2; ++b) {
        if (b == 1 && FBar[1]->isHidden())
            continue;
        // The marquee has to end first, or SetPosition would store the position without drawing
        // it.
        SetMarquee(b, false);
        // A maximum of 0 would be drawn as an empty bar; with 100 in its place, position 100 of
        // 100 fills it.
        if (FMax[b] <= 0)
            FMax[b] = 100;
        SetPosition(b, FMax[b]);
    }
}

// Disabling the button rules out a second question while the caller is still winding down its
// work. The flag stays set for the caller to poll.
void TfmProgressDual::SetCancelButtonPressed(bool AValue)
{
    FCancelButtonPressed = AValue;
    if (AValue) {
        FHintLabel->setText(cvCanceling);
        FCancelBtn->setEnabled(false);
    }
}

// Holds back the button, Escape and the closing of the window together: reject() looks at the
// button and closeEvent() at the flag. Allowing the close again does not enable the button while a
// cancel is pending.
void TfmProgressDual::SetCanCloseDialog(bool AValue)
{
    FCanCloseDialog = AValue;
    FCancelBtn->setEnabled(AValue && !FCancelButtonPressed);
}

void TfmProgressDual::CancelBtnClick()
{
    if (!FCanCloseDialog || FCancelButtonPressed)
        return;
    // The dialog may be freed while the question is open, so the answer is used only if it still
    // exists.
    QPointer<TfmProgressDual> self(this);
    const bool yes = ShowConfirmation(CancelingConfirmation);
    if (self && yes)
        SetCancelButtonPressed(true);
}

void TfmProgressDual::reject()
{
    // Escape is the Cancel button; the window itself never closes by it.
    if (FCancelBtn->isEnabled())
        CancelBtnClick();
}

// For a visible dialog the base class calls reject(), which is overridden here, so closing the
// window also leads to the cancel question and does not hide it.
void TfmProgressDual::closeEvent(QCloseEvent* AEvent)
{
    if (!FCanCloseDialog)
        AEvent->ignore();
    else
        QDialog::closeEvent(AEvent);
}

void TfmProgressDual::resizeEvent(QResizeEvent* AEvent)
{
    QDialog::resizeEvent(AEvent);
    PlaceBottom();
}

void TfmProgressDual::PlaceBottom()
{
    // The panel fills the form and Cancel keeps its distance to the bottom;
    // done here too because a hidden window gets its resize events late.
    FPanel->setGeometry(rect());
    FCancelBtn->move(FCancelBtn->x(), height() - kBottomReserve);
}

// Adds the space below Cancel's top and 5 pixels to the bottom of the lowest label in use. One bar
// gives 73 + 16 + 33 + 5 = 127, two bars give 136 + 16 + 33 + 5 = 190, and a second message
// without its bar gives 94 + 16 + 33 + 5 = 148.
int TfmProgressDual::CalcDialogHeight() const
{
    int reserve = FPanel->height() - FCancelBtn->y();
    if (reserve <= 0)
        reserve = 35;
    const QLabel* reference = FTimeLabel1;
    if (!FBar[1]->isHidden())
        reference = FTimeLabel2;
    else if (!FHintLabel2->isHidden() && !FHintLabel2->text().trimmed().isEmpty())
        reference = FHintLabel2;
    return reference->y() + reference->height() + reserve + 5;
}

void TfmProgressDual::SetHeightDialog()
{
    try {
        resize(width(), CalcDialogHeight());
        // CalcDialogHeight measures the space from Cancel's top to the panel's bottom, so both
        // must be in place before the height is computed again.
        PlaceBottom();
        ProcessMessages();
    } catch (...) {
        LogException(std::current_exception(), QStringLiteral("TfmProgressDual.SetHeightDialog()"));
    }
}

// The first bar's time label is left alone; SetTime1Visible controls it. The call ends in event
// handling through SetHeightDialog, so other slots can run inside it.
void TfmProgressDual::SetProgressVisible(TProgressBarNumbers ABar, bool AVisible)
{
    const int b = int(ABar);
    FBar[b]->setVisible(AVisible);
    BarLabel(b)->setVisible(AVisible);
    if (b == 1)
        FTimeLabel2->setVisible(AVisible);
    SetHeightDialog();
}

void TfmProgressDual::SetProgressFormPosition(int ALeft, int ATop)
{
    move(ALeft, ATop);
}

// The speed is ignored. The maximum does not show in a marquee, but the remaining time uses it,
// and so does the bar once the marquee ends.
void TfmProgressDual::SetProgress2AsPingPong(qint64 AMax, int)
{
    FMax[1] = AMax;
    SetMarquee(1, true);
}

void TfmProgressDual::SetTime1Visible(bool AValue)
{
    FTimeLabel1->setVisible(AValue);
}

// 3725 seconds give "1:02:05". Hours are not carried into days, so 360000 seconds give
// "100:00:00".
QString TfmProgressDual::FormatSeconds(quint64 ASeconds)
{
    return QStringLiteral("%1:%2:%3")
        .arg(ASeconds / 3600)
        .arg((ASeconds / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(ASeconds % 60, 2, 10, QLatin1Char('0'));
}

// Assumes the rest runs at the average speed so far: 25 of 100 after 10 seconds gives 4 * 10 - 10
// = 30 seconds.
quint64 TfmProgressDual::RemainingSeconds(qint64 APosition, qint64 AMax, quint64 ASpentSeconds)
{
    // In 64 bits: sizes of several gigabytes are common positions here.
    quint64 p = quint64(std::max<qint64>(0, APosition));
    const quint64 m = quint64(std::max<qint64>(0, AMax));
    // Position 0 counts as 1 and is then limited to the maximum. A maximum of 0 therefore leaves p
    // at 0 and returns before the division, and a position beyond the maximum yields 0 seconds.
    if (p == 0)
        p = 1;
    if (m < p)
        p = m;
    if (p == 0 || ASpentSeconds == 0)
        return 0;
    const double remaining =
        std::floor(double(m) / double(p) * double(ASpentSeconds) - double(ASpentSeconds));
    return remaining > 0 ? quint64(remaining) : 0;
}

QString TfmProgressDual::GetProgressSpentTime(TProgressBarNumbers ABar) const
{
    try {
        const quint64 spent = tb::UiTickCount() - FProgressInfo[int(ABar)].StartProcessTime;
        return FormatSeconds(spent / 1000);
    } catch (...) {
        LogException(std::current_exception(), QStringLiteral("GetProgressSpentTime()"));
    }
    return {};
}

QString TfmProgressDual::GetProgressRemainingTime(TProgressBarNumbers ABar) const
{
    try {
        const int b = int(ABar);
        const quint64 spent = (tb::UiTickCount() - FProgressInfo[b].StartProcessTime) / 1000;
        return FormatSeconds(RemainingSeconds(FProgressInfo[b].Position, FMax[b], spent));
    } catch (...) {
        LogException(std::current_exception(), QStringLiteral("GetProgressRemainingTime()"));
    }
    return {};
}

// The text starts with a space because it is appended to the time text; it is empty when the
// setting does not cover the bar. Position 500 after 4 seconds gives a rate of 125.
QString TfmProgressDual::GetRPSText(TProgressBarNumbers ABar) const
{
    const bool covered = DisplayRecordsPerSecond == TDisplayRecordsPerSecond::drpsAll
        || (ABar == TProgressBarNumbers::pbnFirst
            && DisplayRecordsPerSecond == TDisplayRecordsPerSecond::drpsFirst)
        || (ABar == TProgressBarNumbers::pbnSecond
            && DisplayRecordsPerSecond == TDisplayRecordsPerSecond::drpsSecond);
    if (!covered)
        return {};
    try {
        const int b = int(ABar);
        double seconds = double(tb::UiTickCount() - FProgressInfo[b].StartProcessTime) / 1000.0;
        // Right after the start the elapsed time can be 0; taking one second then avoids the
        // division by zero and makes the rate equal to the position.
        if (std::abs(seconds) <= 0.00001)
            seconds = 1;
        const qint64 rate = qint64(std::llround(double(FProgressInfo[b].Position) / seconds));
        return QLatin1Char(' ') + Fmt(RecordsPerSecondTemplate, {rate});
    } catch (...) {
        LogException(std::current_exception(), QStringLiteral("TfmProgressDual.GetRPSText()"));
    }
    return {};
}

void TfmProgressDual::UpdateTimes()
{
    if (!DisplayTimeLabel)
        return;
    for (int b = 0; b < 2; ++b) {
        QLabel* label = TimeLabel(b);
        // isHidden() is true only for a label hidden itself, not for one whose dialog is not shown
        // yet, so the times are already filled in when the dialog appears.
        if (label->isHidden())
            continue;
        const auto bar = TProgressBarNumbers(b);
        label->setText(Fmt(WizardTime, {GetProgressSpentTime(bar), GetProgressRemainingTime(bar)})
            + GetRPSText(bar));
    }
}

}  // namespace tb
