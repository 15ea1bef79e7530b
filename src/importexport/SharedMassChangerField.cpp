/*
 * Keeps the actions offered for one field, whether made here from factories or handed in
 * ready-made, and finds them again by title.
 */
#include "importexport/SharedMassChangerField.h"

namespace tb {

// Without connection info the column name itself serves as the title.
TSharedMassChangerField::TSharedMassChangerField(QObject* AOwner, const QString& AFieldName)
    : TConnectionInfoComponent(AOwner), FName(AFieldName),
      FTitle(Fci ? Fci->FieldCaption(AFieldName) : AFieldName)
{
}

TSharedMassChangerField* TSharedMassChangerField::AddActions(
    std::initializer_list<TSharedMassChangerFieldActionBaseClass> AClasses)
{
    for (const TSharedMassChangerFieldActionBaseClass& make : AClasses)
        FActionList.append(make(this));
    return this;
}

TSharedMassChangerField* TSharedMassChangerField::AddAction(
    TSharedMassChangerFieldActionBase* AAction)
{
    // A ready-made action may arrive with another parent or none; from here on it is destroyed
    // with the field.
    AAction->setParent(this);
    FActionList.append(AAction);
    return this;
}

TSharedMassChangerFieldActionBase* TSharedMassChangerField::GetActionByTitle(
    const QString& ATitle) const
{
    for (TSharedMassChangerFieldActionBase* action : FActionList)
        if (action->Title() == ATitle)
            return action;
    return nullptr;
}

}  // namespace tb
