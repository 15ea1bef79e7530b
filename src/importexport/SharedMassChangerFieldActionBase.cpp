/*
 * Computes the new value of one field for one record. An action takes its operands from the line's
 * editors through BoxValue, and actions that depend on the current value read it through OldValue
 * from the model standing on the record. Pending input has to be posted with PostEditValues first,
 * and the read model placed on the right record. A value that cannot be computed leaves as an
 * exception, so the caller decides whether to skip the field or stop.
 */
#include "importexport/SharedMassChangerFieldActionBase.h"

#include "foundation/SharedTexts.h"
#include "importexport/ExpressionEvaluator.h"
#include "model/SharedModelGetDataBase.h"

#include <cmath>

namespace tb {

TSharedMassChangerFieldActionBase::TSharedMassChangerFieldActionBase(QObject* AOwner)
    : TConnectionInfoComponent(AOwner)
{
}

void TSharedMassChangerFieldActionBase::OnActionWasSelected(
    const QVariant& /*AOldValue*/, const QList<IMassChangerValueBox*>& AValueBoxes)
{
    const QString hint = SharedCV(QStringLiteral("cvSetValue"), QStringLiteral("Set Value"));
    for (IMassChangerValueBox* box : AValueBoxes)
        box->SetTextHint(hint);
}

// EditValue gives the posted value, so this has to run before CalculateNewValue, or text still
// being typed is left out.
void TSharedMassChangerFieldActionBase::PostEditValues()
{
    for (IMassChangerValueBox* box : ValueBoxList)
        box->PostEditValue();
}

QVariant TSharedMassChangerFieldActionBase::BoxValue(int AIndex) const
{
    // A missing editor means the line was set up wrongly, not that the user typed a bad value,
    // hence EProgrammingError and not EMassChangerError.
    if (AIndex < 0 || AIndex >= ValueBoxList.size())
        throw EProgrammingError(
            QStringLiteral("the action \"%1\" has no value editor %2").arg(Title()).arg(AIndex));
    return ValueBoxList.at(AIndex)->EditValue();
}

QVariant TSharedMassChangerFieldActionBase::OldValue(TSharedModelGetDataBase* AModelGetData) const
{
    // An action that calls this has to return true from GetIsNeedGetData, which is what makes the
    // run load the field's column.
    if (AModelGetData == nullptr)
        throw EProgrammingError(
            QStringLiteral("the action \"%1\" reads the record without its data").arg(Title()));
    return AModelGetData->GetFieldValue(FieldName);
}

// --- Generic actions ---------------------------------------------------------------------

QString TMassChangerActionSetValue::GetTitle() const
{
    return SharedCV(QStringLiteral("cvSetValue"), QStringLiteral("Set Value"));
}

QVariant TMassChangerActionSetValue::CalculateNewValue(
    TSharedModelGetDataBase* /*AModelGetData*/, IExpressionEvaluator* /*AExpressionEngine*/)
{
    return BoxValue(0);
}

QString TMassChangerActionArithmetic::GetTitle() const
{
    switch (FOperation) {
    case aoAdd:
        return SharedCV(QStringLiteral("cvMassChangerAdd"), QStringLiteral("Add"));
    case aoSubtract:
        return SharedCV(QStringLiteral("cvMassChangerSubtract"), QStringLiteral("Subtract"));
    case aoMultiply:
        return SharedCV(QStringLiteral("cvMassChangerMultiply"), QStringLiteral("Multiply by"));
    case aoIncreaseByPercent:
        return SharedCV(
            QStringLiteral("cvMassChangerIncreaseByPercent"), QStringLiteral("Increase by %"));
    case aoDecreaseByPercent:
        return SharedCV(
            QStringLiteral("cvMassChangerDecreaseByPercent"), QStringLiteral("Decrease by %"));
    }
    return {};
}

QVariant TMassChangerActionArithmetic::CalculateNewValue(
    TSharedModelGetDataBase* AModelGetData, IExpressionEvaluator* /*AExpressionEngine*/)
{
    bool ok = false;
    // Parsed from text, so a null, empty or non-numeric old value fails and counts as 0: Add 5
    // then gives 5, Multiply by 5 gives 0.
    double old = OldValue(AModelGetData).toString().trimmed().toDouble(&ok);
    if (!ok)
        old = 0;
    const QVariant operand = BoxValue(0);
    // Unlike the old value, the operand must parse. An empty editor throws, since counting it as 0
    // would turn a Multiply into clearing the field.
    const double value = operand.toString().trimmed().toDouble(&ok);
    if (!ok)
        throw EMassChangerError(QStringLiteral("\"%1\" is not a number").arg(operand.toString()));
    double result = old;
    switch (FOperation) {
    case aoAdd:
        result = old + value;
        break;
    case aoSubtract:
        result = old - value;
        break;
    case aoMultiply:
        result = old * value;
        break;
    case aoIncreaseByPercent:
        // The percentage is taken of the old value: 200 increased by 10 is 200 * 1.1 = 220.
        result = old * (1 + value / 100);
        break;
    case aoDecreaseByPercent:
        // 200 decreased by 10 is 180. This does not undo an increase by the same percentage: 220
        // decreased by 10 is 198.
        result = old * (1 - value / 100);
        break;
    }
    if (!std::isfinite(result))
        throw EMassChangerError(QStringLiteral("the result is not a finite number"));
    // The result is rounded, not the operand, and halves go away from zero: 3 multiplied by 1.5 is
    // 4.5 and becomes 5.
    if (FInteger)
        return QVariant(qint64(std::llround(result)));
    return result;
}

QString TMassChangerActionReplaceText::GetTitle() const
{
    return SharedCV(QStringLiteral("cvMassChangerReplaceText"), QStringLiteral("Replace Text"));
}

// The hints follow the positions CalculateNewValue reads: editor 0 is searched for, editor 1
// replaces it. The size checks let a shorter list pass.
void TMassChangerActionReplaceText::OnActionWasSelected(
    const QVariant& /*AOldValue*/, const QList<IMassChangerValueBox*>& AValueBoxes)
{
    if (AValueBoxes.size() > 0)
        AValueBoxes[0]->SetTextHint(
            SharedCV(QStringLiteral("cvMassChangerTextToFind"), QStringLiteral("Text to find")));
    if (AValueBoxes.size() > 1)
        AValueBoxes[1]->SetTextHint(
            SharedCV(QStringLiteral("cvMassChangerReplaceWith"), QStringLiteral("Replace with")));
}

QVariant TMassChangerActionReplaceText::CalculateNewValue(
    TSharedModelGetDataBase* AModelGetData, IExpressionEvaluator* /*AExpressionEngine*/)
{
    QString text = OldValue(AModelGetData).toString();
    const QString find = BoxValue(0).toString();
    // With an empty search text QString::replace would insert the replacement around every
    // character. Replaced text is not searched again, so "a" to "aa" turns "aba" into "aabaa".
    if (!find.isEmpty())
        text.replace(find, BoxValue(1).toString(), Qt::CaseSensitive);
    return text;
}

QString TMassChangerActionUseExpression::ExpressionTitle()
{
    return SharedCV(QStringLiteral("cvUseExpression"), QStringLiteral("Use Expression"));
}

QVariant TMassChangerActionUseExpression::CalculateNewValue(
    TSharedModelGetDataBase* /*AModelGetData*/, IExpressionEvaluator* AExpressionEngine)
{
    if (AExpressionEngine == nullptr)
        throw EMassChangerError(QStringLiteral("no expression engine is available"));
    // The record's values reach the expression through the engine's macro
    // event as quoted literals; only the user's own text is SQL.
    if (AExpressionEngine->Execute(BoxValue(0).toString()) != eerExecuted) {
        // The generic text stands in only when the engine gives no message of its own.
        const QString message = AExpressionEngine->LastErrorMessage();
        throw EMassChangerError(message.isEmpty() ? SharedCV(QStringLiteral("cvErrorInExpression"),
                                    QStringLiteral("Error in expression"))
                                                  : message);
    }
    return AExpressionEngine->ResultValue();
}

}  // namespace tb
