/*
 * Asks how selected categories should be deleted and keeps the answer for the caller to read. The
 * constructor makes three actions and gives each a tall button through AddBigButton; triggering
 * one runs Choose, which stores the method and then sets mrOk. The check box stands apart from the
 * three answers: DeleteAssignedProducts reads its state directly from the widget. Showing the
 * dialog puts the method back to cdNone, so closing it without choosing leaves cdNone, not the
 * answer of an earlier showing.
 */
#include "catalog/CategoryDeleteDialog.h"

#include "foundation/LogFacade.h"
#include "platform/widgets/GradientPanel.h"

#include <QtGui/QAction>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <exception>

namespace tb {

namespace {

constexpr int kBigButtonHeight = 60;

}  // namespace

TfmCategoryDeleteDialog::TfmCategoryDeleteDialog(QWidget* AOwner)
    : TfmDialogBase(AOwner, QStringLiteral("Delete Category"))
{
    try {
        setObjectName(QStringLiteral("fmCategoryDeleteDialog"));
        setWindowTitle(QStringLiteral("Delete Category"));
        SetFormDescription(
            QStringLiteral("Please, choose a method of selected category(ies) deleting."));
        resize(420, 400);
        auto* layout = new QVBoxLayout(ContentPanel());
        layout->setContentsMargins(12, 8, 12, 8);
        FOptions = new QGroupBox(ContentPanel());
        FOptions->setObjectName(QStringLiteral("lgOptions"));
        // A layout made with a widget as its parent installs itself on that widget. AddBigButton
        // relies on this: it adds to AGroup->layout(), which would be null for a group without
        // one.
        new QVBoxLayout(FOptions);
        FDeleteProdGroup = new QGroupBox(ContentPanel());
        FDeleteProdGroup->setObjectName(QStringLiteral("lgDeleteProdGroup"));
        new QVBoxLayout(FDeleteProdGroup);
        layout->addWidget(FOptions);
        layout->addWidget(FDeleteProdGroup);
        FDeleteProducts =
            new QCheckBox(QStringLiteral("Also delete products assigned to selected category(ies)"),
                ContentPanel());
        FDeleteProducts->setObjectName(QStringLiteral("cbDeleteProducts"));
        layout->addWidget(FDeleteProducts);
        layout->addStretch();

        FDelWithSub = new QAction(QStringLiteral("With subcategories"), this);
        FDelWithSub->setObjectName(QStringLiteral("acDelWithSub"));
        FDelWithSub->setToolTip(
            QStringLiteral("Delete selected category(ies) including associated one(s)."));
        FDelWithoutSub = new QAction(QStringLiteral("Selected only"), this);
        FDelWithoutSub->setObjectName(QStringLiteral("acDelWithoutSub"));
        FDelWithoutSub->setToolTip(QStringLiteral("Delete selected category(ies) only "
                                                  "(subcategories without parent will be placed "
                                                  "to root)."));
        FDoNotDelete = new QAction(QStringLiteral("Delete assigned products"), this);
        FDoNotDelete->setObjectName(QStringLiteral("acDoNotDelete"));
        FDoNotDelete->setToolTip(
            QStringLiteral("Only delete products, assigned to selected category(ies)."));
        connect(FDelWithSub, &QAction::triggered, this, [this] { Choose(cdSelectedAndNested); });
        connect(FDelWithoutSub, &QAction::triggered, this, [this] { Choose(cdSelected); });
        // Products-only means nothing unless products are deleted, so the box is ticked before
        // Choose runs. The caller then finds cdDoNotDelete together with DeleteAssignedProducts()
        // true, whatever the user had set.
        connect(FDoNotDelete, &QAction::triggered, this, [this] {
            FDeleteProducts->setChecked(true);
            Choose(cdDoNotDelete);
        });
        AddBigButton(FOptions, FDelWithSub);
        AddBigButton(FOptions, FDelWithoutSub);
        AddBigButton(FDeleteProdGroup, FDoNotDelete);
        // The three buttons are the answers; OK has nothing to confirm.
        bbOk()->hide();
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TfmCategoryDeleteDialog.FormCreate"));
    }
}

bool TfmCategoryDeleteDialog::DeleteAssignedProducts() const
{
    return FDeleteProducts->isChecked();
}

QPushButton* TfmCategoryDeleteDialog::AddBigButton(QGroupBox* AGroup, QAction* AAction)
{
    // Text and tool tip are copied once, so a later change to the action does not reach its
    // button. The click goes through the action's trigger, which gives button and action one
    // handler.
    auto* button = new QPushButton(AAction->text(), AGroup);
    button->setObjectName(AAction->objectName() + QStringLiteral("Button"));
    button->setToolTip(AAction->toolTip());
    button->setFixedHeight(kBigButtonHeight);
    // Stored as a QObject pointer because ButtonOf reads the property back as that same type; the
    // two must stay alike for the lookup to match.
    button->setProperty("tbAction", QVariant::fromValue<QObject*>(AAction));
    connect(button, &QPushButton::clicked, AAction, &QAction::trigger);
    AGroup->layout()->addWidget(button);
    FButtons.append(button);
    return button;
}

// Searches the buttons by the action stored on them and returns null for an action that was never
// given one, which callers must check.
QPushButton* TfmCategoryDeleteDialog::ButtonOf(QAction* AAction) const
{
    for (QPushButton* button : FButtons)
        if (button->property("tbAction").value<QObject*>() == AAction)
            return button;
    return nullptr;
}

void TfmCategoryDeleteDialog::Choose(TCategoryDeleteType AMethod)
{
    FCategoryDeleteMethod = AMethod;
    SetModalResult(mrOk);
}

void TfmCategoryDeleteDialog::showEvent(QShowEvent* AEvent)
{
    TfmDialogBase::showEvent(AEvent);
    try {
        FCategoryDeleteMethod = cdNone;
        // Keyboard focus starts on the answer that leaves subcategories in place, not on the wider
        // delete that comes first in the group.
        if (QPushButton* selectedOnly = ButtonOf(FDelWithoutSub))
            selectedOnly->setFocus();
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TfmCategoryDeleteDialog.FormShow"));
    }
}

}  // namespace tb
