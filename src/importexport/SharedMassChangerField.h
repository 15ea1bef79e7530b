#pragma once
// One field a bulk change can set: the column, its caption and the
// actions offered for it, in the order the dialog lists them. Main thread.

#include "importexport/SharedMassChangerFieldActionBase.h"

#include <initializer_list>

namespace tb {

class TSharedMassChangerField : public TConnectionInfoComponent {
public:
    // The caption is the connection's caption of the column.
    TSharedMassChangerField(QObject* AOwner, const QString& AFieldName);

    const QString& Name() const { return FName; }
    const QString& Title() const { return FTitle; }
    void SetTitle(const QString& ATitle) { FTitle = ATitle; }
    const QList<TSharedMassChangerFieldActionBase*>& ActionList() const { return FActionList; }

    // One action of each class, owned by the field, appended in order.
    TSharedMassChangerField* AddActions(
        std::initializer_list<TSharedMassChangerFieldActionBaseClass> AClasses);
    // The action made, appended.
    TSharedMassChangerField* AddAction(TSharedMassChangerFieldActionBase* AAction);
    // The first action titled exactly ATitle; null when none.
    TSharedMassChangerFieldActionBase* GetActionByTitle(const QString& ATitle) const;

private:
    QString FName;
    QString FTitle;
    QList<TSharedMassChangerFieldActionBase*> FActionList;
};

}  // namespace tb
