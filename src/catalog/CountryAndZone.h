#pragma once
// The country and zone picker of a customer's address: the shop's countries
// in one list and the zones of the focused country in the other, each
// headed by "none" (id 0). Moving in a list settles after a second (the
// zones of a country are read then); a double click on a zone takes it.
// The result is the chosen ids and the text the address list shows:
// "Country, Zone", or the country alone when the zone is "none".
// Thread: main thread.

#include "app/DialogBase.h"

#include <QtCore/QTimer>

#include <memory>

class QLabel;

namespace tb {

class TDataOperator;
class TDataSetRowSource;
class TTbGridDBTableView;

class TfmCountryAndZone : public TfmDialogBase {
    Q_OBJECT

public:
    TfmCountryAndZone(QWidget* AOwner, int ACountryID, int AZoneID);
    ~TfmCountryAndZone() override;

    bool Initialize() override;

    int CountryID() const { return FCountryID; }
    int ZoneID() const { return FZoneID; }
    const QString& CountryZone() const { return FCountryZone; }
    const QString& Country() const { return FCountry; }
    const QString& Zone() const { return FZone; }

    TTbGridDBTableView* Countries() const { return FCountriesView; }
    TTbGridDBTableView* Zones() const { return FZonesView; }
    // The zone list's rows belong to this country (0: none read yet).
    int ZonesOfCountry() const { return FZonesOf; }
    // The result labels' text.
    QString ResultText() const;
    // What a double click on a zone does: takes the focused rows and closes with OK.
    void ZoneDoubleClicked();

private:
    void LoadZones(int ACountryID);
    void FormatResult();
    void ResetResult();
    static bool Locate(TTbGridDBTableView* AView, const QString& AField, int AId);

    int FCountryID;
    int FZoneID;
    QString FCountryZone;
    QString FCountry;
    QString FZone;
    int FZonesOf = 0;
    bool FIgnoreRecordChange = false;
    std::unique_ptr<TDataOperator> FDOCountries;
    std::unique_ptr<TDataOperator> FDOZone;
    std::unique_ptr<TDataSetRowSource> FCountryRows;
    std::unique_ptr<TDataSetRowSource> FZoneRows;
    TTbGridDBTableView* FCountriesView;
    TTbGridDBTableView* FZonesView;
    QLabel* FCountryLabel;
    QLabel* FZoneLabel;
    QTimer tmrOnCountryChange;
    QTimer tmrOnZoneChange;
};

}  // namespace tb
