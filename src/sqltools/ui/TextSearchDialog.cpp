/*
 * Builds the search and replace dialogs and the question asked for each replacement. Search and
 * replace share one constructor, whose flag adds the second text field, and the values live only
 * in the widgets: the setters fill them before the dialog is shown and the getters read them
 * afterwards. The histories are the items of the combo boxes, and Finalize puts the entered text
 * at their head. The confirmation dialog returns the button pressed as its exec result and is
 * given new text before each use.
 */
#include "sqltools/ui/TextSearchDialog.h"

#include "app/FormPlacement.h"
#include "platform/widgets/GradientPanel.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QStyle>
#include <QtWidgets/QVBoxLayout>

namespace tb {

namespace {

QComboBox* NewTextSearchCombo(QWidget* AParent, const QString& AName)
{
    auto* combo = new QComboBox(AParent);
    combo->setObjectName(AName);
    combo->setEditable(true);
    // Enter must not add items by itself; the lists change only through SetTextSearchComboItems,
    // which keeps the newest entry first.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setMinimumWidth(260);
    return combo;
}

// Gives the list only: text that was typed but not yet moved into it is missing.
QStringList TextSearchComboItems(const QComboBox& ACombo)
{
    QStringList items;
    for (int i = 0; i < ACombo.count(); ++i)
        items.append(ACombo.itemText(i));
    return items;
}

void SetTextSearchComboItems(QComboBox& ACombo, const QStringList& AItems)
{
    // Clearing empties the edit field, and filling an empty combo makes its first item current.
    // The text is therefore saved and put back, or a new history would overwrite what the field
    // shows.
    const QString text = ACombo.currentText();
    ACombo.clear();
    ACombo.addItems(AItems);
    ACombo.setEditText(text);
}

// The entered text first in its list: added when new, else moved up.
void MoveTextSearchEntryFirst(QComboBox& ACombo)
{
    const QString text = ACombo.currentText();
    if (text.isEmpty())
        return;
    QStringList items = TextSearchComboItems(ACombo);
    // Removing before prepending keeps each text once: entering "b" over the list a, b gives b, a.
    // The comparison is case sensitive, so "Name" and "name" are separate entries.
    items.removeAll(text);
    items.prepend(text);
    SetTextSearchComboItems(ACombo, items);
}

}  // namespace

TTextSearchDialog::TTextSearchDialog(QWidget* AOwner)
    : TTextSearchDialog(AOwner, QStringLiteral("Search Text"), false)
{
}

// Builds both variants; the object name set here differs between them.
TTextSearchDialog::TTextSearchDialog(QWidget* AOwner, const QString& ACaption, bool AWithReplace)
    : TfmDialogBase(AOwner, ACaption)
{
    setObjectName(
        AWithReplace ? QStringLiteral("TextReplaceDialog") : QStringLiteral("TextSearchDialog"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Small and quick: no header band, and only the position is kept.
    pnlDialogTop()->hide();
    // The mask can only take options away, so the position is kept only if the base class had it
    // switched on.
    FormStorage()->SetOptions(FormStorage()->Options() & TFormPlacement::fpLocation);
    bbOk()->setText(QStringLiteral("OK"));
    bbOk()->setDefault(true);

    auto* layout = new QVBoxLayout(ContentPanel());
    layout->setContentsMargins(10, 10, 10, 6);
    auto* texts = new QGridLayout;
    FSearchText = NewTextSearchCombo(ContentPanel(), QStringLiteral("cbSearchText"));
    auto* searchLabel = new QLabel(QStringLiteral("&Search for:"), ContentPanel());
    searchLabel->setBuddy(FSearchText);
    texts->addWidget(searchLabel, 0, 0);
    texts->addWidget(FSearchText, 0, 1);
    // Only the replace dialog gets this field, so code common to both variants must test
    // FReplaceText first, as Finalize does.
    if (AWithReplace) {
        FReplaceText = NewTextSearchCombo(ContentPanel(), QStringLiteral("cbReplaceText"));
        auto* replaceLabel = new QLabel(QStringLiteral("&Replace with:"), ContentPanel());
        replaceLabel->setBuddy(FReplaceText);
        texts->addWidget(replaceLabel, 1, 0);
        texts->addWidget(FReplaceText, 1, 1);
    }
    texts->setColumnStretch(1, 1);
    layout->addLayout(texts);

    auto* groups = new QHBoxLayout;
    auto* options = new QGroupBox(QStringLiteral("Options"), ContentPanel());
    options->setObjectName(QStringLiteral("gbSearchOptions"));
    auto* optionRows = new QVBoxLayout(options);
    // Adds the box as the next row, so the order of the calls below is the order on the screen and
    // also that of the Tab key.
    const auto check = [&](const char* AName, const QString& ACaption) {
        auto* box = new QCheckBox(ACaption, options);
        box->setObjectName(QString::fromLatin1(AName));
        optionRows->addWidget(box);
        return box;
    };
    FCaseSensitive = check("cbSearchCaseSensitive", QStringLiteral("C&ase sensitivity"));
    FWholeWords = check("cbSearchWholeWords", QStringLiteral("&Whole words only"));
    FFromCursor = check("cbSearchFromCursor", QStringLiteral("Search from &caret"));
    FSelectedOnly = check("cbSearchSelectedOnly", QStringLiteral("&Selected text only"));
    FRegularExpression = check("cbRegularExpression", QStringLiteral("&Regular expression"));
    auto* direction = new QGroupBox(QStringLiteral("Direction"), ContentPanel());
    direction->setObjectName(QStringLiteral("rgSearchDirection"));
    auto* directionRows = new QVBoxLayout(direction);
    // Both buttons share the group box as parent, which makes them exclude each other.
    FForward = new QRadioButton(QStringLiteral("&Forward"), direction);
    FForward->setObjectName(QStringLiteral("rbForward"));
    FBackward = new QRadioButton(QStringLiteral("&Backward"), direction);
    FBackward->setObjectName(QStringLiteral("rbBackward"));
    FForward->setChecked(true);
    directionRows->addWidget(FForward);
    directionRows->addWidget(FBackward);
    directionRows->addStretch(1);
    groups->addWidget(options, 1);
    groups->addWidget(direction);
    layout->addLayout(groups);
    layout->addStretch(1);
    // The replace dialog is 30 pixels higher, for its second text row.
    resize(440, AWithReplace ? 290 : 260);
    FSearchText->setFocus();
}

bool TTextSearchDialog::SearchBackwards() const
{
    return FBackward->isChecked();
}

// Checks the button that is wanted instead of unchecking the other: a radio button in an exclusive
// group can't be cleared by setChecked(false), but checking one clears its neighbour.
void TTextSearchDialog::SetSearchBackwards(bool AValue)
{
    (AValue ? FBackward : FForward)->setChecked(true);
}

bool TTextSearchDialog::SearchCaseSensitive() const
{
    return FCaseSensitive->isChecked();
}

void TTextSearchDialog::SetSearchCaseSensitive(bool AValue)
{
    FCaseSensitive->setChecked(AValue);
}

bool TTextSearchDialog::SearchFromCursor() const
{
    return FFromCursor->isChecked();
}

void TTextSearchDialog::SetSearchFromCursor(bool AValue)
{
    FFromCursor->setChecked(AValue);
}

bool TTextSearchDialog::SearchInSelectionOnly() const
{
    return FSelectedOnly->isChecked();
}

void TTextSearchDialog::SetSearchInSelectionOnly(bool AValue)
{
    FSelectedOnly->setChecked(AValue);
}

bool TTextSearchDialog::SearchWholeWords() const
{
    return FWholeWords->isChecked();
}

void TTextSearchDialog::SetSearchWholeWords(bool AValue)
{
    FWholeWords->setChecked(AValue);
}

bool TTextSearchDialog::SearchRegularExpression() const
{
    return FRegularExpression->isChecked();
}

void TTextSearchDialog::SetSearchRegularExpression(bool AValue)
{
    FRegularExpression->setChecked(AValue);
}

QString TTextSearchDialog::SearchText() const
{
    return FSearchText->currentText();
}

// Changes the edit field and not the history. The text is selected so that typing replaces the
// proposal at once.
void TTextSearchDialog::SetSearchText(const QString& AValue)
{
    FSearchText->setEditText(AValue);
    if (QLineEdit* edit = FSearchText->lineEdit())
        edit->selectAll();
}

QStringList TTextSearchDialog::SearchTextHistory() const
{
    return TextSearchComboItems(*FSearchText);
}

// Keeps the text in the field, but putting it back loses its selection, so it is selected again.
void TTextSearchDialog::SetSearchTextHistory(const QStringList& AValue)
{
    SetTextSearchComboItems(*FSearchText, AValue);
    if (QLineEdit* edit = FSearchText->lineEdit())
        edit->selectAll();
}

// Puts the texts into the lists before the base class finishes, because SearchTextHistory and
// ReplaceTextHistory return only list items. An empty text adds nothing, so replacing by nothing
// leaves the replace history unchanged.
bool TTextSearchDialog::Finalize()
{
    MoveTextSearchEntryFirst(*FSearchText);
    if (FReplaceText)
        MoveTextSearchEntryFirst(*FReplaceText);
    return TfmDialogBase::Finalize();
}

TTextReplaceDialog::TTextReplaceDialog(QWidget* AOwner)
    : TTextSearchDialog(AOwner, QStringLiteral("Replace text"), true)
{
}

QString TTextReplaceDialog::ReplaceText() const
{
    // FReplaceText is used without a test in this class, as its constructor passes true and so
    // always creates the field.
    return FReplaceText->currentText();
}

void TTextReplaceDialog::SetReplaceText(const QString& AValue)
{
    FReplaceText->setEditText(AValue);
}

QStringList TTextReplaceDialog::ReplaceTextHistory() const
{
    return TextSearchComboItems(*FReplaceText);
}

void TTextReplaceDialog::SetReplaceTextHistory(const QStringList& AValue)
{
    SetTextSearchComboItems(*FReplaceText, AValue);
}

TConfirmReplaceDialog::TConfirmReplaceDialog(QWidget* AOwner) : QDialog(AOwner)
{
    setObjectName(QStringLiteral("ConfirmReplaceDialog"));
    setWindowTitle(QStringLiteral("Confirm replace"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("Image1"));
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    icon->setAlignment(Qt::AlignTop);
    FMessage = new QLabel(this);
    FMessage->setObjectName(QStringLiteral("lblConfirmation"));
    // The message quotes text from the editor; as plain text, a "<" in a query is shown and not
    // read as markup.
    FMessage->setTextFormat(Qt::PlainText);
    FMessage->setWordWrap(true);
    // With word wrap on, the label could otherwise be laid out very narrow and tall.
    FMessage->setMinimumWidth(280);
    top->addWidget(icon);
    top->addWidget(FMessage, 1);
    layout->addLayout(top);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    const auto button = [&](const char* AName, const QString& ACaption, TAnswer AAnswer) {
        auto* push = new QPushButton(ACaption, this);
        push->setObjectName(QString::fromLatin1(AName));
        // Keeps the focused button from becoming the default, so Enter means Yes wherever the
        // focus is, while Space presses the focused button.
        push->setAutoDefault(false);
        // Closes the dialog with the answer as its result code, which exec returns to the caller.
        connect(push, &QPushButton::clicked, this, [this, AAnswer] { done(AAnswer); });
        buttons->addWidget(push);
        return push;
    };
    QPushButton* yes = button("btnReplace", QStringLiteral("&Yes"), Yes);
    button("btnSkip", QStringLiteral("&No"), No);
    button("btnCancel", QStringLiteral("Cancel"), Cancel);
    button("btnReplaceAll", QStringLiteral("Yes to &all"), YesToAll);
    yes->setDefault(true);
    layout->addLayout(buttons);
}

// Can be called repeatedly on the same dialog, which is reused for the matches of one run.
void TConfirmReplaceDialog::PrepareShow(const QString& AText)
{
    // "SAskReplaceText"
    FMessage->setText(QStringLiteral("Replace this occurrence of \"%1\"?").arg(AText));
    // Fits the dialog to the new text now, because the caller places it by its size before it is
    // shown.
    adjustSize();
}

QString TConfirmReplaceDialog::Message() const
{
    return FMessage->text();
}

}  // namespace tb
