#pragma once
// TModelGetDataManufacturer: the shop's manufacturers as their list shows
// them: id, name, logo (as the thumbnail field), SEO keyword and sort order.
// Thread: main thread.

#include "shopmodel/ModelGetDataWithUrlAlias.h"

namespace tb {

class TModelGetDataManufacturer : public TModelGetDataWithUrlAlias {
public:
    explicit TModelGetDataManufacturer(QObject* AOwner = nullptr);

protected:
    QString GetMainTableName() const override { return ci().tnManufacturer(); }
    QString GetIdFieldName() const override { return ci().fnManufacturer_ManufacturerId(); }
    QString GetImageFieldName() const override { return ci().fnManufacturer_Image(); }
};

}  // namespace tb
