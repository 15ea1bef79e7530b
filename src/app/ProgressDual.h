/*
 * Declares the state of a bar, an abstract interface for reporting progress and the dialog that
 * implements it. The caller sets the metric and the public options, starts a bar, reports
 * positions or steps, and asks between steps whether Cancel was confirmed. Where a call takes a
 * bar number, its First and Second variants only fix that number. Positions and maximums stay in
 * the caller's units; the metric scales them for the message text alone.
 */
#pragma once
// The one progress window of the program: one or two bars with message
// templates, spent and remaining times, an optional records-per-second
// rate and a Cancel button whose confirmed press the caller polls. While
// it exists the other windows are disabled; it keeps the interface alive by
// processing pending events at a bounded rate (labels at most every
// UpdateTimeout ms per bar, events at most every 2000 ms per bar, unless
// forced). Times come from the UI clock (UiClock.h). GUI thread.

#include <QtCore/QPointer>
#include <QtWidgets/QDialog>

#include <array>

class QLabel;
class QProgressBar;
class QPushButton;
namespace tb {

class TJDGradientPanel;

// Cast to int, the values index the arrays for the two bars, so they have to stay 0 and 1.
enum class TProgressBarNumbers { pbnFirst, pbnSecond };
// Decides how a message template is filled: dpmNone puts in the plain integers, dpmLabel shows the
// template unformatted, and the byte metrics put in doubles divided by 1, 1024 or 1048576.
enum class TDisplayProgressMetric { dpmNone, dpmLabel, dpmBytes, dpmKBytes, dpmMBytes };
// Selects the bars whose time text gets the rate appended.
enum class TDisplayRecordsPerSecond { drpsNone, drpsFirst, drpsSecond, drpsAll };

// The state of one bar (not the foundation's TProgressInfo of a task).
struct TProgressBarInfo {
    // In the caller's units, and not limited to the maximum. For a marquee it is the number of
    // operations so far.
    qint64 Position = 0;
    // UI tick of the last update let through or forced; UpdateTimeout is measured from it.
    quint64 LastTickCount = 0;
    // UI tick of the last event handling for this bar, kept apart from LastTickCount because the
    // two intervals differ.
    quint64 LastTickCountProcess = 0;
    TDisplayProgressMetric DisplayProgressMetric = TDisplayProgressMetric::dpmNone;
    // UI tick from which the spent time, the remaining time and the rate are computed; each start
    // call sets it anew.
    quint64 StartProcessTime = 0;
    // The message used when a change call brings no template of its own.
    QString TemplateHint;
};

// Lets working code report progress without knowing the dialog class. It declares no default
// arguments, so calls through it must pass the template and the force flag; the defaults further
// down apply only to calls on TfmProgressDual itself.
class IProgressDual {
public:
    virtual ~IProgressDual() = default;
    virtual void StartProcess(TProgressBarNumbers ABar, qint64 AProgressMax,
        qint64 AProgressPosition, const QString& AMessageTemplate) = 0;
    virtual void StartFirstProcess(
        qint64 AProgressMax, qint64 AProgressPosition, const QString& AMessageTemplate) = 0;
    virtual void StartSecondProcess(
        qint64 AProgressMax, qint64 AProgressPosition, const QString& AMessageTemplate) = 0;
    virtual void ChangeProgress(TProgressBarNumbers ABar, qint64 APosition,
        const QString& AMessageTemplate, bool AForce) = 0;
    virtual void ChangeProgressFirst(
        qint64 APosition, const QString& AMessageTemplate, bool AForce) = 0;
    virtual void ChangeProgressSecond(
        qint64 APosition, const QString& AMessageTemplate, bool AForce) = 0;
    virtual void IncProgress(TProgressBarNumbers ABar, qint64 AOnCount,
        const QString& AMessageTemplate, bool AForce) = 0;
    virtual void IncProgressFirst(
        qint64 AOnCount, const QString& AMessageTemplate, bool AForce) = 0;
    virtual void IncProgressSecond(
        qint64 AOnCount, const QString& AMessageTemplate, bool AForce) = 0;
    virtual void FinishedProgress(TProgressBarNumbers ABar, const QString& AMessageTemplate) = 0;
    virtual void FinishedProgressFirst(const QString& AMessageTemplate) = 0;
    virtual void FinishedProgressSecond(const QString& AMessageTemplate) = 0;
    virtual void StartMarqueeProcess(
        TProgressBarNumbers ABar, qint64 AOperationsCount, const QString& AMessageTemplate) = 0;
    virtual void StartMarqueeFirstProcess(
        qint64 AOperationsCount, const QString& AMessageTemplate) = 0;
    virtual void StartMarqueeSecondProcess(
        qint64 AOperationsCount, const QString& AMessageTemplate) = 0;
    virtual void IncMarqueeFirst(
        qint64 AOnOperationsCount, const QString& AMessageTemplate, bool AForce) = 0;
    virtual void ProgressBarDone() = 0;
    // Nothing here interrupts the work, so the working loop has to ask for this and stop by
    // itself.
    virtual bool CancelButtonPressed() const = 0;
    virtual void SetCancelButtonPressed(bool AValue) = 0;
};

// The other windows are disabled from construction to destruction, not just while the dialog is
// visible, so a hidden dialog that is kept alive still blocks them.
class TfmProgressDual : public QDialog, public virtual IProgressDual {
    Q_OBJECT

public:
    explicit TfmProgressDual(QWidget* AOwner = nullptr);
    ~TfmProgressDual() override;

    // The factory methods return a dialog that is not shown yet and belongs to the caller.
    static TfmProgressDual* CreateForm_1Progress(const QString& AFirstLabel);
    static TfmProgressDual* CreateForm_2Progress(
        const QString& AFirstLabel, const QString& ASecondLabel);

    void StartProcess(TProgressBarNumbers ABar, qint64 AProgressMax, qint64 AProgressPosition,
        const QString& AMessageTemplate) override;
    void StartFirstProcess(
        qint64 AProgressMax, qint64 AProgressPosition, const QString& AMessageTemplate) override;
    void StartSecondProcess(
        qint64 AProgressMax, qint64 AProgressPosition, const QString& AMessageTemplate) override;
    void StartFirstProcessWithoutShow(qint64 AProgressMax, qint64 AProgressPosition,
        const QString& AMessageTemplate, int ATop, int ALeft);
    void ChangeProgress(TProgressBarNumbers ABar, qint64 APosition, const QString& AMessageTemplate,
        bool AForce) override;
    void ChangeProgressFirst(
        qint64 APosition, const QString& AMessageTemplate = {}, bool AForce = false) override;
    void ChangeProgressSecond(
        qint64 APosition, const QString& AMessageTemplate = {}, bool AForce = false) override;
    void IncProgress(TProgressBarNumbers ABar, qint64 AOnCount, const QString& AMessageTemplate,
        bool AForce) override;
    void IncProgressFirst(
        qint64 AOnCount = 1, const QString& AMessageTemplate = {}, bool AForce = false) override;
    void IncProgressSecond(
        qint64 AOnCount = 1, const QString& AMessageTemplate = {}, bool AForce = false) override;
    void FinishedProgress(TProgressBarNumbers ABar, const QString& AMessageTemplate) override;
    void FinishedProgressFirst(const QString& AMessageTemplate = {}) override;
    void FinishedProgressSecond(const QString& AMessageTemplate = {}) override;
    void StartMarqueeProcess(TProgressBarNumbers ABar, qint64 AOperationsCount,
        const QString& AMessageTemplate) override;
    void StartMarqueeFirstProcess(
        qint64 AOperationsCount, const QString& AMessageTemplate) override;
    void StartMarqueeSecondProcess(
        qint64 AOperationsCount, const QString& AMessageTemplate) override;
    void IncMarqueeFirst(qint64 AOnOperationsCount, const QString& AMessageTemplate = {},
        bool AForce = false) override;
    virtual void ChangeFirstSpentTime(const QString& AMessageTemplate, bool AForce);
    void ProgressBarDone() override;
    bool CancelButtonPressed() const override { return FCancelButtonPressed; }
    void SetCancelButtonPressed(bool AValue) override;

    bool CanCloseDialog() const { return FCanCloseDialog; }
    // False disables Cancel and with it Escape, and makes the window ignore requests to close.
    void SetCanCloseDialog(bool AValue);
    qint64 FirstProgressMax() const { return FMax[0]; }
    qint64 SecondProgressMax() const { return FMax[1]; }
    // Setting a maximum also draws the stored position against it, so the bar can jump: position
    // 50 goes from half full at 100 to a quarter at 200.
    void SetFirstProgressMax(qint64 AValue) { SetMax(0, AValue); }
    void SetSecondProgressMax(qint64 AValue) { SetMax(1, AValue); }
    qint64 Position(TProgressBarNumbers ABar) const { return FProgressInfo[int(ABar)].Position; }
    bool IsMarquee(TProgressBarNumbers ABar) const { return FMarquee[int(ABar)]; }
    void SetDisplayProgressMetricFirst(TDisplayProgressMetric AValue)
    {
        FProgressInfo[0].DisplayProgressMetric = AValue;
    }
    void SetDisplayProgressMetricSecond(TDisplayProgressMetric AValue)
    {
        FProgressInfo[1].DisplayProgressMetric = AValue;
    }
    // The reference points into the dialog, so it follows later changes and must not be used after
    // the dialog is freed.
    const TProgressBarInfo& ProgressInfo(TProgressBarNumbers ABar) const
    {
        return FProgressInfo[int(ABar)];
    }

    // Milliseconds between two unforced updates of one bar; 0 lets each of them through.
    qint64 UpdateTimeout = 200;
    TDisplayRecordsPerSecond DisplayRecordsPerSecond = TDisplayRecordsPerSecond::drpsNone;
    // Takes one integer, the rate rounded to whole records. The constructor sets the default text.
    QString RecordsPerSecondTemplate;
    // When false, UpdateTimes() returns at once and the time labels keep the text they have.
    bool DisplayTimeLabel = true;
    // The question put to the user before a cancel counts. It is not filled in by this class, so
    // the caller has to set it.
    QString CancelingConfirmation;

    void SetHeightDialog();
    // A derived dialog can override this; SetHeightDialog applies the height it returns.
    virtual int CalcDialogHeight() const;
    void SetProgressVisible(TProgressBarNumbers ABar, bool AVisible);
    void SetProgressFormPosition(int ALeft, int ATop);
    void SetDefaultUpdateTimeout() { UpdateTimeout = 200; }
    void SetProgress2AsPingPong(qint64 AMax, int AAnimationSpeed);
    void SetTime1Visible(bool AValue);
    void UpdateTimes();

    // "h:mm:ss" spent on a bar, and the remaining time it extrapolates.
    QString GetProgressSpentTime(TProgressBarNumbers ABar) const;
    QString GetProgressRemainingTime(TProgressBarNumbers ABar) const;
    QString GetRPSText(TProgressBarNumbers ABar) const;
    // A template filled by a bar's metric; the template itself when it does
    // not fit its values.
    QString FormatMessage(
        TProgressBarNumbers ABar, const QString& ATemplate, qint64 APosition, qint64 AMax) const;
    QString FormatMessage(TProgressBarNumbers ABar, const QString& ATemplate, qint64 AValue) const;
    static QString FormatSeconds(quint64 ASeconds);
    static quint64 RemainingSeconds(qint64 APosition, qint64 AMax, quint64 ASpentSeconds);

    QLabel* HintLabel() const { return FHintLabel; }
    QLabel* HintLabel2() const { return FHintLabel2; }
    QLabel* TimeLabel1() const { return FTimeLabel1; }
    QLabel* TimeLabel2() const { return FTimeLabel2; }
    QProgressBar* ProgressBar() const { return FBar[0]; }
    QProgressBar* ProgressBar2() const { return FBar[1]; }
    QPushButton* CancelBtn() const { return FCancelBtn; }

    void CancelBtnClick();
    void reject() override;

protected:
    void closeEvent(QCloseEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;

private:
    void PlaceBottom();
    // Both checks stamp the current tick when they return true, so asking twice for the same
    // update would refuse it the second time.
    bool AllowUpdate(int ABar);
    bool AllowProcess(int ABar);
    // Processes pending events; false when the dialog was freed meanwhile.
    bool ProcessMessages();
    void ProcessOrRepaint(int ABar, bool AForce);
    // Used by the public setters; the start methods write FMax directly and then call SetPosition,
    // which draws the bar once with both new values.
    void SetMax(int ABar, qint64 AValue);
    void SetPosition(int ABar, qint64 AValue);
    void SetMarquee(int ABar, bool AOn);
    void ShowOrRepaint();
    QLabel* BarLabel(int ABar) const { return ABar == 0 ? FHintLabel : FHintLabel2; }
    QLabel* TimeLabel(int ABar) const { return ABar == 0 ? FTimeLabel1 : FTimeLabel2; }

    // The panel is a child of the dialog and the other controls are children of the panel, so Qt
    // deletes them with the dialog.
    TJDGradientPanel* FPanel;
    QLabel* FImage;
    QLabel* FHintLabel;
    QLabel* FTimeLabel1;
    QLabel* FHintLabel2;
    QLabel* FTimeLabel2;
    std::array<QProgressBar*, 2> FBar{};
    QPushButton* FCancelBtn;
    std::array<TProgressBarInfo, 2> FProgressInfo;
    // A value of 0 or less means that no total is known: the bar is drawn empty and the remaining
    // time is 0.
    std::array<qint64, 2> FMax{0, 0};
    // While true, SetPosition and SetMax only store their numbers and leave the busy display
    // running.
    std::array<bool, 2> FMarquee{false, false};
    bool FCanCloseDialog = true;
    bool FCancelButtonPressed = false;
    // Holds just the windows this dialog disabled itself. The pointers become null when a window
    // is destroyed first.
    QList<QPointer<QWidget>> FDisabledWindows;
};

}  // namespace tb
