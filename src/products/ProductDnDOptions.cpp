/*
 * Run creates the dialog on the stack, executes it modally and returns the chosen option. A button
 * click reaches Choose, which stores that button's option and then sets mrOk, so the value is in
 * place when Run reads it. When ExecuteMod returns false, Run ignores CurrentOption and gives
 * doNone.
 */
#include "products/ProductDnDOptions.h"

#include "platform/widgets/GradientPanel.h"

#include <QtGui/QCursor>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace tb {

TfmProductDnDOptions::TfmProductDnDOptions(QWidget* AOwner)
    : TfmDialogBase(AOwner, QStringLiteral("Please, select an action."))
{
    setObjectName(QStringLiteral("fmProductDnDOptions"));
    setWindowFlags(
        Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // Each option button sets mrOk itself; a plain OK would not say which option was meant.
    bbOk()->hide();
    auto* group = new QGroupBox(QStringLiteral("Options"), ContentPanel());
    group->setObjectName(QStringLiteral("lgButtons"));
    group->setFlat(true);
    auto* buttons = new QVBoxLayout(group);
    const auto make = [&](const QString& AName, const QString& ACaption, const QString& AHint,
                          TDnDoption AOption) {
        auto* button = new QPushButton(ACaption, group);
        button->setObjectName(AName);
        button->setToolTip(AHint);
        button->setFixedSize(500, 60);
        // AOption is captured by value because the click comes long after make has returned.
        connect(button, &QPushButton::clicked, this, [this, AOption] { Choose(AOption); });
        buttons->addWidget(button);
        return button;
    };
    FAssign = make(QStringLiteral("acAssign"), QStringLiteral("Assign"),
        QStringLiteral("Assign product(s) to selected category(ies)"), doAssign);
    FMove = make(QStringLiteral("acMove"), QStringLiteral("Move"),
        QStringLiteral("Move product(s) to selected category(ies) and remove from others"), doMove);
    // A widget takes only one layout, so one is added only where the panel has none.
    if (!ContentPanel()->layout())
        new QVBoxLayout(ContentPanel());
    ContentPanel()->layout()->addWidget(group);
}

void TfmProductDnDOptions::showEvent(QShowEvent* AEvent)
{
    TfmDialogBase::showEvent(AEvent);
    // The choice opens where the products were dropped.
    move(QCursor::pos());
}

void TfmProductDnDOptions::Choose(TDnDoption AOption)
{
    FCurrentOption = AOption;
    SetModalResult(mrOk);
}

TDnDoption TfmProductDnDOptions::Run(QWidget* AOwner)
{
    TfmProductDnDOptions dialog(AOwner);
    return dialog.ExecuteMod() ? dialog.CurrentOption() : doNone;
}

}  // namespace tb
