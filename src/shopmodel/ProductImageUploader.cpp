/*
 * Filters a list of change records in place before they are written, replacing picture names with
 * those the uploader answers. A record's Name decides its path: the image column is handled
 * directly, while a numeric name marks a detail row whose array is searched for image pairs. A
 * refusal drops the whole record, not just its picture.
 */
#include "shopmodel/ProductImageUploader.h"

namespace tb {

namespace {

const QString kImageField = QStringLiteral("image");

// False when the row's image was refused.
bool UploadRowImage(TObjectInfo& AChange, IProductImageUploader& AUploader)
{
    // The row is a flat array of name, value, name, value, hence the step of two.
    QStringList pairs = TObjectInfoOperator::ConvertValueToArray(AChange.NewValue);
    for (qsizetype i = 0; i + 1 < pairs.size(); i += 2) {
        if (pairs.at(i) != kImageField || pairs.at(i + 1).trimmed().isEmpty())
            continue;
        QString name;
        if (!AUploader.ShopImageName(pairs.at(i + 1), name))
            return false;
        pairs[i + 1] = name;
    }
    AChange.NewValue = TObjectInfoOperator::ConvertArrayToValue(pairs);
    return true;
}

}  // namespace

void UploadImageChanges(
    QList<TObjectInfo>& AChanges, const QString& ATable, IProductImageUploader& AUploader)
{
    const auto keep = [&](TObjectInfo& AChange) {
        if (AChange.Table != ATable)
            return true;
        if (AChange.Name == kImageField) {
            // Clearing the picture uploads nothing.
            QString name;
            if (AChange.NewValue.trimmed().isEmpty())
                return true;
            if (!AUploader.ShopImageName(AChange.NewValue, name))
                return false;
            AChange.NewValue = name;
            return true;
        }
        // A detail row: new ("-1") or changed (its id); "-2" deletes one.
        bool isRow = false;
        const int row = AChange.Name.toInt(&isRow);
        return !isRow || row == -2 || UploadRowImage(AChange, AUploader);
    };
    // The index stays put after a removal, because removeAt moves the next record into that place.
    for (qsizetype i = 0; i < AChanges.size();)
        if (keep(AChanges[i]))
            ++i;
        else
            AChanges.removeAt(i);
}

}  // namespace tb
