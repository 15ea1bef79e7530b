/*
 * Builds a dialog around one SQL text, with a list of placeholders and a button that inserts the
 * chosen one at the cursor. Edit runs the whole exchange: it loads the text, waits for the dialog
 * and writes back on OK. UpdateInsert sets the button's state after each cursor move or text
 * change, while InsertPlaceholder tests the position itself because it can also be called
 * directly.
 */
#include "importexport/ui/ImportRecordSqlEditor.h"

#include "importexport/SqlPlaceholders.h"

#include "foundation/SharedTexts.h"

#include <QtGui/QTextCursor>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace tb {

TImportRecordSqlEditor::TImportRecordSqlEditor(
    QWidget* AParent, const QString& ATitle, const QStringList& APlaceholders)
    : QDialog(AParent)
{
    setObjectName(QStringLiteral("ImportRecordSqlEditor"));
    setWindowTitle(ATitle);
    setSizeGripEnabled(true);
    resize(700, 420);
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    bar->addWidget(new QLabel(
        SharedCV(QStringLiteral("cvParameters"), QStringLiteral("Parameters")) + u':', this));
    FPlaceholders = new QComboBox(this);
    FPlaceholders->setObjectName(QStringLiteral("Placeholders"));
    FPlaceholders->addItems(APlaceholders);
    bar->addWidget(FPlaceholders, 1);
    FInsert = new QPushButton(SharedCV(QStringLiteral("cvInsert"), QStringLiteral("Insert")), this);
    FInsert->setObjectName(QStringLiteral("InsertPlaceholder"));
    bar->addWidget(FInsert);
    layout->addLayout(bar);
    FEdit = new QPlainTextEdit(this);
    FEdit->setObjectName(QStringLiteral("RecordSql"));
    layout->addWidget(FEdit, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    connect(FInsert, &QPushButton::clicked, this,
        [this] { InsertPlaceholder(FPlaceholders->currentIndex()); });
    // Both signals are needed: a cursor move changes the position without changing the text, and
    // the Delete key changes the text without moving the cursor.
    connect(
        FEdit, &QPlainTextEdit::cursorPositionChanged, this, &TImportRecordSqlEditor::UpdateInsert);
    connect(FEdit, &QPlainTextEdit::textChanged, this, &TImportRecordSqlEditor::UpdateInsert);
    // No signal has come yet, so the first state is set by hand.
    UpdateInsert();
}

bool TImportRecordSqlEditor::Edit(
    QWidget* AParent, const QString& ATitle, const QStringList& APlaceholders, QString& AText)
{
    TImportRecordSqlEditor editor(AParent, ATitle, APlaceholders);
    editor.SetText(AText);
    // trimmed() serves the blank test alone: the text goes back with its outer spaces and line
    // breaks.
    if (editor.exec() != QDialog::Accepted || editor.Text().trimmed().isEmpty())
        return false;
    AText = editor.Text();
    return true;
}

void TImportRecordSqlEditor::SetText(const QString& AText)
{
    FEdit->setPlainText(AText);
}

QString TImportRecordSqlEditor::Text() const
{
    return FEdit->toPlainText();
}

bool TImportRecordSqlEditor::InsertPlaceholder(int AIndex)
{
    // An empty list has the current index -1, which ends here.
    if (AIndex < 0 || AIndex >= FPlaceholders->count())
        return false;
    // Local copies for the check: if InsertSqlPlaceholder refuses, the widget is untouched.
    QString text = FEdit->toPlainText();
    QTextCursor cursor = FEdit->textCursor();
    qsizetype position = cursor.position();
    if (!InsertSqlPlaceholder(text, position, FPlaceholders->itemText(AIndex)))
        return false;
    // Inserted through the cursor so that the edit keeps its undo history.
    cursor.insertText(FPlaceholders->itemText(AIndex));
    // textCursor() returned a copy, so it is set back to leave the widget's cursor after the
    // inserted text.
    FEdit->setTextCursor(cursor);
    return true;
}

void TImportRecordSqlEditor::UpdateInsert()
{
    FInsert->setEnabled(FPlaceholders->count() > 0
        && !SqlPositionIsQuoted(FEdit->toPlainText(), FEdit->textCursor().position()));
}

}  // namespace tb
