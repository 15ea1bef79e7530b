#pragma once
// One action a bulk change can apply to one field ("Set Value", "Add",
// "Use Expression" ...): its title, whether it reads the record's current
// values, the value editors it needs and how it computes the new value of
// the record being changed. The editors are reached through
// IMassChangerValueBox: the dialog's line gives widgets, a headless run
// plain values (TMassChangerValue). Also the generic actions an entity's
// bulk-change model hands its fields. Main thread.

#include "foundation/Exception.h"
#include "model/ConnectionInfoComponent.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <functional>

namespace tb {

class IExpressionEvaluator;
class TSharedModelGetDataBase;

// A value an action cannot compute for a record.
class EMassChangerError : public Exception {
public:
    using Exception::Exception;
};

// The kinds of value editor an action asks for.
enum class TValueBoxKind {
    vbText,  // one line of text
    vbMemo,  // several lines (an expression, an HTML text)
    vbCalc,  // a floating-point number
    vbSpin,  // an integer
    vbDate,  // a date and time
};

// One value editor of a line.
class IMassChangerValueBox {
public:
    virtual ~IMassChangerValueBox() = default;
    virtual TValueBoxKind Kind() const = 0;
    // The posted value: text for text and memo, a double, an int, a date-time.
    virtual QVariant EditValue() const = 0;
    virtual void SetEditValue(const QVariant& AValue) = 0;
    // Takes over what the user typed and has not posted yet.
    virtual void PostEditValue() = 0;
    virtual void SetTextHint(const QString& AText) = 0;
    QString Text() const { return EditValue().toString(); }
};

// A value editor without a widget.
class TMassChangerValue : public IMassChangerValueBox {
public:
    explicit TMassChangerValue(TValueBoxKind AKind, const QVariant& AValue = {})
        : FKind(AKind), FValue(AValue)
    {
    }
    TValueBoxKind Kind() const override { return FKind; }
    QVariant EditValue() const override { return FValue; }
    void SetEditValue(const QVariant& AValue) override { FValue = AValue; }
    void PostEditValue() override { }
    void SetTextHint(const QString& AText) override { FTextHint = AText; }
    const QString& TextHint() const { return FTextHint; }

private:
    TValueBoxKind FKind;
    QVariant FValue;
    QString FTextHint;
};

class TSharedMassChangerFieldActionBase : public TConnectionInfoComponent {
public:
    explicit TSharedMassChangerFieldActionBase(QObject* AOwner);

    QString Title() const { return GetTitle(); }
    bool IsNeedGetData() const { return GetIsNeedGetData(); }
    QList<TValueBoxKind> ValueEditProperties() const { return GetValueEditProperties(); }
    // The editors of the line that uses the action (not owned), set before a run.
    QList<IMassChangerValueBox*> ValueBoxList;
    QString FieldName;
    QString FieldTitle;

    // The action's first editor holds an expression over the record's
    // values (the frame checks and edits it as one).
    virtual bool IsExpressionKind() const { return false; }
    // The user picked the action on a line whose editors were just made;
    // AOldValue is the field's value in the first selected record. Base:
    // every editor gets the hint "Set Value".
    virtual void OnActionWasSelected(
        const QVariant& AOldValue, const QList<IMassChangerValueBox*>& AValueBoxes);
    // The field's new value for the record the read model stands on (null
    // when the action needs no data). Throws when it cannot be computed.
    virtual QVariant CalculateNewValue(
        TSharedModelGetDataBase* AModelGetData, IExpressionEvaluator* AExpressionEngine) = 0;
    // Every editor posts its pending value.
    void PostEditValues();

protected:
    virtual QString GetTitle() const = 0;
    virtual bool GetIsNeedGetData() const = 0;
    virtual QList<TValueBoxKind> GetValueEditProperties() const = 0;
    // The posted value of editor AIndex; throws EProgrammingError without it.
    QVariant BoxValue(int AIndex) const;
    // The field's current value in the record; throws without a read model.
    QVariant OldValue(TSharedModelGetDataBase* AModelGetData) const;
};

// Makes an action owned by AOwner.
using TSharedMassChangerFieldActionBaseClass =
    std::function<TSharedMassChangerFieldActionBase*(QObject* AOwner)>;
template <class T> TSharedMassChangerFieldActionBaseClass MassChangerActionClass()
{
    return [](QObject* AOwner) -> TSharedMassChangerFieldActionBase* { return new T(AOwner); };
}

// --- Generic actions ---------------------------------------------------------------------

// The field becomes the editor's value (one editor of the given kind).
class TMassChangerActionSetValue : public TSharedMassChangerFieldActionBase {
public:
    explicit TMassChangerActionSetValue(
        QObject* AOwner, TValueBoxKind AKind = TValueBoxKind::vbText)
        : TSharedMassChangerFieldActionBase(AOwner), FKind(AKind)
    {
    }
    QVariant CalculateNewValue(TSharedModelGetDataBase*, IExpressionEvaluator*) override;

protected:
    QString GetTitle() const override;
    bool GetIsNeedGetData() const override { return false; }
    QList<TValueBoxKind> GetValueEditProperties() const override { return {FKind}; }

private:
    TValueBoxKind FKind;
};

// A number field: the old value and the editor's number combined (a
// missing or non-numeric old value counts as 0).
class TMassChangerActionArithmetic : public TSharedMassChangerFieldActionBase {
public:
    enum TOperation { aoAdd, aoSubtract, aoMultiply, aoIncreaseByPercent, aoDecreaseByPercent };
    TMassChangerActionArithmetic(QObject* AOwner, TOperation AOperation, bool AInteger = false)
        : TSharedMassChangerFieldActionBase(AOwner), FOperation(AOperation), FInteger(AInteger)
    {
    }
    QVariant CalculateNewValue(
        TSharedModelGetDataBase* AModelGetData, IExpressionEvaluator*) override;

protected:
    QString GetTitle() const override;
    bool GetIsNeedGetData() const override { return true; }
    QList<TValueBoxKind> GetValueEditProperties() const override { return {TValueBoxKind::vbCalc}; }

private:
    TOperation FOperation;
    bool FInteger;
};

// A text field: every occurrence of the first editor's text replaced by
// the second's (case-sensitive); an empty search text changes nothing.
class TMassChangerActionReplaceText : public TSharedMassChangerFieldActionBase {
public:
    using TSharedMassChangerFieldActionBase::TSharedMassChangerFieldActionBase;
    // The editors' hints say which text is looked for and which replaces it.
    void OnActionWasSelected(
        const QVariant& AOldValue, const QList<IMassChangerValueBox*>& AValueBoxes) override;
    QVariant CalculateNewValue(
        TSharedModelGetDataBase* AModelGetData, IExpressionEvaluator*) override;

protected:
    QString GetTitle() const override;
    bool GetIsNeedGetData() const override { return true; }
    QList<TValueBoxKind> GetValueEditProperties() const override
    {
        return {TValueBoxKind::vbText, TValueBoxKind::vbText};
    }
};

// The field becomes the result of the expression in the editor, a MySQL
// expression over the record's values as macros "[column]" ("[price]*1.1"),
// which the expression engine runs with the values as literals.
class TMassChangerActionUseExpression : public TSharedMassChangerFieldActionBase {
public:
    using TSharedMassChangerFieldActionBase::TSharedMassChangerFieldActionBase;
    bool IsExpressionKind() const override { return true; }
    // Throws with the engine's message when the expression fails.
    QVariant CalculateNewValue(
        TSharedModelGetDataBase* AModelGetData, IExpressionEvaluator* AExpressionEngine) override;
    static QString ExpressionTitle();

protected:
    QString GetTitle() const override { return ExpressionTitle(); }
    bool GetIsNeedGetData() const override { return true; }
    QList<TValueBoxKind> GetValueEditProperties() const override { return {TValueBoxKind::vbMemo}; }
};

}  // namespace tb
