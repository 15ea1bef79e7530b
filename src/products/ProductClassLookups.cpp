#include "products/ProductClassLookups.h"

#include "model/ModelInterfaces.h"

#include <QtWidgets/QComboBox>

namespace tb {

std::unique_ptr<TSharedModelGetDataBase> THelperEditPropLayout::CreateSource()
{
    return std::make_unique<TModelGetDataLayout>(this);
}

std::unique_ptr<TSharedModelGetDataBase> THelperEditPropLengthClass::CreateSource()
{
    return std::make_unique<TModelGetDataLengthClass>(this);
}

QString THelperEditPropLengthClass::ListFieldName() const
{
    return ci().fnLengthClassDescription_Title() + LanguageFieldSeparator()
        + QString::number(ci().CurrentLanguageId());
}

std::unique_ptr<TSharedModelGetDataBase> THelperEditPropWeightClass::CreateSource()
{
    return std::make_unique<TModelGetDataWeightClass>(this);
}

QString THelperEditPropWeightClass::ListFieldName() const
{
    return ci().fnWeightClassDescription_Title() + LanguageFieldSeparator()
        + QString::number(ci().CurrentLanguageId());
}

QString TTbLookupComboBoxPropertiesLayout::displayText(const QVariant& AValue) const
{
    if (!AValue.isNull() && AValue.isValid() && AValue.toString() == u"0")
        return NoneText();
    return TTbLookupComboBoxPropertiesOf::displayText(AValue);
}

QWidget* TTbLookupComboBoxPropertiesLayout::createEditor(QWidget* AParent) const
{
    QWidget* editor = TTbLookupComboBoxPropertiesOf::createEditor(AParent);
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        combo->insertItem(0, NoneText(), 0);
    return editor;
}

}  // namespace tb
