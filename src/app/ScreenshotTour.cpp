/*
 * Drives the main window through a list of named steps and saves a picture after each one. The
 * list is copied when the tour starts, so steps have to be added before RunScreenshotTour().
 * Next() first clears away what the previous step left, then runs one step and starts a timer;
 * when it fires, the picture is taken and Next() is called again. Once the list is used up, the
 * main window is closed. The helpers below build common kinds of step and register what must be
 * undone or freed between two steps.
 */
#include "app/ScreenshotTour.h"

#include "app/BalloonHint.h"
#include "app/FrameFeedback.h"
#include "app/MainWindow.h"
#include "app/MessageDialogEx.h"
#include "foundation/Log.h"
#include "foundation/LogFacade.h"
#include "platform/ribbon/Ribbon.h"
#include "platform/ribbon/RibbonApplicationMenu.h"

#include <QtCore/QDir>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace tb {

namespace {

// Time for a step's window to lay itself out and load before its picture.
constexpr int kStepDelayMs = 700;

// The name becomes the picture's file name, so two steps of the same name would write to the same
// file.
struct TStep {
    QString Name;
    TScreenshotStep Show;
};

std::vector<TStep>& AddedSteps()
{
    // A static inside the function exists from the first call on, so steps can be added during
    // start-up whatever the order in which other files are initialised.
    static std::vector<TStep> steps;
    return steps;
}

std::vector<std::function<void()>>& PendingUndos()
{
    // Filled by the running step and emptied by the following Next().
    static std::vector<std::function<void()>> undos;
    return undos;
}

// What the last step changed for its picture goes back.
void RunPendingUndos()
{
    // The list is swapped out first: an undo that registers another one then adds to the fresh
    // list and does not disturb the loop.
    std::vector<std::function<void()>> undos;
    undos.swap(PendingUndos());
    for (auto it = undos.rbegin(); it != undos.rend(); ++it) {
        // Caught one by one, so a failing undo does not keep the others from running.
        try {
            (*it)();
        } catch (const std::exception& E) {
            LogException(E, QStringLiteral("TScreenshotTour.Undo"));
        }
    }
}

// Turns a tab caption into a file name part. "Sales && Stock" becomes "sales and stock" and then
// "sales-and-stock"; "&&" is how Qt writes a literal ampersand in a caption. Letters outside the
// Latin alphabet are kept.
QString FileName(const QString& AText)
{
    QString name = AText.toLower();
    name.replace(QStringLiteral("&&"), QStringLiteral("and"));
    for (QChar& c : name) {
        if (!c.isLetterOrNumber())
            c = u'-';
    }
    return name;
}

// Builds the list anew on each call from the ribbon's present tabs and the steps added so far.
std::vector<TStep> AllSteps(TfmMain& AMain)
{
    std::vector<TStep> steps;
    // What a first start meets: the Store tab and the question on the
    // usage statistics (the tour's own start does not ask).
    steps.push_back({QStringLiteral("main-window"), [](TfmMain& AWindow) -> QWidget* {
                         AWindow.Ribbon()->SetCurrentTab(
                             AWindow.Ribbon()->TabByName(QStringLiteral("tabStore")));
                         return AskUsageStatisticsConsent(&AWindow);
                     }});
    for (TRibbonTab* tab : AMain.Ribbon()->Tabs()) {
        // The step keeps the tab's name, not a pointer, and looks the tab up when it runs.
        const QString name = tab->objectName();
        steps.push_back({QStringLiteral("tab-") + FileName(tab->Caption()),
            [name](TfmMain& AWindow) -> QWidget* {
                AWindow.Ribbon()->SetCurrentTab(AWindow.Ribbon()->TabByName(name));
                return nullptr;
            }});
    }
    // Back on the Store tab, whose buttons open the windows of the steps after.
    steps.push_back({QStringLiteral("application-menu"), [](TfmMain& AWindow) -> QWidget* {
                         AWindow.Ribbon()->SetCurrentTab(
                             AWindow.Ribbon()->TabByName(QStringLiteral("tabStore")));
                         AWindow.Ribbon()->ApplicationButton()->click();
                         return AWindow.Ribbon()->ApplicationMenu();
                     }});
    for (const TStep& step : AddedSteps())
        steps.push_back(step);
    return steps;
}

// A popup is pictured on top of the main window where it opens, and the
// balloon hints open over it where they point.
QImage Picture(TfmMain& AMain, QWidget* AShown)
{
    QImage image = AMain.grab().toImage();
    QPainter painter(&image);
    // A child widget is already part of the main window's picture; just a separate window has to
    // be drawn over it. What reaches beyond the main window is cut off.
    if (AShown && AShown != &AMain && AShown->isWindow()) {
        const QPoint at = AMain.mapFromGlobal(AShown->mapToGlobal(QPoint(0, 0)));
        painter.drawPixmap(at, AShown->grab());
        painter.setPen(QColor(0x80, 0x80, 0x80));
        // With a one-pixel pen drawRect() reaches one pixel further than the rectangle's size. For
        // a window of 200 by 100 the rectangle is 199 by 99, which puts the grey line on the
        // window's last pixels.
        painter.drawRect(QRect(at, AShown->size()).adjusted(0, 0, -1, -1));
    }
    for (TBalloonHint* hint : THintController::Instance().OpenHints()) {
        if (hint && hint->isVisible())
            painter.drawPixmap(AMain.mapFromGlobal(hint->mapToGlobal(QPoint(0, 0))), hint->grab());
    }
    return image;
}

// Deletes the watched widget after it is hidden. The deletion is deferred because the hide event
// is still being delivered to the widget at that moment.
class TTourShownCleanup : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override
    {
        if (AEvent->type() == QEvent::Hide)
            AWatched->deleteLater();
        return false;
    }
};

// One run of the tour. It is a child of the main window and goes with it; the timer's callback is
// bound to this object and is dropped with it too.
class TTour : public QObject {
public:
    TTour(TfmMain& AMain, const QString& AFolder)
        : QObject(&AMain), FMain(&AMain), FFolder(AFolder), FSteps(AllSteps(AMain))
    {
        QDir().mkpath(AFolder);
    }
    void Next()
    {
        if (!FMain)
            return;
        // A step's balloons go with it.
        THintController::Instance().CloseAll();
        // The window may have closed itself meanwhile, in which case the pointer is null. Hiding
        // it also triggers the deletion set up by FreeAfterScreenshot().
        if (FShown) {
            FShown->hide();
            FShown.clear();
        }
        // Runs before the end of the list is tested, so the last step's changes are undone before
        // the main window closes.
        RunPendingUndos();
        if (FIndex >= FSteps.size()) {
            WriteLog(QStringLiteral("Screenshot tour finished: %1 picture(s) in %2")
                         .arg(FSteps.size())
                         .arg(FFolder),
                QStringLiteral("TScreenshotTour"));
            FMain->CloseWithoutQuestions();
            return;
        }
        // The index moves on before the step runs. A step that throws is logged, the main window
        // is pictured in its place and the tour continues.
        const TStep& step = FSteps[FIndex++];
        QWidget* shown = nullptr;
        try {
            shown = step.Show(*FMain);
        } catch (const std::exception& E) {
            WriteLog(QStringLiteral("Step %1 failed: %2")
                         .arg(step.Name, QString::fromLocal8Bit(E.what())),
                QStringLiteral("TScreenshotTour"));
        }
        // Just separate windows are hidden afterwards. An MDI child's inner widget, as
        // ActiveChildForTour() returns it, stays open for later steps.
        FShown = shown && shown->isWindow() ? shown : nullptr;
        const QString file = QDir(FFolder).filePath(step.Name + QStringLiteral(".png"));
        QTimer::singleShot(kStepDelayMs, this, [this, shown, file] {
            if (!FMain)
                return;
            const bool saved = Picture(*FMain, shown).save(file);
            WriteLog((saved ? QStringLiteral("Saved ") : QStringLiteral("Could not save ")) + file,
                QStringLiteral("TScreenshotTour"));
            Next();
        });
    }

private:
    QPointer<TfmMain> FMain;
    QString FFolder;
    std::vector<TStep> FSteps;
    size_t FIndex = 0;
    QPointer<QWidget> FShown;
};

}  // namespace

void AddScreenshotStep(const QString& AName, TScreenshotStep AStep)
{
    AddedSteps().push_back({AName, std::move(AStep)});
}

QWidget* PopUpMenuForTour(QMenu* AMenu, QWidget* AWindow)
{
    // The fallback place: a third of the window's width in and 80 pixels down, so x = 400 for a
    // window 1200 wide.
    QPoint at = AWindow->mapToGlobal(QPoint(AWindow->width() / 3, 80));
    bool underButton = false;
    // A visible button wins over a bar, whichever comes first in the list.
    for (QObject* shown : AMenu->menuAction()->associatedObjects()) {
        if (auto* button = qobject_cast<QToolButton*>(shown); button && button->isVisible()) {
            at = button->mapToGlobal(QPoint(0, button->height()));
            underButton = true;
        } else if (auto* bar = qobject_cast<QToolBar*>(shown); bar && !underButton) {
            // Right-aligned under the bar: a bar 800 wide and a menu 200 wide give x = 600. A menu
            // wider than its bar starts at 0.
            at = bar->mapToGlobal(
                QPoint(std::max(0, bar->width() - AMenu->sizeHint().width()), bar->height()));
        }
    }
    // popup() emits this signal too, so slots that fill the menu run twice and must not add their
    // entries a second time.
    emit AMenu->aboutToShow();
    AMenu->popup(at);
    QApplication::processEvents();
    return AMenu;
}

QWidget* ActiveChildForTour(TfmMain& AMain)
{
    const QMdiSubWindow* child = AMain.MdiArea() ? AMain.MdiArea()->currentSubWindow() : nullptr;
    return child ? child->widget() : nullptr;
}

void UndoAfterScreenshot(std::function<void()> AUndo)
{
    // An empty function is dropped here, since calling it later would throw.
    if (AUndo)
        PendingUndos().push_back(std::move(AUndo));
}

void FreeAfterScreenshot(QWidget* AShown)
{
    // The filter is a child of the widget it watches, so it is freed along with it.
    AShown->installEventFilter(new TTourShownCleanup(AShown));
}

void AddScreenshotPageStep(
    const QString& AName, const QString& ACaption, std::function<void(QWidget& APage)> AFill)
{
    // Caption and fill function are copied into the step, which runs long after this call has
    // returned.
    AddScreenshotStep(AName, [ACaption, AFill](TfmMain& AMain) -> QWidget* {
        auto* dialog = new QDialog(&AMain);
        dialog->setObjectName(QStringLiteral("fmScreenshotTestPage"));
        dialog->setWindowTitle(ACaption);
        auto* layout = new QVBoxLayout(dialog);
        layout->setContentsMargins(0, 8, 0, 0);
        // The picture has no window frame: the caption heads the page.
        auto* heading = new QLabel(ACaption, dialog);
        heading->setObjectName(QStringLiteral("lbScreenshotTestPage"));
        QFont font = heading->font();
        font.setBold(true);
        heading->setFont(font);
        heading->setContentsMargins(8, 0, 8, 0);
        layout->addWidget(heading);
        auto* page = new QWidget(dialog);
        layout->addWidget(page, 1);
        // The page is filled before the size is asked for, so the dialog fits its content. The
        // width is at least 480: a hint of 300 gives 480, one of 650 stays.
        AFill(*page);
        layout->activate();
        dialog->resize(std::max(dialog->sizeHint().width(), 480), dialog->sizeHint().height());
        // Needs the final size, so it follows resize().
        dialog->move(AMain.geometry().center() - dialog->rect().center());
        FreeAfterScreenshot(dialog);
        dialog->show();
        return dialog;
    });
}

void AddScreenshotCommandStep(
    const QString& AName, const QString& AActionName, TScreenshotStep AThen)
{
    AddScreenshotStep(AName, [AName, AActionName, AThen](TfmMain& AMain) -> QWidget* {
        // As a user would: the command's ribbon button, when it has one.
        TRibbonItem* button = AMain.Ribbon()
            ? AMain.Ribbon()->FindItem(QStringLiteral("BarButton_") + AActionName)
            : nullptr;
        // A disabled or absent button leads to the command's action instead.
        if (button && button->isEnabled())
            button->click();
        else if (QAction* action = AMain.Action(AActionName))
            action->trigger();
        const QMdiSubWindow* child =
            AMain.MdiArea() ? AMain.MdiArea()->currentSubWindow() : nullptr;
        WriteLog(QStringLiteral("Step %1 shows \"%2\"")
                     .arg(AName, child ? child->windowTitle() : QString()),
            QStringLiteral("TScreenshotTour"));
        return AThen ? AThen(AMain) : nullptr;
    });
}

QStringList ScreenshotStepNames(TfmMain& AMain)
{
    QStringList names;
    for (const TStep& step : AllSteps(AMain))
        names << step.Name;
    return names;
}

QString ScreenshotTourFolder()
{
    return qEnvironmentVariable("TILLBAY_SCREENSHOT_TOUR");
}

void RunScreenshotTour(TfmMain& AMain, const QString& AFolder)
{
    WriteLog(QStringLiteral("Screenshot tour into ") + AFolder, QStringLiteral("TScreenshotTour"));
    auto* tour = new TTour(AMain, AFolder);
    // The first step waits as well, which gives the main window time to settle.
    QTimer::singleShot(kStepDelayMs, tour, [tour] { tour->Next(); });
}

}  // namespace tb
