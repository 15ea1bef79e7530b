/*
 * Connects report objects to the preview window through one host object shared by the whole
 * program. Registration gives the host its UI context and publishes it; OpenPreview then creates a
 * window for each report passed in.
 */
#include "sqltools/ui/ReportPreviewHost.h"

#include "sqltools/CustomReport.h"
#include "sqltools/CustomReportsFolder.h"
#include "sqltools/ui/ReportPreview.h"

#include <QtWidgets/QMdiSubWindow>

namespace tb {

namespace {

class TReportPreviewHost : public IReportPreviewHost {
public:
    static TReportPreviewHost& Instance()
    {
        static TReportPreviewHost host;
        return host;
    }

    TUiServices* Ui = nullptr;

    QObject* OpenPreview(TPreparedReport AReport, const QString& ACaption,
        const QString& ADefaultFileName, std::function<void()> AOnClosed) override
    {
        // Before registration there is nowhere to open a window; the caller gets null and
        // AOnClosed is dropped without being called.
        if (!Ui)
            return nullptr;
        TfmReportPreview* preview =
            ShowReportPreview(*Ui, std::move(AReport), ACaption, ADefaultFileName);
        preview->SetOnClosed(std::move(AOnClosed));
        // Closing early frees the whole child, its frame in the main window too.
        if (QMdiSubWindow* frame = preview->SubWindow())
            return frame;
        return preview;
    }
};

}  // namespace

void RegisterReportPreviewHost(TUiServices& AUi)
{
    // The context is set before the host is published, so a caller reaching it that way does not
    // find Ui null.
    TReportPreviewHost::Instance().Ui = &AUi;
    SetReportPreviewHost(&TReportPreviewHost::Instance());
    RegisterCustomReportsExtraction();
}

}  // namespace tb
