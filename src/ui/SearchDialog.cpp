/*
 * Builds a modal search window around an entity's own grid displayer and lets the caller pick a
 * record or turn the search into a named filter. The widgets are copied into the filter held by
 * the displayer's model, and a refresh of the displayer then fills the results. Options are loaded
 * in the constructor and stored in the destructor, as lines of the dialog's settings. No search
 * runs until ShowDialog has set FCanSearch. TSearchDialogController owns the dialog; callers
 * create it, show it, read the outcome and then free it.
 */
#include "ui/SearchDialog.h"

#include "foundation/Base64.h"
#include "foundation/Exception.h"
#include "foundation/SharedTexts.h"
#include "model/SharedModelGetDataBase.h"
#include "ui/DisplayerFilter.h"
#include "ui/HelperEditProp.h"
#include "ui/PopupEdit.h"
#include "ui/SharedDisplayerBaseGrid.h"
#include "ui/TbBarManager.h"

#include <QtCore/QDateTime>
#include <QtCore/QLocale>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QVBoxLayout>

#include <exception>

namespace tb {

namespace {

// Options for displayers made on this thread while a TDisplayerOptionsScope is alive; 0 when there
// is none.
thread_local int gDisplayerOptions = 0;

QString Text(const char* AName, const char* ADefault)
{
    return SharedCV(QString::fromLatin1(AName), QString::fromUtf8(ADefault));
}

}  // namespace

// Scopes may be nested: each one remembers the value it replaced, and its destructor puts that
// value back, also when an exception ends the block.
TDisplayerOptionsScope::TDisplayerOptionsScope(int AOptions) : FPrevious(gDisplayerOptions)
{
    gDisplayerOptions = AOptions;
}

TDisplayerOptionsScope::~TDisplayerOptionsScope()
{
    gDisplayerOptions = FPrevious;
}

int TDisplayerOptionsScope::Current()
{
    return gDisplayerOptions;
}

// The order of construction matters. The displayer must exist before its searchable fields can be
// offered, and the option widgets and those field items must exist before LoadOptions fills them.
// The filter panel comes last and only in some modes, so code that runs earlier has to cope
// without it.
TSharedSearchDialog::TSharedSearchDialog(QWidget* AOwner,
    const TControllerBaseEntity::TDisplayerClass& ADisplayerClass,
    TSearchDialogMode ASearchDialogMode)
    : TConnectionInfoDialog(AOwner, QStringLiteral("Search")), FMode(ASearchDialogMode)
{
    setWindowTitle(Text("cvSearch", "Search"));
    setSizeGripEnabled(true);
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowSystemMenuHint);
    setMinimumSize(700, 600);

    QWidget* content = ContentSpace();
    auto* layout = qobject_cast<QVBoxLayout*>(content->layout());
    if (!layout) {
        // A widget holds one layout: the one it has goes first.
        std::unique_ptr<QLayout>(content->layout()).reset();
        layout = new QVBoxLayout(content);
    }

    // The text to search.
    auto* top = new QGroupBox(Text("cvTextToSearch", "Text to search"), content);
    auto* topRow = new QHBoxLayout(top);
    FSearchEdit = new QComboBox(top);
    FSearchEdit->setObjectName(QStringLiteral("SearchEdit"));
    FSearchEdit->setEditable(true);
    // The combo box adds nothing to its list by itself; Search puts each new text at the top.
    // Without a completer, typing is not completed from those earlier texts.
    FSearchEdit->setInsertPolicy(QComboBox::NoInsert);
    FSearchEdit->setCompleter(nullptr);
    QFont big = FSearchEdit->font();
    big.setPointSize(18);
    FSearchEdit->setFont(big);
    FSearchEdit->lineEdit()->installEventFilter(this);
    topRow->addWidget(FSearchEdit, 1);
    FButtonSearch = new QPushButton(Text("cvSearch", "Search"), top);
    FButtonSearch->setObjectName(QStringLiteral("ButtonSearch"));
    QFont bold = big;
    bold.setBold(true);
    FButtonSearch->setFont(bold);
    FButtonSearch->setFixedWidth(150);
    // Push buttons in a QDialog are auto default, so Enter pressed elsewhere in the dialog could
    // click this one.
    FButtonSearch->setAutoDefault(false);
    topRow->addWidget(FButtonSearch);
    layout->addWidget(top);
    connect(FButtonSearch, &QPushButton::clicked, this, [this] { Search(); });
    connect(FSearchEdit, &QComboBox::editTextChanged, this, [this] {
        UpdateCreateFilterButton();
        OptionChanged();
    });

    // The options.
    auto* options = new QGroupBox(Text("cvSearchOptions", "Search options"), content);
    auto* optionsRow = new QHBoxLayout(options);
    auto* words = new QGroupBox(Text("cvMatchCondition", "Match condition"), options);
    words->setFixedWidth(150);
    auto* wordsColumn = new QVBoxLayout(words);
    FWordsSearchMode = new QButtonGroup(this);
    const char* wordNames[][2] = {{"cvAnyWord", "Any word"}, {"cvAllWords", "All words"},
        {"cvExactPhrase", "Exact phrase"}, {"cvExactMatch", "Exact match"}};
    // The index becomes the button's id, which is later cast to TWordsSearchMode. The order of
    // wordNames therefore has to follow that enumeration, and a new mode also needs the limits
    // here and in SetWordsSearchMode raised.
    for (int i = 0; i < 4; ++i) {
        auto* radio = new QRadioButton(Text(wordNames[i][0], wordNames[i][1]), words);
        FWordsSearchMode->addButton(radio, i);
        wordsColumn->addWidget(radio);
    }
    optionsRow->addWidget(words);
    auto* grid = new QWidget(options);
    auto* form = new QFormLayout(grid);
    FHelperCheckComboBox = std::make_unique<TSharedHelperEditPropCheckComboBoxBase>();
    FFieldsProperties = std::make_unique<TTbPopupEditPropertiesCheckComboBox>();
    // The helper is attached to the properties before the edit is made from them, since the edit
    // gets its display text and its drop-down panel through the properties' controller.
    FHelperCheckComboBox->Initialize(FFieldsProperties.get());
    FFieldsEdit = new TTbPopupEdit(grid, FFieldsProperties.get());
    FFieldsEdit->setObjectName(QStringLiteral("FieldsToSearchIn"));
    form->addRow(Text("cvFieldsToSearchIn", "Fields to search in"), FFieldsEdit);
    auto* match = new QWidget(grid);
    auto* matchColumn = new QVBoxLayout(match);
    matchColumn->setContentsMargins(0, 0, 0, 0);
    FAllFieldsMatch = new QButtonGroup(this);
    auto* andRadio = new QRadioButton(
        QStringLiteral("AND - ") + Text("cvTextIsInAllFields", "text is in all fields"), match);
    auto* orRadio = new QRadioButton(QStringLiteral("OR - ")
            + Text("cvTextIsAtLeastInOneField", "text is at least in one field"),
        match);
    // The ids carry the meaning: AllFieldsMatch reads 1 as AND, and anything else as OR.
    FAllFieldsMatch->addButton(andRadio, 1);
    FAllFieldsMatch->addButton(orRadio, 0);
    matchColumn->addWidget(andRadio);
    matchColumn->addWidget(orRadio);
    form->addRow(Text("cvFieldsMatchCondition", "Fields match condition"), match);
    FInstantResults = new QCheckBox(grid);
    FInstantResults->setObjectName(QStringLiteral("InstantResults"));
    form->addRow(Text("cvInstantResults", "Instant results"), FInstantResults);
    FNumberOfRows = new QSpinBox(grid);
    FNumberOfRows->setObjectName(QStringLiteral("NumberOfRows"));
    // A QSpinBox stops at 99 by default and would cut a larger stored number down to that.
    FNumberOfRows->setRange(0, 1000000000);
    form->addRow(Text("cvNumberOfRows", "Number of rows"), FNumberOfRows);
    optionsRow->addWidget(grid, 1);
    layout->addWidget(options);
    connect(FWordsSearchMode, &QButtonGroup::idClicked, this, [this] { OptionChanged(); });
    connect(FAllFieldsMatch, &QButtonGroup::idClicked, this, [this] { OptionChanged(); });
    connect(FInstantResults, &QCheckBox::toggled, this, [this] { OptionChanged(); });
    connect(FNumberOfRows, &QSpinBox::valueChanged, this, [this] { OptionChanged(); });
    // Ticking fields in the popup does not count as a change yet; the edit posts its value when
    // the user leaves it.
    connect(FFieldsEdit, &TTbPopupEdit::posted, this, [this] { OptionChanged(); });

    // The results: the entity's own displayer, read only, without pages or filter bar.
    auto* results = new QWidget(content);
    auto* resultsLayout = new QVBoxLayout(results);
    resultsLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(results, 1);
    TSharedDisplayerBase* made = nullptr;
    {
        // The block keeps these options to this one displayer. They are back to the former value
        // before anything else is built, even if the creation throws.
        TDisplayerOptionsScope scope(doHidePagination | doHideFilter | doReadOnly);
        made = ADisplayerClass(this, results, QStringLiteral("SearchInternalDisplayer"));
    }
    FDisplayer.reset(dynamic_cast<TSharedDisplayerBaseGrid*>(made));
    if (!FDisplayer) {
        // The cast failed, so FDisplayer does not hold the object; unfit deletes it before the
        // exception leaves the constructor.
        const std::unique_ptr<TSharedDisplayerBase> unfit(made);
        throw EProgrammingError(QStringLiteral("the search dialog needs a grid displayer"));
    }
    // Kept as text because the settings name and the key of the stored custom filters are both
    // built from it.
    FDisplayerClassName = FDisplayer->ClassName();
    FDisplayer->setObjectName(FDisplayerClassName + QStringLiteral("SearchInternalDisplayer"));
    FDisplayer->DisableRefresh();  // until the first search
    TTbGridDBTableView* view = FDisplayer->TbGrid()->GridView();
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setContextMenuPolicy(Qt::NoContextMenu);
    view->installEventFilter(this);
    // Outside the create-filter mode a double click on a result accepts that record. In the
    // create-filter mode the OK button is hidden instead, leaving the Create Filter button as the
    // visible way to accept.
    if (FMode != sdmCreateFilter) {
        connect(view, &QAbstractItemView::doubleClicked, this, [this] {
            // Tells the caller, after the dialog closes, that a record was chosen and no filter is
            // wanted.
            FNeedCreateFilter = false;
            Confirm();
        });
    } else if (bbOk()) {
        bbOk()->hide();
    }
    FInfoLabel = new QLabel(FDisplayer->BarManager()->Bar());
    FInfoLabel->setObjectName(QStringLiteral("InfoLabel"));
    FInfoLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The expanding spacer takes the free width of the bar and so pushes the result label to its
    // right end.
    auto* spacer = new QWidget(FDisplayer->BarManager()->Bar());
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    FDisplayer->BarManager()->Bar()->addWidget(spacer);
    FDisplayer->BarManager()->Bar()->addWidget(FInfoLabel);

    FHintLabel = new QLabel(Text("cvSearchHotkeys",
                                "Enter - search;  Ctrl+Enter - go to the selected record;  Up / "
                                "Down - move in the results"),
        content);
    FHintLabel->setWordWrap(true);
    FHintLabel->setFixedHeight(60);
    layout->addWidget(FHintLabel);

    // The fields offered: the displayer's searchable fields, in their order.
    for (const QString& field : FDisplayer->SearchableFields())
        FHelperCheckComboBox->AddItem(FDisplayer->GetFieldCaptionForSearch(field), field);

    // Needs the displayer's columns and the field items added just above. The Create Filter button
    // does not exist yet, so its state is set at the end of the constructor.
    LoadOptions();

    // In other modes the name edit and the button are not created, which is why the methods that
    // use them test for null first.
    if (FMode == sdmCreateFilter || FMode == sdmFull) {
        auto* panel = new QWidget(content);
        auto* row = new QHBoxLayout(panel);
        row->setContentsMargins(0, 8, 0, 8);
        row->addStretch(1);
        row->addWidget(new QLabel(
            QStringLiteral(" ") + Text("cvFilterName", "Filter name") + QStringLiteral(":"),
            panel));
        FFilterNameEdit = new QLineEdit(panel);
        FFilterNameEdit->setObjectName(QStringLiteral("FilterNameEdit"));
        row->addWidget(FFilterNameEdit);
        FButtonCreateFilter = new QPushButton(Text("cvCreateFilter", "Create Filter"), panel);
        FButtonCreateFilter->setObjectName(QStringLiteral("ButtonCreateFilter"));
        FButtonCreateFilter->setAutoDefault(false);
        row->addWidget(FButtonCreateFilter);
        // At least 250 wide, more if the captions need it: a hint of 180 gives 250, a hint of 310
        // gives 310.
        panel->setFixedWidth(std::max(250, panel->sizeHint().width()));
        layout->addWidget(panel, 0, Qt::AlignRight);
        connect(FButtonCreateFilter, &QPushButton::clicked, this, [this] { CreateFilterClick(); });
    }

    // Starting a running timer begins its wait anew, so a burst of typing leads to one search, 300
    // ms after the last change.
    FSearchTimer.setSingleShot(true);
    FSearchTimer.setInterval(300);
    connect(&FSearchTimer, &QTimer::timeout, this, [this] {
        // Qt does not support exceptions passing out of a slot into its event loop, so a failed
        // delayed search has to end here.
        try {
            Search();
        } catch (const std::exception&) {
            // The results stay as they were; the next search tries again.
        }
    });
    FNeedCreateFilter = false;
    FSearchPerformed = false;
    UpdateCreateFilterButton();
}

// The options are stored however the dialog was closed, also after a cancel. The displayer is
// still alive in this body, which StoreOptions needs, and an exception leaving a destructor would
// end the program.
TSharedSearchDialog::~TSharedSearchDialog()
{
    try {
        StoreOptions();
    } catch (const std::exception&) {
        // The dialog closes without its stored options.
    }
}

TSharedDisplayerBaseGrid* TSharedSearchDialog::Displayer() const
{
    return FDisplayer;
}

QString TSharedSearchDialog::GetSettingsName() const
{
    return FDisplayerClassName + QStringLiteral("TSharedSearchDialog");
}

// Settings are lines of the form name=value, and the first match wins: "NumberOfRows=50" gives
// "50". A missing name gives an empty string, the same as an empty value, so callers must treat
// both alike.
QString TSharedSearchDialog::SettingValue(const QString& AName) const
{
    // With the equals sign in the prefix, a name does not match a longer name that begins with it.
    const QString prefix = AName + QLatin1Char('=');
    for (const QString& line : const_cast<TSharedSearchDialog*>(this)->Settings()) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size());
    }
    return {};
}

// Changes only the list in memory, replacing the first line of that name or adding one;
// StoreSettings has to follow to keep it.
void TSharedSearchDialog::SetSettingValue(const QString& AName, const QString& AValue)
{
    QStringList& lines = Settings();
    const QString prefix = AName + QLatin1Char('=');
    for (QString& line : lines) {
        if (line.startsWith(prefix)) {
            line = prefix + AValue;
            return;
        }
    }
    lines.append(prefix + AValue);
}

// Fills the model's filter from the stored text first and then sets the widgets from the filter,
// so both start out the same.
void TSharedSearchDialog::LoadOptions()
{
    TFilterBySearch& filter = CurrentFilter();
    const QString stored = SettingValue(QStringLiteral("FilterBySearch"));
    QStringList columns;
    FDisplayer->TbGrid()->GetColumnsOrder(columns);
    // Nothing stored, or a text that cannot be loaded, gives a new filter over all searchable
    // fields.
    if (stored.isEmpty() || !filter.LoadFromString(stored)) {
        filter = TFilterBySearch();
        filter.SetSearchFields(FDisplayer->SearchableFields());
    } else {
        // A field the entity no longer shows is not searched.
        QStringList kept;
        for (const QString& field : filter.SearchFields()) {
            if (columns.contains(field) && FDisplayer->SearchableFields().contains(field))
                kept.append(field);
        }
        // With Name and Old stored and only Name still shown, Name remains. If no stored field
        // remains, all searchable ones are used, so the search is not left without fields.
        filter.SetSearchFields(kept.isEmpty() ? FDisplayer->SearchableFields() : kept);
    }
    // The blockers last until the end of the method and keep the loading from being taken for a
    // user's change. The radio groups need none: they are connected to idClicked, which a checked
    // state set by code does not emit.
    const QSignalBlocker blockText(FSearchEdit);
    FSearchEdit->setEditText(filter.SearchText());
    SetWordsSearchMode(filter.WordsSearchMode());
    SetCheckedFields(filter.SearchFields());
    SetAllFieldsMatch(filter.AllFieldsMatch());
    const QSignalBlocker blockInstant(FInstantResults);
    FInstantResults->setChecked(
        SettingValue(QStringLiteral("InstantResults")) == QLatin1String("1"));
    bool ok = false;
    const int rows = SettingValue(QStringLiteral("NumberOfRows")).toInt(&ok);
    const QSignalBlocker blockRows(FNumberOfRows);
    // A missing, unreadable or negative number gives 50: "200" stays 200, while "-5" and an empty
    // text become 50.
    FNumberOfRows->setValue(ok && rows >= 0 ? rows : 50);
}

// The reverse of LoadOptions: the widgets are copied into the filter before it is written out as
// text, so options changed after the last search are kept too.
void TSharedSearchDialog::StoreOptions()
{
    TFilterBySearch& filter = CurrentFilter();
    filter.SetSearchFields(CheckedFields());
    filter.SetWordsSearchMode(static_cast<TWordsSearchMode>(WordsSearchMode()));
    filter.SetAllFieldsMatch(AllFieldsMatch());
    filter.SetSearchText(FSearchEdit->currentText().trimmed());
    // A search has already given the filter a name of its own; only an unnamed one gets this fixed
    // name.
    if (filter.Name().isEmpty())
        filter.SetName(QStringLiteral("FilterBySearch"));
    SetSettingValue(QStringLiteral("FilterBySearch"), filter.SaveToString());
    SetSettingValue(QStringLiteral("InstantResults"),
        FInstantResults->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    SetSettingValue(QStringLiteral("NumberOfRows"), QString::number(FNumberOfRows->value()));
    StoreSettings();
}

// A reference into the displayer's model, not a copy: what is written here is what the next
// refresh uses, and it must not be kept beyond the displayer's life.
TFilterBySearch& TSharedSearchDialog::CurrentFilter() const
{
    return FDisplayer->ModelGetData().FilterBySearch();
}

QString TSharedSearchDialog::CurrentFilterCaption() const
{
    return FFilterNameEdit ? FFilterNameEdit->text() : QString();
}

// The id comes from the focused row, which need not be a selected one. Without a focused row the
// result is an invalid QVariant.
QVariant TSharedSearchDialog::CurrentId() const
{
    TTbGridDBTableView* view = FDisplayer->TbGrid()->GridView();
    const int row = view->FocusedRow();
    if (row < 0)
        return {};
    return view->gridModel().value(row, FDisplayer->ModelGetData().IdFieldName());
}

QString TSharedSearchDialog::SelectedIds() const
{
    return FDisplayer->TbGrid()->GridView()->GetGridSelectedRecords(
        FDisplayer->ModelGetData().IdFieldName());
}

// Takes a comma-separated list: "3, 7" makes a forced negative filter of 3 and 7, which leaves
// those records out. An empty or blank text resets the filter to positive and unforced, so ids
// from an earlier call do not linger.
void TSharedSearchDialog::SetIgnoreIds(const QString& AValue)
{
    TFilterById& ids = FDisplayer->ModelGetData().FilterByIds();
    ids.Reset();
    if (AValue.trimmed().isEmpty()) {
        ids.SetIsPositive(true);
        ids.SetForce(false);
        return;
    }
    for (const QString& part : AValue.split(QLatin1Char(','), Qt::SkipEmptyParts))
        ids.IdList().Add(part.trimmed());
    ids.SetIsPositive(false);
    ids.SetForce(true);
}

int TSharedSearchDialog::WordsSearchMode() const
{
    // checkedId is -1 while no button is checked; that counts as the first mode.
    return std::max(0, FWordsSearchMode->checkedId());
}

void TSharedSearchDialog::SetWordsSearchMode(int AMode)
{
    // Clamping keeps a stored mode outside the range usable: 7 checks button 3, and -1 checks
    // button 0.
    if (QAbstractButton* button = FWordsSearchMode->button(std::clamp(AMode, 0, 3)))
        button->setChecked(true);
}

bool TSharedSearchDialog::AllFieldsMatch() const
{
    return FAllFieldsMatch->checkedId() == 1;
}

void TSharedSearchDialog::SetAllFieldsMatch(bool AOn)
{
    FAllFieldsMatch->button(AOn ? 1 : 0)->setChecked(true);
}

// The edit's value is the field names joined by commas, not the captions it shows. Skipping empty
// parts makes an empty value an empty list instead of a list with one empty name.
QStringList TSharedSearchDialog::CheckedFields() const
{
    const QString value = FFieldsEdit->EditValue().toString();
    return value.split(QLatin1Char(','), Qt::SkipEmptyParts);
}

void TSharedSearchDialog::SetCheckedFields(const QStringList& AFields)
{
    FFieldsEdit->SetEditValue(FHelperCheckComboBox->FormatValue(AFields));
}

void TSharedSearchDialog::UpdateCreateFilterButton()
{
    if (!FButtonCreateFilter)
        return;
    const QString text = FSearchEdit->currentText().trimmed();
    // A blank text or a lone asterisk names nothing to filter by, so no filter can be made from
    // it.
    FButtonCreateFilter->setEnabled(!text.isEmpty() && text != QLatin1String("*"));
}

// Changes lead to a search only with instant results on and once the dialog has been shown.
void TSharedSearchDialog::OptionChanged()
{
    if (FInstantResults->isChecked() && FCanSearch)
        FSearchTimer.start();  // restarts the wait
}

// Copies the widgets into the model's filter, refreshes the displayer and reports the count. The
// filter and the row limit must be set before RefreshData, and the total is read after it.
void TSharedSearchDialog::Search()
{
    // A search started by hand takes the place of a waiting delayed one, which would otherwise
    // repeat it.
    FSearchTimer.stop();
    const QString text = FSearchEdit->currentText().trimmed();
    if (!FCanSearch || text.isEmpty())
        return;
    // Ends the DisableRefresh of the constructor; this happens at the first search that has a
    // text.
    if (FDisplayer->IsRefreshDisabled())
        FDisplayer->EnableRefresh();
    TSharedModelGetDataBase& model = FDisplayer->ModelGetData();
    TFilterBySearch& filter = model.FilterBySearch();
    filter.SetName(QStringLiteral("FilterBySearchOf") + text + QStringLiteral("on")
        + QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat));
    filter.SetSearchText(text);
    filter.SetWordsSearchMode(static_cast<TWordsSearchMode>(WordsSearchMode()));
    // At least one field stays searched.
    QStringList fields = CheckedFields();
    if (fields.isEmpty()) {
        fields = FDisplayer->SearchableFields();
        // The fallback to all fields is also shown in the edit, so the user sees what was
        // searched.
        SetCheckedFields(fields);
    }
    filter.SetSearchFields(fields);
    filter.SetAllFieldsMatch(AllFieldsMatch());
    FDisplayer->SetRowLimit(FNumberOfRows->value());
    FDisplayer->RefreshData();
    const QString caption = QStringLiteral("Text: ") + QLatin1Char('"') + text + QLatin1Char('"');
    if (FFilterNameEdit)
        FFilterNameEdit->setText(caption);
    // For the text red with 12 hits the label reads: Text: "red" - 12 result(s).
    FInfoLabel->setText(caption + QStringLiteral(" - ")
        + QString::number(FDisplayer->TotalRowCount()) + QStringLiteral(" result(s)"));
    // findText compares exactly and with case by default, so Red and red become separate entries.
    // A text already listed keeps its place.
    if (FSearchEdit->findText(text) < 0)
        FSearchEdit->insertItem(0, text);
    // Set last: a refresh that throws leaves it as it was, and CreateFilterClick then still
    // searches first if no search has succeeded.
    FSearchPerformed = true;
}

// Accepts the dialog only with a name that is not blank and not yet taken. A refusal puts the
// reason in the tool tip and the hint property and leaves the dialog open.
void TSharedSearchDialog::CreateFilterClick()
{
    if (!FFilterNameEdit)
        return;
    QString name = FFilterNameEdit->text();
    if (name.trimmed().isEmpty()) {
        FFilterNameEdit->setToolTip(Text("cvEnterFilterName", "Enter filter name"));
        FFilterNameEdit->setProperty("hint", FFilterNameEdit->toolTip());
        return;
    }
    // Without an earlier search the model's filter may lack the typed text and options; Search
    // copies them in.
    if (!FSearchPerformed) {
        Search();
        FFilterNameEdit->setText(name);  // the search wrote its own caption
    }
    // The list's stored filters, compared exactly.
    const QString stored =
        FDisplayer->GetCustomSetting(FDisplayerClassName + QStringLiteral("Filter"));
    QString text;
    try {
        text = DecodeBase64(stored);
    } catch (const std::exception&) {
        // A stored text that cannot be decoded counts as no filters, so it does not stop the user
        // from making one.
        text.clear();
    }
    for (QString line : text.split(QLatin1Char('\n'))) {
        line.remove(QLatin1Char('\r'));
        // Only the first equals sign separates key and value; later ones belong to the value. The
        // key is matched by its ending, so a key such as GridCustomFilters is read too.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0 || !line.left(eq).endsWith(QLatin1String("CustomFilters")))
            continue;
        for (const TFilter& filter : ParseCustomFilters(line.mid(eq + 1))) {
            if (filter.FilterCaption == name) {
                FFilterNameEdit->setToolTip(Text(
                    "cvFilterWithThisNameAlreadyExists", "Filter with this name already exists"));
                FFilterNameEdit->setProperty("hint", FFilterNameEdit->toolTip());
                return;
            }
        }
    }
    FFilterNameEdit->setProperty("hint", QString());
    // The caller sees this flag after the dialog closes and can then take the filter and its
    // caption.
    FNeedCreateFilter = true;
    Confirm();
}

void TSharedSearchDialog::Confirm()
{
    SetModalResult(mrOk);
}

// Runs once the dialog's event loop is going. Searching is allowed before FOnShown is called, so
// that callback may itself start a search. With instant results on, a text loaded from the
// settings is searched after the usual wait.
void TSharedSearchDialog::ShowDialog()
{
    UpdateCreateFilterButton();
    QFont font = FSearchEdit->font();
    font.setPointSize(16);
    FSearchEdit->setFont(font);
    FSearchEdit->setFocus();
    FCanSearch = true;
    if (FInstantResults->isChecked())
        FSearchTimer.start();
    if (FOnShown)
        FOnShown(*this);
}

bool TSharedSearchDialog::ExecuteMod()
{
    // Queued before the base call, because that call does not return until the dialog is closed;
    // the zero timer fires as soon as events are processed.
    QTimer::singleShot(0, this, [this] { ShowDialog(); });
    return TConnectionInfoDialog::ExecuteMod();
}

bool TSharedSearchDialog::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AEvent->type() != QEvent::KeyPress)
        return TConnectionInfoDialog::eventFilter(AWatched, AEvent);
    auto* key = static_cast<QKeyEvent*>(AEvent);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // The filter is installed on the search edit before the displayer is made, so a key event may
    // find no grid yet.
    TTbGridDBTableView* view = FDisplayer ? FDisplayer->TbGrid()->GridView() : nullptr;
    if (FSearchEdit && AWatched == FSearchEdit->lineEdit()) {
        // Must be tested before the plain Enter below, which would also match with Ctrl held and
        // start a search instead.
        if (enter && (key->modifiers() & Qt::ControlModifier)) {
            FNeedCreateFilter = false;
            Confirm();
            return true;
        }
        if (enter) {
            Search();
            return true;
        }
        if ((key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) && view) {
            const int rows = view->gridModel().rowCount();
            if (rows > 0) {
                const int step = key->key() == Qt::Key_Down ? 1 : -1;
                // The step stops at the ends: with 5 rows, Down on row 4 stays at 4. Without a
                // focused row, at -1, both keys lead to row 0.
                const int row = std::clamp(view->FocusedRow() + step, 0, rows - 1);
                if (!(key->modifiers() & Qt::ShiftModifier))
                    view->clearSelection();
                view->SetFocusedRow(row);
                view->SelectRow(row, true);
            }
            // Arrow keys are consumed even when there are no results, so they do not go on to the
            // edit.
            return true;
        }
    } else if (view && AWatched == view && enter) {
        // Enter in the results accepts the focused record, like Ctrl+Enter in the search edit.
        FNeedCreateFilter = false;
        Confirm();
        return true;
    }
    return TConnectionInfoDialog::eventFilter(AWatched, AEvent);
}

TSearchDialogController::TSearchDialogController(
    QObject* AOwner, TControllerBaseEntity::TDisplayerClass ADisplayerClass)
    : TConnectionInfoComponent(AOwner), FDisplayerClass(std::move(ADisplayerClass))
{
}

TSearchDialogController::~TSearchDialogController()
{
    FreeDialog();
}

// False means either that there is no dialog, because CreateDialog was not called or failed, or
// that the base's ExecuteMod returned false.
bool TSearchDialogController::ShowDialog()
{
    if (!FSharedSearchDialog)
        return false;
    FSharedSearchDialog->SetOnShown(FOnShown);
    return FSharedSearchDialog->ExecuteMod();
}

// The pointer leads into the dialog's displayer; FreeDialog and the next CreateDialog make it
// invalid.
TFilterBySearch* TSearchDialogController::GetCurrentFilter()
{
    return FSharedSearchDialog ? &FSharedSearchDialog->CurrentFilter() : nullptr;
}

void TSearchDialogController::CurrentId(QVariant& AId)
{
    AId = FSharedSearchDialog ? FSharedSearchDialog->CurrentId() : QVariant();
}

bool TSearchDialogController::GetNeedCreateFilter()
{
    return FSharedSearchDialog && FSharedSearchDialog->NeedCreateFilter();
}

void TSearchDialogController::CurrentFilterCaption(QString& ACaption)
{
    ACaption = FSharedSearchDialog ? FSharedSearchDialog->CurrentFilterCaption() : QString();
}

void TSearchDialogController::CreateDialog(TSearchDialogMode ASearchDialogMode)
{
    // The old dialog goes first: its destructor stores its options, and the new one can then load
    // them.
    FreeDialog();
    if (!FDisplayerClass)
        return;
    QWidget* owner = nullptr;
    // Climbs from the controller's parent to the nearest widget and takes that widget's window as
    // owner. If there is none, the dialog has no owner.
    for (QObject* at = parent(); at; at = at->parent()) {
        if (auto* widget = qobject_cast<QWidget*>(at)) {
            owner = widget->window();
            break;
        }
    }
    try {
        // If the constructor throws a standard exception, no dialog is held; ShowDialog then
        // returns false and the getters give null, false or empty results.
        FSharedSearchDialog.reset(
            new TSharedSearchDialog(owner, FDisplayerClass, ASearchDialogMode));
    } catch (const std::exception&) {
        FSharedSearchDialog.reset();
    }
}

void TSearchDialogController::FreeDialog()
{
    FSharedSearchDialog.reset();
}

}  // namespace tb
