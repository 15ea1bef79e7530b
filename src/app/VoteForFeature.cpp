/*
 * Puts a button that opens the feature voting page on every tab the ribbon has when
 * AddRibbonButton runs. One action serves all the buttons, so a click on any tab reaches the same
 * slot. The groups made for them are remembered so that a language change can caption them again.
 */
#include "app/VoteForFeature.h"

#include "app/CommandGlyph.h"
#include "app/Constants.h"
#include "app/LocalizationManager.h"
#include "app/RibbonController.h"
#include "foundation/LogFacade.h"
#include "platform/curl/InternetUtils.h"
#include "platform/ribbon/Ribbon.h"

#include <QtGui/QAction>

namespace tb {

namespace {

// The caption and hint functions look the text up on each call, so OnLangChanged gets the current
// language by calling them again.
QString VoteForFeatureCaption()
{
    return LangText(QStringLiteral("cvVoteForFeature"), QStringLiteral("Vote for Feature"));
}

QString VoteForFeatureHint()
{
    return LangText(QStringLiteral("cvVoteForFeatureHint"), QStringLiteral("Vote for feature"));
}

QString FeatureRequestCaption()
{
    return LangText(QStringLiteral("cvFeatureRequest"), QStringLiteral("Feature Request"));
}

}  // namespace

TVoteForFeature::TVoteForFeature(QObject* AOwner) : QObject(AOwner)
{
    setObjectName(QStringLiteral("VoteForFeature"));
}

// The ribbon becomes the parent of the new object, which in turn is the parent of the action, so
// the caller does not delete the result.
TVoteForFeature* TVoteForFeature::AddRibbonButton(TRibbonController& ARibbonController)
{
    TRibbon* ribbon = ARibbonController.Ribbon();
    auto* vote = new TVoteForFeature(ribbon);
    vote->FButton = new QAction(VoteForFeatureCaption(), vote);
    vote->FButton->setObjectName(QStringLiteral("bbVoteForFeature"));
    vote->FButton->setToolTip(VoteForFeatureHint());
    vote->FButton->setIcon(
        CommandGlyph(vote->FButton->text(), QStringLiteral("si_vote_for_feature")));
    // Not counted among the recent actions.
    vote->FButton->setProperty("tbTag", -1);
    connect(vote->FButton, &QAction::triggered, vote, &TVoteForFeature::OnButtonClick);
    for (TRibbonTab* tab : ribbon->Tabs()) {
        TRibbonGroup* group = tab->AddGroup(FeatureRequestCaption());
        group->setObjectName(QStringLiteral("gtFeatureRequest"));
        TRibbonItem* item = group->AddLargeButton(vote->FButton);
        // The tab's name keeps the item names apart: a tab named "tabOrders" gives
        // "BarButton_bbVoteForFeature_tabOrders".
        item->setObjectName(QStringLiteral("BarButton_bbVoteForFeature_") + tab->objectName());
        ribbon->IgnoreContextMenu(item);
        vote->FGroupList << group;
    }
    return vote;
}

// The stored pointers turn null when a group is destroyed, so groups that have gone are left out.
QList<TRibbonGroup*> TVoteForFeature::Groups() const
{
    QList<TRibbonGroup*> groups;
    for (const QPointer<TRibbonGroup>& group : FGroupList) {
        if (group)
            groups << group.data();
    }
    return groups;
}

void TVoteForFeature::OnButtonClick()
{
    // An exception must not leave a slot called from Qt's event loop, so it is logged here.
    try {
        OpenURL(Constants().GetUrlVoteForFeature());
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TVoteForFeature.OnButtonClick"));
    }
}

// Needs the action made by AddRibbonButton. Each group has a caption of its own, so those are set
// one by one.
void TVoteForFeature::OnLangChanged()
{
    FButton->setText(VoteForFeatureCaption());
    FButton->setToolTip(VoteForFeatureHint());
    for (TRibbonGroup* group : Groups())
        group->SetCaption(FeatureRequestCaption());
}

}  // namespace tb
