/*
 * Builds a form with one editor per SQL parameter and turns what was entered back into values. The
 * constructor calls CreateParamEditorRow for each stored parameter, whose kind code picks the
 * widget, and FRows ties names to editors. EditorValue later tells the kind from the widget's
 * class alone, so both methods must know the same widget types. The parameter list changes only
 * when WriteValues is called, so a cancelled dialog leaves it as it was.
 */
#include "sqltools/ui/CustomSqlFillParamDialog.h"

#include "platform/widgets/GradientPanel.h"
#include "sqltools/CustomSql.h"

#include <QtCore/QLocale>
#include <QtCore/QRegularExpression>
#include <QtGui/QAction>
#include <QtGui/QRegularExpressionValidator>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QVBoxLayout>

#include <climits>

namespace tb {

TfmCustomSqlFillParamDialog::TfmCustomSqlFillParamDialog(
    TCustomSql& ASql, const TManufacturers& AManufacturers, QWidget* AOwner)
    : TfmDialogBase(AOwner, QStringLiteral("Custom SQL Parameters")), FSql(ASql),
      FManufacturers(AManufacturers)
{
    setObjectName(QStringLiteral("fmCustomSqlFillParamDialog"));
    setWindowTitle(QStringLiteral("Custom SQL Parameters"));
    SetFormDescription(QStringLiteral("Please fill values for Custom SQL Parameters"));
    setSizeGripEnabled(true);
    bbOk()->setText(QStringLiteral("&OK (F9)"));
    BitBtn2()->setText(QStringLiteral("Cancel (Esc)"));
    // F9 is added to the shortcuts already there, as setShortcuts replaces the whole list.
    QList<QKeySequence> keys = acBaseOk()->shortcuts();
    keys << QKeySequence(Qt::Key_F9);
    acBaseOk()->setShortcuts(keys);
    resize(520, 360);

    auto* outer = new QVBoxLayout(ContentPanel());
    outer->setContentsMargins(8, 8, 8, 8);
    auto* scroll = new QScrollArea(ContentPanel());
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::StyledPanel);
    auto* rows = new QWidget(scroll);
    rows->setObjectName(QStringLiteral("cxVerticalGrid"));
    FGrid = new QGridLayout(rows);
    FGrid->setColumnStretch(1, 1);
    auto* category = new QLabel(QStringLiteral("SQL Parameters"), rows);
    QFont bold = category->font();
    bold.setBold(true);
    category->setFont(bold);
    FGrid->addWidget(category, 0, 0, 1, 2);
    for (const TNameAndValue& entry : ASql.ParamValues())
        CreateParamEditorRow(entry.Name, entry.Value);
    // The first unused row takes the spare height, so the parameters stay together at the top:
    // with two of them in rows 1 and 2, row 3 stretches. It must follow the last parameter row.
    FGrid->setRowStretch(FGrid->rowCount(), 1);
    scroll->setWidget(rows);
    outer->addWidget(scroll);
    if (!FRows.isEmpty())
        FRows.first().Editor->setFocus();
}

// Returns false and adds nothing for a blank name. A code not listed here gets a plain line edit.
bool TfmCustomSqlFillParamDialog::CreateParamEditorRow(
    const QString& AParamName, const QVariant& AValue)
{
    if (AParamName.trimmed().isEmpty())
        return false;
    QWidget* parent = FGrid->parentWidget();
    const QString code = FSql.GetParamKindCode(AParamName);
    QWidget* editor = nullptr;
    const QString text = ParamValueText(AValue);
    if (code == QLatin1String("prod") || code == QLatin1String("cust")
        || code == QLatin1String("ord")) {
        // Typing is limited to digits and commas, so "12,7" can be entered but a space cannot. The
        // validator does not alter the initial text.
        auto* line = new QLineEdit(text, parent);
        line->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[\\d\\,]*")), line));
        editor = line;
    } else if (code == QLatin1String("manf")) {
        auto* box = new QComboBox(parent);
        // The blank entry carries a null value, so the parameter can be left unset. It also stays
        // selected when the stored id is empty or no longer in the list.
        box->addItem(QString(), QVariant());
        for (const auto& [id, name] : FManufacturers)
            box->addItem(name, id);
        int found = 0;
        // Ids are compared as text, since the stored value arrives as text; the search starts at 1
        // to pass over the blank entry.
        for (int i = 1; i < box->count() && !text.isEmpty(); ++i)
            if (box->itemData(i).toString() == text)
                found = i;
        box->setCurrentIndex(found);
        editor = box;
    } else if (code == QLatin1String("date")) {
        auto* edit = new QDateEdit(parent);
        edit->setCalendarPopup(true);
        const QDateTime value = CustomSqlDateTimeOf(AValue);
        // A date editor cannot be empty, so a missing or unreadable value becomes today, and
        // WriteValues will store that.
        edit->setDate(value.isValid() ? value.date() : QDate::currentDate());
        editor = edit;
    } else if (code == QLatin1String("dttm")) {
        auto* edit = new QDateTimeEdit(parent);
        edit->setCalendarPopup(true);
        const QDateTime value = CustomSqlDateTimeOf(AValue);
        edit->setDateTime(value.isValid() ? value : QDateTime::currentDateTime());
        editor = edit;
    } else if (code == QLatin1String("memo")) {
        auto* memo = new QPlainTextEdit(text, parent);
        memo->setFixedHeight(50);
        editor = memo;
    } else if (code == QLatin1String("numb")) {
        auto* spin = new QSpinBox(parent);
        // The default range ends at 99 and would clamp larger or negative values, so it is widened
        // before the value is set. Text that is no whole number gives 0.
        spin->setRange(INT_MIN, INT_MAX);
        spin->setValue(text.toInt());
        editor = spin;
    } else if (code == QLatin1String("deci")) {
        auto* spin = new QDoubleSpinBox(parent);
        // Range and decimals come before the value: with the default two decimals 1.2345 would be
        // rounded to 1.23.
        spin->setRange(-1e15, 1e15);
        spin->setDecimals(4);
        bool ok = false;
        // The user's number format is tried first, so "2,5" is 2.5 where the comma is the decimal
        // sign; the plain format with a point comes second. Text that neither can read gives 0.
        double value = QLocale().toDouble(text, &ok);
        if (!ok)
            value = text.toDouble();
        spin->setValue(value);
        editor = spin;
    } else if (code == QLatin1String("bool")) {
        auto* check = new QCheckBox(parent);
        check->setTristate(true);
        // The middle state stands for a parameter not set: empty text gives it, "0" clears the box
        // and any other text ticks it.
        check->setCheckState(text.isEmpty()  ? Qt::PartiallyChecked
                : text == QLatin1String("0") ? Qt::Unchecked
                                             : Qt::Checked);
        editor = check;
    } else {
        editor = new QLineEdit(text, parent);
    }
    editor->setObjectName(QStringLiteral("param_") + AParamName);
    auto* caption = new QLabel(FSql.GetParamCaption(AParamName), parent);
    caption->setBuddy(editor);
    // The heading fills row 0, so the first parameter gets row 1.
    const int row = FGrid->rowCount();
    FGrid->addWidget(caption, row, 0, Qt::AlignLeft | Qt::AlignVCenter);
    FGrid->addWidget(editor, row, 1);
    FRows.append({AParamName, caption, editor});
    return true;
}

// Names must match exactly, letter case included; null when no row has the name.
QWidget* TfmCustomSqlFillParamDialog::EditorOf(const QString& AParamName) const
{
    for (const TParamRow& row : FRows)
        if (row.ParamName == AParamName)
            return row.Editor;
    return nullptr;
}

// An empty text, the blank list entry and the middle check state all give a null value, not an
// empty string. So does a null editor, as each cast then fails.
QVariant TfmCustomSqlFillParamDialog::EditorValue(QWidget* AEditor)
{
    if (auto* line = qobject_cast<QLineEdit*>(AEditor))
        return line->text().isEmpty() ? QVariant() : QVariant(line->text());
    if (auto* box = qobject_cast<QComboBox*>(AEditor))
        return box->currentData();
    if (auto* dttm = qobject_cast<QDateTimeEdit*>(AEditor)) {
        // QDateEdit derives from QDateTimeEdit and passes the outer cast too; without this test a
        // date parameter would come back with a time.
        if (qobject_cast<QDateEdit*>(AEditor))
            return dttm->date();
        return dttm->dateTime();
    }
    if (auto* memo = qobject_cast<QPlainTextEdit*>(AEditor))
        return memo->toPlainText().isEmpty() ? QVariant() : QVariant(memo->toPlainText());
    if (auto* spin = qobject_cast<QSpinBox*>(AEditor))
        return spin->value();
    if (auto* spin = qobject_cast<QDoubleSpinBox*>(AEditor))
        return spin->value();
    if (auto* check = qobject_cast<QCheckBox*>(AEditor)) {
        switch (check->checkState()) {
        case Qt::Checked:
            return QStringLiteral("1");
        case Qt::Unchecked:
            return QStringLiteral("0");
        default:
            return {};
        }
    }
    return {};
}

// Writes every row, including those the user did not touch, so the defaults shown for dates and
// numbers are stored as well.
void TfmCustomSqlFillParamDialog::WriteValues(TParamValueList& AList) const
{
    for (const TParamRow& row : FRows)
        AList.SetParamValue(row.ParamName, EditorValue(row.Editor));
}

}  // namespace tb
