/*
 * Ties the HTML editor into the program's start and its screenshot tour. RegisterHtmlEditorWindows
 * sets the main window's preparer for web views and adds two tour steps, which both go through
 * ShowHtmlEditor and differ only in the mode. That function shows the dialog without blocking and
 * uses SpinUntil to keep events turning until the editor is ready for its picture.
 */
#include "ui/html/HtmlEditorWindows.h"

#include "app/MainWindow.h"
#include "app/ScreenshotTour.h"
#include "ui/FrameRawHtmlEditor.h"
#include "ui/html/BaseHtmlEditor.h"
#include "ui/html/ChromiumBase.h"
#include "ui/html/TinyMceHtmlEditor.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

namespace tb {

namespace {

const char* const kSampleDescription =
    "<h2>Alpine Trail Backpack 28 L</h2>\n"
    "<p>A light daypack for <b>long summer hikes</b>: breathable back panel, "
    "<i>rain cover</i> in the base pocket and room for a 2 L hydration bladder.</p>\n"
    "<ul>\n<li>Weight: 890 g</li>\n<li>Material: ripstop nylon, PU coated</li>\n"
    "<li>Colours: slate grey, forest green</li>\n</ul>\n"
    "<p style=\"text-align: center;\"><u>Free shipping</u> on orders over 50 &euro;.</p>";

// Turns events until ADone holds or the time is up.
void SpinUntil(const std::function<bool()>& ADone, int AMilliseconds)
{
    // ADone is asked before each turn, so a condition that already holds costs no wait. A turn
    // lasts about 50 ms, so the end can come a little after the limit.
    const QDeadlineTimer deadline(AMilliseconds);
    while (!ADone() && !deadline.hasExpired()) {
        QEventLoop loop;
        QTimer::singleShot(50, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

QWidget* ShowHtmlEditor(TfmMain& AMain, bool ARaw)
{
    auto* dialog = new TfmBaseHtmlEditor(&AMain);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->SetRawHtmlMode(ARaw);
    dialog->SetHtmlString(QString::fromUtf8(kSampleDescription));
    // Within the offscreen screen (800 x 600) the tour runs on.
    dialog->resize(780, 560);
    // Shown without its modal wait, so that the tour goes on.
    dialog->show();
    // Source mode needs only the editors' initialization. Visual mode also waits for TinyMCE and
    // for the loading panel to go, since the panel would cover the text in the picture. After 30 s
    // the dialog is returned in whatever state it has reached.
    SpinUntil(
        [dialog] {
            return dialog->EditorsInitialized()
                && (dialog->RawHtmlMode()
                    || (dialog->TinyMceHtmlEditor()
                        && dialog->TinyMceHtmlEditor()->IsTinyMceLoaded()
                        && dialog->TinyMceHtmlEditor()->LoadingPanel()->isHidden()));
        },
        30000);
    // The page paints a moment after its editor is ready.
    SpinUntil([] { return false; }, 500);
    return dialog;
}

}  // namespace

void RegisterHtmlEditorWindows()
{
    TfmMain::SetWindowPreparer(&PrepareTopLevelForWebViews);
    AddScreenshotStep(QStringLiteral("html-editor"),
        [](TfmMain& AMain) -> QWidget* { return ShowHtmlEditor(AMain, false); });
    AddScreenshotStep(QStringLiteral("html-editor-source"),
        [](TfmMain& AMain) -> QWidget* { return ShowHtmlEditor(AMain, true); });
}

}  // namespace tb
