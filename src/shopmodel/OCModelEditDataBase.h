#pragma once
// The shop's edit-model bases: TOCModelEditDataBase (the shop connection
// information, memo columns shown as text, deletes of related rows by a
// column's value) and TModelEditDataBaseSecondaryOpenCart, the base of child
// models that move to a row by its id. Beside them the two helpers shop
// models call while they prepare changes for a post: the upload of a changed
// picture and the HTML escaping of changed texts.
// Thread: main thread.

#include "db/InstantLocate.h"
#include "model/OCConnectionInfo.h"
#include "model/SharedModelEditDataBase.h"

#include <memory>

namespace tb {

class TOCModelEditDataBase : public TSharedModelEditDataBase {
public:
    TOCConnectionInfo& ci() const { return dynamic_cast<TOCConnectionInfo&>(*Fci); }

    // Queue the delete of the rows of ATable whose AField is AValue (or one
    // of the comma-separated whole numbers of AValues); nothing when the
    // table lacks the column.
    void DeleteByFieldValue(const QString& ATable, const QString& AField, int AValue);
    void DeleteByField(const QString& ATable, const QString& AField, const QString& AValues);

protected:
    using TSharedModelEditDataBase::TSharedModelEditDataBase;
    bool TableHasField(const QString& ATable, const QString& AField) const;
};

class TModelEditDataBaseSecondaryOpenCart : public TOCModelEditDataBase {
public:
    ~TModelEditDataBaseSecondaryOpenCart() override;
    // Moves the dataset to the loaded row of that id; false when none has it.
    bool GoToId(const QVariant& AId);

protected:
    using TOCModelEditDataBase::TOCModelEditDataBase;
    // Child rows are loaded as they are: no automatic empty row.
    void PrepareEditRecord() override { }

private:
    std::unique_ptr<TInstantLocate> FInstantLocate;
};

// The ids of the store languages in the list's order; a language whose id is
// no number has no description rows and is left out.
QList<int> StoreLanguageIds(IStoreLanguages* ALanguages);

// Each change of AChange to a language column of ANameField (by the store
// languages' field-name rule) becomes an insert-or-update of that language's
// row of ADescriptionTable, keyed by AIdField = AId and ALanguageField,
// committed beside AChange with AExtra written into it as well; a language
// column of another field, and a damaged one, is written nowhere; every
// other change stays on AChange. Nothing is split off for a null AId.
void SplitLanguageChanges(TDataChangeOperator& AChange, const IStoreLanguages* ALanguages,
    TChangeSender ASender, const QString& ADescriptionTable, const QString& AIdField,
    const QVariant& AId, const QString& ALanguageField, const QString& ANameField,
    const QList<TFieldChange>& AExtra = {});

// When AChange changes AFieldName to a local picture file, the file goes to
// the shop's image folder under "catalog/" + AFtpPrefix and the change
// stores the shop image name instead. A value that is no safe shop image
// name (absolute, "..") and no file that can be uploaded is refused with an
// Exception: no local path is ever written to the shop.
void UploadChangedImage(
    TDataChangeOperator& AChange, const QString& AFieldName, const QString& AFtpPrefix);
// The same for one new value of a picture field: what the shop stores for
// it (empty stays empty).
QString ShopImageValue(const QString& AValue, const QString& AFtpPrefix);

}  // namespace tb
