/*
 * Edits a list of skip rules in a table whose row number is also the index into FRules. FRules
 * holds the state and the cell widgets only show it: their handlers write each change straight
 * into the rule of their row. FillRow builds the widgets of one row from its rule, so a rule must
 * be in FRules before its row is filled. Loading, adding and deleting emit rulesChanged, while a
 * change inside a row does not.
 */
#include "importexport/ui/ImportSkipRulesPopup.h"

#include "app/SharedIcons.h"
#include "foundation/SharedTexts.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace tb {

namespace si = sharedimport;

namespace {

// The position in this list is cast to and from TRecordSkipValueType, so the order of the texts
// must follow that enumeration.
const QStringList& valueTypeTexts()
{
    static const QStringList texts{QStringLiteral("Data base value"),
        QStringLiteral("Import source value"), QStringLiteral("Expression")};
    return texts;
}

// These texts are turned into conditions and back by their wording, not their position, so they
// can be reordered but must stay as SkipConditionToText and SkipConditionFromText spell them.
const QStringList& equationTexts()
{
    static const QStringList texts{
        QStringLiteral(">"), QStringLiteral("<"), QStringLiteral("="), QStringLiteral("<>")};
    return texts;
}

QToolButton* skipRulesButton(
    QWidget* AParent, const char* AName, const QString& AImage, const QString& AHint)
{
    auto* button = new QToolButton(AParent);
    button->setObjectName(QString::fromLatin1(AName));
    button->setIcon(SharedIcon(AImage));
    button->setToolTip(AHint);
    button->setFixedWidth(22);
    return button;
}

}  // namespace

TImportSkipRulesEditor::TImportSkipRulesEditor(QWidget* AParent) : QWidget(AParent)
{
    setObjectName(QStringLiteral("ImportSkipRules"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Starts with no rows; the five columns are those numbered kLeftType to kRightValue.
    FTable = new QTableWidget(0, 5, this);
    FTable->setObjectName(QStringLiteral("SkipRulesTable"));
    FTable->setHorizontalHeaderLabels({QStringLiteral("Value 1 type"), QStringLiteral("Value 1"),
        QStringLiteral("Equation"), QStringLiteral("Value 2 type"), QStringLiteral("Value 2")});
    FTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    FTable->horizontalHeader()->setSectionsMovable(false);
    FTable->verticalHeader()->hide();
    FTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    // One row at a time, since DeleteCurrentRule removes just the current one.
    FTable->setSelectionMode(QAbstractItemView::SingleSelection);
    FTable->setMinimumHeight(150);
    layout->addWidget(FTable, 1);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(2, 2, 0, 2);
    QToolButton* add = skipRulesButton(this, "AddSkipRule", QStringLiteral("si_add_16_png"),
        SharedCV(QStringLiteral("cvAddSkipRule"), QStringLiteral("Add Skip Rule")));
    QToolButton* remove =
        skipRulesButton(this, "DeleteSkipRule", QStringLiteral("si_delete_16_png"),
            SharedCV(QStringLiteral("cvDeleteSelectedSkipRule"),
                QStringLiteral("Delete selected skip rule")));
    bar->addWidget(add);
    bar->addWidget(remove);
    bar->addStretch(1);
    layout->addLayout(bar);
    connect(add, &QToolButton::clicked, this, &TImportSkipRulesEditor::AddRule);
    connect(remove, &QToolButton::clicked, this, &TImportSkipRulesEditor::DeleteCurrentRule);
}

void TImportSkipRulesEditor::AddDbField(const QString& AName, const QString& ACaption)
{
    FDbFields.append({AName, ACaption});
}

void TImportSkipRulesEditor::ClearDbFields()
{
    FDbFields.clear();
}

void TImportSkipRulesEditor::AddSourceField(const QString& AName, const QString& ACaption)
{
    FSourceFields.append({AName, ACaption});
}

void TImportSkipRulesEditor::ClearSourceFields()
{
    FSourceFields.clear();
}

void TImportSkipRulesEditor::LoadSkipRules(const si::TRecordSkipRules& ARules)
{
    // The rules go in first because FillRow reads them by row number.
    FRules = ARules;
    FTable->setRowCount(int(FRules.size()));
    for (int row = 0; row < FTable->rowCount(); ++row)
        FillRow(row);
    emit rulesChanged();
}

// The filter applies to the list handed out. FRules keeps a rule with a blank left side, so a
// half-filled row stays in the table and can still be completed.
void TImportSkipRulesEditor::SaveSkipRules(si::TRecordSkipRules& ARules) const
{
    ARules.clear();
    for (const si::TRecordSkipRule& rule : FRules)
        if (!rule.LeftSide.trimmed().isEmpty())
            ARules.append(rule);
}

void TImportSkipRulesEditor::AddRule()
{
    si::TRecordSkipRule rule;
    rule.LeftType = si::rsvtDbField;
    // Without database fields the left side starts empty, and SaveSkipRules leaves the rule out
    // until a value is given.
    rule.LeftSide = FDbFields.isEmpty() ? QString() : FDbFields.first().Name;
    rule.RecordSkipCondition = si::rscEqual;
    rule.RightType = si::rsvtExpression;
    rule.RightSide = QStringLiteral("'Some forbidden value'");
    FRules.append(rule);
    // The old row count is the index of the rule just appended, so table and list stay in step.
    const int row = FTable->rowCount();
    FTable->insertRow(row);
    FillRow(row);
    FTable->setCurrentCell(row, kLeftValue);
    emit rulesChanged();
}

void TImportSkipRulesEditor::DeleteCurrentRule()
{
    // The current row is -1 when no cell is current.
    const int row = FTable->currentRow();
    if (row < 0 || row >= FRules.size())
        return;
    // With 4 rules, deleting row 1 turns rows 2 and 3 into rows 1 and 2, but their handlers still
    // hold the numbers 2 and 3. Refilling from row 1 on gives them handlers with the right
    // numbers; without it an edit would reach the wrong rule or run past the end.
    FRules.removeAt(row);
    FTable->removeRow(row);
    // The cells below know their rows by number.
    for (int later = row; later < FTable->rowCount(); ++later)
        FillRow(later);
    emit rulesChanged();
}

QString TImportSkipRulesEditor::DisplayText() const
{
    return QStringLiteral("%1 skip rules configured").arg(RuleCount());
}

QString TImportSkipRulesEditor::Value(int ARow, TSide ASide) const
{
    if (ARow < 0 || ARow >= FRules.size())
        return {};
    return ASide == sLeft ? FRules.at(ARow).LeftSide : FRules.at(ARow).RightSide;
}

// Changes the rule and then gives the cell a new editor built from it, so a value set by code or
// by the expression editor shows at once. A row out of range is ignored.
void TImportSkipRulesEditor::SetValue(int ARow, TSide ASide, const QString& AValue)
{
    if (ARow < 0 || ARow >= FRules.size())
        return;
    si::TRecordSkipRule& rule = FRules[ARow];
    (ASide == sLeft ? rule.LeftSide : rule.RightSide) = AValue;
    FTable->setCellWidget(
        ARow, ASide == sLeft ? kLeftValue : kRightValue, ValueEditor(ARow, ASide));
}

// Decides what happens to the value before the new type is stored, then rebuilds the whole row
// because the value cell needs another kind of editor. For example, a database field NAME switched
// to a source column stays NAME if the source has a column of that name, and is emptied otherwise.
void TImportSkipRulesEditor::ChangeType(int ARow, TSide ASide, si::TRecordSkipValueType AType)
{
    if (ARow < 0 || ARow >= FRules.size())
        return;
    si::TRecordSkipRule& rule = FRules[ARow];
    si::TRecordSkipValueType& type = ASide == sLeft ? rule.LeftType : rule.RightType;
    QString& value = ASide == sLeft ? rule.LeftSide : rule.RightSide;
    const auto names = [](const QList<TItem>& AItems) {
        QStringList list;
        for (const TItem& item : AItems)
            list.append(item.Name);
        return list;
    };
    switch (AType) {
    case si::rsvtDbField:
        if (!names(FDbFields).contains(value))
            value.clear();
        break;
    case si::rsvtSourceField:
        if (!names(FSourceFields).contains(value))
            value.clear();
        break;
    case si::rsvtExpression:
        // The type list also reports a choice of the entry already shown; the old type is compared
        // here so that such a choice keeps the expression.
        if (type != AType)
            value.clear();
        break;
    }
    type = AType;
    FillRow(ARow);
}

void TImportSkipRulesEditor::EditExpression(int ARow, TSide ASide)
{
    if (!FExpressionEditor)
        return;
    // The editor works on a copy, so a cancel leaves the rule alone.
    QString text = Value(ARow, ASide);
    if (FExpressionEditor(this, text))
        SetValue(ARow, ASide, text);
}

// Replaces all five cell widgets of the row, which the table then owns. The handlers capture the
// row number and not a reference to the rule, because the list may move its elements when rules
// are added or removed.
void TImportSkipRulesEditor::FillRow(int ARow)
{
    const si::TRecordSkipRule& rule = FRules.at(ARow);
    const auto typeBox = [this, ARow](TSide ASide, si::TRecordSkipValueType AType) {
        auto* box = new QComboBox;
        box->addItems(valueTypeTexts());
        box->setCurrentIndex(int(AType));
        // activated comes from the user's choice and not from setCurrentIndex, so filling a row
        // does not call ChangeType.
        connect(box, &QComboBox::activated, this, [this, ARow, ASide](int AIndex) {
            ChangeType(ARow, ASide, si::TRecordSkipValueType(AIndex));
        });
        return box;
    };
    FTable->setCellWidget(ARow, kLeftType, typeBox(sLeft, rule.LeftType));
    FTable->setCellWidget(ARow, kRightType, typeBox(sRight, rule.RightType));
    auto* equation = new QComboBox;
    equation->addItems(equationTexts());
    equation->setCurrentText(si::SkipConditionToText(rule.RecordSkipCondition));
    connect(equation, &QComboBox::textActivated, this, [this, ARow](const QString& AText) {
        FRules[ARow].RecordSkipCondition = si::SkipConditionFromText(AText);
    });
    FTable->setCellWidget(ARow, kEquation, equation);
    FTable->setCellWidget(ARow, kLeftValue, ValueEditor(ARow, sLeft));
    FTable->setCellWidget(ARow, kRightValue, ValueEditor(ARow, sRight));
}

QWidget* TImportSkipRulesEditor::ValueEditor(int ARow, TSide ASide)
{
    const si::TRecordSkipRule& rule = FRules.at(ARow);
    const si::TRecordSkipValueType type = ASide == sLeft ? rule.LeftType : rule.RightType;
    const QString value = ASide == sLeft ? rule.LeftSide : rule.RightSide;
    if (type == si::rsvtDbField || type == si::rsvtSourceField) {
        auto* box = new QComboBox;
        // The blank entry at index 0 stands for no choice.
        box->addItem(QString(), QString());
        for (const TItem& item : type == si::rsvtDbField ? FDbFields : FSourceFields)
            box->addItem(item.Caption, item.Name);
        // findData gives -1 for a value that is not in the list, and max turns this into the blank
        // entry. The rule itself keeps its value until the user picks an entry.
        box->setCurrentIndex(std::max(0, box->findData(value)));
        connect(box, &QComboBox::activated, this, [this, ARow, ASide, box](int) {
            // The list shows captions, but the rule stores the name kept as the entry's data.
            si::TRecordSkipRule& target = FRules[ARow];
            (ASide == sLeft ? target.LeftSide : target.RightSide) = box->currentData().toString();
        });
        return box;
    }
    if (type == si::rsvtExpression) {
        auto* cell = new QWidget;
        auto* row = new QHBoxLayout(cell);
        row->setContentsMargins(0, 0, 0, 0);
        auto* edit = new QLineEdit(value, cell);
        // textEdited follows typing and not setText, so the handler sees the user's changes alone.
        connect(edit, &QLineEdit::textEdited, this, [this, ARow, ASide](const QString& AText) {
            si::TRecordSkipRule& target = FRules[ARow];
            (ASide == sLeft ? target.LeftSide : target.RightSide) = AText;
        });
        auto* button =
            new QPushButton(SharedCV(QStringLiteral("cvEdit"), QStringLiteral("Edit")), cell);
        connect(button, &QPushButton::clicked, this,
            [this, ARow, ASide] { EditExpression(ARow, ASide); });
        row->addWidget(edit, 1);
        row->addWidget(button);
        return cell;
    }
    // Any other type gets an empty label, so the cell always has a widget.
    return new QLabel;
}

}  // namespace tb
