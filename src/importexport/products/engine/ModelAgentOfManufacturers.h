#pragma once
// The manufacturer an import file names, turned into the shop's
// manufacturer_id; a missing one is created when allowed, as the shop's admin
// creates it: the manufacturer row (the name in the form the shop stores it,
// no image, sort order 0) and its manufacturer_to_store row for the default
// store, so the storefront shows it; no SEO row, as the admin writes none
// without a keyword. The id is the one the server gives the INSERT. A creation that fails gives -1
// and leaves a warning for the caller's log; nothing of it is remembered.
//
// Names are compared exactly (letter case counts, surrounding blanks do
// not) with the stored names read back as typed (model/ShopText.h); a blank
// name gives -1.
//
// BeginRow / DropRowEntries: as for the category resolver, the manufacturers
// created for an import row that was rejected are taken out of the shop
// again and forgotten, unless a later row has used them already.
// Thread: the connection's.

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace tb {

class TTbConnection;

class TModelAgentOfManufacturers {
public:
    // Reads the shop's manufacturers (when two share a name, the later row
    // wins). Creation is off until SetNeedCreate.
    explicit TModelAgentOfManufacturers(TTbConnection& AConnection);

    bool NeedCreate() const { return FNeedCreate; }
    void SetNeedCreate(bool AValue) { FNeedCreate = AValue; }

    // -1 for a blank name, or when it is unknown and may not (or could not)
    // be created.
    int GetManufacturerIDByName(const QString& AName);

    // Any number that names the row (its line for instance).
    void BeginRow(int ARow);
    void DropRowEntries(int ARow);

    // Warnings since the last call, for the caller to log with its row.
    QStringList TakeWarnings();

private:
    int CreateManufacturer(const QString& AName);

    TTbConnection& FConnection;
    QHash<QString, int> FMap;  // name as typed to id
    bool FNeedCreate = false;
    int FRow = -1;
    QHash<QString, int> FCreatedForRow;  // name to row, until another row uses it
    QStringList FWarnings;
};

}  // namespace tb
