/*
 * Builds the two tabs of the customer group editor and decides whether the selected groups may be
 * deleted. CreateTabs makes the sheets, InitLanguageTabs puts a grid on the sheet of one language
 * and files it in FLanguageFrames, and InitTab fills the content sheet. CanDelete asks the model
 * about the selected ids and leaves the reason in FDeleteRefusal, so it can still be read after a
 * silent refusal.
 */
#include "catalog/EditorCustomerGroup.h"

#include "app/MessageDialogs.h"
#include "app/StringConstants.h"
#include "catalog/CustomerLookups.h"
#include "model/EntityChangeKinds.h"
#include "ui/EditPropertyClasses.h"

namespace tb {

QString CustomerGroupInUseText()
{
    return GetStringConstant(
        QStringLiteral(
            "cvThisCustomerGroupCannotBeDeletedAsItIsCurrentlyAssignedToOneOrMoreCustomers"),
        QStringLiteral("Selected customer group(s) cannot be deleted as one of them is currently "
                       "assigned to one or more customers!"));
}

QString DefaultCustomerGroupText()
{
    return QStringLiteral("Selected customer group(s) cannot be deleted as one of them is the "
                          "shop's default customer group!");
}

TFrameSharedEditorVerticalGridBrantle* TEditorCustomerGroup::LanguageFrame(
    const QVariant& ALanguage) const
{
    // The key is the language's text, so the number 1 and the text "1" find the same grid. A
    // language without a grid gives a null pointer.
    return FLanguageFrames.value(ALanguage.toString());
}

void TEditorCustomerGroup::CreateTabs()
{
    TEditorTabSheet* data =
        AddLanguageTabs(QStringLiteral("Data"), QStringLiteral("si_flags_16_png"), 1);
    data->setObjectName(QStringLiteral("tsData"));
    TEditorTabSheet* content =
        AddEntityTab(QStringLiteral("Content"), QStringLiteral("si_table_16_png"));
    content->setObjectName(QStringLiteral("tsContent"));
    TabPosition(QTabWidget::North);
}

void TEditorCustomerGroup::InitLanguageTabs(
    const QVariant& ALanguage, const QList<TEditorTabSheet*>& ATabs)
{
    TOCEditor::InitLanguageTabs(ALanguage, ATabs);
    TModelEditDataCustomerGroupLang* language = Model().LanguageModel(ALanguage);
    // Without a model or a sheet the language gets no grid, and LanguageFrame gives null for it.
    if (language == nullptr || ATabs.isEmpty())
        return;
    TFrameSharedEditorVerticalGridBrantle* frame = AddVerticalGridFrame(
        ATabs.first(), *language, [](TSharedModelEditDataBase& AModel, QWidget* AParent) {
            return new TFrameSharedEditorVerticalGridBrantle(AModel, AParent);
        });
    // The language's text keeps the object names apart: language 2 gives "DataFrame2".
    frame->setObjectName(QStringLiteral("DataFrame") + ALanguage.toString());
    frame->CreateFieldRow(
        nullptr, ci().fnCustomerGroupDescription_Name(), ci().tnCustomerGroupDescription(), true);
    frame->CreateFieldRow(EditPropertiesClass<TTbMemoEditProperties>(),
        ci().fnCustomerGroupDescription_Description(), ci().tnCustomerGroupDescription());
    // Must use the same text form as LanguageFrame, or the grid would not be found.
    FLanguageFrames.insert(ALanguage.toString(), frame);
}

void TEditorCustomerGroup::InitTab(TEditorTabSheet* ATab)
{
    TOCEditor::InitTab(ATab);
    // These rows work on the group's own model, not on a language's: approval and sort order are
    // held once per group.
    FContent =
        AddVerticalGridFrame(ATab, Model(), [](TSharedModelEditDataBase& AModel, QWidget* AParent) {
            return new TOCVerticalGrid(AModel, AParent);
        });
    FContent->setObjectName(QStringLiteral("ContentFrame"));
    FContent->CreateFieldRow(EditPropertiesClass<TTbRadioButtonPropertiesYesNo>(),
        ci().fnCustomerGroup_Approval(), ci().tnCustomerGroup());
    FContent->CreateFieldRow(EditPropertiesClass<TTbSpinEditIntegerPositiveOnlyProperties>(),
        ci().fnCustomerGroup_SortOrder(), ci().tnCustomerGroup());
}

bool TEditorCustomerGroup::CanDelete(bool ASilent)
{
    // Cleared first, so that the reason of an earlier refusal does not stay behind when this
    // delete is allowed.
    FDeleteRefusal.clear();
    const QList<int> ids = IdList();
    // The default group is tested first: a selection that fails both tests gets that text, and the
    // customers are not counted. Either test refuses the whole selection, not just the group
    // concerned.
    if (Model().HoldsDefaultGroup(ids))
        FDeleteRefusal = DefaultCustomerGroupText();
    else if (Model().CustomersInGroups(ids) > 0)
        FDeleteRefusal = CustomerGroupInUseText();
    if (FDeleteRefusal.isEmpty())
        return true;
    // Silence only suppresses the alert; the result and the kept text are the same.
    if (!ASilent)
        ShowDesktopAlertError(FDeleteRefusal, {}, 5);
    return false;
}

TEntityChanges TEditorCustomerGroup::GetPostEntityChanges() const
{
    return {kEntityChangeCustomerGroup};
}

TEntityChanges TEditorCustomerGroup::GetDeleteEntityChanges() const
{
    return {kEntityChangeCustomerGroups};
}

}  // namespace tb
