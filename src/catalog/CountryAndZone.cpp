/*
 * Lets the user pick a country and a zone from two linked lists and turns the focused rows into
 * ids and a display text. Initialize reads the countries, focuses the given one and has LoadZones
 * read its zones. After that a focus move starts a one-second timer; when it ends, the zones are
 * read if the country moved, and FormatResult copies the focused rows to the result fields and
 * labels. FIgnoreRecordChange mutes the focus signals while the code itself moves rows, and
 * FZonesOf records which country the zone rows belong to.
 */
#include "catalog/CountryAndZone.h"

#include "app/MsgDlgBtnEx.h"
#include "db/DataOperator.h"
#include "foundation/LogFacade.h"
#include "foundation/ScopeGuard.h"
#include "platform/grid/GridColumn.h"
#include "platform/grid/GridRowSource.h"
#include "platform/grid/GridView.h"
#include "platform/widgets/GradientPanel.h"
#include "shopmodel/ModelGetDataCustomerLookups.h"

#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>

namespace tb {

namespace {

const QString kNone = QStringLiteral("<b> None </b>");

// Builds one of the two read-only lists from pairs of field and caption. The column whose field is
// "name" is 220 wide, the others 60.
TTbGridDBTableView* MakeList(
    QWidget* AParent, const QString& AName, const QList<std::pair<QString, QString>>& AColumns)
{
    auto* view = new TTbGridDBTableView(AParent);
    view->setObjectName(AName);
    view->SetStoreToIni(false);
    view->SetEditable(false);
    for (const auto& [field, caption] : AColumns) {
        TTbGridColumn* column = view->AddColumn(field);
        column->setCaption(caption);
        view->SetColumnWidth(column, field == QStringLiteral("name") ? 220 : 60);
    }
    return view;
}

// Puts the "none" row (id 0) at the head of a list just read.
void InsertNone(TDataOperator& AOperator, const QString& AIdField)
{
    TTbQuery& rows = AOperator.DataSet();
    if (!rows.isOpen())
        return;
    // The cursor goes to the top first because the new row is inserted before the current one;
    // from another position "none" would land in the middle of the list.
    rows.first();
    rows.insert();
    rows.fieldByName(AIdField).setValue(0);
    rows.fieldByName(u"name").setValue(QStringLiteral("none"));
    rows.post();
}

}  // namespace

TfmCountryAndZone::TfmCountryAndZone(QWidget* AOwner, int ACountryID, int AZoneID)
    : TfmDialogBase(AOwner, QStringLiteral("Country & Zone")), FCountryID(ACountryID),
      FZoneID(AZoneID), FDOCountries(std::make_unique<TDataOperator>()),
      FDOZone(std::make_unique<TDataOperator>())
{
    setObjectName(QStringLiteral("fmCountryAndZone"));
    setWindowTitle(QStringLiteral("Country & Zone"));
    SetFormDescription(QStringLiteral("Please select country and zone from the lists below"));
    resize(640, 520);
    auto* layout = new QGridLayout(ContentPanel());
    layout->setContentsMargins(12, 8, 12, 8);
    FCountriesView = MakeList(ContentPanel(), QStringLiteral("gtvCountries"),
        {{QStringLiteral("country_id"), QStringLiteral("ID")},
            {QStringLiteral("name"), QStringLiteral("Country")},
            {QStringLiteral("iso_code_2"), QStringLiteral("ISO")}});
    FZonesView = MakeList(ContentPanel(), QStringLiteral("gtvZones"),
        {{QStringLiteral("zone_id"), QStringLiteral("ID")},
            {QStringLiteral("name"), QStringLiteral("Zone")},
            {QStringLiteral("code"), QStringLiteral("Code")}});
    // The row sources point into the data sets held by the two operators, so the operators must
    // outlive them. Both data sets are still unread here; Initialize opens the countries.
    FCountryRows = std::make_unique<TDataSetRowSource>(&FDOCountries->DataSet());
    FZoneRows = std::make_unique<TDataSetRowSource>(&FDOZone->DataSet());
    FCountriesView->setDataSource(FCountryRows.get());
    FZonesView->setDataSource(FZoneRows.get());
    FCountryLabel = new QLabel(kNone, ContentPanel());
    FCountryLabel->setObjectName(QStringLiteral("lbCountry"));
    FZoneLabel = new QLabel(kNone, ContentPanel());
    FZoneLabel->setObjectName(QStringLiteral("lbZone"));
    layout->addWidget(new QLabel(QStringLiteral("Country:"), ContentPanel()), 0, 0);
    layout->addWidget(FCountryLabel, 0, 1);
    layout->addWidget(new QLabel(QStringLiteral("Zone:"), ContentPanel()), 0, 2);
    layout->addWidget(FZoneLabel, 0, 3);
    layout->addWidget(FCountriesView, 1, 0, 1, 2);
    layout->addWidget(FZonesView, 1, 2, 1, 2);
    layout->setColumnStretch(1, 1);
    layout->setColumnStretch(3, 1);

    // A move settles before anything is read: arrow keys pass many rows.
    tmrOnCountryChange.setSingleShot(true);
    // Starting a running timer restarts it, so a burst of moves counts once. Three arrow presses
    // at 0, 300 and 600 ms give a single read at about 1600 ms.
    tmrOnCountryChange.setInterval(1000);
    tmrOnZoneChange.setSingleShot(true);
    tmrOnZoneChange.setInterval(1000);
    connect(&tmrOnCountryChange, &QTimer::timeout, this, [this] {
        try {
            const int row = FCountriesView->FocusedRow();
            const QVariant id = row >= 0
                ? FCountriesView->gridModel().value(row, QStringLiteral("country_id"))
                : QVariant();
            // The "none" row has id 0 and no zones to read, so the old zone rows stay in the list.
            // FormatResult copes with that: with FZonesOf 38 and the focused country 0 the ids
            // differ, and the zone becomes "none" with id 0.
            if (id.toInt() > 0)
                LoadZones(id.toInt());
            FormatResult();
        } catch (const std::exception& e) {
            LogException(e, QStringLiteral("TfmCountryAndZone.tmrOnCountryChangeTimer"));
        }
    });
    connect(&tmrOnZoneChange, &QTimer::timeout, this, [this] { FormatResult(); });
    connect(FCountriesView, &TTbGridDBTableView::focusedRowChanged, this, [this] {
        if (!FIgnoreRecordChange)
            tmrOnCountryChange.start();
    });
    connect(FZonesView, &TTbGridDBTableView::focusedRowChanged, this, [this] {
        if (!FIgnoreRecordChange && FDOZone->DataSet().isOpen())
            tmrOnZoneChange.start();
    });
    connect(FZonesView, &QAbstractItemView::doubleClicked, this, [this] { ZoneDoubleClicked(); });
}

TfmCountryAndZone::~TfmCountryAndZone()
{
    // The lists are child widgets and are destroyed by the base class after this class's members,
    // including the row sources. Detaching them first keeps a list from holding a pointer to a
    // source that is gone.
    FCountriesView->setDataSource(nullptr);
    FZonesView->setDataSource(nullptr);
}

bool TfmCountryAndZone::Initialize()
{
    // Filling the lists and placing the focus would otherwise start the timers as if the user had
    // moved. The scope guard lifts the mute on every way out, an exception included.
    FIgnoreRecordChange = true;
    const TScopeExit done([this] { FIgnoreRecordChange = false; });
    try {
        FCountryLabel->setText(kNone);
        FZoneLabel->setText(kNone);
        OpenCountries(*FDOCountries);
        InsertNone(*FDOCountries, QStringLiteral("country_id"));
        // The zone can be looked up only after LoadZones has filled its list. If the country is
        // not in the list, no zones are read and the labels keep the "none" text set above.
        if (Locate(FCountriesView, QStringLiteral("country_id"), FCountryID)) {
            LoadZones(FCountryID);
            if (Locate(FZonesView, QStringLiteral("zone_id"), FZoneID))
                FormatResult();
            else
                ResetResult();
        }
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TfmCountryAndZone.FormShow"));
    }
    return true;
}

void TfmCountryAndZone::LoadZones(int ACountryID)
{
    // The former state is restored rather than set to false, because Initialize calls this while
    // already muted. Clearing the flag here would let its following Locate on the zones start the
    // zone timer.
    const bool ignoring = FIgnoreRecordChange;
    FIgnoreRecordChange = true;
    const TScopeExit done([this, ignoring] { FIgnoreRecordChange = ignoring; });
    OpenZones(*FDOZone, ACountryID);
    InsertNone(*FDOZone, QStringLiteral("zone_id"));
    FZonesOf = ACountryID;
    // Row 0 is the inserted "none" row, so a newly read country starts without a zone until the
    // user picks one.
    if (FZonesView->gridModel().rowCount() > 0)
        FZonesView->SetFocusedRow(0);
}

bool TfmCountryAndZone::Locate(TTbGridDBTableView* AView, const QString& AField, int AId)
{
    const int row = static_cast<int>(AView->GetGridViewDataRecords(AField).indexOf(AId));
    if (row < 0)
        return false;
    AView->SetFocusedRow(row);
    return true;
}

void TfmCountryAndZone::FormatResult()
{
    try {
        // A list without a focused row yields an empty QVariant, which reads as an empty text and
        // id 0 below.
        const auto focused = [](TTbGridDBTableView* AView, const QString& AField) {
            const int row = AView->FocusedRow();
            return row >= 0 ? AView->gridModel().value(row, AField) : QVariant();
        };
        FCountry = focused(FCountriesView, QStringLiteral("name")).toString();
        // Must be set before the comparison with FZonesOf, which decides whether the zone rows
        // belong to the focused country.
        FCountryID = focused(FCountriesView, QStringLiteral("country_id")).toInt();
        // Zones of another country than the focused one count as none.
        const bool zones = FZonesOf == FCountryID && FZonesOf > 0;
        FZone =
            zones ? focused(FZonesView, QStringLiteral("name")).toString() : QStringLiteral("none");
        FZoneID = zones ? focused(FZonesView, QStringLiteral("zone_id")).toInt() : 0;
        if (FZone.isEmpty())
            FZone = QStringLiteral("none");
        FCountryLabel->setText(u' ' + FCountry);
        FZoneLabel->setText(u' ' + FZone);
        // "Canada" with zone "Ontario" gives "Canada, Ontario"; with zone id 0 it gives "Canada".
        // Passing both texts to one arg() call replaces the markers in a single pass, so a percent
        // sign inside a name is left alone.
        FCountryZone = FZoneID == 0 ? FCountry : QStringLiteral("%1, %2").arg(FCountry, FZone);
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TfmCountryAndZone.FormatResult"));
    }
}

void TfmCountryAndZone::ResetResult()
{
    // Touches the labels alone; the ids and texts held in the fields stay as they were.
    FCountryLabel->setText(kNone);
    FZoneLabel->setText(kNone);
}

QString TfmCountryAndZone::ResultText() const
{
    return FCountryLabel->text() + u'|' + FZoneLabel->text();
}

void TfmCountryAndZone::ZoneDoubleClicked()
{
    // Takes the focused rows at once instead of waiting for a running timer, so the result fields
    // are filled before the dialog closes.
    FormatResult();
    SetModalResult(mrOk);
}

}  // namespace tb
