/*
 * Helpers for saving shop records: deletes guarded by the known table structure, a jump to a row
 * by id, and conversion of changed values before they are stored. The deletes fill the shared
 * change operator and commit it at once. Image values pass through ShopImageValue, which uploads
 * local files, and text passes through EscapeShopHtml.
 */
#include "ui/OCModelEditDataBase.h"

#include "db/DatabaseInfo.h"
#include "foundation/Exception.h"
#include "platform/dataset/DataField.h"
#include "ui/ImageTransfer.h"

namespace tb {

// Also false when no database information is there, so the deletes below then do nothing.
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
    dco.New(this);
    dco.SetKind(TUpdateKind::ukDelete);
    dco.SetTable(ATable);
    dco.AddID(AField, AValue, OneIdCondition());
    CommitCurrentChange();
}

// A blank list returns early, leaving no delete without ids to be committed.
void TOCModelEditDataBase::DeleteByField(
    const QString& ATable, const QString& AField, const QString& AValues)
{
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

// The index is made on the first call and rebuilt on later ones, as the rows may have changed in
// between. If it finds nothing, the dataset's own search has the last word.
bool TModelEditDataBaseSecondaryOpenCart::GoToId(const QVariant& AId)
{
    TDataSet& data = DataSet().Data();
    if (!data.isOpen())
        return false;
    if (!FInstantLocate)
        FInstantLocate = std::make_unique<TInstantLocate>(&data, true, QStringList{IdFieldName()});
    else
        FInstantLocate->ReBuild();
    return FInstantLocate->InstantLocate({AId.toString()}, true)
        || data.locate(IdFieldName(), AId, {});
}

// FindChange is expected to make the field's change the current one. An empty value is left alone,
// so a picture can be cleared, and if ShopImageValue throws, NewValue keeps its old content.
void UploadChangedImage(
    TDataChangeOperator& AChange, const QString& AFieldName, const QString& AFtpPrefix)
{
    if (!AChange.FindChange(AFieldName))
        return;
    TFieldChange* change = AChange.CurrentChange();
    const QString value = change->NewValue.toString().trimmed();
    if (!value.isEmpty())
        change->NewValue = ShopImageValue(value, AFtpPrefix);
}

// A local file is uploaded and the name the service reports is returned; any other value must pass
// SafeImageName. Failures throw, so the caller never receives an unusable name.
QString ShopImageValue(const QString& AValue, const QString& AFtpPrefix)
{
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

// Works in one pass, so the ampersands it writes are not escaped again. A second call would do so:
// a < b gives a &lt; b, then a &amp;lt; b.
QString EscapeShopHtml(const QString& AText)
{
    QString out;
    out.reserve(AText.size());
    for (const QChar c : AText) {
        switch (c.unicode()) {
        case u'"':
            out += QStringLiteral("&quot;");
            break;
        case u'&':
            out += QStringLiteral("&amp;");
            break;
        case u'<':
            out += QStringLiteral("&lt;");
            break;
        case u'>':
            out += QStringLiteral("&gt;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Only string values are touched, so numbers keep their type. Call it once per change, since
// escaping repeats.
void EscapeChangedValues(TDataChangeOperator& AChange, const QStringList& AFieldNames)
{
    for (TFieldChange& change : AChange.Item.Changes)
        if (AFieldNames.contains(change.Field) && change.NewValue.typeId() == QMetaType::QString)
            change.NewValue = EscapeShopHtml(change.NewValue.toString());
}

}  // namespace tb
