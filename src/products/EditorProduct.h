#pragma once
// TEditorProduct: the editor of the product window, the part where the
// products selected in the product list are edited. Its tabs: General (one
// sub-tab per store language: name, meta title and texts, tags, and the
// description, whose editor is made the first time its tab is shown), Data
// (the product table's fields, with an "Additional Fields" category for the
// shop's own extra columns), Categories, Attribute, Filters, Option,
// Discount, Special, Image, Reward Points, Downloads, Related Products, SEO
// (shops from 3.0 on; before that the keyword is a Data row), Design and
// Stores. Before a post the names and meta titles of languages left empty
// take the current language's. After a post it announces the change (105)
// and shows the product's image again. It also carries the drop of the
// edited products on a category (assign or move).
// Thread: main thread.

#include "foundation/IntList.h"
#include "foundation/UserRights.h"
#include "products/ProductDnDOptions.h"
#include "shopmodel/ModelEditDataProduct.h"
#include "ui/EditorBrantle.h"

#include <QtCore/QHash>
#include <QtCore/QPointer>

#include <functional>

namespace tb {

class TFrameHtmlEditorBrantle;
class TFrameEditorProductCategory;
class TFrameEditorProductAttribute;
class TFrameEditorProductFilter;
class TFrameEditorProductOptions;
class TFrameEditorProductDiscount;
class TFrameEditorProductSpecial;
class TFrameEditorProductImages;
class TFrameEditorProductReward;
class TFrameEditorProductDownload;
class TFrameEditorProductRelated;
class TFrameEditorEntitySEO;
class TFrameEditorEntityLayout;
class TFrameEditorEntityStore;

class TEditorProduct : public TOCEditor<TModelEditDataProduct> {
    Q_OBJECT

public:
    using TOCEditor::TOCEditor;
    ~TEditorProduct() override;
    QString ClassName() const override { return QStringLiteral("TEditorProduct"); }

    // Activates the "Special" tab.
    void EditSpecials();
    // The categories selected in the window's category tree, which a new
    // product is put into (not owned; may be null).
    void LinkCategories(const TIntList* AIds) { Model().Link(AIds); }

    // The edited products dropped on a category: after the user's choice
    // (Assign: the category as well, Move: the category only) their links
    // are written at once and kEntityChangeProductCategories is announced.
    // False when nothing changed.
    // Throws EUserAccessDenied without the right to edit products.
    bool DropOnCategory(int ACategoryId);

    TEditorTabSheet* Tab(const QString& AObjectName) const;
    TFrameSharedEditorVerticalGridBrantle* DataFrame() const { return FDataFrame; }
    TFrameSharedEditorVerticalGridBrantle* LanguageFrame(int ALanguageId) const
    {
        return FLanguageFrames.value(ALanguageId);
    }
    // Null until the language's tab was shown.
    TFrameHtmlEditorBrantle* HtmlFrame(int ALanguageId) const
    {
        return FHtmlFrames.value(ALanguageId);
    }
    TFrameEditorProductCategory* CategoryFrame() const { return FCategoryFrame; }
    TFrameEditorProductAttribute* AttributeFrame() const { return FAttributeFrame; }
    TFrameEditorProductFilter* FilterFrame() const { return FFilterFrame; }
    TFrameEditorProductOptions* OptionsFrame() const { return FOptionsFrame; }
    TFrameEditorProductDiscount* DiscountFrame() const { return FDiscountFrame; }
    TFrameEditorProductSpecial* SpecialFrame() const { return FSpecialFrame; }
    TFrameEditorProductImages* ImagesFrame() const { return FImagesFrame; }
    TFrameEditorProductReward* RewardFrame() const { return FRewardFrame; }
    TFrameEditorProductDownload* DownloadFrame() const { return FDownloadFrame; }
    TFrameEditorProductRelated* RelatedFrame() const { return FRelatedFrame; }
    TFrameEditorEntitySEO* SeoFrame() const { return FSeoFrame; }
    TFrameEditorEntityLayout* LayoutFrame() const { return FLayoutFrame; }
    TFrameEditorEntityStore* StoreFrame() const { return FStoreFrame; }

protected:
    int GetUserAccessPermissionId() override { return kProductRight; }
    QString CaptionInfo() override { return QStringLiteral("Edit Product"); }
    void BeforeApplyChanges() override;
    void AfterApplyChanges() override;
    void LoadImageOfSingleRecord() override;
    void CreateTabs() override;
    void FinalizeEditor() override;
    void InitTab(TEditorTabSheet* ATab) override;
    void InitLanguageTabs(const QVariant& ALanguage, const QList<TEditorTabSheet*>& ATabs) override;
    void AfterPostChanges() override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void CreateHtmlEditor(TEditorTabSheet* ATab, TModelEditDataProductLang* AModel);
    void AddAdditionalFields();

    TEditorTabSheet* FSpecialPricesTS = nullptr;
    // Language tabs whose description editor is not made yet.
    QHash<TEditorTabSheet*, TModelEditDataProductLang*> FLangHtmlFrames;
    QHash<int, TFrameSharedEditorVerticalGridBrantle*> FLanguageFrames;
    QHash<int, TFrameHtmlEditorBrantle*> FHtmlFrames;
    TFrameSharedEditorVerticalGridBrantle* FDataFrame = nullptr;
    TFrameEditorProductCategory* FCategoryFrame = nullptr;
    TFrameEditorProductAttribute* FAttributeFrame = nullptr;
    TFrameEditorProductFilter* FFilterFrame = nullptr;
    TFrameEditorProductOptions* FOptionsFrame = nullptr;
    TFrameEditorProductDiscount* FDiscountFrame = nullptr;
    TFrameEditorProductSpecial* FSpecialFrame = nullptr;
    TFrameEditorProductImages* FImagesFrame = nullptr;
    TFrameEditorProductReward* FRewardFrame = nullptr;
    TFrameEditorProductDownload* FDownloadFrame = nullptr;
    TFrameEditorProductRelated* FRelatedFrame = nullptr;
    TFrameEditorEntitySEO* FSeoFrame = nullptr;
    TFrameEditorEntityLayout* FLayoutFrame = nullptr;
    TFrameEditorEntityStore* FStoreFrame = nullptr;
};

}  // namespace tb
