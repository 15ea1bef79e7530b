#pragma once
// TModelGetDataWithUrlAlias: the read model of a catalogue list whose rows
// carry the entity's SEO keyword as the field "keyword". Shops before 3.0
// keep one keyword per entity in url_alias; from 3.0 on the keywords lie in
// seo_url, one per store and language, and the list shows the one of the
// active store (the default store when none is chosen) in the current
// language. The field "DF_ThumbImagePreview" reads the main table's image
// column, for the list's thumbnail column.
// Thread: main thread.

#include "model/OCModelGetDataBase.h"

namespace tb {

class TModelGetDataWithUrlAlias : public TOCModelGetDataBase {
public:
    using TOCModelGetDataBase::TOCModelGetDataBase;

    static QString KeywordField() { return QStringLiteral("keyword"); }

protected:
    QString GetFieldExpression(TSelectSQLBuilder& ABuilder, const QString& AField) override;
    // The keyword too: the shop keeps it escaped.
    bool IsShopTextField(const QString& AField) const override;
    // The main-table column shown as the thumbnail; empty for none.
    virtual QString GetImageFieldName() const { return QStringLiteral("image"); }

private:
    QString KeywordExpression(TSelectSQLBuilder& ABuilder);
};

}  // namespace tb
