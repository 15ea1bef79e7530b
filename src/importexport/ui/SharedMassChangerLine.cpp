/*
 * Builds one row of the bulk change dialog and rebuilds its right-hand part as the user narrows
 * the choice. A picked field is only reported through a callback; SelectedFieldChanged then
 * replaces the action box, and a pick there makes OnFieldActionChanged create the editors and hand
 * them to the action. A wrapper puts each Qt widget behind one QVariant interface, so an action
 * needs only the box kind. The row never deletes the model, field or actions it points to, so they
 * must outlive its use of them.
 */
#include "importexport/ui/SharedMassChangerLine.h"

#include "importexport/ExpressionEvaluator.h"
#include "importexport/ui/ProgressListInfo.h"

#include "app/SharedIcons.h"
#include "app/StringConstants.h"
#include "foundation/ScopeGuard.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>

#include <climits>

namespace tb {

namespace {

constexpr int kMassChangerBoxWidth = 160;

// The function-local static is built on first use, so registering an editor does not depend on the
// initialisation order of other globals. It stays empty until one is set.
TMassChangerHtmlEditor& massChangerHtmlEditor()
{
    static TMassChangerHtmlEditor editor;
    return editor;
}

QComboBox* massChangerComboBox(QWidget* AParent, const QString& AHint, const char* AName)
{
    auto* combo = new QComboBox(AParent);
    combo->setObjectName(QLatin1String(AName));
    combo->setFixedWidth(kMassChangerBoxWidth);
    combo->setPlaceholderText(AHint);
    QFont font = combo->font();
    font.setPointSize(10);
    combo->setFont(font);
    return combo;
}

}  // namespace

// Rows look the editor up at click time, so a change also reaches rows that already exist; an
// empty function turns their HTML button into a no-op.
void SetMassChangerHtmlEditor(TMassChangerHtmlEditor AEditor)
{
    massChangerHtmlEditor() = std::move(AEditor);
}

// --- Value editors -------------------------------------------------------------------

TMassChangerValueWidget::TMassChangerValueWidget(TValueBoxKind AKind, QWidget* AParent)
    : FKind(AKind)
{
    // Every kind needs a branch here: FWidget has no initialiser and is used right after the
    // switch. The casts in EditValue and SetEditValue rely on the same pairing of kind and widget.
    switch (AKind) {
    case TValueBoxKind::vbText:
        FWidget = new QLineEdit(AParent);
        break;
    case TValueBoxKind::vbMemo: {
        auto* memo = new QPlainTextEdit(AParent);
        memo->setTabChangesFocus(true);
        memo->setFixedHeight(48);
        FWidget = memo;
        break;
    }
    case TValueBoxKind::vbCalc: {
        auto* calc = new QDoubleSpinBox(AParent);
        // Qt's default range ends at 99.99, so without this a value of 150 would be clamped. With
        // two decimals, 1.239 is stored as 1.24.
        calc->setRange(-1e12, 1e12);
        calc->setDecimals(2);
        FWidget = calc;
        break;
    }
    case TValueBoxKind::vbSpin: {
        auto* spin = new QSpinBox(AParent);
        // The default range is 0 to 99, which would turn -5 into 0 and 250 into 99.
        spin->setRange(INT_MIN, INT_MAX);
        FWidget = spin;
        break;
    }
    case TValueBoxKind::vbDate: {
        auto* date = new QDateTimeEdit(AParent);
        date->setCalendarPopup(true);
        FWidget = date;
        break;
    }
    }
    FWidget->setObjectName(QStringLiteral("ValueBox"));
    FWidget->setMinimumWidth(kMassChangerBoxWidth);
    QFont font = FWidget->font();
    font.setPointSize(10);
    FWidget->setFont(font);
}

QVariant TMassChangerValueWidget::EditValue() const
{
    switch (FKind) {
    case TValueBoxKind::vbText:
        return static_cast<QLineEdit*>(FWidget)->text();
    case TValueBoxKind::vbMemo:
        return static_cast<QPlainTextEdit*>(FWidget)->toPlainText();
    case TValueBoxKind::vbCalc:
        return static_cast<QDoubleSpinBox*>(FWidget)->value();
    case TValueBoxKind::vbSpin:
        return static_cast<QSpinBox*>(FWidget)->value();
    case TValueBoxKind::vbDate:
        return static_cast<QDateTimeEdit*>(FWidget)->dateTime();
    }
    return {};
}

// A value that does not convert becomes an empty text or 0.
void TMassChangerValueWidget::SetEditValue(const QVariant& AValue)
{
    switch (FKind) {
    case TValueBoxKind::vbText:
        static_cast<QLineEdit*>(FWidget)->setText(AValue.toString());
        break;
    case TValueBoxKind::vbMemo:
        static_cast<QPlainTextEdit*>(FWidget)->setPlainText(AValue.toString());
        break;
    case TValueBoxKind::vbCalc:
        static_cast<QDoubleSpinBox*>(FWidget)->setValue(AValue.toDouble());
        break;
    case TValueBoxKind::vbSpin:
        static_cast<QSpinBox*>(FWidget)->setValue(AValue.toInt());
        break;
    case TValueBoxKind::vbDate:
        // QDateTimeEdit ignores an invalid date, so a null or unconvertible value leaves the box
        // as it was.
        static_cast<QDateTimeEdit*>(FWidget)->setDateTime(AValue.toDateTime());
        break;
    }
}

void TMassChangerValueWidget::PostEditValue()
{
    // The number, integer and date boxes all derive from QAbstractSpinBox, so one cast covers
    // them. Text still being typed is turned into the value, so a following EditValue reads it;
    // text and memo boxes need no such step.
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(FWidget))
        spin->interpretText();
}

void TMassChangerValueWidget::SetTextHint(const QString& AText)
{
    if (auto* edit = qobject_cast<QLineEdit*>(FWidget))
        edit->setPlaceholderText(AText);
    else if (auto* memo = qobject_cast<QPlainTextEdit*>(FWidget))
        memo->setPlaceholderText(AText);
    else
        FWidget->setToolTip(AText);
}

// --- The line --------------------------------------------------------------------------

TSharedMassChangerLine::TSharedMassChangerLine(
    QWidget* AParent, TWindowDrawLock* AWindowDrawLock, TSharedMassChangerModel* AModel)
    : QFrame(AParent), FLayout(new QHBoxLayout(this)),
      FFieldComboBox(massChangerComboBox(this,
          GetStringConstant(QStringLiteral("cvSelectField"), QStringLiteral("Select Field")),
          "FieldComboBox")),
      FRemoveLineBtn(new QPushButton(this)), FWindowDrawLock(AWindowDrawLock),
      FMassChangerModel(AModel)
{
    setObjectName(QStringLiteral("MassChangerLine"));
    FLayout->setContentsMargins(4, 2, 4, 2);
    FLayout->addWidget(FFieldComboBox);
    // The stretch takes the spare width and keeps the remove button at the right edge; action box
    // and editors are inserted before it.
    FLayout->addStretch(1);
    FRemoveLineBtn->setObjectName(QStringLiteral("RemoveLineBtn"));
    FRemoveLineBtn->setFixedWidth(32);
    FRemoveLineBtn->setIcon(SharedIcon(QStringLiteral("si_delete_selected_16_png")));
    FRemoveLineBtn->setToolTip(
        GetStringConstant(QStringLiteral("cvRemoveLine"), QStringLiteral("Remove Line")));
    FLayout->addWidget(FRemoveLineBtn);
    const auto picked = [this] {
        if (FOnFieldSelected)
            FOnFieldSelected(this);
    };
    // The activated signal fires for user picks only, so code that sets the index itself must
    // start the follow-up work too.
    connect(FFieldComboBox, &QComboBox::activated, this, picked);
}

TSharedMassChangerLine::~TSharedMassChangerLine() = default;

// The pointers are borrowed and dangle once ClearValueBoxes runs, that is, after the next change
// of field or action.
QList<IMassChangerValueBox*> TSharedMassChangerLine::ValueBoxList() const
{
    QList<IMassChangerValueBox*> boxes;
    for (const auto& box : FValueBoxList)
        boxes.append(box.get());
    return boxes;
}

TMassChangerValueWidget* TSharedMassChangerLine::ValueBox(int AIndex) const
{
    return AIndex >= 0 && AIndex < int(FValueBoxList.size()) ? FValueBoxList[AIndex].get()
                                                             : nullptr;
}

void TSharedMassChangerLine::ClearValueBoxes()
{
    // The wrapper does not delete its widget, so the widgets go first, while the wrappers still
    // lead to them.
    for (const auto& box : FValueBoxList)
        delete box->Widget();
    FValueBoxList.clear();
    delete FExpressionEditorBtn;
    // Reset because the next call deletes this pointer again; deleting null does nothing.
    FExpressionEditorBtn = nullptr;
    delete FHtmlEditorBtn;
    FHtmlEditorBtn = nullptr;
}

void TSharedMassChangerLine::SelectedFieldChanged(TSharedMassChangerField* AField)
{
    ClearValueBoxes();
    delete FActionComboBox;
    FActionComboBox = massChangerComboBox(this,
        GetStringConstant(QStringLiteral("cvSelectAction"), QStringLiteral("Select Action")),
        "ActionComboBox");
    FLayout->insertWidget(1, FActionComboBox);
    CurrSelectedField = AField;
    // Items are added in ActionList order, so an item's index is also the action's index, which
    // OnFieldActionChanged relies on. A null field leaves the box empty.
    if (AField)
        for (const TSharedMassChangerFieldActionBase* action : AField->ActionList())
            FActionComboBox->addItem(action->Title());
    // No action starts out chosen, so the hint shows until the user picks one.
    FActionComboBox->setCurrentIndex(-1);
    connect(FActionComboBox, &QComboBox::activated, this, [this] { OnFieldActionChanged(); });
    // Without this reset, going from action 0 of the old field to action 0 of the new one would
    // look like a repeated pick and create no editors.
    LastSelectedActionIndex = -1;
    CurrSelectedAction = nullptr;
    CurrSelectedActionTitle.clear();
}

void TSharedMassChangerLine::OnFieldActionChanged()
{
    if (!FActionComboBox || !CurrSelectedField)
        return;
    const int index = FActionComboBox->currentIndex();
    // Picking the current action again returns here, which keeps the values already entered.
    if (index < 0 || index == LastSelectedActionIndex || FActionComboBox->currentText().isEmpty())
        return;
    if (index >= CurrSelectedField->ActionList().size())
        return;
    if (FWindowDrawLock)
        FWindowDrawLock->Lock();
    // Releases the lock on every way out, including an exception, and only after the change
    // callback at the end has run.
    const TScopeExit unlock([this] {
        if (FWindowDrawLock)
            FWindowDrawLock->UnLock();
    });
    TSharedMassChangerFieldActionBase* action = CurrSelectedField->ActionList().at(index);
    ClearValueBoxes();
    // With the field box at 0 and the action box at 1, two editors land at 2 and 3 and the
    // expression buttons at 4 and 5, all before the stretch.
    int at = FLayout->indexOf(FActionComboBox) + 1;
    for (const TValueBoxKind kind : action->ValueEditProperties()) {
        FValueBoxList.push_back(std::make_unique<TMassChangerValueWidget>(kind, this));
        FLayout->insertWidget(
            at++, FValueBoxList.back()->Widget(), kind == TValueBoxKind::vbMemo ? 1 : 0);
    }
    if (action->IsExpressionKind()) {
        FExpressionEditorBtn =
            new QPushButton(GetStringConstant(QStringLiteral("cvExpressionRNEditor"),
                                QStringLiteral("Expression\nEditor")),
                this);
        FExpressionEditorBtn->setObjectName(QStringLiteral("ExpressionEditorBtn"));
        FExpressionEditorBtn->setFixedWidth(85);
        FLayout->insertWidget(at++, FExpressionEditorBtn);
        connect(FExpressionEditorBtn, &QPushButton::clicked, this, [this] { EditExpression(); });
        FHtmlEditorBtn = new QPushButton(
            GetStringConstant(QStringLiteral("cvHtmlRNEditor"), QStringLiteral("Html\nEditor")),
            this);
        FHtmlEditorBtn->setObjectName(QStringLiteral("HtmlEditorBtn"));
        FHtmlEditorBtn->setFixedWidth(85);
        FLayout->insertWidget(at++, FHtmlEditorBtn);
        connect(FHtmlEditorBtn, &QPushButton::clicked, this, [this] { EditHtml(); });
    }
    // The editors must exist by now, since the action receives them together with the model's
    // value for the field.
    action->OnActionWasSelected(
        FMassChangerModel->GetFieldValue(CurrSelectedField->Name()), ValueBoxList());
    CurrSelectedAction = action;
    CurrSelectedActionTitle = action->Title();
    LastSelectedActionIndex = index;
    // Called last, so a listener already sees the new action, its title and its editors.
    if (FCallBackChange)
        FCallBackChange();
}

bool TSharedMassChangerLine::EditExpression()
{
    TMassChangerValueWidget* box = ValueBox(0);
    IExpressionEvaluator* engine = FMassChangerModel->ExpressionEngine();
    if (!box || !engine)
        return false;
    // The dialog works on a copy, so cancelling leaves the box untouched.
    QString text = box->Text();
    if (!engine->ShowEditorForString(text, this))
        return false;
    box->SetEditValue(text);
    return true;
}

bool TSharedMassChangerLine::EditHtml()
{
    TMassChangerValueWidget* box = ValueBox(0);
    const TMassChangerHtmlEditor& editor = massChangerHtmlEditor();
    // Calling an empty std::function would throw, so a missing editor ends here, as does a row
    // with no value box yet.
    if (!box || !editor)
        return false;
    QString text = box->Text();
    if (!editor(text, window()))
        return false;
    box->SetEditValue(text);
    return true;
}

}  // namespace tb
