/*
 * Gives the shop's edit models their shared tools: deletes of related rows, moves to a row by id,
 * and the preparation of changes before a post. Deletes and split-off language rows are not run
 * here but committed to the changes manager as separate changes. The picture functions turn a
 * field's new value into the name the shop stores, and throw when that is impossible.
 */
#include "shopmodel/OCModelEditDataBase.h"

#include "db/DatabaseInfo.h"
#include "foundation/Exception.h"
#include "model/ModelInterfaces.h"
#include "model/ShopText.h"
#include "platform/dataset/DataField.h"
#include "shopmodel/ImageTransfer.h"

namespace tb {

// Also false when no database information is loaded, so the deletes below then do nothing.
bool TOCModelEditDataBase::TableHasField(const QString& ATable, const QString& AField) const
{
    const TTableInfos* table = ci().dbi() ? ci().dbi()->GetTableWP(ATable) : nullptr;
    return table != nullptr && table->FieldExist(AField);
}

void TOCModelEditDataBase::DeleteByFieldValue(
    const QString& ATable, const QString& AField, int AValue)
{
    if (!TableHasField(ATable, AField))
        return;
    TDataChangeOperator& dco = cm().dco();
    // The manager's one operator is shared: New starts a fresh change, and it must be filled
    // completely before the commit.
    dco.New(this);
    dco.SetKind(TUpdateKind::ukDelete);
    dco.SetTable(ATable);
    dco.AddID(AField, AValue, OneIdCondition());
    CommitCurrentChange();
}

void TOCModelEditDataBase::DeleteByField(
    const QString& ATable, const QString& AField, const QString& AValues)
{
    // A blank list is turned away, since it names no row to delete.
    if (!TableHasField(ATable, AField) || AValues.trimmed().isEmpty())
        return;
    TDataChangeOperator& dco = cm().dco();
    dco.New(this);
    dco.SetKind(TUpdateKind::ukDelete);
    dco.SetTable(ATable);
    // The applier lets only whole numbers stand outside quotes.
    dco.AddID(AField, AValues, IdListCondition());
    CommitCurrentChange();
}

TModelEditDataBaseSecondaryOpenCart::~TModelEditDataBaseSecondaryOpenCart() = default;

bool TModelEditDataBaseSecondaryOpenCart::GoToId(const QVariant& AId)
{
    TDataSet& data = DataSet().Data();
    if (!data.isOpen())
        return false;
    // The locator is built on first use and rebuilt on every later call, because rows may have
    // changed in between.
    if (!FInstantLocate)
        FInstantLocate = std::make_unique<TInstantLocate>(&data, true, QStringList{IdFieldName()});
    else
        FInstantLocate->ReBuild();
    // The fast search compares the id as text; the dataset's own locate is tried when that finds
    // nothing.
    return FInstantLocate->InstantLocate({AId.toString()}, true)
        || data.locate(IdFieldName(), AId, {});
}

QList<int> StoreLanguageIds(IStoreLanguages* ALanguages)
{
    QList<int> ids;
    if (ALanguages == nullptr)
        return ids;
    // This moves the list's own cursor, which ends on the first language and not where the caller
    // had it.
    for (ALanguages->First(); !ALanguages->GetEof(); ALanguages->Next()) {
        bool ok = false;
        const int id = ALanguages->GetId().toInt(&ok);
        if (ok && id >= 0)
            ids.append(id);
    }
    ALanguages->First();
    return ids;
}

void SplitLanguageChanges(TDataChangeOperator& AChange, const IStoreLanguages* ALanguages,
    TChangeSender ASender, const QString& ADescriptionTable, const QString& AIdField,
    const QVariant& AId, const QString& ALanguageField, const QString& ANameField,
    const QList<TFieldChange>& AExtra)
{
    if (ALanguages == nullptr)
        return;
    QList<TFieldChange> kept;
    for (const TFieldChange& change : std::as_const(AChange.Item.Changes)) {
        QString field = change.Field;
        QVariant language;
        // The call strips the language from the field name and returns it separately. On failure a
        // null language marks an ordinary column, which stays on the change; any other value marks
        // a damaged one.
        if (!ALanguages->ExtractFieldName(field, language)) {
            if (language.isNull())
                kept.append(change);
            continue;  // a damaged language column is written nowhere
        }
        if (field != ANameField || AId.isNull())
            continue;
        // The row has an operator of its own, so AChange is not disturbed while its list is being
        // read.
        TDataChangeOperator row;
        row.New(ASender);
        row.SetKind(TUpdateKind::ukInsert);
        row.SetTable(ADescriptionTable);
        row.AddFlag(dcfOnKeyDublicateUpdate);
        row.AddID(AIdField, AId, OneIdCondition());
        row.AddID(ALanguageField, language, OneIdCondition());
        row.AddChange(ANameField, change.OldValue, change.NewValue);
        for (const TFieldChange& extra : AExtra)
            row.AddChange(extra);
        if (AChange.ChangesManager())
            AChange.ChangesManager()->Commit(row.Item);
    }
    // The list is replaced only after the loop, which still iterates over the old one.
    AChange.Item.Changes = kept;
}

void UploadChangedImage(
    TDataChangeOperator& AChange, const QString& AFieldName, const QString& AFtpPrefix)
{
    if (!AChange.FindChange(AFieldName))
        return;
    TFieldChange* change = AChange.CurrentChange();
    const QString value = change->NewValue.toString().trimmed();
    // An emptied picture field keeps its new value as it is, so a picture can be removed.
    if (!value.isEmpty())
        change->NewValue = ShopImageValue(value, AFtpPrefix);
}

QString ShopImageValue(const QString& AValue, const QString& AFtpPrefix)
{
    // Three cases: empty text is returned as it is, a local file is uploaded and replaced by the
    // name the service reports, and anything else must pass as a shop image name.
    const QString value = AValue.trimmed();
    if (value.isEmpty())
        return value;
    if (IsLocalImageFile(value)) {
        IImageTransferService* service = ImageTransferService();
        if (service == nullptr)
            throw Exception(QStringLiteral(
                "The picture cannot be uploaded: the shop's file transfer is not set up."));
        QString name;
        QString error;
        // The service's own message is preferred, and the general one with the file name is used
        // when it gives none.
        if (!service->UploadImage(value, AFtpPrefix, name, error))
            throw Exception(error.isEmpty()
                    ? QStringLiteral("The picture \"%1\" could not be uploaded.").arg(value)
                    : error);
        return name;
    }
    const QString safe = SafeImageName(value);
    if (safe.isEmpty())
        throw Exception(
            QStringLiteral("\"%1\" is no picture of the shop's image folder.").arg(value));
    return safe;
}

}  // namespace tb
