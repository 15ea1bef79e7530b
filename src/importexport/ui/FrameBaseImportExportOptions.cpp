/*
 * Puts a radio group and a separator edit in one column and translates between these widgets and
 * plain values. The shared base constructor creates both, and the export and import constructors
 * then append to the same layout, so their additions stand below and a closing stretch keeps
 * everything at the top. The widgets themselves hold the state, with no copy beside them, so a
 * getter returns what the page shows at that moment. A method is known by its position in the
 * caption list given to the constructor, not by its text.
 */
#include "importexport/ui/FrameBaseImportExportOptions.h"

#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QVBoxLayout>

namespace tb {

// AMethods needs at least one caption, because button 0 is checked below without a test.
// ASeparatorName becomes the object name of the edit, which lets each derived frame keep its own
// name for the shared widget.
TFrameBaseImpExpOptions::TFrameBaseImpExpOptions(QWidget* AParent, const QString& AMethodCaption,
    const QStringList& AMethods, const QString& ASeparatorName)
    : TCustomBaseFrame(AParent)
{
    FLayout = new QVBoxLayout(this);
    FMethodGroup = new QGroupBox(AMethodCaption, this);
    auto* methods = new QVBoxLayout(FMethodGroup);
    FMethods = new QButtonGroup(this);
    for (int i = 0; i < AMethods.size(); ++i) {
        auto* button = new QRadioButton(AMethods.at(i), FMethodGroup);
        button->setObjectName(QStringLiteral("rbMethod%1").arg(i));
        // The list position is passed as the button's id. Without it QButtonGroup would hand out
        // negative ids of its own, and MethodValue and SetMethodValue could no longer work with
        // positions.
        FMethods->addButton(button, i);
        methods->addWidget(button);
    }
    // With one button checked from the start, MethodValue returns 0 rather than -1 before the user
    // has chosen.
    FMethods->button(0)->setChecked(true);
    FLayout->addWidget(FMethodGroup);
    auto* form = new QFormLayout;
    FSeparator = new QLineEdit(QStringLiteral("|"), this);
    FSeparator->setObjectName(ASeparatorName);
    FSeparator->setMaximumWidth(80);
    FSeparatorLabel = new QLabel(QStringLiteral("Multiple values separator"), this);
    form->addRow(FSeparatorLabel, FSeparator);
    FLayout->addLayout(form);
}

// Only texts change here: ids, the number of buttons and the checked one stay. Captions beyond the
// last button are skipped, so a third item for the two export methods has no effect, while a
// shorter list leaves the remaining buttons with their old text.
void TFrameBaseImpExpOptions::SetMethodCaptions(
    const QString& AGroupCaption, const QStringList& AItems, const QString& ASeparatorCaption)
{
    FMethodGroup->setTitle(AGroupCaption);
    for (int i = 0; i < AItems.size(); ++i)
        if (QAbstractButton* button = FMethods->button(i))
            button->setText(AItems.at(i));
    FSeparatorLabel->setText(ASeparatorCaption);
}

int TFrameBaseImpExpOptions::MethodValue() const
{
    return FMethods->checkedId();
}

QString TFrameBaseImpExpOptions::MethodDisplayValue() const
{
    const QAbstractButton* button = FMethods->checkedButton();
    return button ? button->text() : QString();
}

// An index without a button leaves the present choice alone, for example 4 on the import page,
// whose ids run from 0 to 3.
void TFrameBaseImpExpOptions::SetMethodValue(int AIndex)
{
    if (QAbstractButton* button = FMethods->button(AIndex))
        button->setChecked(true);
}

QString TFrameBaseImpExpOptions::MultiValueSeparator() const
{
    return FSeparator->text();
}

void TFrameBaseImpExpOptions::SetMultiValueSeparator(const QString& AValue)
{
    FSeparator->setText(AValue);
}

// The method group starts without a title; SetMethodCaptions can supply one. MethodValue gives 0
// for All and 1 for Selected.
TFrameBaseExportOptions::TFrameBaseExportOptions(QWidget* AParent)
    : TFrameBaseImpExpOptions(AParent, QString(),
        {QStringLiteral("All"), QStringLiteral("Selected")},
        QStringLiteral("teMultipleValuesSeparator"))
{
    setObjectName(QStringLiteral("FrameBaseExportOptions"));
    MethodGroup()->setObjectName(QStringLiteral("rgProductsToExport"));
    FrameLayout()->addStretch();
}

TFrameBaseExportOptions* TFrameBaseExportOptions::CreateExportOptionsFrame(QWidget* AParent)
{
    return CreateBaseFrame<TFrameBaseExportOptions>(AParent);
}

TFrameBaseImportOptions::TFrameBaseImportOptions(QWidget* AParent)
    : TFrameBaseImpExpOptions(AParent, QStringLiteral("Import Method"),
        {QStringLiteral("Add and Modify "), QStringLiteral("Add Only"),
            QStringLiteral("Modify Only"), QStringLiteral("Just add")},
        QStringLiteral("teMVSeparator"))
{
    setObjectName(QStringLiteral("FrameBaseImportOptions"));
    MethodGroup()->setObjectName(QStringLiteral("rgImportMethod"));
    SeparatorEdit()->setToolTip(
        QStringLiteral("The symbol that separates the categories in CSV cell"));
    FAutoImport = new QGroupBox(QStringLiteral("Automated Import Options"), this);
    FAutoImport->setObjectName(QStringLiteral("lgAutoImportOptions"));
    auto* auto_ = new QVBoxLayout(FAutoImport);
    FNeedSnapShot = new QCheckBox(QStringLiteral("Make database snapshot"), FAutoImport);
    FNeedSnapShot->setObjectName(QStringLiteral("cbNeedSnapShot"));
    auto_->addWidget(FNeedSnapShot);
    auto* info = new QLabel(FAutoImport);
    info->setWordWrap(true);
    info->setTextFormat(Qt::RichText);
    info->setText(QStringLiteral(
        "Making database snapshot allows to <b>browse changes</b> made by autoimport, but "
        "<span style=\"color:red\"><b>SLOWS</b></span> the process.<br>(It is strongly "
        "recommended <span style=\"color:red\"><b>NOT TO MAKE SNAPSHOTS</b></span> for databases "
        "with <b>10 000 and more</b> products.)"));
    auto_->addWidget(info);
    FrameLayout()->addWidget(FAutoImport);
    // Hidden until SetAutoImportOptionsVisible asks for the group. The stretch added next still
    // comes after it, so showing the group later does not disturb the order.
    FAutoImport->hide();
    FrameLayout()->addStretch();
}

TFrameBaseImportOptions* TFrameBaseImportOptions::CreateImportOptionsFrame(QWidget* AParent)
{
    return CreateBaseFrame<TFrameBaseImportOptions>(AParent);
}

// Reads the check box whether or not its group is visible, so a value set while the group is
// hidden is still returned.
bool TFrameBaseImportOptions::NeedSnapShot() const
{
    return FNeedSnapShot->isChecked();
}

void TFrameBaseImportOptions::SetNeedSnapShot(bool AValue)
{
    FNeedSnapShot->setChecked(AValue);
}

void TFrameBaseImportOptions::SetAutoImportOptionsVisible(bool AValue)
{
    FAutoImport->setVisible(AValue);
}

}  // namespace tb
