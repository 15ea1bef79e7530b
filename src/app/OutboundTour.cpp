/*
 * Adds three steps to the screenshot tour, each building one window as a child of the main window,
 * filling it, showing it and returning it to the tour. The steps are only registered here; their
 * windows are made when the tour runs them.
 */
#include "app/OutboundTour.h"

#include "app/FrameFeedback.h"
#include "app/MainWindow.h"
#include "app/ReleaseNotes.h"
#include "app/ScreenshotTour.h"
#include "app/SendErrorReport.h"

namespace tb {

namespace {

// Notes as the update service sends them: a short HTML page.
const char* const kSampleNotes =
    "<h2>Version 3.4.1</h2>"
    "<h3>New</h3><ul><li>Bulk price changes for the selected products</li>"
    "<li>Order list: filter by payment method</li></ul>"
    "<h3>Fixed</h3><ul><li>Special prices of a customer group were shown for all groups</li>"
    "<li>Category paths after moving a category with sub-categories</li></ul>";

}  // namespace

void RegisterOutboundScreenshotSteps()
{
    // The windows are shown without their modal wait, so that the tour goes on.
    AddScreenshotStep(QStringLiteral("error-report"), [](TfmMain& AMain) -> QWidget* {
        // Needed only to collect the technical lines; the dialog receives the joined text, so the
        // report may end with the step.
        TSendErrorReport report;
        auto* dialog = new TfmSendErrorReport(&AMain);
        dialog->DescriptionIsRequired = true;
        dialog->SetCanAddDatabaseStructure(false);
        dialog->SetTechnicalInformation(report.TechnicalInformation().join(QStringLiteral("\r\n")));
        // Closing the window frees it; until then the main window owns it, and the returned
        // pointer must not be used after the close.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->show();
        return dialog;
    });
    AddScreenshotStep(QStringLiteral("release-notes"), [](TfmMain& AMain) -> QWidget* {
        auto* notes = new TfmReleaseNotes(&AMain);
        notes->SetReleaseNotes(QString::fromUtf8(kSampleNotes));
        notes->setAttribute(Qt::WA_DeleteOnClose);
        // Puts the centre of the notes over that of the main window. With the main centre at 500,
        // 400 and notes of 400 by 300, whose own centre is 199, 149, the corner goes to 301, 251.
        notes->move(AMain.geometry().center() - notes->rect().center());
        notes->show();
        return notes;
    });
    AddScreenshotStep(QStringLiteral("usage-statistics"), [](TfmMain& AMain) -> QWidget* {
        auto* dialog = new TfmUsageStatistics(&AMain);
        dialog->Initialize();
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->show();
        return dialog;
    });
}

}  // namespace tb
