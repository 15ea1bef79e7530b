#pragma once
// TEditorCustomerGroup: the editor of the customers window's group list:
// "Data" with the name and description per store language, "Content" with
// the approval and the sort order. A group that customers are in, or the
// shop's default group, is not deleted: the editor says why.
// Thread: main thread.

#include "foundation/UserRights.h"
#include "shopmodel/ModelEditDataCustomer.h"
#include "shopmodel/ModelEditDataCustomerGroup.h"
#include "ui/EditorBrantle.h"

namespace tb {

// The texts of a refused delete of customer groups.
QString CustomerGroupInUseText();
QString DefaultCustomerGroupText();

class TEditorCustomerGroup : public TOCEditor<TModelEditDataCustomerGroup> {
    Q_OBJECT

public:
    using TOCEditor::TOCEditor;
    QString ClassName() const override { return QStringLiteral("TEditorCustomerGroup"); }
    // The Content tab's grid, and the Data tab's grid of a language.
    TFrameSharedEditorVerticalGridBrantle* ContentFrame() const { return FContent; }
    TFrameSharedEditorVerticalGridBrantle* LanguageFrame(const QVariant& ALanguage) const;
    // The text of the last refused delete (empty when it was allowed).
    const QString& DeleteRefusal() const { return FDeleteRefusal; }

protected:
    void CreateTabs() override;
    void InitTab(TEditorTabSheet* ATab) override;
    void InitLanguageTabs(const QVariant& ALanguage, const QList<TEditorTabSheet*>& ATabs) override;
    bool CanDelete(bool ASilent) override;
    TEntityChanges GetPostEntityChanges() const override;
    TEntityChanges GetDeleteEntityChanges() const override;
    int GetUserAccessPermissionId() override { return kCustomerRight; }
    QString CaptionInfo() override { return QStringLiteral("Edit Customer Group"); }

private:
    TFrameSharedEditorVerticalGridBrantle* FContent = nullptr;
    QHash<QString, TFrameSharedEditorVerticalGridBrantle*> FLanguageFrames;
    QString FDeleteRefusal;
};

}  // namespace tb
