#pragma once
// One page of a prepared report drawn at a zoom (1 is the paper's size on
// the screen), the texts holding the found text marked.
// GUI thread.

#include "sqltools/PreparedReport.h"

#include <QtWidgets/QWidget>

namespace tb {

class TReportPageView : public QWidget {
    Q_OBJECT

public:
    explicit TReportPageView(QWidget* AParent = nullptr);

    // The report is not owned and must outlive the view's use of it; null
    // shows nothing.
    void ShowPage(const TPreparedReport* AReport, int APage, double AZoom);
    void SetHighlight(const QString& AText)
    {
        FHighlight = AText;
        update();
    }
    int PageIndex() const { return FReport ? FPage : -1; }
    double PixelsPerMm() const;

protected:
    void paintEvent(QPaintEvent* AEvent) override;

private:
    const TPreparedReport* FReport = nullptr;
    int FPage = 0;
    double FZoom = 1.0;
    QString FHighlight;
};

}  // namespace tb
