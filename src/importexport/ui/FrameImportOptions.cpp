/*
 * Two frames edit the settings of an importer they are handed and do not create: one holds the
 * import options, the other what happens after the import. Constructors only build the widgets;
 * Load copies the model's values into them and Post writes them back, so Load has to run before
 * Post or the widgets' initial state is stored. Some widgets exist only in certain setups
 * (snapshot option, log, SQL list), and their pointers double as the test for that setup in the
 * later methods. Custom SQL work goes through a service that lists names and an editor that may
 * both be absent.
 */
#include "importexport/ui/FrameImportOptions.h"

#include "importexport/AfterImportCustomSqlManager.h"
#include "importexport/AfterImportSqlEditor.h"
#include "importexport/AfterImportSqlService.h"
#include "importexport/ImportLogBuilder.h"
#include "importexport/SharedImporterBase.h"
#include "importexport/SharedModelImportDataBase.h"
#include "importexport/ui/FrameRegionalSettings.h"
#include "importexport/ui/FrameSaveLoadConfig.h"

#include "app/MessageDialogs.h"
#include "app/SharedIcons.h"
#include "foundation/SharedTexts.h"

#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QVBoxLayout>

#include <limits>

namespace tb {

namespace si = sharedimport;

namespace {

// Both arguments are read as Latin-1, one character per byte, so captions passed here must stay
// within that set; UTF-8 text would come out garbled.
QString optionsText(const char* AName, const char* ADefault)
{
    return SharedCV(QString::fromLatin1(AName), QString::fromLatin1(ADefault));
}

// The method row's caption, then the four choices in import-type order.
const QString kImportMethodsText =
    QStringLiteral("Import Method\nAdd and Modify\nAdd Only\nModify Only\nJust Add");

// The fixed width keeps a button's size when its caption changes, as ToggleAdvanced does between
// its show and hide texts.
QPushButton* optionsButton(
    QWidget* AParent, const char* AName, const QString& AText, const QString& AImage)
{
    auto* button = new QPushButton(SharedIcon(AImage), AText, AParent);
    button->setObjectName(QString::fromLatin1(AName));
    button->setFixedWidth(200);
    return button;
}

QSpinBox* rowNumberEdit(QWidget* AParent, const char* AName)
{
    auto* edit = new QSpinBox(AParent);
    edit->setObjectName(QString::fromLatin1(AName));
    // A new QSpinBox stops at 99 and setValue clamps silently: without this range a stored row
    // number of 250 would load as 99 and Post would write 99 back to the model.
    edit->setRange(0, std::numeric_limits<int>::max());
    return edit;
}

// A query of the Results page's list; returns its row.
int appendSqlRow(QTableWidget& AList, const QString& AName, bool AChecked)
{
    auto* item = new QTableWidgetItem(AName);
    // These flags replace the item's defaults and leave out editing: the text is the SQL's name,
    // by which Post stores the choice and the editor is told which SQL to open.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    // The state is set for unchecked rows too, because an item without a check state shows no box
    // at all.
    item->setCheckState(AChecked ? Qt::Checked : Qt::Unchecked);
    // The count before the insertion is the new row's index: with 3 rows present, the new one is
    // row 3.
    const int row = AList.rowCount();
    AList.insertRow(row);
    AList.setItem(row, 0, item);
    return row;
}

}  // namespace

// Builds the page top to bottom: import method, snapshot option when a configuration is being
// created, the two buttons, then the advanced panel, which starts hidden. No model values are read
// here; that is left to Load.
TFrameImportOptions::TFrameImportOptions(QWidget* AParent, TSharedImporterBase* AImporter)
    : TConnectionInfoFrame(AParent), FImporter(AImporter)
{
    setObjectName(QStringLiteral("FrameImportOptions"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* main = new QWidget(this);
    FRows = new QFormLayout(main);
    FRows->setLabelAlignment(Qt::AlignLeft | Qt::AlignTop);
    // A caption store entry of one line cannot hold the choices: then the
    // built-in lines are used.
    QStringList methods =
        SharedCV(QStringLiteral("cvImportMethodsText"), kImportMethodsText).split(u'\n');
    // Five lines are needed, the caption at index 0 and the choices at 1 to 4. A one-line entry
    // splits into one item, so the whole built-in text replaces it rather than mixing two sources.
    if (methods.size() < 5)
        methods = kImportMethodsText.split(u'\n');
    auto* methodBox = new QWidget(main);
    auto* methodColumn = new QVBoxLayout(methodBox);
    methodColumn->setContentsMargins(0, 0, 0, 0);
    FImportType = new QButtonGroup(this);
    const si::TImportType types[] = {
        si::itInsertAndUpdate, si::itInsert, si::itUpdate, si::itForceInsert};
    for (int i = 0; i < 4; ++i) {
        auto* radio = new QRadioButton(methods.value(i + 1), methodBox);
        radio->setObjectName(QStringLiteral("ImportType%1").arg(int(types[i])));
        // The button's id is the enum value, not its position, so Load can find the button by the
        // model's type and Post can cast the checked id straight back.
        FImportType->addButton(radio, int(types[i]));
        methodColumn->addWidget(radio);
    }
    FRows->addRow(methods.value(0), methodBox);
    layout->addWidget(main);

    // The snapshot box is created in configuration mode only; Load and Post test FSnapshots before
    // touching the importer's snapshot setting.
    if (FImporter->ConfigCreationMode()) {
        FSnapshots =
            new QCheckBox(optionsText("cvMakeDatabaseSnapshot", "Make database snapshot"), this);
        FSnapshots->setObjectName(QStringLiteral("MakeSnapshots"));
        layout->addWidget(FSnapshots);
        auto* hint = new QLabel(optionsText("cvAutoimportDatabaseSnapshotHInt",
                                    "Making database snapshot allows to <b>browse changes</b> "
                                    "made by autoimport, but <font color=red><b>SLOWS</b></font> "
                                    "the process.<br>(It is strongly recommended <font "
                                    "color=red><b>NOT TO MAKE SNAPSHOTS</b></font> for "
                                    "databases with <b>10 000 and more</b> products.)"),
            this);
        hint->setObjectName(QStringLiteral("SnapshotHint"));
        hint->setTextFormat(Qt::RichText);
        hint->setWordWrap(true);
        hint->setFrameShape(QFrame::StyledPanel);
        hint->setFrameShadow(QFrame::Sunken);
        // A label does not paint its own background by default, so the tooltip colour set next
        // would not show without this.
        hint->setAutoFillBackground(true);
        hint->setBackgroundRole(QPalette::ToolTipBase);
        layout->addWidget(hint);
    }

    auto* bar = new QHBoxLayout;
    bar->addStretch(1);
    FPreviewButton = optionsButton(this, "PreviewButton",
        optionsText("cvPreviewImportData", "Preview import data"),
        QStringLiteral("si_table_32_png"));
    bar->addWidget(FPreviewButton);
    FAdvancedButton = optionsButton(this, "AdvancedOptionsButton",
        optionsText("cvShowAdvancedOptions", "Show advanced options"),
        QStringLiteral("si_show_advanced_options_32_png"));
    bar->addWidget(FAdvancedButton);
    layout->addLayout(bar);

    FAdvanced = new QWidget(this);
    FAdvanced->setObjectName(QStringLiteral("AdvancedOptions"));
    auto* advancedColumn = new QVBoxLayout(FAdvanced);
    advancedColumn->setContentsMargins(0, 0, 0, 0);
    FRegional = new TFrameRegionalSettings(FAdvanced);
    advancedColumn->addWidget(FRegional);
    auto* advancedForm = new QWidget(FAdvanced);
    FAdvancedRows = new QFormLayout(advancedForm);
    FMultiValueSeparator = new QLineEdit(advancedForm);
    FMultiValueSeparator->setObjectName(QStringLiteral("MultiValueSeparator"));
    FAdvancedRows->addRow(optionsText("cvMultipleValuesSeparator", "Multiple values separator"),
        FMultiValueSeparator);
    FMultiRecordSeparator = new QLineEdit(advancedForm);
    FMultiRecordSeparator->setObjectName(QStringLiteral("MultiRecordSeparator"));
    FAdvancedRows->addRow(optionsText("cvMultipleRecordsSeparator", "Multiple records separator"),
        FMultiRecordSeparator);
    FFirstRecord = rowNumberEdit(advancedForm, "FirstRecord");
    FAdvancedRows->addRow(
        optionsText("cvBeginImportFromRow", "Begin import from row"), FFirstRecord);
    FLastRecord = rowNumberEdit(advancedForm, "LastRecord");
    FAdvancedRows->addRow(optionsText("cvEndImportAtRow", "End import at row"), FLastRecord);
    advancedColumn->addWidget(advancedForm);
    advancedColumn->addStretch(1);
    // Hidden from the start to agree with the button, whose first caption offers to show the
    // options.
    FAdvanced->hide();
    // When shown, the panel takes the spare height through its stretch of 1; while it is hidden,
    // the zero stretch added below it takes up the space instead.
    layout->addWidget(FAdvanced, 1);
    layout->addStretch(0);

    connect(FAdvancedButton, &QPushButton::clicked, this, &TFrameImportOptions::ToggleAdvanced);
    // Posting comes first so that a preview handler reading the model finds the values now on
    // screen, not those of the last Load. The handler is optional.
    connect(FPreviewButton, &QPushButton::clicked, this, [this] {
        Post();
        if (OnPreviewClick)
            OnPreviewClick();
    });
}

void TFrameImportOptions::ToggleAdvanced()
{
    // isHidden reflects the panel's own hide or show state. isVisible would also be false while
    // the whole frame is not on screen, and the toggle would then go the wrong way.
    const bool show = FAdvanced->isHidden();
    FAdvanced->setVisible(show);
    FAdvancedButton->setText(show ? optionsText("cvHideAdvancedOptions", "Hide advanced options")
                                  : optionsText("cvShowAdvancedOptions", "Show advanced options"));
    FAdvancedButton->setIcon(SharedIcon(show ? QStringLiteral("si_hide_advanced_options_32_png")
                                             : QStringLiteral("si_show_advanced_options_32_png")));
}

// Fills the widgets from the model and the importer, overwriting edits that were not posted. An
// import type with no matching button falls back to insert-and-update, so one choice is checked
// after loading.
void TFrameImportOptions::Load()
{
    const TSharedModelImportDataBase& model = *FImporter->ModelImportData();
    if (QAbstractButton* button = FImportType->button(int(model.ImportType())))
        button->setChecked(true);
    else
        FImportType->button(int(si::itInsertAndUpdate))->setChecked(true);
    FMultiValueSeparator->setText(model.MultipleValuesSeparator());
    FMultiRecordSeparator->setText(model.MultipleRecordsSeparator());
    FFirstRecord->setValue(model.FirstRecord());
    FLastRecord->setValue(model.LastRecord());
    if (FSnapshots)
        FSnapshots->setChecked(FImporter->MakeDBSnapShots());
    FRegional->SetFormatSettings(model.FormatSettings());
}

// Writes the widgets back, the advanced ones included even while their panel is hidden. They still
// hold what Load put there, so hiding the panel loses nothing.
void TFrameImportOptions::Post()
{
    TSharedModelImportDataBase& model = *FImporter->ModelImportData();
    // The group returns -1 when no button is checked; the model then keeps its import type instead
    // of receiving a cast -1.
    if (FImportType->checkedId() >= 0)
        model.SetImportType(si::TImportType(FImportType->checkedId()));
    // A cleared separator keeps the one the model has.
    if (!FMultiValueSeparator->text().isEmpty())
        model.SetMultipleValuesSeparator(FMultiValueSeparator->text());
    if (!FMultiRecordSeparator->text().isEmpty())
        model.SetMultipleRecordsSeparator(FMultiRecordSeparator->text());
    model.SetFormatSettings(FRegional->FormatSettings());
    model.SetFirstRecord(FFirstRecord->value());
    model.SetLastRecord(FLastRecord->value());
    if (FSnapshots)
        FImporter->SetMakeDBSnapShots(FSnapshots->isChecked());
}

// The layout depends on the mode: a normal run shows the log above a band of fixed height, while
// creating a configuration leaves the log out and lets the band grow. The SQL group joins the band
// only if the model has a relation for it. The save panel closes the page in both cases.
TFrameAfterImportOperations::TFrameAfterImportOperations(
    QWidget* AParent, TSharedImporterBase* AImporter)
    : TConnectionInfoFrame(AParent), FImporter(AImporter)
{
    setObjectName(QStringLiteral("FrameAfterImportOperations"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const bool creation = FImporter->ConfigCreationMode();
    if (!creation) {
        FLog = new QPlainTextEdit(this);
        FLog->setObjectName(QStringLiteral("ImportLog"));
        FLog->setReadOnly(true);
        FLog->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        // The palette is a copy, so the changed text colour takes effect only once it is set back
        // on the log.
        QPalette palette = FLog->palette();
        palette.setColor(QPalette::Text, QColor(Qt::darkBlue));
        FLog->setPalette(palette);
        layout->addWidget(FLog, 1);
    }

    auto* band = new QWidget(this);
    auto* bandRow = new QHBoxLayout(band);
    bandRow->setContentsMargins(0, 0, 0, 0);
    FActions = new QGroupBox(
        SharedCV(QStringLiteral("cvAfterImportActions"), QStringLiteral("After Import Actions")),
        band);
    FActions->setObjectName(QStringLiteral("AfterImportActions"));
    FActionRows = new QFormLayout(FActions);
    // The group has no rows yet and would show as an empty box; ShowActions decides later whether
    // it appears.
    FActions->hide();
    bandRow->addWidget(FActions, 1);
    const TAfterImportCustomSqlManager* manager =
        FImporter->ModelImportData()->AfterImportCustomSqlManager();
    // This test is made once, here. When it fails FSqls is not created, so the methods that check
    // FSqls first can use the manager without testing it for null again.
    if (manager != nullptr && manager->CustomSqlRelation() != csrNone) {
        auto* group = new QGroupBox(
            SharedCV(QStringLiteral("cvCustomSqls"), QStringLiteral("Custom SQLs")), band);
        group->setObjectName(QStringLiteral("CustomSqls"));
        group->setMinimumWidth(400);
        auto* column = new QVBoxLayout(group);
        FSqls = new QTableWidget(0, 1, group);
        FSqls->setObjectName(QStringLiteral("TFrameAfterImportOperationsTbGrid"));
        FSqls->horizontalHeader()->hide();
        FSqls->verticalHeader()->hide();
        // The single column fills the width of the list, which has no visible header to resize it
        // with.
        FSqls->horizontalHeader()->setStretchLastSection(true);
        FSqls->setSelectionBehavior(QAbstractItemView::SelectRows);
        FSqls->setEditTriggers(QAbstractItemView::NoEditTriggers);
        column->addWidget(FSqls);
        auto* sqlBar = new QHBoxLayout;
        sqlBar->setContentsMargins(0, 2, 2, 2);
        sqlBar->addStretch(1);
        FAddSql = new QPushButton(SharedIcon(QStringLiteral("si_add_16_png")),
            SharedCV(QStringLiteral("cvAddNewSql"), QStringLiteral("Add new SQL")), group);
        FAddSql->setObjectName(QStringLiteral("AddNewSql"));
        FEditSql = new QPushButton(SharedIcon(QStringLiteral("si_edit_16_png")),
            SharedCV(QStringLiteral("cvEdit"), QStringLiteral("Edit")), group);
        FEditSql->setObjectName(QStringLiteral("EditSql"));
        FCustomizeParameters =
            new QPushButton(SharedIcon(QStringLiteral("si_customize_sql_16_png")),
                SharedCV(QStringLiteral("cvCustomizeParameters"),
                    QStringLiteral("Customize Parameters")),
                group);
        FCustomizeParameters->setObjectName(QStringLiteral("CustomizeParameters"));
        // As wide as their captions: three of them share the group.
        for (QPushButton* button : {FAddSql, FEditSql, FCustomizeParameters}) {
            // Availability is sampled when the frame is built; the click handlers ask for the
            // editor again and return if there is none.
            button->setEnabled(AfterImportSqlEditor() != nullptr);
            sqlBar->addWidget(button);
        }
        column->addLayout(sqlBar);
        connect(FAddSql, &QPushButton::clicked, this, &TFrameAfterImportOperations::AddNewSql);
        connect(FEditSql, &QPushButton::clicked, this, &TFrameAfterImportOperations::EditSql);
        connect(FCustomizeParameters, &QPushButton::clicked, this,
            &TFrameAfterImportOperations::CustomizeSqlParameters);
        bandRow->addWidget(group, 0, Qt::AlignRight);
    } else {
        bandRow->addStretch(1);
    }
    // Creating a configuration there is no log: the band takes its place.
    if (!creation)
        band->setFixedHeight(250);
    // In creation mode the band has stretch 1 and takes the free height. Otherwise it stays at 250
    // and the log, with its own stretch of 1, takes the rest.
    layout->addWidget(band, creation ? 1 : 0);

    FSaveConfig = new TFrameSaveConfig(this, AImporter);
    FSaveConfig->setFixedHeight(90);
    layout->addWidget(FSaveConfig);
}

// Goes by the number of form rows at the time of the call, so it has to run again after rows are
// added or removed.
void TFrameAfterImportOperations::ShowActions()
{
    FActions->setVisible(FActionRows->rowCount() > 0);
}

// Rebuilds the SQL list from the names the service gives for the manager's relation, checking
// those the manager holds as chosen. Without a service the list is empty.
void TFrameAfterImportOperations::Load()
{
    if (FSqls) {
        const TAfterImportCustomSqlManager& manager =
            *FImporter->ModelImportData()->AfterImportCustomSqlManager();
        const std::shared_ptr<IAfterImportSqlService> service = AfterImportSqlService();
        const QStringList names =
            service ? service->SqlNames(manager.CustomSqlRelation()) : QStringList();
        // Dropping the old rows first keeps a second Load from listing each name twice.
        FSqls->setRowCount(0);
        for (const QString& name : names)
            appendSqlRow(*FSqls, name, manager.CustomSqls().contains(name));
    }
    LoadActionValues();
    // Comes after LoadActionValues so that the visibility matches the rows as that call leaves
    // them.
    ShowActions();
}

// Posts the action values in either case, then replaces the manager's whole choice with the
// checked names in list order: rows A, B and C with B unchecked store A and C.
void TFrameAfterImportOperations::Post()
{
    PostActionValues();
    if (!FSqls)
        return;
    QStringList chosen;
    for (int row = 0; row < FSqls->rowCount(); ++row)
        if (const QTableWidgetItem* item = FSqls->item(row, 0);
            item && item->checkState() == Qt::Checked)
            chosen.append(item->text());
    FImporter->ModelImportData()->AfterImportCustomSqlManager()->SetCustomSqls(chosen);
}

// Adds the SQL the editor reports as a checked row; an empty name means there is nothing to add.
// The manager learns of the choice only at the next Post.
void TFrameAfterImportOperations::AddNewSql()
{
    const std::shared_ptr<IAfterImportSqlEditor> editor = AfterImportSqlEditor();
    if (!FSqls || !editor)
        return;
    const QString name = editor->AddCustomSql(
        this, FImporter->ModelImportData()->AfterImportCustomSqlManager()->CustomSqlRelation());
    if (name.isEmpty())
        return;
    // Making the new row current lets Edit and Customize Parameters act on it at once.
    FSqls->setCurrentCell(appendSqlRow(*FSqls, name, true), 0);
}

void TFrameAfterImportOperations::EditSql()
{
    const std::shared_ptr<IAfterImportSqlEditor> editor = AfterImportSqlEditor();
    // currentRow is -1 when no row is current. Past this test the item exists, because
    // appendSqlRow gives each row one.
    if (!FSqls || !editor || FSqls->currentRow() < 0)
        return;
    editor->EditCustomSql(this, FSqls->item(FSqls->currentRow(), 0)->text());
}

// Lets the editor work on a local copy of the manager's parameter values. A confirmed result goes
// to the manager immediately, without waiting for Post.
void TFrameAfterImportOperations::CustomizeSqlParameters()
{
    const std::shared_ptr<IAfterImportSqlEditor> editor = AfterImportSqlEditor();
    if (!FSqls || !editor || FSqls->currentRow() < 0)
        return;
    TAfterImportCustomSqlManager& manager =
        *FImporter->ModelImportData()->AfterImportCustomSqlManager();
    // A copy, so whatever the editor does to it before a cancel or a failure never reaches the
    // manager.
    QString values = manager.CustomSqlToParamValues();
    QString error;
    switch (editor->CustomizeParameters(
        this, FSqls->item(FSqls->currentRow(), 0)->text(), values, error)) {
    case TCustomizeParamsResult::Failed:
        ShowMessageError(error);
        break;
    case TCustomizeParamsResult::NoParams:
        ShowHintInformation(FSqls, QString(),
            SharedCV(QStringLiteral("cvThisCustomSqlHasNoParametersToCustomize"),
                QStringLiteral("This custom SQL has no parameters to customize")));
        break;
    case TCustomizeParamsResult::Confirmed:
        manager.SetCustomSqlToParamValues(values);
        break;
    // These two outcomes end without a message and leave the stored values as they were.
    case TCustomizeParamsResult::Missing:
    case TCustomizeParamsResult::Cancelled:
        break;
    }
}

// Replaces the log's whole text with one built from the importer's current state, so it should be
// called once the results are there. In creation mode there is no log and nothing happens.
void TFrameAfterImportOperations::PrepareFrame()
{
    if (FLog)
        FLog->setPlainText(BuildImportLogs(*FImporter));
}

// The embedded save panel does the work, and its result is handed to the caller unchanged.
bool TFrameAfterImportOperations::TrySaveConfig()
{
    return FSaveConfig->TrySaveConfig(false);
}

}  // namespace tb
