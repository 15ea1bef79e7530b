/*
 * Shows one record of a table as a form, with a label, a "Null" box and an editor per field, and
 * writes edits back to the row set. Rebuild creates the widgets, choosing each editor by the
 * field's kind, and ShowRecord loads a record into them through ShowValue. Edits travel from the
 * signal handlers set up in MakeEditor to Store, which writes to the record at FRow. FLoading is
 * true while values are put into the widgets, so that their change signals aren't taken for edits.
 * The navigation buttons don't move the form themselves; they emit recordRequested with the wanted
 * row.
 */
#include "sqltools/ui/RawTableForm.h"

#include "platform/dataset/FieldType.h"
#include "platform/mysql/MySqlField.h"
#include "sqltools/RawTableRows.h"

#include <QtCore/QRegularExpression>
#include <QtGui/QRegularExpressionValidator>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <mysql.h>

namespace tb {

namespace {

// The kind decides which editor MakeEditor creates and how ShowValue reads the cell. A field of
// kind rfkNone gets its label and "Null" box but no editor.
enum TRawFormKind {
    rfkNone,
    rfkInteger,
    rfkFloat,
    rfkString,
    rfkBoolean,
    rfkDate,
    rfkDateTime,
    rfkTime,
    rfkBlob,
    rfkMemo,
};

// The bracketed markers are shown as placeholder or special text only and are not stored. The two
// zero date texts are both shown and stored.
const QString kRawFormNull = QStringLiteral("<Null>");
const QString kRawFormZeroChar = QStringLiteral("<\\0>");
const QString kRawFormZeroDate = QStringLiteral("0000-00-00");
const QString kRawFormZeroDateTime = QStringLiteral("0000-00-00 00:00:00");
const QString kRawFormDateFormat = QStringLiteral("yyyy-MM-dd");
const QString kRawFormDateTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
// The date edits' lowest value stands for the zero date (and for NULL),
// which the server keeps and a calendar cannot show.
const QDate kRawFormNoDate(999, 12, 31);

TRawFormKind RawFormKindOf(const TMySqlField& AField)
{
    // Tested before the general type because the length in bits decides: BIT(1) becomes a check
    // box, while BIT(8) is shown as bytes.
    if (AField.type == MYSQL_TYPE_BIT)
        return AField.length == 1 ? rfkBoolean : rfkBlob;
    switch (AField.dataType()) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
        return rfkInteger;
    case ftFloat:
    case ftCurrency:
    case ftBCD:
        return rfkFloat;
    case ftString:
    case ftWideString:
    case ftFixedChar:
        return rfkString;
    case ftBoolean:
        return rfkBoolean;
    case ftDate:
        return rfkDate;
    case ftDateTime:
        return rfkDateTime;
    case ftTime:
        return rfkTime;
    case ftBytes:
    case ftVarBytes:
    case ftBlob:
    case ftTypedBinary:
        return rfkBlob;
    case ftMemo:
    case ftWideMemo:
        return rfkMemo;
    default:
        return rfkNone;
    }
}

QLineEdit* RawFormLine(QWidget* AParent, const QString& APattern, int AWidth)
{
    auto* edit = new QLineEdit(AParent);
    // An empty pattern means any text is accepted. The validator is a child of the edit and is
    // freed with it.
    if (!APattern.isEmpty())
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(APattern), edit));
    // A width of 0 leaves the edit free to grow with the layout.
    if (AWidth > 0)
        edit->setFixedWidth(AWidth);
    QPalette palette = edit->palette();
    palette.setColor(QPalette::PlaceholderText, QColor(128, 128, 128));
    edit->setPalette(palette);
    return edit;
}

QDateTimeEdit* RawFormDateEdit(QWidget* AParent, bool AWithTime)
{
    auto* edit = AWithTime ? new QDateTimeEdit(AParent) : new QDateEdit(AParent);
    edit->setDisplayFormat(AWithTime ? kRawFormDateTimeFormat : kRawFormDateFormat);
    // Qt shows the special value text in place of the date when the edit stands at its minimum.
    // ShowValue relies on this for NULL and zero dates, which is why the minimum lies one day
    // below 1000-01-01, the start of MySQL's supported range.
    edit->setMinimumDateTime(QDateTime(kRawFormNoDate, QTime(0, 0)));
    edit->setCalendarPopup(true);
    edit->setFixedWidth(200);
    return edit;
}

// The text a cell shows in a text editor; its marker when it has none.
QString RawFormText(const QVariant& AValue, QString& AMarker)
{
    AMarker.clear();
    // NULL returns an empty text with a marker, which lets the caller tell it from an empty
    // string, whose marker stays empty.
    if (!AValue.isValid() || AValue.isNull()) {
        AMarker = kRawFormNull;
        return {};
    }
    if (AValue.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(AValue.toByteArray());
    const QString text = AValue.toString();
    // A string of exactly one zero character would look empty, so it gets its own marker. Byte
    // arrays have already returned above and don't reach this test.
    if (text == QString(QChar(0))) {
        AMarker = kRawFormZeroChar;
        return {};
    }
    return text;
}

}  // namespace

TRawTableFormView::TRawTableFormView(QWidget* AParent) : QWidget(AParent)
{
    setObjectName(QStringLiteral("FormViewTS"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* navigator = new QHBoxLayout;
    // ATarget is called at the click, not when the button is made, so it sees the current FRow and
    // row count. The test of FRows comes first because the targets of "Next" and "Last"
    // dereference it.
    const auto button = [this, navigator](const char* AName, Qt::ArrowType AArrow,
                            const QString& ATip, auto ATarget) {
        auto* b = new QToolButton(this);
        b->setObjectName(QLatin1String(AName));
        b->setArrowType(AArrow);
        b->setToolTip(ATip);
        navigator->addWidget(b);
        connect(b, &QToolButton::clicked, this, [this, ATarget] {
            if (FRows && FRows->RowCount() > 0)
                emit recordRequested(ATarget());
        });
        return b;
    };
    FFirst = button("FormFirst", Qt::UpArrow, QStringLiteral("First record"), [] { return 0; });
    FPrior = button("FormPrior", Qt::LeftArrow, QStringLiteral("Prior record"),
        [this] { return std::max(0, FRow - 1); });
    // Clamped to the last row: with 10 records and FRow 9, min(9, 10) asks for row 9 again.
    FNext = button("FormNext", Qt::RightArrow, QStringLiteral("Next record"),
        [this] { return std::min(static_cast<int>(FRows->RowCount()) - 1, FRow + 1); });
    FLast = button("FormLast", Qt::DownArrow, QStringLiteral("Last record"),
        [this] { return static_cast<int>(FRows->RowCount()) - 1; });
    FRecordLabel = new QLabel(this);
    FRecordLabel->setObjectName(QStringLiteral("FormRecordLabel"));
    navigator->addWidget(FRecordLabel);
    navigator->addStretch(1);
    layout->addLayout(navigator);
    FScroll = new QScrollArea(this);
    FScroll->setObjectName(QStringLiteral("FormScrollBox"));
    FScroll->setWidgetResizable(true);
    layout->addWidget(FScroll, 1);
}

TRawTableFormView::~TRawTableFormView() = default;

// ARows is kept as a plain pointer and isn't freed here, so it must stay valid while the form uses
// it. With null the form is left empty. Call this again when the fields change, since the widgets
// are made for the field list found now.
void TRawTableFormView::Rebuild(TRawTableRows* ARows, bool AEditable)
{
    FRows = ARows;
    FEditable = AEditable;
    FFieldRows.clear();
    FBox = new QWidget;
    FBox->setObjectName(QStringLiteral("FormBox"));
    auto* grid = new QGridLayout(FBox);
    grid->setContentsMargins(2, 2, 2, 2);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(2);
    if (FRows) {
        const TMySqlFields& fields = FRows->Fields();
        for (int column = 0; column < fields.count(); ++column) {
            TFieldRow row;
            row.field = fields.at(column).name;
            row.kind = RawFormKindOf(fields.at(column));
            row.label = new QLabel(row.field, FBox);
            QFont bold = row.label->font();
            bold.setBold(true);
            row.label->setFont(bold);
            row.null = new QCheckBox(QStringLiteral("Null"), FBox);
            row.null->setObjectName(QStringLiteral("Null_") + row.field);
            row.null->setFixedWidth(64);
            // A NOT NULL column can't be set to NULL, so its box stays disabled even in an
            // editable form.
            row.null->setEnabled(FEditable && !fields.at(column).isNotNull());
            // MakeEditor needs row.kind and the new FBox, so both are set before this call.
            row.editor = MakeEditor(row, column);
            // Label and box beside a one-line editor, at the top of a memo.
            const Qt::Alignment beside = Qt::AlignLeft
                | (row.kind == rfkMemo || row.kind == rfkBlob ? Qt::AlignTop : Qt::AlignVCenter);
            grid->addWidget(row.label, column, 0, beside);
            grid->addWidget(row.null, column, 1, beside);
            if (row.editor) {
                row.editor->setObjectName(QStringLiteral("FormEdit_") + row.field);
                // Read-only memos stay enabled, so that long texts can be scrolled.
                row.enabled = FEditable || row.kind == rfkMemo || row.kind == rfkBlob;
                // row.enabled remembers the state without a tick in "Null"; the box's handler
                // returns the editor to it when the tick is cleared.
                row.editor->setEnabled(row.enabled);
                const bool wide =
                    row.kind == rfkString || row.kind == rfkMemo || row.kind == rfkBlob;
                grid->addWidget(
                    row.editor, column, 2, wide ? Qt::AlignTop : Qt::AlignTop | Qt::AlignLeft);
            }
            // Rows are added in column order, so an index into FFieldRows is also the column
            // number that MakeEditor's handlers hold.
            FFieldRows.push_back(row);
        }
        // The empty row below the last field takes the spare height and keeps the fields together
        // at the top.
        grid->setRowStretch(static_cast<int>(fields.count()), 1);
    }
    grid->setColumnStretch(2, 1);
    FScroll->setWidget(FBox);  // deletes the box of the last load
    // Ticking "Null" sets the field to NULL and locks its editor until cleared.
    for (size_t i = 0; i < FFieldRows.size(); ++i) {
        // The handler holds an index and is connected once the list is complete, because a
        // reference taken while the list grew could be left dangling. Clearing the tick only
        // unlocks the editor; it doesn't bring back the former value.
        connect(FFieldRows[i].null, &QCheckBox::toggled, this, [this, i](bool AOn) {
            TFieldRow& row = FFieldRows[i];
            if (row.editor)
                row.editor->setEnabled(row.enabled && !AOn);
            if (AOn && !FLoading) {
                Store(row, QVariant());
                // Showing the NULL changes the editor, and without FLoading that change would be
                // stored at once: a memo would replace the NULL with an empty text, a date edit
                // with the zero date.
                const bool loading = FLoading;
                FLoading = true;
                ShowValue(row, QVariant());
                FLoading = loading;
            }
        });
    }
    FRow = -1;
    // Starts at the first record, or at -1, which hides the editors, when there are no rows.
    ShowRecord(FRows && FRows->RowCount() > 0 ? 0 : -1);
}

// Creates the editor for one field and connects it to Store; returns null for a kind that has
// none. Line edits store when editing is finished, while check boxes, date edits and memos store
// at each change.
QWidget* TRawTableFormView::MakeEditor(TFieldRow& ARow, int AColumn)
{
    // The row is looked up by column at the time of the edit, because ARow is the caller's local
    // copy and is gone by then. The size test covers a signal sent before the row has been added
    // to FFieldRows.
    const auto storeAt = [this, AColumn](const QVariant& AValue) {
        if (!FLoading && AColumn < static_cast<int>(FFieldRows.size()))
            Store(FFieldRows[static_cast<size_t>(AColumn)], AValue);
    };
    const auto lineStore = [storeAt](QLineEdit* AEdit, bool ANumber) {
        // A number left empty is NULL; text is stored as typed.
        QObject::connect(
            AEdit, &QLineEdit::textEdited, AEdit, [AEdit] { AEdit->setModified(true); });
        QObject::connect(AEdit, &QLineEdit::editingFinished, AEdit, [AEdit, ANumber, storeAt] {
            // editingFinished also comes when the focus leaves an untouched edit, and can come
            // twice for one edit, on Enter and then on leaving. The modified flag, cleared before
            // storing, lets each edit through once.
            if (!AEdit->isModified())
                return;
            AEdit->setModified(false);
            const QString text = AEdit->text();
            // An emptied integer, float or time is stored as NULL, while an emptied string field
            // is stored as an empty string.
            storeAt(ANumber && text.trimmed().isEmpty() ? QVariant() : QVariant(text));
        });
    };
    switch (ARow.kind) {
    case rfkInteger: {
        QLineEdit* edit = RawFormLine(FBox, QStringLiteral("-?\\d*"), 100);
        lineStore(edit, true);
        return edit;
    }
    // Each part of the pattern is optional so that a number can be typed from left to right. In
    // "1.5e-3", "1" matches the digits, ".5" the fraction and "e-3" the exponent.
    case rfkFloat: {
        QLineEdit* edit =
            RawFormLine(FBox, QStringLiteral("-?\\d*([.]\\d*)?([eE][-+]?\\d*)?"), 100);
        lineStore(edit, true);
        return edit;
    }
    case rfkString: {
        QLineEdit* edit = RawFormLine(FBox, QString(), 0);
        edit->setMinimumWidth(300);
        lineStore(edit, false);
        return edit;
    }
    // The pattern allows three hour digits and a sign, enough for MySQL's lowest TIME, -838:59:59.
    // The nested groups also accept a shorter text such as "12:30".
    case rfkTime: {
        // TIME runs past a day and below zero: a typed text, not a clock.
        QLineEdit* edit =
            RawFormLine(FBox, QStringLiteral("-?\\d{0,3}(:\\d{0,2}(:\\d{0,2}([.]\\d*)?)?)?"), 100);
        lineStore(edit, true);
        return edit;
    }
    case rfkBoolean: {
        auto* box = new QCheckBox(FBox);
        // Stored as a single byte of value 1 or 0, not as the text "1" or "0".
        connect(box, &QCheckBox::toggled, this,
            [storeAt](bool AOn) { storeAt(QByteArray(1, AOn ? '\1' : '\0')); });
        return box;
    }
    case rfkDate:
    case rfkDateTime: {
        const bool withTime = ARow.kind == rfkDateTime;
        QDateTimeEdit* edit = RawFormDateEdit(FBox, withTime);
        connect(edit, &QDateTimeEdit::dateTimeChanged, this,
            [storeAt, withTime](const QDateTime& AValue) {
                // Only the date is compared, so 0999-12-31 15:00:00 also counts as the zero date.
                // The lowest value is stored as zeros and not as NULL, even if the edit was
                // showing the NULL marker; NULL is set through the "Null" box.
                if (AValue.date() <= kRawFormNoDate)
                    storeAt(withTime ? kRawFormZeroDateTime : kRawFormZeroDate);
                else
                    storeAt(
                        AValue.toString(withTime ? kRawFormDateTimeFormat : kRawFormDateFormat));
            });
        return edit;
    }
    case rfkMemo:
    case rfkBlob: {
        auto* memo = new QPlainTextEdit(FBox);
        memo->setFixedHeight(80);
        memo->setMinimumWidth(300);
        memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        // Bytes without a character set are shown, never rewritten from text.
        memo->setReadOnly(!FEditable || ARow.kind == rfkBlob);
        // Setting the text from code fires this signal too, so a blob's read-only state alone
        // wouldn't stop a write; FLoading does that while ShowValue fills the memo.
        connect(memo, &QPlainTextEdit::textChanged, this,
            [memo, storeAt] { storeAt(memo->toPlainText()); });
        return memo;
    }
    default:
        return nullptr;
    }
}

// Puts a value into whatever editor the field has. Callers must set FLoading first, since changing
// a check box, memo or date edit here fires the signals that store.
void TRawTableFormView::ShowValue(TFieldRow& ARow, const QVariant& AValue)
{
    QString marker;
    const QString text = RawFormText(AValue, marker);
    if (auto* line = qobject_cast<QLineEdit*>(ARow.editor)) {
        line->setText(text);
        line->setPlaceholderText(marker);
        // Without this, leaving the field could store the value that was just loaded.
        line->setModified(false);
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(ARow.editor)) {
        const bool bytes = ARow.kind == rfkBlob && AValue.typeId() == QMetaType::QByteArray;
        const QByteArray raw = bytes ? AValue.toByteArray() : QByteArray();
        // Bytes that are not text show as hex.
        const bool printable = !bytes || QString::fromUtf8(raw).toUtf8() == raw;
        // Bytes count as text when decoding them as UTF-8 and encoding them again gives the same
        // bytes. 41 FF fails, as FF decodes to the replacement character and comes back as EF BF
        // BD, so "41 ff" is shown.
        memo->setPlainText(printable ? text : QString::fromLatin1(raw.toHex(' ')));
        memo->setPlaceholderText(marker);
    } else if (auto* box = qobject_cast<QCheckBox*>(ARow.editor)) {
        // NULL, an empty value, a single zero byte and the text "0" all leave the box unticked, so
        // NULL and false look the same here.
        const QByteArray raw = AValue.toByteArray();
        box->setChecked(
            AValue.isValid() && !raw.isEmpty() && raw != QByteArray(1, '\0') && raw != "0");
    } else if (auto* date = qobject_cast<QDateTimeEdit*>(ARow.editor)) {
        const bool withTime = ARow.kind == rfkDateTime;
        // 19 is the length of "yyyy-MM-dd HH:mm:ss". Cutting there drops fractional seconds, as in
        // "2024-05-06 07:08:09.250000", which would otherwise fail to match the format.
        const QDateTime value = QDateTime::fromString(
            text.left(19), withTime ? kRawFormDateTimeFormat : kRawFormDateFormat);
        date->setSpecialValueText(marker == kRawFormNull
                ? kRawFormNull
                : (withTime ? kRawFormZeroDateTime : kRawFormZeroDate));
        // NULL and "0000-00-00" don't parse as dates, so they go to the minimum, where the special
        // text set above appears.
        if (value.isValid())
            date->setDateTime(value);
        else
            date->setDateTime(date->minimumDateTime());
    }
}

// Loads the record at ARow, counted from 0. A row out of range becomes -1, which hides the
// editors, empties the record label and disables the four buttons.
void TRawTableFormView::ShowRecord(int ARow)
{
    const qsizetype count = FRows ? FRows->RowCount() : 0;
    FRow = ARow >= 0 && ARow < count ? ARow : -1;
    // Set before the first widget is touched and cleared after the last, so that moving between
    // records writes nothing.
    FLoading = true;
    // Clearing a ticked "Null" box also runs its toggled handler, which unlocks the editor that
    // the tick had disabled on the previous record.
    for (TFieldRow& row : FFieldRows) {
        // The boxes say "set to NULL now", not what the cell holds.
        row.null->setChecked(false);
        if (!row.editor)
            continue;
        row.editor->setVisible(FRow >= 0);
        if (FRow >= 0) {
            QVariant value;
            // A cell that can't be read is shown as NULL, so that one failure doesn't keep the
            // other fields from loading.
            try {
                value = FRows->CellValue(FRow, FRows->Fields().indexOf(row.field));
            } catch (const std::exception&) {
                value = QVariant();
            }
            ShowValue(row, value);
        }
    }
    FLoading = false;
    FRecordLabel->setText(
        FRow >= 0 ? QStringLiteral("Record %1 of %2").arg(FRow + 1).arg(count) : QString());
    // In a set of one record, FRow is 0 and count is 1, so all four buttons are disabled.
    FFirst->setEnabled(FRow > 0);
    FPrior->setEnabled(FRow > 0);
    FNext->setEnabled(FRow >= 0 && FRow + 1 < count);
    FLast->setEnabled(FRow >= 0 && FRow + 1 < count);
}

// Every edit passes through here, and is dropped when there are no rows, no current record or the
// form is read-only. If SetValue refuses the value, its error goes out through editRefused and the
// editor keeps showing what was entered.
void TRawTableFormView::Store(const TFieldRow& ARow, const QVariant& AValue)
{
    if (!FRows || FRow < 0 || !FEditable)
        return;
    QString error;
    if (!FRows->SetValue(FRow, ARow.field, AValue, error))
        emit editRefused(error);
}

// Null means either that no field has this name or that the field's kind has no editor.
QWidget* TRawTableFormView::EditorOf(const QString& AField) const
{
    for (const TFieldRow& row : FFieldRows)
        if (row.field == AField)
            return row.editor;
    return nullptr;
}

// Each field has a "Null" box, even one without an editor, so null here means that the name is
// unknown.
QCheckBox* TRawTableFormView::NullBoxOf(const QString& AField) const
{
    for (const TFieldRow& row : FFieldRows)
        if (row.field == AField)
            return row.null;
    return nullptr;
}

}  // namespace tb
