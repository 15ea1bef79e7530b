#include "sqltools/ui/ReportService.h"

#include "app/DataRelatedMethods.h"
#include "app/MainWindow.h"
#include "app/MessageDialogs.h"
#include "app/ScreenshotTour.h"
#include "app/UiServices.h"
#include "db/TbConnection.h"
#include "foundation/LogFacade.h"
#include "sqltools/CustomReport.h"
#include "sqltools/CustomReportsFolder.h"
#include "sqltools/ReportParamTable.h"
#include "sqltools/ui/ParamsFillForm.h"
#include "sqltools/ui/ReportDesigner.h"
#include "sqltools/ui/ReportEdit.h"
#include "sqltools/ui/ReportPageView.h"
#include "sqltools/ui/ReportPreview.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QPointer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

namespace tb {

namespace {

// Previews opened by the registered host: ShowCustomReport learns from it
// whether its report now lives on in a preview (or was cancelled).
int& PreviewsOpenedOfReportService()
{
    static int opened = 0;
    return opened;
}

// The pages of a prepared report one under the other, at 100 %, in a
// scroll area: the preview a window embeds. It keeps its own copy of the
// pages, so it outlives the report object.
class TEmbeddedReportPreviewOfService : public QScrollArea {
public:
    TEmbeddedReportPreviewOfService(TPreparedReport AReport, QWidget* AParent)
        : QScrollArea(AParent), FReport(std::move(AReport))
    {
        setObjectName(QStringLiteral("ReportPreviewPages"));
        setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        auto* pages = new QWidget(this);
        auto* column = new QVBoxLayout(pages);
        column->setSpacing(12);
        QStringList texts;
        for (int page = 0; page < FReport.pageCount(); ++page) {
            auto* view = new TReportPageView(pages);
            view->ShowPage(&FReport, page, 1.0);
            view->setFixedSize(view->size());
            column->addWidget(view, 0, Qt::AlignHCenter);
            texts << FReport.pageTexts(page);
        }
        column->addStretch(1);
        setWidget(pages);
        setProperty("reportText", texts.join(u'\n'));
    }

private:
    TPreparedReport FReport;
};

class TCustomReportHandleOfService : public ICustomReport {
public:
    explicit TCustomReportHandleOfService(std::unique_ptr<TCustomReport> AReport)
        : FReport(std::move(AReport))
    {
    }
    void AddValueToMap(const QString& AValueName, const QString& AValue) override
    {
        FReport->AddValueToMap(AValueName, AValue);
    }
    void ShowReport() override { FReport->ShowReport(); }
    // The interface has no answer for a cancel: a file or a print that was
    // not made must not look made.
    void ExportPDF(const QString& APath) override
    {
        if (!FReport->ExportPDF(APath))
            throw ECustomReportError(CancelledText(QStringLiteral("written")));
    }
    void Print(const QString& APrinterName) override
    {
        if (!FReport->Print(APrinterName))
            throw ECustomReportError(CancelledText(QStringLiteral("printed")));
    }

    QWidget* CreatePreviewWidget(QWidget* AParent) override
    {
        if (!FReport->PrepareReport())
            throw ECustomReportError(CancelledText(QStringLiteral("prepared")));
        return new TEmbeddedReportPreviewOfService(FReport->frReport().prepared(), AParent);
    }

private:
    QString CancelledText(const QString& AWhat) const
    {
        return QStringLiteral("The report \"%1\" was not %2: its parameters were cancelled")
            .arg(FReport->ReportName(), AWhat);
    }
    std::unique_ptr<TCustomReport> FReport;
};

}  // namespace

TReportService::TReportService(TConnectionSource AConnection, QString AReportsDir)
    : FConnection(std::move(AConnection)), FReportsDir(std::move(AReportsDir))
{
}

TReportService::~TReportService() = default;

QString TReportService::ReportsDir() const
{
    return FReportsDir.isEmpty() ? GetCustomReportsDir() : FReportsDir;
}

TTbConnection* TReportService::RequireConnection() const
{
    TTbConnection* connection = nullptr;
    if (FConnection) {
        connection = FConnection();
    } else if (const auto data =
                   std::dynamic_pointer_cast<TDataRelatedMethodsContainer>(DataRelatedMethods())) {
        connection = data->MainConnection();
    }
    if (!connection)
        throw ECustomReportError(QStringLiteral("There is no store connection for the report"));
    return connection;
}

QString TReportService::FirstOrderId() const
{
    TTbConnection* connection = RequireConnection();
    const QVariant id =
        connection->GetSQLResult(QStringLiteral("SELECT MIN(order_id) FROM /*PREFIX*/order"));
    return id.isNull() ? QString() : id.toString();
}

QStringList TReportService::GetCustomReportsByRelation(TCustomReportRelation ARelation)
{
    return tb::GetCustomReportsByRelation(ARelation, ReportsDir());
}

void TReportService::ShowCustomReport(
    const QString& AReportName, const QString& AValueName, const QString& AValue)
{
    // The application owns the report until its preview closes; then it
    // frees itself (FreeOnClose).
    QPointer<TCustomReport> report = new TCustomReport(QCoreApplication::instance());
    const int opened = PreviewsOpenedOfReportService();
    try {
        if (!AValueName.trimmed().isEmpty() && !AValue.trimmed().isEmpty())
            report->AddValueToMap(AValueName, AValue);
        report->SetFreeOnClose(true);
        report->SetConnection(RequireConnection());
        report->SetReportsDir(ReportsDir());
        report->LoadReport(AReportName);
        report->ShowReport();
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("ShowCustomReport"));
        ShowMessageError(ExceptionText(e));
    }
    // Failed or cancelled: no preview will free it.
    if (report && PreviewsOpenedOfReportService() == opened)
        delete report.data();
}

std::unique_ptr<ICustomReport> TReportService::LoadReport(const QString& AReportName)
{
    // The report object itself takes a missing folder for a new, empty
    // report (the editor's case); a caller of the service names one that
    // must be there.
    if (!QDir(ReportsDir()).exists(AReportName))
        throw ECustomReportError(
            QStringLiteral("The report \"%1\" is not in the reports folder").arg(AReportName));
    auto report = std::make_unique<TCustomReport>();
    report->SetConnection(RequireConnection());
    report->SetReportsDir(ReportsDir());
    report->LoadReport(AReportName);
    return std::make_unique<TCustomReportHandleOfService>(std::move(report));
}

TReportService& RequireReportService()
{
    auto* service = dynamic_cast<TReportService*>(ReportService());
    if (!service)
        throw ECustomReportError(QStringLiteral("The custom reports are not available"));
    return *service;
}

// --- TReportServices ---------------------------------------------------------

class TReportServices::TPreviewHost : public IReportPreviewHost {
public:
    explicit TPreviewHost(TUiServices& AUi) : FUi(AUi) { }
    TfmReportPreview* LastPreview() const { return FLast; }
    QObject* OpenPreview(TPreparedReport AReport, const QString& ACaption,
        const QString& ADefaultFileName, std::function<void()> AOnClosed) override
    {
        TfmReportPreview* preview =
            ShowReportPreview(FUi, std::move(AReport), ACaption, ADefaultFileName);
        preview->SetOnClosed(std::move(AOnClosed));
        ++PreviewsOpenedOfReportService();
        FLast = preview;
        return preview;
    }

private:
    TUiServices& FUi;
    QPointer<TfmReportPreview> FLast;
};

TReportServices::TReportServices(
    TUiServices& AUi, TReportService::TConnectionSource AConnection, const QString& AReportsDir)
    : FService(std::make_unique<TReportService>(std::move(AConnection), AReportsDir)),
      FPreviewHost(std::make_unique<TPreviewHost>(AUi))
{
    SetReportService(FService.get());
    SetReportPreviewHost(FPreviewHost.get());
    RegisterReportParamsDialog();
    RegisterReportDesigner(AUi);
}

TReportServices::~TReportServices()
{
    if (ReportService() == FService.get())
        SetReportService(nullptr);
    if (ReportPreviewHost() == FPreviewHost.get())
        SetReportPreviewHost(nullptr);
    SetReportParamsAsk({});
    SetReportDesignerFactory({});
}

TfmReportPreview* TReportServices::LastPreview() const
{
    return FPreviewHost->LastPreview();
}

void RegisterReportWindows(TUiServices& AUi)
{
    // One set for the program's life. The asker's slot is made first, so
    // that it is still there when the set goes at the end.
    ReportParamsAsk();
    static std::unique_ptr<TReportServices> services;
    services = std::make_unique<TReportServices>(AUi);
    TReportServices* registered = services.get();
    // The invoice of the shop's first order, in its preview.
    AddScreenshotStep(QStringLiteral("report-invoice"), [registered](TfmMain&) -> QWidget* {
        TReportService& service = registered->Service();
        const QString first = service.FirstOrderId();
        service.ShowCustomReport(QStringLiteral("Invoice"), QStringLiteral("/*ORDERS_ID_LIST*/"),
            first.isEmpty() ? QStringLiteral(" <> -1") : QStringLiteral(" IN (%1) ").arg(first));
        if (TfmReportPreview* preview = registered->LastPreview())
            FreeAfterScreenshot(preview);
        return nullptr;
    });
    // The parameter dialog as a timeline report asks for its dates.
    AddScreenshotStep(QStringLiteral("report-parameters"), [](TfmMain& AMain) -> QWidget* {
        // The rows live as long as the dialog that edits them.
        auto table = std::make_shared<TReportParamTable>();
        table->Append(QStringLiteral("StartDate"), QStringLiteral("2026-11-01"));
        table->Append(QStringLiteral("FinishDate"), QStringLiteral("2026-11-30"));
        auto* form = new TParamsFillForm(*table, &AMain);
        QObject::connect(form, &QObject::destroyed, [table] {});
        form->setWindowModality(Qt::NonModal);
        form->Initialize();
        form->show();
        // After the dialog's own placement on showing.
        QApplication::processEvents();
        form->resize(820, 400);
        FreeAfterScreenshot(form);
        return form;
    });
}

}  // namespace tb
