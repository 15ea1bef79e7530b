/*
 * Builds the form, fills it from SHOW FULL COLUMNS and turns its state into one ALTER TABLE
 * statement that runs when the user confirms. The constructor connects the type and default
 * signals before LoadColumn, so values selected there also switch the controls that depend on
 * them, through TypeChanged and DefaultChanged. The enabled state of a control counts as data:
 * BuildStatement reads it for the length, the default and auto increment along with their values.
 * On OK, CanClose calls RunStatement, which builds and executes the statement; a false result
 * keeps the dialog open.
 */
#include "sqltools/ui/FieldEditor.h"

#include "app/MessageDialogs.h"
#include "app/MsgDlgBtnEx.h"
#include "app/UiServices.h"
#include "foundation/Exception.h"
#include "platform/mysql/MySqlConnection.h"
#include "platform/widgets/GradientPanel.h"
#include "sqltools/FieldEditorStatement.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QStandardItemModel>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

namespace tb {

namespace {

const QString kStrExistingPrimaryKey = QStringLiteral(
    "Adding the auto_increment attribute will remove an existing primary key (if present) from "
    "the table and reapply that to this column.");
const QString kStrAfterFieldsTemplate = QStringLiteral("After `%1`");
// The order is fixed: BuildStatement casts the combo index straight to TFieldDefaultChoice, and
// LoadColumn and DefaultChanged use the indexes 0 to 3 as literals. Index 3 is the entry that
// opens the free text field.
const QStringList kFieldEditorDefaults = {QStringLiteral("No default value"),
    QStringLiteral("NULL"), QStringLiteral("CURRENT_TIMESTAMP"),
    QStringLiteral("Custom value ...")};

}  // namespace

TfmFieldEditor::TfmFieldEditor(TMySqlConnection& AConnection, TFieldEditorMode AMode,
    const QString& ATableName, const QString& AFieldName, QWidget* AOwner)
    : TfmDialogBase(AOwner, QStringLiteral(" Field Editor")), FConnection(AConnection),
      fEditorMode(AMode), fTableName(ATableName), fFieldName(AFieldName)
{
    setObjectName(QStringLiteral("fmFieldEditor"));
    SetFormDescription(AMode == TFieldEditorMode::femFieldAdd
            ? QStringLiteral("Add new field")
            : QStringLiteral("Edit field `%1`").arg(AFieldName));
    auto* layout = new QFormLayout(ContentPanel());
    layout->setContentsMargins(10, 8, 10, 8);
    FPosition = new QComboBox(ContentPanel());
    FPosition->setObjectName(QStringLiteral("editPosition"));
    FName = new QLineEdit(ContentPanel());
    FName->setObjectName(QStringLiteral("editFieldName"));
    FType = new QComboBox(ContentPanel());
    FType->setObjectName(QStringLiteral("editType"));
    // An event filter sees a key before the combo box handles it, so FLastKey is already set when
    // the index change caused by that key reaches TypeChanged.
    FType->installEventFilter(this);
    FLength = new QLineEdit(ContentPanel());
    FLength->setObjectName(QStringLiteral("editLength"));
    FDefaultCombo = new QComboBox(ContentPanel());
    FDefaultCombo->setObjectName(QStringLiteral("editDefaultCombo"));
    FDefaultCombo->addItems(kFieldEditorDefaults);
    FDefaultText = new QLineEdit(ContentPanel());
    FDefaultText->setObjectName(QStringLiteral("editDefaultText"));
    FComment = new QLineEdit(ContentPanel());
    FComment->setObjectName(QStringLiteral("editComment"));
    auto* positionLabel = new QLabel(QStringLiteral("&Position"), ContentPanel());
    positionLabel->setBuddy(FPosition);
    layout->addRow(positionLabel, FPosition);
    layout->addRow(QStringLiteral("&Name"), FName);
    layout->addRow(QStringLiteral("&Type"), FType);
    layout->addRow(QStringLiteral("&Length / Set"), FLength);
    auto* defaults = new QWidget(ContentPanel());
    auto* defaultsLayout = new QHBoxLayout(defaults);
    defaultsLayout->setContentsMargins(0, 0, 0, 0);
    defaultsLayout->addWidget(FDefaultCombo);
    defaultsLayout->addWidget(FDefaultText, 1);
    layout->addRow(QStringLiteral("&Default"), defaults);
    layout->addRow(QStringLiteral("&Comment:"), FComment);
    auto* attributes = new QGroupBox(QStringLiteral("Attributes"), ContentPanel());
    auto* attributesLayout = new QHBoxLayout(attributes);
    auto box = [attributes, attributesLayout](const char* AName, const QString& ACaption) {
        auto* check = new QCheckBox(ACaption, attributes);
        check->setObjectName(QLatin1String(AName));
        attributesLayout->addWidget(check);
        return check;
    };
    FBinary = box("editBinary", QStringLiteral("Binary"));
    FUnsigned = box("editUnsigned", QStringLiteral("Unsigned"));
    FZerofill = box("editZerofill", QStringLiteral("Zerofill"));
    FNotNull = box("editNotNull", QStringLiteral("Not Null"));
    FAutoIncrement = box("editAutoIncrement", QStringLiteral("Auto Increment"));
    layout->addRow(attributes);
    FError = new QLabel(ContentPanel());
    FError->setObjectName(QStringLiteral("lbError"));
    FError->setWordWrap(true);
    FError->setStyleSheet(QStringLiteral("color: #b00020"));
    FError->hide();
    layout->addRow(FError);

    // The type list: headers bold, not selectable by themselves.
    const QStringList entries = FieldEditorTypeEntries();
    // Filled before currentIndexChanged is connected, so TypeChanged does not run while the
    // captions and data below are still being set.
    FType->addItems(entries);
    auto* model = qobject_cast<QStandardItemModel*>(FType->model());
    for (int i = 0; i < entries.size(); ++i) {
        QStandardItem* item = model->item(i);
        if (IsFieldEditorHeader(entries, i)) {
            QFont font = item->font();
            font.setBold(true);
            item->setFont(font);
            item->setText(entries.at(i).trimmed());
            // The entry stays unchanged under Qt::UserRole while the caption is trimmed or
            // indented. SelectType and BuildStatement go by this data, never by the caption.
            item->setData(entries.at(i), Qt::UserRole);
        } else {
            item->setText(QStringLiteral("   ") + entries.at(i));
            item->setData(entries.at(i), Qt::UserRole);
        }
    }
    connect(FType, &QComboBox::currentIndexChanged, this, &TfmFieldEditor::TypeChanged);
    connect(FDefaultCombo, &QComboBox::currentIndexChanged, this, [this] { DefaultChanged(); });
    LoadColumn();
    resize(560, sizeHint().height());
}

void TfmFieldEditor::LoadColumn()
{
    const auto columns = FConnection.query(
        QStringLiteral("SHOW FULL COLUMNS FROM ") + TMySqlConnection::quoteIdentifier(fTableName));
    // Looks the column up by name, so the order of the result does not matter; a column the server
    // does not send reads as an empty string.
    auto text = [&columns](qsizetype ARow, const char16_t* AName) {
        const int column = columns->fieldIndex(AName);
        return column < 0 ? QString() : columns->text(ARow, column);
    };
    for (qsizetype row = 0; row < columns->rowCount(); ++row) {
        fFildList << columns->text(row, 0);
        if (text(row, u"Key").trimmed().toUpper().startsWith(u"PRI"))
            PrymaryKeyExistInTable = true;
        if (fEditorMode == TFieldEditorMode::femFieldUpdate && text(row, u"Field") == fFieldName)
            fUpdateFieldInfo = {text(row, u"Field"), text(row, u"Type"), text(row, u"Collation"),
                text(row, u"Null"), text(row, u"Key"), text(row, u"Default"), text(row, u"Extra"),
                text(row, u"Privileges"), text(row, u"Comment")};
    }
    // Two fixed entries come first, so field i of fFildList stands at index i + 2. With fields id,
    // name and price, "After `name`" is index 3, and BuildStatement gets back to field 1 by
    // subtracting 2.
    FPosition->addItems(
        {QStringLiteral("At End of Table"), QStringLiteral("At Beginning of Table")});
    if (fEditorMode == TFieldEditorMode::femFieldUpdate) {
        // A change statement is built without a position, so the whole form row goes, label
        // included.
        FPosition->hide();
        if (auto* form = qobject_cast<QFormLayout*>(ContentPanel()->layout()))
            form->setRowVisible(FPosition, false);
    } else {
        for (const QString& field : fFildList)
            FPosition->addItem(kStrAfterFieldsTemplate.arg(field));
    }
    if (fEditorMode == TFieldEditorMode::femFieldAdd) {
        // The combo box already stands at 0 after filling, and setting 0 again would emit nothing.
        // Going through -1, which TypeChanged ignores, forces a real change that sets up the
        // dependent controls and moves on from a header.
        FType->setCurrentIndex(-1);
        FType->setCurrentIndex(0);
        FDefaultCombo->setCurrentIndex(0);
        // Must follow the type selection, which decides whether the box is enabled; a new field
        // starts unsigned wherever its type allows it.
        FUnsigned->setChecked(FUnsigned->isEnabled());
        // When adding, fFieldName is the existing column to insert after. Found at index 2 it
        // selects position 4; not found, it selects "At End of Table".
        const int after = fFildList.indexOf(fFieldName);
        FPosition->setCurrentIndex(after >= 0 ? after + 2 : 0);
        DefaultChanged();
        return;
    }
    const TFieldInfoRecord& info = fUpdateFieldInfo;
    FName->setText(info.Field);
    // The type comes first: TypeChanged may clear the length or put in a default one, and it
    // enables the attribute boxes that are tested further down. Setting the length earlier could
    // lose it.
    SelectType(FieldTypeName(info.FieldType));
    FLength->setText(FieldTypeLength(info.FieldType));
    FDefaultText->clear();
    if (info.Default.isEmpty()) {
        FDefaultCombo->setCurrentIndex(0);
    } else if (info.Default.compare(u"NULL", Qt::CaseInsensitive) == 0) {
        FDefaultCombo->setCurrentIndex(1);
    } else if (info.Default.compare(u"CURRENT_TIMESTAMP", Qt::CaseInsensitive) == 0
        || info.Default.compare(u"current_timestamp()", Qt::CaseInsensitive) == 0) {
        FDefaultCombo->setCurrentIndex(2);
    } else {
        FDefaultCombo->setCurrentIndex(3);
        QString value = info.Default;
        // Some servers report a text default in quotes: 'new' has five characters and becomes new.
        // The size test keeps a lone quote from counting as both the opening and the closing one.
        if (value.size() >= 2 && value.startsWith(u'\'') && value.endsWith(u'\''))
            value = value.mid(1, value.size() - 2);
        FDefaultText->setText(value);
    }
    // Called directly because selecting an index that is already current emits no signal. It keeps
    // the custom text only when entry 3 is chosen and the type allows a default.
    DefaultChanged();
    FComment->setText(info.Comment);
    const QString type = info.FieldType.toLower();
    // The attributes are part of the type text: "int(10) unsigned zerofill" ticks both Zerofill
    // and Unsigned, provided the chosen type left those boxes enabled.
    FBinary->setChecked(FBinary->isEnabled() && type.contains(u"binary"));
    FZerofill->setChecked(FZerofill->isEnabled() && type.contains(u"zerofill"));
    FUnsigned->setChecked(FUnsigned->isEnabled() && type.contains(u"unsigned"));
    FNotNull->setChecked(info.Null.compare(u"yes", Qt::CaseInsensitive) != 0);
    // Remembered so that RunStatement asks about moving the primary key only when the attribute is
    // newly added.
    fWasAutoIncrement = info.Extra.compare(u"auto_increment", Qt::CaseInsensitive) == 0;
    FAutoIncrement->setChecked(fWasAutoIncrement);
}

void TfmFieldEditor::SelectType(const QString& AName)
{
    // Compares with the stored entry, not the indented caption. An unknown name leaves the
    // selection as it was.
    const int index = FType->findData(AName, Qt::UserRole);
    if (index >= 0)
        FType->setCurrentIndex(index);
}

QString TfmFieldEditor::FieldName() const
{
    return FName->text().trimmed();
}

bool TfmFieldEditor::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    // Only records the key and lets the event go on. Clearing it on release keeps an old Key_Up
    // from steering a later choice made with the mouse.
    if (AWatched == FType) {
        if (AEvent->type() == QEvent::KeyPress)
            FLastKey = static_cast<QKeyEvent*>(AEvent)->key();
        else if (AEvent->type() == QEvent::KeyRelease)
            FLastKey = 0;
    }
    return TfmDialogBase::eventFilter(AWatched, AEvent);
}

void TfmFieldEditor::TypeChanged(int AIndex)
{
    if (AIndex < 0)
        return;
    const QStringList entries = FieldEditorTypeEntries();
    if (IsFieldEditorHeader(entries, AIndex)) {
        // A header moves on to its first type, or (going up) to the type above it.
        int next = FLastKey == Qt::Key_Up || AIndex < FLastTypeIndex ? AIndex - 1 : AIndex + 1;
        // At either end of the list the step is turned round: going up from a header at 0 gives -1
        // and then 1; going down from a header at 29 in a list of 30 gives 30 and then 28.
        if (next < 0)
            next += 2;
        if (next >= entries.size())
            next -= 2;
        // This re-enters TypeChanged with the new index, and that inner call does the real work,
        // hence the return.
        FType->setCurrentIndex(next);
        return;
    }
    // Set for types only, never for headers, so a header is compared with the type last shown.
    // Coming from type 9 to a header at 8 counts as going up and leads to 7.
    FLastTypeIndex = AIndex;
    const TMysqlDataTypeRecord* type = FindMysqlDataType(entries.at(AIndex));
    if (!type)
        return;
    // Unticks a box as it disables it. BuildStatement reads Binary, Unsigned and Zerofill without
    // asking whether they are enabled, so a leftover tick would end up in the statement.
    auto enable = [](QCheckBox* ABox, bool AOn) {
        ABox->setEnabled(AOn);
        if (!AOn)
            ABox->setChecked(false);
    };
    enable(FBinary, type->HasBinary);
    enable(FUnsigned, type->HasUnsigned);
    enable(FZerofill, type->HasZerofill);
    enable(FAutoIncrement, type->Category == 0);
    // A length already typed survives a switch between two types that both take one; the type's
    // default goes in only when a length is required and the field is empty.
    FLength->setEnabled(type->HasLength);
    if (!type->HasLength)
        FLength->clear();
    else if (type->RequiresLength && FLength->text().isEmpty())
        FLength->setText(QLatin1String(type->DefLengthSet));
    FDefaultCombo->setEnabled(type->HasDefault);
    DefaultChanged();
}

void TfmFieldEditor::DefaultChanged()
{
    // A disabled combo box may still stand at index 3, so the index alone is not enough. Leaving
    // the custom choice discards its text.
    const bool custom = FDefaultCombo->isEnabled() && FDefaultCombo->currentIndex() == 3;
    FDefaultText->setEnabled(custom);
    if (!custom)
        FDefaultText->clear();
}

QString TfmFieldEditor::BuildStatement(QString* AError, bool AMovePrimaryKey) const
{
    const QString type = FType->currentData(Qt::UserRole).toString();
    // The type and length are checked before the name, and only the first failure is reported. The
    // empty string returned then is what RunStatement takes as failure.
    QString error = CheckFieldTypeAndLength(type, FLength->text().trimmed(), FLength->isEnabled());
    if (error.isEmpty() && FieldName().isEmpty())
        error = QStringLiteral("The field needs a name.");
    if (!error.isEmpty()) {
        if (AError)
            *AError = error;
        return {};
    }
    TFieldDefinition definition;
    definition.type = type;
    definition.length = FLength->text().trimmed();
    definition.lengthEnabled = FLength->isEnabled();
    definition.binary = FBinary->isChecked();
    definition.isUnsigned = FUnsigned->isChecked();
    definition.zerofill = FZerofill->isChecked();
    definition.defaultEnabled = FDefaultCombo->isEnabled();
    // Without a selection the index is -1, which the clamp turns into choice 0.
    definition.defaultChoice =
        static_cast<TFieldDefaultChoice>(std::max(0, FDefaultCombo->currentIndex()));
    definition.defaultText = FDefaultText->text();
    definition.notNull = FNotNull->isChecked();
    definition.autoIncrement = FAutoIncrement->isChecked() && FAutoIncrement->isEnabled();
    definition.comment = FComment->text();
    const QString text = FieldDefinitionText(
        definition, [this](const QString& AText) { return FConnection.quoteString(AText); });
    // fFieldName is the column's present name and FieldName() the one typed, so the same statement
    // also renames.
    if (fEditorMode == TFieldEditorMode::femFieldUpdate)
        return BuildChangeFieldStatement(
            fTableName, fFieldName, FieldName(), text, AMovePrimaryKey);
    TFieldPosition position = TFieldPosition::After;
    QString after;
    if (FPosition->currentIndex() == 1) {
        position = TFieldPosition::AtBeginning;
    } else if (FPosition->currentIndex() <= 0) {
        position = TFieldPosition::AtEnd;
        for (qsizetype i = fFildList.size() - 1; i >= 0 && after.isEmpty(); --i) {
            if (fFildList.at(i) != fFieldName)
                after = fFildList.at(i);
        }
    } else {
        // Undoes the offset of the two fixed entries: index 2 is the first field. value() gives an
        // empty string for an index out of range.
        after = fFildList.value(FPosition->currentIndex() - 2);
    }
    return BuildAddFieldStatement(fTableName, FieldName(), text, position, after, AMovePrimaryKey);
}

bool TfmFieldEditor::RunStatement()
{
    bool movePrimaryKey = false;
    // Asked before anything is built, and only if the table has a primary key and this column
    // newly becomes auto increment. Refusing returns false without an error text, so the dialog
    // just stays open.
    if (PrymaryKeyExistInTable && FAutoIncrement->isChecked() && FAutoIncrement->isEnabled()
        && !fWasAutoIncrement) {
        if (!UiServicesOf(this).Questions().ConfirmMovePrimaryKey(kStrExistingPrimaryKey))
            return false;
        movePrimaryKey = true;
    }
    QString error;
    const QString sql = BuildStatement(&error, movePrimaryKey);
    if (sql.isEmpty()) {
        FLastError = error;
    } else {
        try {
            // Override cursors form a stack, so each set needs its own restore, on success and in
            // the catch block alike; the error box then appears with the normal cursor.
            QApplication::setOverrideCursor(Qt::WaitCursor);
            FConnection.execute(sql);
            QApplication::restoreOverrideCursor();
            FExecuted = true;
            return true;
        } catch (const std::exception& e) {
            QApplication::restoreOverrideCursor();
            FLastError = ExceptionText(e);
        }
    }
    // Reached by a refused input as well as by a failed execution; both leave their text in
    // FLastError.
    FError->setText(FLastError);
    FError->show();
    ShowMessageError(FLastError);
    return false;
}

bool TfmFieldEditor::CanClose(int AResult)
{
    // Only OK runs the statement; every other result goes straight to the base class.
    if (AResult == mrOk && !RunStatement())
        return false;
    return TfmDialogBase::CanClose(AResult);
}

}  // namespace tb
