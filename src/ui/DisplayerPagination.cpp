#include "ui/DisplayerPagination.h"

#include <QtWidgets/QAbstractSpinBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>

#include <climits>

namespace tb {

namespace {
QToolButton* pageButton(QWidget* parent, const QString& text, const QString& tip)
{
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setToolTip(tip);
    button->setAutoRaise(true);
    return button;
}
}  // namespace

TDisplayerPagination::TDisplayerPagination(
    QObject* AOwner, QToolBar* ABar, TTbBarManager* ABarManager)
    : TDisplayerControlBase(AOwner, ABar, ABarManager)
{
    auto* row = static_cast<QHBoxLayout*>(layout());
    row->addWidget(new QLabel(QStringLiteral("View"), this));
    FView = new QComboBox(this);
    for (const int rows : {20, 50, 100, 300})
        FView->addItem(QString::number(rows), rows);
    FView->addItem(QStringLiteral("ALL"), 0);
    FView->setCurrentIndex(FView->count() - 1);
    row->addWidget(FView);
    row->addWidget(new QLabel(QStringLiteral("per page"), this));
    FPageControls = new QWidget(this);
    auto* pages = new QHBoxLayout(FPageControls);
    pages->setContentsMargins(8, 0, 0, 0);
    FFirst = pageButton(FPageControls, QStringLiteral("\u23ee"), QStringLiteral("First page"));
    FPrev = pageButton(FPageControls, QStringLiteral("\u25c0"), QStringLiteral("Previous page"));
    pages->addWidget(FFirst);
    pages->addWidget(FPrev);
    pages->addWidget(new QLabel(QStringLiteral("Page"), FPageControls));
    FPage = new QSpinBox(FPageControls);
    FPage->setMinimum(1);
    FPage->setButtonSymbols(QAbstractSpinBox::NoButtons);
    FPage->setKeyboardTracking(false);
    pages->addWidget(FPage);
    FPages = new QLabel(FPageControls);
    pages->addWidget(FPages);
    FNext = pageButton(FPageControls, QStringLiteral("\u25b6"), QStringLiteral("Next page"));
    FLast = pageButton(FPageControls, QStringLiteral("\u23ed"), QStringLiteral("Last page"));
    pages->addWidget(FNext);
    pages->addWidget(FLast);
    row->addWidget(FPageControls);
    FTotalLabel = new QLabel(this);
    row->addWidget(FTotalLabel);
    row->addStretch(1);

    connect(FView, &QComboBox::currentIndexChanged, this, [this] {
        if (!FUpdating)
            RowsPerPageChanged();
    });
    connect(FFirst, &QToolButton::clicked, this, [this] { SetCurrentPage(1); });
    connect(FPrev, &QToolButton::clicked, this, [this] { SetCurrentPage(FCurrentPage - 1); });
    connect(FNext, &QToolButton::clicked, this, [this] { SetCurrentPage(FCurrentPage + 1); });
    connect(FLast, &QToolButton::clicked, this, [this] { SetCurrentPage(PageCount()); });
    connect(FPage, &QSpinBox::valueChanged, this, [this](int page) {
        if (!FUpdating)
            SetCurrentPage(page);
    });
    showState();
}

int TDisplayerPagination::RowsPerPage() const
{
    return FView->currentData().toInt();
}

void TDisplayerPagination::SetRowsPerPage(int ARows)
{
    ARows = std::max(0, ARows);
    int at = FView->findData(ARows);
    if (at < 0) {
        // An unlisted size joins the choices in order (ALL stays last).
        at = 0;
        while (at < FView->count() - 1 && FView->itemData(at).toInt() < ARows)
            ++at;
        FView->insertItem(at, QString::number(ARows), ARows);
    }
    FUpdating = true;
    FView->setCurrentIndex(at);
    FUpdating = false;
    showState();
}

int TDisplayerPagination::PageCount() const
{
    const int rows = RowsPerPage();
    if (rows <= 0)
        return 1;
    if (FTotal <= 0)
        return 0;
    return FTotal / rows + (FTotal % rows > 0 ? 1 : 0);
}

void TDisplayerPagination::SetCurrentPage(int APage)
{
    if (APage == FCurrentPage || APage <= 0 || APage > PageCount()) {
        showState();
        return;
    }
    FCurrentPage = APage;
    showState();
    Changed();
}

void TDisplayerPagination::SetCurrentPageSilently(int APage)
{
    FCurrentPage = std::max(1, APage);
    showState();
}

void TDisplayerPagination::SetTotalRowCount(int ATotal)
{
    FTotal = ATotal;
    showState();
}

void TDisplayerPagination::RowsPerPageChanged()
{
    FCurrentPage = 1;
    showState();
    Changed();
}

QString TDisplayerPagination::PagesText() const
{
    return QStringLiteral("of %1 pages").arg(PageCount());
}

QString TDisplayerPagination::TotalText() const
{
    return QStringLiteral("Total %1 records are found").arg(FTotal);
}

void TDisplayerPagination::showState()
{
    FUpdating = true;
    const int pages = PageCount();
    FPage->setMaximum(std::max(1, pages));
    FPage->setValue(std::max(1, FCurrentPage));
    FUpdating = false;
    FPages->setText(PagesText());
    FTotalLabel->setText(TotalText());
    FFirst->setEnabled(FCurrentPage > 1);
    FPrev->setEnabled(FCurrentPage > 1);
    FNext->setEnabled(FCurrentPage < pages);
    FLast->setEnabled(FCurrentPage < pages);
    // With every row shown there is nothing to page.
    const bool paged = RowsPerPage() > 0;
    FPageControls->setVisible(paged);
    FTotalLabel->setVisible(paged);
}

void TDisplayerPagination::LoadSettings(const QStringList& ALines)
{
    bool ok = false;
    const int rows = SettingsLineValue(ALines, QStringLiteral("RowsPerPage")).toInt(&ok);
    if (ok)
        SetRowsPerPage(rows);
}

QStringList TDisplayerPagination::SaveSettings() const
{
    return {QStringLiteral("RowsPerPage=") + QString::number(RowsPerPage())};
}

}  // namespace tb
