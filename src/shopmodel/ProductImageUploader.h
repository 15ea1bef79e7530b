#pragma once
// What the product writers ask before they write an image name that an
// import file gave: the uploader puts the picture into the shop's image
// folder (or refuses it) and answers the name the shop is to store. The
// import engine implements it over the file-transfer service and sets it
// on the product and option-value edit models for a run with uploads on.
// Thread: the models'.

#include "model/ObjectInfo.h"

#include <QtCore/QList>
#include <QtCore/QString>

namespace tb {

class IProductImageUploader {
public:
    virtual ~IProductImageUploader() = default;
    // True with the shop image name to store for AValue (the value itself
    // when nothing was to be uploaded); false when the value must not be
    // written at all (the uploader keeps the reason for its log).
    virtual bool ShopImageName(const QString& AValue, QString& AShopName) = 0;
};

// Puts the "image" values of the table's records through the uploader: a
// record of the image column (the product's, the option value's) or a new
// detail row holding an "image" pair (product_image) gets the shop's name;
// a refused value leaves the record out, so nothing of it is written.
void UploadImageChanges(
    QList<TObjectInfo>& AChanges, const QString& ATable, IProductImageUploader& AUploader);

}  // namespace tb
