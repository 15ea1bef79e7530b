/*
 * Puts the bulk change frame into a dialog and gives its runs a progress window. A request arrives
 * at the service object, which looks up the frame and model classes by name and hands them with
 * the ids to the dialog's static Run. The dialog makes its Preview button first and then the
 * frame, which switches that button on and off. Pressing OK leads through CanClose, where the
 * lines are checked and the change is posted before the dialog may close. The progress window is
 * held by a guarded pointer, because it can vanish while a run is still going on.
 */
#include "importexport/ui/SharedMassChangerDialog.h"

#include "importexport/ui/ImportWizardQuestions.h"
#include "importexport/ui/ProgressListInfo.h"

#include "app/StringConstants.h"
#include "foundation/LogFacade.h"
#include "foundation/OwnedObject.h"
#include "platform/widgets/GradientPanel.h"
#include "ui/ControllerBaseEntity.h"
#include "ui/ControllerServices.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace tb {

namespace {

// Starts with the object itself, so a widget is its own answer, and climbs the parents to the
// first widget. With no widget in the chain, or a null object, the active window becomes the
// owner.
QWidget* massChangerOwnerWidget(const QObject* AObject)
{
    for (const QObject* o = AObject; o != nullptr; o = o->parent())
        if (auto* widget = qobject_cast<const QWidget*>(o))
            return const_cast<QWidget*>(widget);
    return QApplication::activeWindow();
}

// One run's progress window; it frees itself when the user closes it.
class TMassChangerProgressList final : public IMassChangerProgress {
public:
    TMassChangerProgressList(QObject* AOwner, const QString& ACaption)
        : FDialog(TfmProgressListInfo::CreateProgress(QString(), massChangerOwnerWidget(AOwner))),
          FCaption(ACaption)
    {
        FDialog->HintLabel()->setText(ACaption);
        FDialog->show();
        FDialog->StartMarqueeFirstProcess(0, ACaption);
    }
    ~TMassChangerProgressList() override
    {
        if (FDialog)
            FDialog->CloseProgress();
    }
    void AddItem(const QString& AText, TProgressImageType AKind) override
    {
        if (FDialog)
            FDialog->AddItemToList(AText, AKind);
    }
    bool CancelPressed() override
    {
        // Pending events are handled first, so that a click on Cancel made during the run is seen
        // here. The same call can destroy the window, which is why the pointer is tested after it;
        // a window that is gone counts as cancelled.
        QCoreApplication::processEvents();
        return !FDialog || FDialog->CancelButtonPressed();
    }
    // Blocks the caller in a local event loop until the window is closed, so the user can read the
    // log and save it.
    void FinishAndWait(const QString& AFinishedText) override
    {
        if (!FDialog)
            return;
        FDialog->FinishedProgressFirst();
        FDialog->ShowCloseButton();
        FDialog->ProgressBarDone();
        FDialog->HintLabel()->setText(AFinishedText);
        AddSaveLogButton();
        if (!FDialog->isVisible())
            return;
        // Three things end the loop: the window's destruction, its finished signal, and the poll,
        // which covers a window that is hidden without either.
        QEventLoop loop;
        QObject::connect(FDialog, &QObject::destroyed, &loop, &QEventLoop::quit);
        QObject::connect(FDialog, &QDialog::finished, &loop, &QEventLoop::quit);
        // The window hides itself when closed and goes a moment later.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [this, &loop] {
            if (!FDialog || !FDialog->isVisible())
                loop.quit();
        });
        poll.start(100);
        loop.exec();
    }

private:
    void AddSaveLogButton()
    {
        QPushButton* close = FDialog->CloseBtn();
        auto* save = new QPushButton(
            GetStringConstant(QStringLiteral("cvSaveLog"), QStringLiteral("Save Log...")),
            close->parentWidget());
        save->setObjectName(QStringLiteral("SaveLogBtn"));
        // Save takes Close's size and sits 8 pixels to its left: with Close at 600 and 85 wide,
        // Save starts at 600 - 85 - 8 = 507.
        const QRect at = close->geometry();
        save->setGeometry(at.left() - at.width() - 8, at.top(), at.width(), at.height());
        save->show();
        // The button belongs to the window and not to this object, so the handler keeps a guarded
        // pointer and its own copy of the caption instead of this.
        QPointer<TfmProgressListInfo> dialog = FDialog;
        const QString caption = FCaption;
        QObject::connect(save, &QPushButton::clicked, save, [dialog, caption] {
            if (!dialog)
                return;
            const QString file =
                ImportWizardPickSaveFile(dialog, QStringLiteral("mass-change-log.html"),
                    QStringLiteral("HTML files (*.html *.htm)"));
            if (!file.isEmpty())
                dialog->SaveHtmlLogToFile(file, caption, QString());
        });
    }

    QPointer<TfmProgressListInfo> FDialog;
    QString FCaption;
};

class TMassChangerDialogService final : public IMassChangerDialogService {
public:
    bool Run(TControllerBaseEntity& AController, const TMassChangerDialogRun& ARun) override
    {
        const TMassChangerModelClass model = MassChangerModelClass(ARun.ModelClass);
        const TMassChangerFrameClass frame = MassChangerFrameClass(ARun.FrameClass);
        // An unknown name yields an empty function. It is logged and answered with false before
        // any dialog is made.
        if (!model || !frame) {
            LogStr(QStringLiteral("The bulk change classes %1, %2 are not registered")
                       .arg(ARun.FrameClass, ARun.ModelClass));
            return false;
        }
        return TfmSharedMassChangerDialog::Run(
            massChangerOwnerWidget(&AController), ARun.IdList, frame, model);
    }
};

}  // namespace

std::unique_ptr<IMassChangerProgress> OpenMassChangerProgressList(
    QObject* AOwner, const QString& ACaption)
{
    return std::make_unique<TMassChangerProgressList>(AOwner, ACaption);
}

TfmSharedMassChangerDialog::TfmSharedMassChangerDialog(QWidget* AOwner,
    const TMassChangerFrameClass& AFrameClass, const TMassChangerModelClass& AModelClass,
    const TIntList& AIds)
    : TConnectionInfoDialog(AOwner, QStringLiteral("Mass Changer")),
      FPreviewBtn(
          new QPushButton(GetStringConstant(QStringLiteral("cvPreview"), QStringLiteral("Preview")),
              pnlDialogBottom()))
{
    setObjectName(QStringLiteral("fmSharedMassChangerDialog"));
    setSizeGripEnabled(true);
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    FPreviewBtn->setObjectName(QStringLiteral("btnPreview"));
    // Without this, Enter would press Preview whenever the button has the focus.
    FPreviewBtn->setAutoDefault(false);
    // At least 85 pixels, more if OK needs it: a hint of 75 gives 85, one of 110 gives 110.
    FPreviewBtn->setFixedWidth(qMax(85, bbOk()->sizeHint().width()));
    if (auto* bottom = qobject_cast<QBoxLayout*>(pnlDialogBottom()->layout())) {
        bottom->insertWidget(bottom->indexOf(bbOk()), FPreviewBtn);
        // The buttons keep together at the right.
        bottom->insertStretch(bottom->indexOf(FPreviewBtn), 1);
    }
    connect(FPreviewBtn, &QPushButton::clicked, this, [this] { btnPreviewClick(); });
    QWidget* content = ContentSpace();
    auto* layout = qobject_cast<QVBoxLayout*>(content->layout());
    if (!layout) {
        // A widget accepts no second layout, so one of another kind has to be deleted before the
        // new one is set.
        std::unique_ptr<QLayout>(content->layout()).reset();
        layout = new QVBoxLayout(content);
    }
    layout->setContentsMargins(4, 4, 4, 4);
    // The frame receives the button here, so the button must already exist; the initializer list
    // sees to that.
    FFrame = AFrameClass(content, FPreviewBtn, AModelClass, AIds);
    layout->addWidget(FFrame, 1);
    resize(1200, 720);
    setMinimumSize(695, 375);
    QString caption =
        GetStringConstant(QStringLiteral("cvMassChanger"), QStringLiteral("Mass %s Changer"));
    // The name comes from the frame's model, so the title is set after the frame is made. An
    // entity name of "Product" turns the default text into "Mass Product Changer".
    caption.replace(QLatin1String("%s"), FFrame->Model()->EntityName());
    setWindowTitle(caption);
}

bool TfmSharedMassChangerDialog::Run(QWidget* AOwner, const TIntList& AIds,
    const TMassChangerFrameClass& AFrameClass, const TMassChangerModelClass& AModelClass)
{
    if (AIds.isEmpty())
        return false;
    const TOwnedObject<TfmSharedMassChangerDialog> dialog(
        new TfmSharedMassChangerDialog(AOwner, AFrameClass, AModelClass, AIds));
    return dialog->ExecuteMod();
}

void TfmSharedMassChangerDialog::showEvent(QShowEvent* AEvent)
{
    TConnectionInfoDialog::showEvent(AEvent);
    // Show events can come again, for example after the window was minimized. OnShow reloads the
    // saved lines, so a second call would replace what the user has entered.
    if (std::exchange(FShown, true))
        return;
    FFrame->OnShow();
}

void TfmSharedMassChangerDialog::btnPreviewClick()
{
    // The button toggles by the frame's active page. Going to the preview needs valid lines; if
    // the check fails, the caption stays as it is.
    if (FFrame->IsPreviewShown()) {
        FPreviewBtn->setText(
            GetStringConstant(QStringLiteral("cvPreview"), QStringLiteral("Preview")));
        FFrame->HidePreview();
    } else if (FFrame->IsFieldsFilledOk()) {
        FPreviewBtn->setText(GetStringConstant(QStringLiteral("cvBack"), QStringLiteral("Back")));
        FFrame->ShowPreview();
    }
}

bool TfmSharedMassChangerDialog::CanClose(int AResult)
{
    // Results other than OK skip the checks and post nothing.
    if (AResult != mrOk)
        return TConnectionInfoDialog::CanClose(AResult);
    if (!FFrame->IsFieldsFilledOk())
        return false;
    // The change is posted before the base class is asked, so a refusal by the base class leaves
    // the dialog open with the change already run.
    return FFrame->PostData() && TConnectionInfoDialog::CanClose(AResult);
}

void RegisterMassChangerDialog()
{
    RegisterMassChangerFrameClass(QStringLiteral("TSharedMassChangerFrame"),
        [](QWidget* AParent, QPushButton* APrevBtn, const TMassChangerModelClass& AModelClass,
            const TIntList& AIds) -> TSharedMassChangerFrame* {
            return new TSharedMassChangerFrame(AParent, APrevBtn, AModelClass, AIds);
        });
    SetMassChangerProgressOpener(&OpenMassChangerProgressList);
    // The service is registered by address, so it is static and outlives this function.
    static TMassChangerDialogService service;
    SetMassChangerDialogService(&service);
    RegisterMassChangerTour();
}

}  // namespace tb
