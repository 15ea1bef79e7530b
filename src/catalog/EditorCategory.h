#pragma once
// The category editor, beside the category tree: per language the name and
// meta texts (General > Main) and the description (General > Description,
// its HTML editor made the first time the tab shows); the parent, picture,
// flags, sort order and status (Data); the linked filters (Filters); from
// 3.0 on the keywords per store and language (SEO); the layout per store
// (Design) and the stores (Stores). Several categories are edited at once
// like one. After a post it publishes kEntityChangeCategory (the category
// paths of moved categories are rebuilt on it).
// Thread: main thread.

#include "catalog/CatalogEditorParts.h"
#include "catalog/HelperEditPropCategory.h"
#include "foundation/UserRights.h"
#include "shopmodel/ModelEditDataCategory.h"
#include "ui/EditorBrantle.h"

namespace tb {

class TFrameEditorCategoryFilter;

// The parent-category popup of the Data tab, with a "Make Root" button
// beside it that makes the category a top-level one.
class TTbPopupEditPropertiesCategoryParent : public TTbPopupEditPropertiesCategory {
public:
    QWidget* createEditor(QWidget* AParent) const override;
    void setEditorValue(QWidget* AEditor, const QVariant& AValue) const override;
    QVariant editorValue(QWidget* AEditor) const override;
    // What "Make Root" does beside setting the editor's value to 0.
    std::function<void()> OnMakeRoot;
};

class TEditorCategory : public TOCEditor<TModelEditDataCategory> {
    Q_OBJECT

public:
    using TOCEditor::TOCEditor;
    ~TEditorCategory() override;
    QString ClassName() const override { return QStringLiteral("TEditorCategory"); }

    TFrameSharedEditorVerticalGridBrantle* DataFrame() const { return FData; }
    TFrameSharedEditorVerticalGridBrantle* MainFrame(const QVariant& ALanguage) const
    {
        return FMainFrames.value(ALanguage.toString());
    }
    TEditorTabSheet* DescriptionTab(const QVariant& ALanguage) const
    {
        return FDescriptionTabs.value(ALanguage.toString());
    }
    TLazyHtmlFrames* LangHtmlFrames() const { return FLangHtmlFrames.get(); }
    TFrameEditorCategoryFilter* FiltersFrame() const { return FFilters; }
    THelperEditPropCategory* ParentHelper() const { return FParentHelper; }
    // Makes the edited categories top-level ones (the Data tab's "Make Root").
    void MakeRoot();

protected:
    void CreateTabs() override;
    void InitTab(TEditorTabSheet* ATab) override;
    void InitLanguageTabs(const QVariant& ALanguage, const QList<TEditorTabSheet*>& ATabs) override;
    void FinalizeEditor() override;
    void AfterPostChanges() override;
    void AfterApplyChanges() override;
    void LoadImageOfSingleRecord() override;
    int GetUserAccessPermissionId() override { return kCategoryRight; }
    QString CaptionInfo() override { return QStringLiteral("Edit Category"); }

private:
    TFrameSharedEditorVerticalGridBrantle* FData = nullptr;
    TFrameEditorCategoryFilter* FFilters = nullptr;
    std::unique_ptr<TLazyHtmlFrames> FLangHtmlFrames;
    THelperEditPropCategory* FParentHelper = nullptr;
    QHash<QString, TFrameSharedEditorVerticalGridBrantle*> FMainFrames;
    QHash<QString, TEditorTabSheet*> FDescriptionTabs;
};

}  // namespace tb
