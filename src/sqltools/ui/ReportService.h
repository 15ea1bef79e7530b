#pragma once
// The custom reports as the windows below reach them (IReportService of the
// framework): the report names of a relation for the "Reports" sub-menus,
// a report shown in its preview with the selected rows' ids, and a report
// loaded on the main connection for callers that write its PDF or print it
// by printer name (the point of sale's receipts). The registration also
// gives the report model its preview (an MDI child of the context's main
// window) and its parameter dialog.
// Thread: main thread.

#include "ui/ControllerServices.h"

#include <functional>
#include <memory>

namespace tb {

class TfmReportPreview;
class TTbConnection;
class TUiServices;

class TReportService : public IReportService {
public:
    using TConnectionSource = std::function<TTbConnection*()>;

    // AConnection gives the store connection the reports run on (the main
    // connection when empty); AReportsDir the reports root (the data
    // folder's when empty).
    explicit TReportService(TConnectionSource AConnection = {}, QString AReportsDir = {});
    ~TReportService() override;

    QStringList GetCustomReportsByRelation(TCustomReportRelation ARelation) override;
    // The preview of the named report (non-blocking); a failure, also a
    // query that fails or a refused macro value, is shown as an error and
    // no preview opens.
    void ShowCustomReport(
        const QString& AReportName, const QString& AValueName, const QString& AValue) override;
    std::unique_ptr<ICustomReport> LoadReport(const QString& AReportName) override;

    QString ReportsDir() const;
    // The store connection the reports run on. Throws ECustomReportError
    // when there is none.
    TTbConnection* RequireConnection() const;
    // The smallest order id of the shop; empty without orders. Throws the
    // server's error.
    QString FirstOrderId() const;

private:
    TConnectionSource FConnection;
    QString FReportsDir;
};

// Registers the report service, the preview, the parameter dialog and the
// report editor's band designer for as long as it lives (each is taken back
// when it goes).
class TReportServices {
public:
    explicit TReportServices(TUiServices& AUi, TReportService::TConnectionSource AConnection = {},
        const QString& AReportsDir = {});
    ~TReportServices();
    TReportServices(const TReportServices&) = delete;
    TReportServices& operator=(const TReportServices&) = delete;

    TReportService& Service() { return *FService; }
    // The preview opened last, while it is open.
    TfmReportPreview* LastPreview() const;

private:
    class TPreviewHost;
    std::unique_ptr<TReportService> FService;
    std::unique_ptr<TPreviewHost> FPreviewHost;
};

// The program's registration at start (the services live until the end)
// and its screenshot-tour steps: the preview of "Invoice" and the
// parameter dialog.
void RegisterReportWindows(TUiServices& AUi);

// The registered report service as this library made it; throws
// ECustomReportError when another or none is registered.
TReportService& RequireReportService();

}  // namespace tb
