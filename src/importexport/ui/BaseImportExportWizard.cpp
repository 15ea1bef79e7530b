/*
 * Leads the user through an export or an import, one page per step. The constructor builds the
 * pages; choosing an action on the welcome page creates that direction's frames once and puts them
 * into the panels. Next and Back ask a step method for the target page index, which may first do
 * work through the callbacks in FOptions, and ShowPage then moves there. A step method that
 * returns the current index means stay, and -2 means close with OK. FIndicators.IsExport picks the
 * direction, and ApplyButtons derives the button states from the page and the frames.
 */
#include "importexport/ui/BaseImportExportWizard.h"

#include "app/MessageDialogs.h"
#include "foundation/LogFacade.h"
#include "foundation/SharedTexts.h"
#include "foundation/TextHelpers.h"
#include "importexport/ui/FrameBaseImportExportOptions.h"
#include "importexport/ui/FrameCsvFilePreview.h"
#include "importexport/ui/FrameRegionalSettings.h"
#include "importexport/ui/ImportExportPopUps.h"
#include "importexport/ui/ImportFrameFactory.h"
#include "platform/widgets/KqBigButton.h"
#include "platform/widgets/KqWizardHeader.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtGui/QAction>
#include <QtGui/QDesktopServices>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

namespace tb {

namespace {

// Built on the first call and shared from then on. ImportExportWizardText looks the keys up, so a
// key renamed here but not at its callers shows up on the screen as the bare key.
const QHash<QString, QString>& ImportExportWizardTexts()
{
    // The line break in cvCantProceedUsingCurrentConfig is more than layout: GoToTheLastImport
    // cuts the text at its first \r into the two parts of an alert. Without the break both parts
    // would hold the whole text.
    static const QHash<QString, QString> texts = {
        {QStringLiteral("cvExport"),
            QStringLiteral("Save data to comma-separated values file format (.csv)")},
        {QStringLiteral("cvImport"),
            QStringLiteral("Read data from all suitable file formats ( *.csv, *.txt, "
                           "*.ods,*.xls,*.xlsx,*.xml)")},
        {QStringLiteral("WizardButtonExport"), QStringLiteral("Export")},
        {QStringLiteral("cvUseQuoteCharacter"), QStringLiteral("Use Quote Character")},
        {QStringLiteral("cvDoNotUseQuoteCharacter"), QStringLiteral("Do Not Use Quote Character")},
        {QStringLiteral("cvYes"), QStringLiteral("Yes")},
        {QStringLiteral("cvNo"), QStringLiteral("No")},
        {QStringLiteral("WizardButtonImport"), QStringLiteral("Import")},
        {QStringLiteral("cvPleaseWait"), QStringLiteral("Please, wait ...")},
        {QStringLiteral("cvAllRows"), QStringLiteral("All Rows")},
        {QStringLiteral("cvButtonToSeeRelations"),
            QStringLiteral("Click the button to the right to see current relations")},
        {QStringLiteral("cvButtonToSeeExportFields"),
            QStringLiteral("Click the button to the right to see current field list")},
        {QStringLiteral("cvImportExportProducts"), QStringLiteral("Import/Export Products")},
        {QStringLiteral("cvWelcomeProductInfo"),
            QStringLiteral("Welcome to product import/export Wizard.\r\nThis Wizard will help you "
                           "in exporting your products to comma-separated file (csv) which can "
                           "be easily opened in Microsoft Excel or other application for "
                           "detailed analysis.")},
        {QStringLiteral("cvExportIsLaunching"), QStringLiteral("Launching export process ...")},
        {QStringLiteral("cvImportIsLaunching"), QStringLiteral("Launching import process ...")},
        {QStringLiteral("cvEnterConfigName"), QStringLiteral("Enter config name, please.")},
        {QStringLiteral("cvCantProceedUsingCurrentConfig"),
            QStringLiteral("Cannot proceed using current config.\r\nPlease, check it step by "
                           "step.")},
        {QStringLiteral("cvExportProducts"),
            QStringLiteral("Save products to comma-separated values file (.csv) ")},
        {QStringLiteral("cvImportProducts"),
            QStringLiteral("Read products from file (*.csv, *.txt, *.xml, *.xls, *.xlsx, *.ods)")},
        {QStringLiteral("cvFileIsToLarge"),
            QStringLiteral("File is too large for preview and it was not loaded.")},
    };
    return texts;
}

// The & marks the letter after it as the button's keyboard shortcut, here Alt+N; a literal
// ampersand would have to be doubled.
QString WizardNextText()
{
    return SharedCV(QStringLiteral("WizardButtonNext"), QStringLiteral("&Next >"));
}

QString WizardFinishText()
{
    return SharedCV(QStringLiteral("WizardButtonFinish"), QStringLiteral("&Finish"));
}

// Adds a titled box to the page's layout, so the page must already have one. The object name
// matters beyond styling: the frame-creating methods find several of these boxes again with
// findChild and that name.
QGroupBox* WizardGroup(QWidget* APage, const QString& ACaption, const QString& AName)
{
    auto* group = new QGroupBox(ACaption, APage);
    group->setObjectName(AName);
    auto* layout = new QVBoxLayout(group);
    layout->setContentsMargins(4, 4, 4, 4);
    APage->layout()->addWidget(group);
    return group;
}

// The untitled counterpart of WizardGroup. Its zero margins keep a frame placed inside lined up
// with the page's own edges.
QWidget* WizardPanel(QWidget* AParent, const QString& AName)
{
    auto* panel = new QWidget(AParent);
    panel->setObjectName(AName);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    AParent->layout()->addWidget(panel);
    return panel;
}

// A page's panel in a scroll area: an options frame taller than the wizard
// scrolls instead of pushing the wizard's title and buttons off a small
// screen.
QWidget* ScrolledWizardPanel(QWidget* AParent, const QString& AName)
{
    auto* scroll = new QScrollArea(AParent);
    scroll->setObjectName(AName + QStringLiteral("Scroll"));
    // Lets the panel grow with the scroll area. Without it the panel would keep its own preferred
    // size instead of filling the page.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The page's own background shows through.
    scroll->viewport()->setAutoFillBackground(false);
    // Made without a parent on purpose: setWidget below hands it to the scroll area, which then
    // owns and deletes it.
    auto* panel = new QWidget;
    panel->setObjectName(AName);
    panel->setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(panel);
    // The scroll area goes into the page's layout, while the caller gets the inner panel.
    // findChild searches all levels, so CreateExportFrames and CreateImportFrames still find the
    // panel by name from the page.
    AParent->layout()->addWidget(scroll);
    return panel;
}

// The folder of the result in the desktop's file manager.
void OpenWizardResultFolder(const QString& AFile)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(AFile).absolutePath()));
}

}  // namespace

// A name without an entry comes back unchanged, so callers may pass either a key or ready text.
// For example "cvYes" gives "Yes", while the full sentence AddWelcomeTSButtons uses as its default
// tooltip passes through as it is.
QString ImportExportWizardText(const QString& AName)
{
    return ImportExportWizardTexts().value(AName, AName);
}

// The order matters: BuildPages makes the controls that ApplyButtons and PlaceProgress use, and
// the page-change handler is connected after they exist. The frames are not made here but on the
// first choice of Export or Import, which keeps opening the wizard quick.
TfmBaseImportExportWizard::TfmBaseImportExportWizard(TWizardOptions& AOptions, QWidget* AOwner)
    : TfmBaseWizard(AOwner), FOptions(AOptions)
{
    setObjectName(QStringLiteral("fmBaseImportExportWizard"));
    resize(900, 640);
    FIndicators = TIndicators();
    setWindowTitle(ImportExportWizardText(FOptions.WizardCaption));
    BuildPages();
    AddWelcomeTSButtons();
    // The wizard decides each step itself.
    disconnect(bbNext(), &QPushButton::clicked, nullptr, nullptr);
    disconnect(bbBack(), &QPushButton::clicked, nullptr, nullptr);
    connect(bbNext(), &QPushButton::clicked, this, [this] { WizardNext(); });
    connect(bbBack(), &QPushButton::clicked, this, [this] { WizardBack(); });
    // Covers page changes that do not come through ShowPage, such as the direct SetCurrPage in
    // CloseWithOk.
    connect(pcWizardMain(), &QTabWidget::currentChanged, this, [this](int) {
        PlaceProgress();
        ApplyButtons();
    });
    // The buttons follow what the frames hold, as the user edits them.
    auto* update = new QTimer(this);
    // Whatever ApplyButtons reaches, including the frame checks in CanGoToTheLastStep, runs four
    // times a second while the wizard is visible. Those checks therefore have to be quick and must
    // not open a message.
    update->setInterval(250);
    connect(update, &QTimer::timeout, this, [this] {
        if (isVisible())
            ApplyButtons();
    });
    update->start();
    HideProgress();
    ApplyButtons();
}

// The callback is the caller's code and may throw. An exception that leaves a destructor ends the
// program, so it is logged here instead.
TfmBaseImportExportWizard::~TfmBaseImportExportWizard()
{
    try {
        if (FOptions.OnDestroyActions)
            FOptions.OnDestroyActions();
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TfmBaseImportExportWizard.Destroy"));
    }
}

// The wizard lives on the stack, so its destructor, and with it OnDestroyActions, has run by the
// time the caller gets the result.
bool TfmBaseImportExportWizard::StartWizard(TWizardOptions& AOptions)
{
    TfmBaseImportExportWizard wizard(AOptions);
    return wizard.Execute();
}

bool TfmBaseImportExportWizard::Execute()
{
    return ExecuteMod();
}

// Makes the pages first, then the boxes and panels on them, then the controls outside the pages.
// Panels that other code fills are also kept in FPanels for Panel(); the rest are found by object
// name when the frames are created.
void TfmBaseImportExportWizard::BuildPages()
{
    struct TPageInfo {
        const char* Name;
        const char* Title;
    };
    // The order is fixed by the kWp page numbers, which index FPages, and by the step table in
    // PlaceProgress. With the welcome page at 0, these sixteen take 1 to 16 and the finish page
    // 17. A page added in the middle shifts the later ones, so the numbers and that table have to
    // change with it.
    static const TPageInfo pages[] = {
        {"tsExpFileSelection", "Export File Name"},
        {"tsExpDelimiters", "Select Fields Delimiter and Quote Character"},
        {"tsExpBaseFormat", "Base Formats"},
        {"tsExpFields", "Select Fields you want to export"},
        {"tsExpOptions", "Export Options"},
        {"tsExpOptionsPreview", "Export Options Preview"},
        {"tsExpPreview", "Preview Export"},
        {"tsImpFileSelection", "Import File Name"},
        {"tsImpXML", "File Conversion Options"},
        {"tsImpExcel", "File Conversion Options"},
        {"tsImpDelimeters", "Select Fields Delimiter and Quote Character"},
        {"tsImpBaseFormat", "Base Formats"},
        {"tsImpRelations", "Link .csv Columns to Database Fields"},
        {"tsImpPreview", "Preview Import"},
        {"tsImpOptions", "Import Options"},
        {"tsImpOptionsPreview", "Import Options Preview"},
    };
    FPages.push_back(tsWelcome());
    for (const TPageInfo& info : pages) {
        QWidget* page = AddPage(QString::fromLatin1(info.Name), QString::fromLatin1(info.Title));
        // WizardGroup and WizardPanel add to the page's layout, so each page gets one before
        // anything is placed on it.
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(8, 8, 8, 4);
        FPages.push_back(page);
    }
    FPages.push_back(tsFinish());

    // Export pages.
    FPanels[TImpExpWizardPanel::ExportConfigUse] =
        WizardPanel(FPages[kWpExpFileSelection], QStringLiteral("pnlExpUseConfig"));
    WizardPanel(FPages[kWpExpFileSelection], QStringLiteral("pnlExpFileSource"));
    WizardGroup(FPages[kWpExpDelimiters], QStringLiteral("CSV File Delimiters"),
        QStringLiteral("gbExpDelimiters"));
    WizardPanel(FPages[kWpExpBaseFormat], QStringLiteral("pnlExpBaseFormat"));
    WizardGroup(
        FPages[kWpExpFields], QStringLiteral("Fields to Export"), QStringLiteral("gbExpFields"));
    ScrolledWizardPanel(FPages[kWpExpOptions], QStringLiteral("pnlExpOptions"));
    FvgExportOptions = new QTreeWidget(FPages[kWpExpOptionsPreview]);
    FPages[kWpExpOptionsPreview]->layout()->addWidget(FvgExportOptions);
    FExportPreview = new QPlainTextEdit(FPages[kWpExpPreview]);
    FExportPreview->setObjectName(QStringLiteral("mmExportPreview"));
    FExportPreview->setReadOnly(true);
    FExportPreview->setLineWrapMode(QPlainTextEdit::NoWrap);
    FPages[kWpExpPreview]->layout()->addWidget(FExportPreview);
    FPanels[TImpExpWizardPanel::ExportConfigSave] =
        WizardPanel(FPages[kWpExpPreview], QStringLiteral("pnlExpSaveConfig"));
    QGroupBox* after = WizardGroup(FPages[kWpExpPreview],
        QStringLiteral("What do you want to do when export finished?"),
        QStringLiteral("rgAfterExport"));
    FAfterExport = new QButtonGroup(this);
    auto* afterRow = new QHBoxLayout;
    static_cast<QVBoxLayout*>(after->layout())->addLayout(afterRow);
    const QString choices[] = {QStringLiteral("Nothing"),
        QStringLiteral("Open directory containing result file"),
        QStringLiteral("Open result file")};
    // The button ids are the answer itself: AfterExportActions takes 0 as nothing, 1 as the folder
    // and 2 as the file. The texts in choices have to stay in that order.
    for (int i = 0; i < 3; ++i) {
        auto* button = new QRadioButton(choices[i], after);
        button->setObjectName(QStringLiteral("rbAfterExport%1").arg(i));
        FAfterExport->addButton(button, i);
        afterRow->addWidget(button);
    }
    afterRow->addStretch();
    // With one button checked from the start, the exclusive group has a checked id, so
    // AfterExportChoice does not give the -1 Qt uses for no choice.
    FAfterExport->button(0)->setChecked(true);

    // Import pages.
    FPanels[TImpExpWizardPanel::ImportConfigUse] =
        WizardPanel(FPages[kWpImpFileSelection], QStringLiteral("pnlImpUseConfig"));
    FPanels[TImpExpWizardPanel::ImportSource] =
        WizardPanel(FPages[kWpImpFileSelection], QStringLiteral("pnlImpFileSource"));
    FPanels[TImpExpWizardPanel::ImportXML] = WizardGroup(FPages[kWpImpXML],
        QStringLiteral("XML Conversion Options"), QStringLiteral("pnlXMLConversion"));
    FPanels[TImpExpWizardPanel::ImportExcel] = WizardGroup(FPages[kWpImpExcel],
        QStringLiteral("Spreadsheet Conversion Options"), QStringLiteral("pnlExcelConversion"));
    FgbImpDelimiters = WizardGroup(FPages[kWpImpDelimeters], QStringLiteral("CSV File Settings"),
        QStringLiteral("gbImpDelimiters"));
    FpnlImpDelimiters = FgbImpDelimiters;
    QGroupBox* csvPreview = WizardGroup(FPages[kWpImpDelimeters],
        QStringLiteral("CSV File Preview"), QStringLiteral("gbCsvFilePreview"));
    // The preview box takes the spare height of the page. AdjustDelimiterOptions gives the
    // settings box above it a fixed height, so what that box gives up goes to the preview.
    static_cast<QVBoxLayout*>(FPages[kWpImpDelimeters]->layout())->setStretchFactor(csvPreview, 1);
    WizardPanel(FPages[kWpImpBaseFormat], QStringLiteral("pnlImpBaseFormat"));
    FPanels[TImpExpWizardPanel::ImportRelations] =
        WizardPanel(FPages[kWpImpRelations], QStringLiteral("pnlImpRelations"));
    WizardPanel(FPages[kWpImpPreview], QStringLiteral("pnlImpPreview"));
    ScrolledWizardPanel(FPages[kWpImpOptions], QStringLiteral("pnlImpOptions"));
    FvgImportOptions = new QTreeWidget(FPages[kWpImpOptionsPreview]);
    FPages[kWpImpOptionsPreview]->layout()->addWidget(FvgImportOptions);
    FPanels[TImpExpWizardPanel::ImportConfigSave] =
        WizardPanel(FPages[kWpImpOptionsPreview], QStringLiteral("pnlImpSaveConfig"));
    // Both trees share one column plan: 0 is the caption, 1 the value that ShowOptions writes, and
    // 2 the buttons that AddPreviewRow puts in.
    for (QTreeWidget* tree : {FvgExportOptions, FvgImportOptions}) {
        tree->setObjectName(tree == FvgExportOptions ? QStringLiteral("vgExpOptions")
                                                     : QStringLiteral("vgImpOptions"));
        tree->setColumnCount(3);
        tree->setHeaderHidden(true);
        tree->setRootIsDecorated(false);
        tree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
        tree->header()->setSectionResizeMode(1, QHeaderView::Stretch);
        tree->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
        // A tree's header stretches its last column by default, which would override the
        // fit-to-contents mode of the button column and take width from the values.
        tree->header()->setStretchLastSection(false);
    }

    // Finish page: the import results.
    FImportResults = new QPlainTextEdit(tsFinish());
    FImportResults->setObjectName(QStringLiteral("mmImportResults"));
    FImportResults->setReadOnly(true);
    auto* finish = static_cast<QVBoxLayout*>(tsFinish()->layout());
    // Goes in at position 1 with stretch 1, so the results fill the free height below the page's
    // first item.
    finish->insertWidget(1, FImportResults, 1);

    // Every page but the welcome page says how to go on.
    FlbContinue = new QLabel(this);
    FlbContinue->setObjectName(QStringLiteral("lbToContinue"));
    // A child of the header without a layout, so PlaceProgress has to compute its position and
    // repeat that when the window is resized.
    FpbWizardProgress = new QProgressBar(WizardHeader());
    FpbWizardProgress->setObjectName(QStringLiteral("pbWizardProgress"));
    FpbWizardProgress->setToolTip(QStringLiteral("Progress of the wizard"));
    FpbWizardProgress->setTextVisible(false);
    FpbWizardProgress->setFixedSize(150, 14);
    FpbWizardProgress->hide();

    // The bottom bar's own buttons, after Help.
    QWidget* bottom = findChild<QWidget*>(QStringLiteral("pnlBottom"));
    FacGototheFirst = new QAction(QStringLiteral("<< First Step"), this);
    FacGototheFirst->setObjectName(QStringLiteral("acGototheFirst"));
    FacGototheFirst->setToolTip(QStringLiteral("Go to the First Step"));
    connect(FacGototheFirst, &QAction::triggered, this, [this] { GoToTheFirst(); });
    FacGototheLast = new QAction(QStringLiteral("Last Step >>"), this);
    FacGototheLast->setObjectName(QStringLiteral("acGototheLast"));
    FacGototheLast->setToolTip(QStringLiteral("Go to the Last Step"));
    connect(FacGototheLast, &QAction::triggered, this, [this] { GoToTheLast(); });
    // These three buttons are in no layout either; resizeEvent lines them up to the right of Help.
    FbtnGotoStart = new QPushButton(QStringLiteral("Home"), bottom);
    FbtnGotoStart->setObjectName(QStringLiteral("btnGotoStart"));
    FbtnGotoStart->setToolTip(QStringLiteral("Home"));
    connect(FbtnGotoStart, &QPushButton::clicked, this, [this] { GoHome(); });
    FbtnFirst = new QPushButton(FacGototheFirst->text(), bottom);
    FbtnFirst->setObjectName(QStringLiteral("btnFirst"));
    FbtnFirst->setToolTip(FacGototheFirst->toolTip());
    // The click goes through the action, and a disabled action ignores trigger(). A QPushButton
    // does not follow an action's enabled state by itself, so ApplyButtons copies it to the
    // button.
    connect(FbtnFirst, &QPushButton::clicked, FacGototheFirst, &QAction::trigger);
    FbtnLast = new QPushButton(FacGototheLast->text(), bottom);
    FbtnLast->setObjectName(QStringLiteral("btnLast"));
    FbtnLast->setToolTip(FacGototheLast->toolTip());
    connect(FbtnLast, &QPushButton::clicked, FacGototheLast, &QAction::trigger);
}

// Fills the welcome page from top to bottom: the texts, the two big buttons, then the launch label
// and bar, which stay hidden until LaunchProgress shows them. An exception is logged and the
// wizard opens with what was added up to then.
void TfmBaseImportExportWizard::AddWelcomeTSButtons()
{
    try {
        auto* layout = static_cast<QVBoxLayout*>(tsWelcome()->layout());
        // Position 0 is left to what the page already holds. Each insert raises the counter, so
        // the widgets appear in the order of the code, and a new one can be put between them
        // without renumbering.
        int at = 1;
        auto* select = new QLabel(QStringLiteral("Please select action below:"), tsWelcome());
        layout->insertWidget(at++, select);
        FWelcomeInfo = new QLabel(ImportExportWizardText(FOptions.WelComeInfo), tsWelcome());
        FWelcomeInfo->setObjectName(QStringLiteral("lbWelcomeInfo"));
        FWelcomeInfo->setWordWrap(true);
        layout->insertWidget(at++, FWelcomeInfo);
        auto* backup = new QLabel(QStringLiteral("It is strongly recommended to backup your "
                                                 "database before import procedure."),
            tsWelcome());
        QFont bold = backup->font();
        bold.setBold(true);
        backup->setFont(bold);
        backup->setWordWrap(true);
        layout->insertWidget(at++, backup);
        FacExport = new QAction(QStringLiteral("Export"), this);
        FacExport->setObjectName(QStringLiteral("acExport"));
        FacExport->setToolTip(ImportExportWizardText(FOptions.ExportButtonCaption.isEmpty()
                ? QStringLiteral("Save products to comma-separated values file format (.csv)")
                : FOptions.ExportButtonCaption));
        FacExport->setEnabled(FOptions.ExportButtonEnabled);
        connect(FacExport, &QAction::triggered, this, [this] { ExecuteExportAction(); });
        FacImport = new QAction(QStringLiteral("Import"), this);
        FacImport->setObjectName(QStringLiteral("acImport"));
        FacImport->setToolTip(ImportExportWizardText(FOptions.ImportButtonCaption.isEmpty()
                ? QStringLiteral("Read products from comma-separated values (.csv) file and "
                                 "create them at your store")
                : FOptions.ImportButtonCaption));
        FacImport->setEnabled(FOptions.ImportButtonEnabled);
        connect(FacImport, &QAction::triggered, this, [this] { ExecuteImportAction(); });
        // Both buttons are made alike. Comparing the action picks the object name and, below, the
        // member that keeps the button.
        for (QAction* action : {FacExport, FacImport}) {
            auto* button = new TKqBigButton(tsWelcome());
            button->setObjectName(
                action == FacExport ? QStringLiteral("btnExport") : QStringLiteral("btnImport"));
            button->SetAction(action);
            button->setFixedSize(500, 100);
            QFont font = button->font();
            font.setPointSize(10);
            button->setFont(font);
            (action == FacExport ? FbtnExport : FbtnImport) = button;
            layout->insertWidget(at++, button, 0, Qt::AlignHCenter);
        }
        FlbLaunch = new QLabel(tsWelcome());
        FlbLaunch->setObjectName(QStringLiteral("lbLaunch"));
        FpbLaunch = new QProgressBar(tsWelcome());
        FpbLaunch->setObjectName(QStringLiteral("pbLaunch"));
        layout->insertWidget(at++, FlbLaunch);
        layout->insertWidget(at++, FpbLaunch);
        FlbLaunch->hide();
        FpbLaunch->hide();
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TfmBaseImportExportWizard.AddWelcomeTSButtons"));
    }
}

// On the first show, an automatic import skips the welcome page by triggering the import action
// itself, which leads to the file selection page.
void TfmBaseImportExportWizard::showEvent(QShowEvent* AEvent)
{
    TfmBaseWizard::showEvent(AEvent);
    static const char* kShownOnce = "tbImpExpWizardShown";
    // A dialog gets a show event each time it is shown again. The mark on the widget keeps an
    // automatic import from being started a second time.
    if (property(kShownOnce).toBool())
        return;
    setProperty(kShownOnce, true);
    if (IsAutoImport()) {
        FbtnGotoStart->setEnabled(false);
        // The row comes into being when BuildOptionsPreview runs for the import, and that method
        // sets its visibility too, so the pointer is tested first.
        if (FImportSnapShotRow)
            FImportSnapShotRow->setHidden(false);
        FacExport->setEnabled(false);
        FacImport->trigger();
    }
    PlaceProgress();
    ApplyButtons();
}

// Lays out Home, First and Last by hand, starting 8 pixels after Help. With Help at x 10 and 75
// wide, Home starts at 93; if Home is 75 wide, First starts at 93 + 75 + 4 = 172.
void TfmBaseImportExportWizard::resizeEvent(QResizeEvent* AEvent)
{
    TfmBaseWizard::resizeEvent(AEvent);
    // The constructor sets the size before BuildPages has made the buttons, so a resize that comes
    // without them has nothing to place.
    if (!FbtnGotoStart)
        return;
    int x = bbHelp()->x() + bbHelp()->width() + 8;
    const int top = bbHelp()->y();
    for (QPushButton* button : {FbtnGotoStart, FbtnFirst, FbtnLast}) {
        // A longer caption widens its button, and a short one such as Home still gets 75 pixels.
        // The next position uses the real width, so the buttons do not overlap.
        button->resize(std::max(button->sizeHint().width(), 75), 25);
        button->move(x, top);
        x += button->width() + 4;
    }
    PlaceProgress();
}

void TfmBaseImportExportWizard::RefreshProgress(int, int)
{
    // The wizard shows its own bar instead of the step points.
    HideProgress();
}

// Places the progress bar and the hint label for the page in front. It runs again on page changes
// and resizes, so it has to give the same result however often it is called for one page.
void TfmBaseImportExportWizard::PlaceProgress()
{
    // The step number for each page index: 0 is the welcome page, 1 to 7 the export and 8 to 17
    // the import with the finish page. The XML and the spreadsheet page share step 2, because one
    // file passes through one of them at most. Page 11, the import delimiters, is step 3 of 9, so
    // a CSV file goes from step 1 straight to 3.
    static const int positions[] = {0, 1, 2, 3, 4, 5, 6, 7, 1, 2, 2, 3, 4, 5, 6, 7, 8, 9};
    const int index = CurrentPageIndex();
    if (index <= kWpWelcome || index > kWpFinish) {
        FpbWizardProgress->hide();
        FlbContinue->hide();
        return;
    }
    // Every export page has a lower index than the import pages, so one comparison tells the
    // directions apart. The maximum is the highest step of each: 7 at the export preview, 9 at the
    // finish page.
    const bool exporting = index <= kWpExpPreview;
    FpbWizardProgress->setMaximum(exporting ? 7 : 9);
    FpbWizardProgress->setValue(positions[index]);
    FpbWizardProgress->move(WizardHeader()->width() - FpbWizardProgress->width() - 10,
        (WizardHeader()->height() - FpbWizardProgress->height()) / 2);
    FpbWizardProgress->show();
    FpbWizardProgress->raise();
    QWidget* page = FPages[std::size_t(index)];
    // The label must belong to the page in front, or it would be hidden together with the page it
    // was on before.
    FlbContinue->setParent(page);
    FlbContinue->setText(index == kWpExpPreview || index == kWpFinish
            ? QStringLiteral("Click Finish, to close Wizard")
            : QStringLiteral("To continue, click Next"));
    // Qt takes a widget out of its old layout place before adding it, so repeated calls for the
    // same page leave one entry, at the end of the layout.
    page->layout()->addWidget(FlbContinue);
    // setParent hides a widget that changes its parent, so the label has to be shown again after
    // each move.
    FlbContinue->show();
}

int TfmBaseImportExportWizard::CurrentPageIndex() const
{
    return PageIndex(CurrPage());
}

// The index is checked by at(), so a page number beyond the built pages throws instead of reading
// past the list.
QWidget* TfmBaseImportExportWizard::WizardPage(TImpExpWizardPage APage) const
{
    return FPages.at(std::size_t(APage));
}

// Gives the panels BuildPages registered; asking for one that is not registered throws. The object
// names given to panels are not looked at here.
QWidget* TfmBaseImportExportWizard::Panel(TImpExpWizardPanel APanel)
{
    return FPanels.at(APanel);
}

// May be null: the frames are made on the first choice of the direction, and the delimiter frames
// need a registered factory as well. Callers have to test the result.
IImportDelimiterFrame* TfmBaseImportExportWizard::DelimiterFrame(bool AExport)
{
    return AExport ? FFrameDelimiterExp : FFrameDelimiterImp;
}

TFrameRegionalSettings* TfmBaseImportExportWizard::RegionalFrame(bool AExport)
{
    return AExport ? FFrameRegionalSettingsExp : FFrameRegionalSettingsImp;
}

IImpExpOptionsFrame* TfmBaseImportExportWizard::OptionsFrame(bool AExport)
{
    return AExport ? FFrameExportOptions : FFrameImportOptions;
}

// The wizard does not create the import's source and relations frames itself; they are handed in
// from outside. Until both are set, CanGoToTheLastStep answers no for an import.
void TfmBaseImportExportWizard::SetImportSourceFrame(IImportSourceFrame* AFrame)
{
    FFrameSelectFileSourceImp = AFrame;
}

void TfmBaseImportExportWizard::SetRelationsFrame(IImpExpRelationsFrame* AFrame)
{
    FFrameImportSetRelations = AFrame;
}

// An empty FNextCaption stands for the normal Next text. The step methods fill it when the coming
// click will export, import or finish.
QString TfmBaseImportExportWizard::NextCaption() const
{
    return FNextCaption.isEmpty() ? WizardNextText() : FNextCaption;
}

// Computes every button state afresh from the page, the Allow flags and the frames, and keeps no
// state of its own. It can therefore be called at any time, and a change to a button made
// elsewhere lasts until the next call.
void TfmBaseImportExportWizard::ApplyButtons()
{
    if (!FbtnGotoStart)
        return;
    const int index = CurrentPageIndex();
    const bool welcome = index == kWpWelcome;
    bbNext()->setVisible(!welcome);
    bbBack()->setVisible(!welcome);
    FbtnGotoStart->setVisible(!welcome);
    FbtnFirst->setVisible(!welcome);
    FbtnLast->setVisible(!welcome);
    bbNext()->setText(index == kWpFinish ? WizardFinishText() : NextCaption());
    bbNext()->setEnabled(AllowNext);
    // Back has a different end in each mode. An automatic import stops at the file selection, as
    // it has no use for the welcome page, while a run started by hand cannot go back from the
    // finish page, where the import has already been carried out.
    bool back = AllowBack && index > 0;
    if (IsAutoImport())
        back = back && index != kWpImpFileSelection;
    else
        back = back && index != kWpFinish;
    bbBack()->setEnabled(back);
    bbCancel()->setEnabled(index != kWpFinish && AllowCancel);
    const bool exportPreview = index == kWpExpPreview;
    // First is off where it would lead nowhere, on the two file selection pages, and once a run
    // has ended, on the export preview and the finish page.
    FacGototheFirst->setEnabled(!exportPreview && index != kWpExpFileSelection
        && index != kWpImpFileSelection && index != kWpFinish);
    FbtnGotoStart->setEnabled(!exportPreview && !IsAutoImport());
    // Asks the frames whether enough is filled in, so Last becomes available while the user is
    // still typing on a page.
    FacGototheLast->setEnabled(!exportPreview && !welcome && CanGoToTheLastStep());
    FbtnFirst->setEnabled(FacGototheFirst->isEnabled());
    FbtnLast->setEnabled(FacGototheLast->isEnabled());
}

// The single way to another page within the wizard. The caption applies to the new page; a call
// without one brings back the normal Next text.
void TfmBaseImportExportWizard::ShowPage(int AIndex, const QString& ANextCaption)
{
    // Set before the page changes, because the currentChanged handler runs inside SetCurrPage and
    // already reads the caption through ApplyButtons.
    FNextCaption = ANextCaption;
    SetCurrPage(Page(AIndex));
    if (OnPageChanged)
        OnPageChanged(CurrPage());
    // When a step stays on its page, currentChanged is not emitted, yet the caption or the Allow
    // flags may have changed. These two calls cover that case.
    PlaceProgress();
    ApplyButtons();
}

void TfmBaseImportExportWizard::CloseWithOk()
{
    // The last page closes without the question of a cancel.
    SetCurrPage(tsFinish());
    done(QDialog::Accepted);
}

// Shows or hides the label and bar under the big buttons, and starts the count again at 0 either
// way.
void TfmBaseImportExportWizard::LaunchProgress(bool AShow, const QString& AText)
{
    FlbLaunch->setText(AText);
    // Seven is the number of StepLaunchProgress calls in CreateExportFrames and likewise in
    // CreateImportFrames. A step added to one of them has to be matched here, or the bar ends
    // early or stays short.
    FpbLaunch->setMaximum(7);
    FpbLaunch->setValue(0);
    FlbLaunch->setVisible(AShow);
    FpbLaunch->setVisible(AShow);
}

void TfmBaseImportExportWizard::StepLaunchProgress()
{
    FpbLaunch->setValue(FpbLaunch->value() + 1);
}

// The connect callback runs on each choice, but the frames are made once per wizard. A user who
// goes Home and chooses Export again finds the earlier entries still in place.
void TfmBaseImportExportWizard::ExecuteExportAction()
{
    // Set before anything else, since Next, Back, First and Last all pick their direction from it.
    FIndicators.IsExport = true;
    if (FOptions.OnConnectToExportDS)
        FOptions.OnConnectToExportDS();
    if (!FIndicators.ExportWasAlreadySelected) {
        LaunchProgress(true, ImportExportWizardText(QStringLiteral("cvExportIsLaunching")));
        FIndicators.ExportWasAlreadySelected = true;
        CreateExportFrames();
        LaunchProgress(false);
    }
    // The current page is still the welcome page, which NextStepExport handles in its default case
    // by giving the file selection.
    ShowPage(NextStepExport());
}

// Mirrors ExecuteExportAction for the import. It is also what showEvent reaches through the action
// when the import is automatic, so the same frames and callbacks are used there.
void TfmBaseImportExportWizard::ExecuteImportAction()
{
    FIndicators.IsExport = false;
    if (FOptions.OnConnectToImportDS)
        FOptions.OnConnectToImportDS();
    if (!FIndicators.ImportWasAlreadySelected) {
        LaunchProgress(true, ImportExportWizardText(QStringLiteral("cvImportIsLaunching")));
        FIndicators.ImportWasAlreadySelected = true;
        CreateImportFrames();
        LaunchProgress(false);
    }
    ShowPage(NextStepImport());
}

// Makes each export frame inside the panel found by its object name, with one progress step after
// each part. Without a factory the source and delimiter frames stay unset, and NextStepExport then
// does not leave their pages. An exception is logged and ends the building at that point.
void TfmBaseImportExportWizard::CreateExportFrames()
{
    try {
        IImportFrameFactory* factory = ImportFrameFactory();
        QWidget* target =
            FPages[kWpExpFileSelection]->findChild<QWidget*>(QStringLiteral("pnlExpFileSource"));
        if (factory)
            FFrameSelectFileSourceExp =
                factory->CreateSourceFrame(target, true, TImportFrameFileKinds::CSV);
        StepLaunchProgress();
        QWidget* fields = FPages[kWpExpFields]->findChild<QWidget*>(QStringLiteral("gbExpFields"));
        // The field frame gets a function instead of a list, so FOptions.FieldList is read when
        // the frame asks for the choices. The function uses this wizard, so it must not be called
        // after the wizard is gone.
        if (ImpExpExportFieldsFrameFactory())
            FFrameExportFields = ImpExpExportFieldsFrameFactory()(fields, [this] {
                TImpExpFieldChoices choices;
                QString list = FOptions.FieldList;
                // Dropping \r first lets lists with \r\n and with \n be split alike:
                // "name\r\nprice" gives "name" and "price". Empty lines are skipped, and each name
                // is paired with a readable label.
                list.remove(QLatin1Char('\r'));
                for (const QString& line : list.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                    choices.append({line, HumanizeIdentifier(line)});
                return choices;
            });
        StepLaunchProgress();
        QWidget* delimiters =
            FPages[kWpExpDelimiters]->findChild<QWidget*>(QStringLiteral("gbExpDelimiters"));
        if (factory)
            FFrameDelimiterExp = factory->CreateDelimiterFrame(delimiters, true);
        StepLaunchProgress();
        FFrameRegionalSettingsExp = TFrameRegionalSettings::CreateFrame(
            FPages[kWpExpBaseFormat]->findChild<QWidget*>(QStringLiteral("pnlExpBaseFormat")));
        StepLaunchProgress();
        QWidget* options =
            FPages[kWpExpOptions]->findChild<QWidget*>(QStringLiteral("pnlExpOptions"));
        // The caller may bring its own options frame; otherwise the general one is made.
        FFrameExportOptions = FOptions.FrameExportOptionsClass
            ? FOptions.FrameExportOptionsClass(options)
            : TFrameBaseExportOptions::CreateExportOptionsFrame(options);
        StepLaunchProgress();
        // Called after all the export frames, so the callback can reach them through the wizard.
        if (FOptions.OnExportSelection)
            FOptions.OnExportSelection();
        StepLaunchProgress();
        // Comes after the options frame because the preview adds one row for each option that
        // frame reports.
        BuildOptionsPreview(true);
        StepLaunchProgress();
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TfmBaseImportExportWizard.CreateExportFrames"));
    }
}

// The import counterpart of CreateExportFrames. The source and relations frames are missing from
// it because they are set from outside through SetImportSourceFrame and SetRelationsFrame.
void TfmBaseImportExportWizard::CreateImportFrames()
{
    try {
        IImportFrameFactory* factory = ImportFrameFactory();
        if (factory) {
            FFrameDelimiterImp = factory->CreateDelimiterFrame(FgbImpDelimiters, false);
            if (FFrameDelimiterImp)
                FFrameDelimiterImp->SetOnDelimetersChange([this] {
                    if (CurrentPageIndex() == kWpImpDelimeters)
                        RefreshCsvPreview();
                });
        }
        StepLaunchProgress();
        FFrameRegionalSettingsImp = TFrameRegionalSettings::CreateFrame(
            FPages[kWpImpBaseFormat]->findChild<QWidget*>(QStringLiteral("pnlImpBaseFormat")));
        StepLaunchProgress();
        FFrameCsvFilePreview = TFrameCsvFilePreview::CreateFrame(
            FPages[kWpImpDelimeters]->findChild<QWidget*>(QStringLiteral("gbCsvFilePreview")));
        StepLaunchProgress();
        if (factory) {
            FFramePreviewImport = factory->CreatePreviewFrame(
                FPages[kWpImpPreview]->findChild<QWidget*>(QStringLiteral("pnlImpPreview")));
            if (FFramePreviewImport) {
                // Only looked at here: no editing, no linked-fields filter.
                QWidget* preview = FFramePreviewImport->FrameWidget();
                for (const char* name : {"cbShowLinkedFieldsOnly", "lbShowLinkedFieldsOnly"})
                    if (QWidget* child = preview->findChild<QWidget*>(QString::fromLatin1(name)))
                        child->hide();
            }
        }
        StepLaunchProgress();
        QWidget* options =
            FPages[kWpImpOptions]->findChild<QWidget*>(QStringLiteral("pnlImpOptions"));
        FFrameImportOptions = FOptions.FrameImportOptionsClass
            ? FOptions.FrameImportOptionsClass(options)
            : TFrameBaseImportOptions::CreateImportOptionsFrame(options);
        // A frame from FrameImportOptionsClass need not derive from the general one, so the switch
        // for automatic imports is applied where the cast succeeds.
        if (auto* base = dynamic_cast<TFrameBaseImportOptions*>(FFrameImportOptions))
            base->SetAutoImportOptionsVisible(IsAutoImport());
        StepLaunchProgress();
        // As with the export, the callback comes after the frames it may use and before the
        // preview rows that are built from them.
        if (FOptions.OnImportSelection)
            FOptions.OnImportSelection();
        StepLaunchProgress();
        BuildOptionsPreview(false);
        StepLaunchProgress();
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TfmBaseImportExportWizard.CreateImportFrames"));
    }
}

// Adds one line to an options preview and records it, so that ShowOptions can fill in its value
// and ChangeButtonOf can find its button by AField. A negative APage gives a line without buttons,
// and a negative APopUp leaves out the arrow. With a page but no pop-up the line has just Change,
// which jumps to that page.
void TfmBaseImportExportWizard::AddPreviewRow(bool AExport, QTreeWidgetItem* ACategory,
    const QString& ACaption, const QString& AField, int APage, int APopUp)
{
    QTreeWidget* tree = AExport ? FvgExportOptions : FvgImportOptions;
    auto* item = new QTreeWidgetItem(ACategory, {ACaption, QString()});
    item->setData(0, Qt::UserRole, AField);
    item->setData(1, Qt::UserRole, APage);
    // The button member starts as null and stays so for a line without a page; ChangeButtonOf
    // passes that null on.
    TPreviewRow row{AField, APage, item, nullptr};
    if (APage >= 0) {
        auto* buttons = new QWidget(tree);
        auto* layout = new QHBoxLayout(buttons);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(2);
        if (APopUp >= 0) {
            auto* drop = new QToolButton(buttons);
            drop->setObjectName(QStringLiteral("btnDropDown_") + AField);
            drop->setArrowType(Qt::DownArrow);
            // The pop-up kind is turned into a yes or no for ShowPopUp, so any kind other than
            // wpExportFields opens the relations list.
            connect(drop, &QToolButton::clicked, this,
                [this, drop, APopUp] { ShowPopUp(drop, APopUp == wpExportFields); });
            layout->addWidget(drop);
        }
        auto* change = new QToolButton(buttons);
        change->setObjectName(QStringLiteral("btnChange_") + AField);
        change->setText(QStringLiteral("Change"));
        change->setToolTip(QStringLiteral("Change"));
        connect(change, &QToolButton::clicked, this, [this, APage] { ShowPage(APage); });
        layout->addWidget(change);
        // The item must already be in the tree for this, which its category parent ensures. The
        // tree takes over the button box and deletes it with the item.
        tree->setItemWidget(item, 2, buttons);
        row.Change = change;
    }
    (AExport ? FExportRows : FImportRows).push_back(row);
}

// Builds the preview anew with its captions and buttons but without values; ShowOptions writes
// those later. The field names given here are the keys ShowOptions looks up in its table, so both
// sides must spell them alike.
void TfmBaseImportExportWizard::BuildOptionsPreview(bool AExport)
{
    QTreeWidget* tree = AExport ? FvgExportOptions : FvgImportOptions;
    // Clearing the tree deletes the items the recorded rows point to, so the row list is emptied
    // along with it.
    tree->clear();
    (AExport ? FExportRows : FImportRows).clear();
    const auto category = [tree](const QString& ACaption) {
        auto* item = new QTreeWidgetItem(tree, {ACaption});
        QFont font = item->font(0);
        font.setBold(true);
        item->setFont(0, font);
        item->setFirstColumnSpanned(true);
        item->setExpanded(true);
        return item;
    };
    QTreeWidgetItem* general = category(QStringLiteral("General"));
    QTreeWidgetItem* delimiters = category(QStringLiteral("File Delimiters"));
    QTreeWidgetItem* additional = category(QStringLiteral("Additional"));
    QTreeWidgetItem* formats = category(QStringLiteral("Formats"));
    QTreeWidgetItem* separators = category(QStringLiteral("Value Separators"));
    // Hidden rather than left out: the format rows are still made and recorded, so the code that
    // fills and finds rows needs no special case when the format settings are off.
    formats->setHidden(!FOptions.EnableFormatSettings);
    separators->setHidden(!FOptions.EnableFormatSettings);
    // The shared rows further down are added by the same calls for both directions; these three
    // page numbers make their Change buttons lead to the right side.
    const int formatPage = AExport ? kWpExpBaseFormat : kWpImpBaseFormat;
    const int delimiterPage = AExport ? kWpExpDelimiters : kWpImpDelimeters;
    const int optionsPage = AExport ? kWpExpOptions : kWpImpOptions;
    if (AExport) {
        AddPreviewRow(true, general, QStringLiteral("File For Export"),
            QStringLiteral("FileForExport"), kWpExpFileSelection);
        AddPreviewRow(true, general, QStringLiteral("Fields to Export"), QStringLiteral("Fields"),
            kWpExpFields, wpExportFields);
        AddPreviewRow(true, general, QStringLiteral("Export Method"),
            QStringLiteral("ExportMethod"), kWpExpOptions);
        AddPreviewRow(true, general, QStringLiteral("Field Names at First Row"),
            QStringLiteral("FirstRowIsNames"), kWpExpFields);
        FExportAdditional = additional;
    } else {
        // The order of the calls is the order on the screen. Each row names the page on which its
        // value is set, so identification fields lead to the relations page and the import range
        // to the preview page.
        AddPreviewRow(false, general, QStringLiteral("Import File"),
            QStringLiteral("FileForImport"), kWpImpFileSelection);
        AddPreviewRow(false, general, QStringLiteral("Import Relations"),
            QStringLiteral("ImportRelations"), kWpImpRelations, wpImportRelations);
        AddPreviewRow(false, general, QStringLiteral("Identification Fields"),
            QStringLiteral("IdentificationFields"), kWpImpRelations);
        AddPreviewRow(false, general, QStringLiteral("Import Method"),
            QStringLiteral("ImportMethod"), kWpImpOptions);
        AddPreviewRow(
            false, general, QStringLiteral("Import Range"), QStringLiteral("Range"), kWpImpPreview);
        AddPreviewRow(false, delimiters, QStringLiteral("Field Names at First Row"),
            QStringLiteral("FirstRowIsNames"), kWpImpDelimeters);
        // Kept so that AdjustDelimiterOptions can hide the whole group when the source is not a
        // CSV file.
        FImportDelimitersCategory = delimiters;
        FImportAdditional = additional;
    }
    AddPreviewRow(AExport, delimiters, QStringLiteral("Delimiter"), QStringLiteral("Delimiter"),
        delimiterPage);
    AddPreviewRow(AExport, delimiters, QStringLiteral("Use Quote Character"),
        QStringLiteral("UseQuoteCharacter"), delimiterPage);
    AddPreviewRow(AExport, delimiters, QStringLiteral("Quote Character"),
        QStringLiteral("QuoteCharacter"), delimiterPage);
    AddPreviewRow(AExport, additional, QStringLiteral("Multiple Values Separator"),
        QStringLiteral("MVSeparator"), optionsPage);
    if (!AExport) {
        // The snapshot has no page of its own, so -1 gives it no Change button.
        AddPreviewRow(false, additional, QStringLiteral("Make Database Snapshot"),
            QStringLiteral("NeedAutoImportSnapShot"), -1);
        // Takes the row added by the call just above; another AddPreviewRow put between the two
        // would make this the wrong item.
        FImportSnapShotRow = FImportRows.back().Item;
        FImportSnapShotRow->setHidden(!IsAutoImport());
    }
    // The options frame may be missing, in which case the fixed rows are the whole preview. Its
    // own options all lead to the options page.
    if (IImpExpOptionsFrame* frame = OptionsFrame(AExport))
        for (const TImpExpOption& option : frame->GetOptions())
            AddPreviewRow(AExport, additional, option.Caption, option.Name, optionsPage);
    const std::pair<const char*, const char*> formatRows[] = {{"Long Date", "LongDate"},
        {"Short Time", "ShortTime"}, {"Long Time", "LongTime"}, {"Short Date", "ShortDate"}};
    for (const auto& [caption, field] : formatRows)
        AddPreviewRow(
            AExport, formats, QString::fromLatin1(caption), QString::fromLatin1(field), formatPage);
    const std::pair<const char*, const char*> separatorRows[] = {{"Thousand Separator", "Thousand"},
        {"Date Separator", "Date"}, {"Time Separator", "Time"}, {"Decimal Separator", "Decimal"}};
    for (const auto& [caption, field] : separatorRows)
        AddPreviewRow(AExport, separators, QString::fromLatin1(caption), QString::fromLatin1(field),
            formatPage);
}

QTreeWidget* TfmBaseImportExportWizard::OptionsPreview(bool AExport) const
{
    return AExport ? FvgExportOptions : FvgImportOptions;
}

// Gives the button of the first row with that field, and null both for an unknown field and for a
// row that has no button, such as the snapshot.
QToolButton* TfmBaseImportExportWizard::ChangeButtonOf(bool AExport, const QString& AField) const
{
    for (const TPreviewRow& row : AExport ? FExportRows : FImportRows)
        if (row.Field == AField)
            return row.Change;
    return nullptr;
}

// Writes the value column of each recorded row from the table and leaves captions and buttons
// alone. It needs the rows of BuildOptionsPreview; before that the list is empty and nothing
// happens.
void TfmBaseImportExportWizard::ShowOptions(bool AExport, const TImpExpOptionsTable& ATable)
{
    for (const TPreviewRow& row : AExport ? FExportRows : FImportRows)
        row.Item->setText(1, ATable.Text(row.Field));
}

// The form is made at the first request and used again afterwards, so the rows set by one call are
// still there when a button opens it later.
TfmImportExportPopUps* TfmBaseImportExportWizard::GetPopUpForm()
{
    if (!FPopUpsForm)
        FPopUpsForm = TfmImportExportPopUps::CreatePopUpForm(this);
    return FPopUpsForm;
}

void TfmBaseImportExportWizard::ShowExportFieldListRows(
    const std::vector<TImpExpFieldListRow>& ARows)
{
    GetPopUpForm()->SetExportFieldRows(ARows);
}

void TfmBaseImportExportWizard::ShowImportRelationRows(
    const std::vector<TImpExpFieldListRow>& ARows)
{
    GetPopUpForm()->SetImportRelationRows(ARows);
}

// The form drops down from the box that holds both buttons of the row, so it lines up with the
// pair instead of the small arrow alone.
void TfmBaseImportExportWizard::ShowPopUp(QToolButton* AButton, bool AExportFields)
{
    QWidget* anchor = AButton->parentWidget() ? AButton->parentWidget() : AButton;
    GetPopUpForm()->DropDown(AExportFields ? wpExportFields : wpImportRelations, anchor);
}

// Replaces the earlier text. NextStepImport reads this field back after a failed run: if it is
// still blank, the operation log is shown there instead.
void TfmBaseImportExportWizard::ShowResults(const QString& AText)
{
    FImportResults->setPlainText(AText);
}

// Without a callback the source counts as CSV, the same default NextStepImport uses.
bool TfmBaseImportExportWizard::IsCsvSource() const
{
    return !FOptions.OnGetImportFile || FOptions.OnGetImportFile().SourceType == stCSV;
}

// A converted file needs no delimiter settings from the user, so the frame and its preview group
// are hidden and the box shrinks from 145 to 30 pixels, leaving the room to the csv preview.
void TfmBaseImportExportWizard::AdjustDelimiterOptions()
{
    const bool csv = IsCsvSource();
    if (FImportDelimitersCategory)
        FImportDelimitersCategory->setHidden(!csv);
    if (FFrameDelimiterImp)
        FFrameDelimiterImp->FrameWidget()->setVisible(csv);
    FgbImpDelimiters->setFixedHeight(csv ? 145 : 30);
}

// Reads the cached copy of the source with the settings now in the delimiter frame. It does
// nothing until both import frames exist, so callers need no test of their own; without the file
// callback an empty description is passed on.
void TfmBaseImportExportWizard::RefreshCsvPreview()
{
    if (!FFrameCsvFilePreview || !FFrameDelimiterImp)
        return;
    TWizardImportFile file;
    if (FOptions.OnGetImportFile)
        file = FOptions.OnGetImportFile();
    FFrameCsvFilePreview->FillPreviewData(file.CachedFile, file.Charset,
        FFrameDelimiterImp->IsFirstRowAsColumnNames(), FFrameDelimiterImp->DelimeterSetting());
}

// Does the work of the page being left and gives the page to show next. A callback that is not set
// counts as a refusal where the step depends on it, and is skipped where the step can go on
// without it. An exception is logged and keeps the user on the page.
int TfmBaseImportExportWizard::NextStepImport()
{
    const int current = CurrentPageIndex();
    try {
        switch (current) {
        case kWpWelcome:
            return kWpImpFileSelection;
        case kWpImpFileSelection: {
            // The chosen file must be ready before its type is asked for, since the type decides
            // between the conversion pages and the direct way to the delimiters.
            if (!FOptions.OnPrepareConverting || !FOptions.OnPrepareConverting())
                return current;
            int target = kWpImpDelimeters;
            const TSourceType type =
                FOptions.OnGetImportFile ? FOptions.OnGetImportFile().SourceType : stCSV;
            if (type == stExcel)
                target = kWpImpExcel;
            else if (type == stXML)
                target = kWpImpXML;
            else
                RefreshCsvPreview();
            AdjustDelimiterOptions();
            return target;
        }
        // The csv preview has to wait for the conversion. A plain CSV file skips these pages, so
        // its preview is refreshed when leaving the file selection.
        case kWpImpXML:
        case kWpImpExcel:
            if (FOptions.OnConvertFile && FOptions.OnConvertFile()) {
                RefreshCsvPreview();
                return kWpImpDelimeters;
            }
            return current;
        case kWpImpDelimeters:
            if (!FFrameDelimiterImp || !FFrameDelimiterImp->IsValideSettings(true))
                return current;
            // The relations are filled on the last step before their page. With format settings
            // on, that is the base format step below; otherwise it is this one.
            if (FOptions.EnableFormatSettings)
                return kWpImpBaseFormat;
            if (FOptions.OnFillImportRelations) {
                FOptions.OnFillImportRelations();
                return kWpImpRelations;
            }
            return current;
        case kWpImpBaseFormat:
            if (FFrameRegionalSettingsImp && FFrameRegionalSettingsImp->CheckFrameSettings()
                && FOptions.OnFillImportRelations) {
                FOptions.OnFillImportRelations();
                return kWpImpRelations;
            }
            return current;
        // The checks run in order and stop at the first that fails, so expressions are looked at
        // after the identification fields are assigned. The data set is filled when both pass.
        case kWpImpRelations:
            if (FOptions.OnFillImportDataSet && FFrameImportSetRelations
                && FFrameImportSetRelations->IDFieldsAreAssigned(true)
                && FFrameImportSetRelations->ExpressionsAreValid(true)) {
                FOptions.OnFillImportDataSet();
                // No preview read: the count is still -1.
                if (!FFramePreviewImport || FFramePreviewImport->TotalRowCount() < 0)
                    return current;
                return kWpImpPreview;
            }
            return current;
        case kWpImpPreview:
            return kWpImpOptions;
        case kWpImpOptions:
            if (FOptions.OnFillImportOptions)
                FOptions.OnFillImportOptions();
            // Names what the next click does: an import started by hand runs at once, while an
            // automatic one just ends the wizard.
            FNextCaption = IsAutoImport()
                ? WizardFinishText()
                : ImportExportWizardText(QStringLiteral("WizardButtonImport"));
            return kWpImpOptionsPreview;
        case kWpImpOptionsPreview:
            // Started by hand, the import runs inside this step, and the finish page appears when
            // it is over.
            if (!IsAutoImport()) {
                FNextCaption = WizardFinishText();
                // Back and Cancel are switched off before the run, and ApplyButtons is called at
                // once so that the buttons show it while the callback is working.
                AllowBack = false;
                AllowCancel = false;
                ApplyButtons();
                // Emptied first, because the test after the run takes any text left here as this
                // run's results.
                FImportResults->clear();
                const bool imported = FOptions.OnExecuteImport && FOptions.OnExecuteImport();
                // A run refused before it started leaves no results: its
                // reason is shown instead.
                if (!imported && FImportResults->toPlainText().trimmed().isEmpty()) {
                    const QString log =
                        FOptions.OnGetOperationLog ? FOptions.OnGetOperationLog() : QString();
                    FImportResults->setPlainText(
                        log.trimmed().isEmpty() ? QStringLiteral("The import did not run.") : log);
                }
                return kWpFinish;
            }
            // An automatic import is not run here; the step checks the configuration and, when it
            // is accepted, closes the wizard. Otherwise the user stays on the page.
            if (FOptions.OnCheckConfig && FOptions.OnCheckConfig())
                return -2;  // close with OK
            return current;
        default:
            return current;
        }
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TfmBaseImportExportWizard.NextStepImport"));
        return current;
    }
}

// The export's counterpart of NextStepImport, with the same meaning of the returned index. The
// welcome page has no case of its own and falls to the default.
int TfmBaseImportExportWizard::NextStepExport()
{
    const int current = CurrentPageIndex();
    try {
        switch (current) {
        case kWpExpFileSelection:
            return FFrameSelectFileSourceExp && FFrameSelectFileSourceExp->CanSaveFile()
                ? kWpExpDelimiters
                : current;
        case kWpExpDelimiters:
            if (!FFrameDelimiterExp || !FFrameDelimiterExp->IsValideSettings(true))
                return current;
            // The base format page appears when format settings are enabled; PreviouStepExport
            // makes the same choice, so Back retraces the way.
            return FOptions.EnableFormatSettings ? kWpExpBaseFormat : kWpExpFields;
        case kWpExpBaseFormat:
            return kWpExpFields;
        case kWpExpFields:
            // An export without fields would have nothing to write, so at least one must be
            // chosen.
            if (!FFrameExportFields || FFrameExportFields->Fields().isEmpty())
                return current;
            return kWpExpOptions;
        case kWpExpOptions:
            if (FOptions.OnFillExportOptions)
                FOptions.OnFillExportOptions();
            FNextCaption = ImportExportWizardText(QStringLiteral("WizardButtonExport"));
            return kWpExpOptionsPreview;
        case kWpExpOptionsPreview: {
            // The caption is already the one for the page after the run, while Back and Cancel are
            // locked during it. After the export the user can look at the result and finish.
            FNextCaption = WizardFinishText();
            AllowBack = false;
            AllowCancel = false;
            ApplyButtons();
            const bool exported = FOptions.OnExecuteExport && FOptions.OnExecuteExport();
            QString uploadFailure;
            // Only a file that was written is sent on; an upload that was
            // asked for and failed is named, the file stays.
            if (exported && FFrameSelectFileSourceExp && UploadAskedFor()
                && !FFrameSelectFileSourceExp->UploadFileViaFTP_ifNeed()) {
                // The reason has to be non-empty, because LoadExportedFile takes an empty text as
                // an upload that did not fail.
                uploadFailure = FFrameSelectFileSourceExp->LastMessage();
                if (uploadFailure.isEmpty())
                    uploadFailure = QStringLiteral("the server gave no reason");
            }
            // Brings the wizard back to the front, as another window may have come before it
            // during a long export.
            raise();
            activateWindow();
            LoadExportedFile(exported, uploadFailure);
            return kWpExpPreview;
        }
        case kWpExpPreview:
            AfterExportActions();
            return -2;
        default:
            return kWpExpFileSelection;
        }
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TfmBaseImportExportWizard.NextStepExport"));
        return current;
    }
}

// Finds the answer in the frame's own settings lines of the form name=value. The first name that
// ends in _UploadToFTP decides: "X_UploadToFTP=1" gives true and "X_UploadToFTP=0" false, and with
// no such line it is false. The source frame must exist; NextStepExport tests it before calling.
bool TfmBaseImportExportWizard::UploadAskedFor() const
{
    QStringList lines;
    FFrameSelectFileSourceExp->AddFrameSettingsToStringList(lines);
    for (const QString& line : lines)
        if (line.section(QLatin1Char('='), 0, 0).endsWith(QLatin1String("_UploadToFTP")))
            return line.section(QLatin1Char('='), 1) == QLatin1String("1");
    return false;
}

// Fills the preview page after the run and sets FExportedFile, the file the closing actions work
// on.
void TfmBaseImportExportWizard::LoadExportedFile(bool AExported, const QString& AUploadFailure)
{
    try {
        // Cleared first, so that after a failed export AfterExportActions finds no file and opens
        // nothing, even if an earlier export had written one.
        FExportedFile.clear();
        if (!AExported) {
            // The earlier file is kept but is not this export's result.
            QString text = QStringLiteral("The export did not finish.");
            const QString log =
                FOptions.OnGetOperationLog ? FOptions.OnGetOperationLog() : QString();
            if (!log.trimmed().isEmpty())
                text += QStringLiteral("\r\n") + log;
            FExportPreview->setPlainText(text);
            return;
        }
        // The cached copy is preferred when the frame has one; otherwise the path the user chose
        // is read.
        const QString file = FFrameSelectFileSourceExp->CachedFilePath().isEmpty()
            ? FFrameSelectFileSourceExp->FilePath()
            : FFrameSelectFileSourceExp->CachedFilePath();
        FExportedFile = file;
        QString text;
        if (!AUploadFailure.isEmpty())
            text =
                QStringLiteral("exported, but the upload failed: %1\r\n\r\n").arg(AUploadFailure);
        QFile source(file);
        // The size is compared before the file is opened, so a huge export is not loaded into
        // memory. A file that cannot be opened leaves the preview empty apart from an upload
        // message.
        if (source.size() > kMaxPreviewFileSize)
            text += ImportExportWizardText(QStringLiteral("cvFileIsToLarge"));
        else if (source.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(source.readAll());
        FExportPreview->setPlainText(text);
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TfmBaseImportExportWizard.LoadExportedFile"));
    }
}

// Runs when the export preview is finished. A set OnOpenPath takes the place of the desktop calls
// and gets the file with true for the folder and false for the file itself.
void TfmBaseImportExportWizard::AfterExportActions()
{
    if (FExportedFile.isEmpty())
        return;
    const int choice = AfterExportChoice();
    if (choice == 0)
        return;
    if (OnOpenPath) {
        OnOpenPath(FExportedFile, choice == 1);
        return;
    }
    if (choice == 1)
        OpenWizardResultFolder(FExportedFile);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(FExportedFile));
}

int TfmBaseImportExportWizard::AfterExportChoice() const
{
    return FAfterExport->checkedId();
}

// The group gives null for an id it does not know, so a value outside 0 to 2, for instance from a
// saved setting, leaves the choice as it was.
void TfmBaseImportExportWizard::SetAfterExportChoice(int AValue)
{
    if (QAbstractButton* button = FAfterExport->button(AValue))
        button->setChecked(true);
}

// Carries out one click on Next. The finish page is handled first, because there the button closes
// the wizard and no step method is asked.
void TfmBaseImportExportWizard::WizardNext()
{
    if (!AllowNext)
        return;
    const int current = CurrentPageIndex();
    if (current == kWpFinish) {
        CloseWithOk();
        return;
    }
    // The step method may set FNextCaption while it runs. Passing that member on below keeps the
    // caption for the new page, and also for the same page when the step stays.
    const int target = FIndicators.IsExport ? NextStepExport() : NextStepImport();
    if (target == -2) {
        CloseWithOk();
        return;
    }
    ShowPage(target, FNextCaption);
}

// Gives the page before the current one and undoes what belongs to the step. Captions are set here
// for pages whose Next does something special, since WizardBack clears the caption beforehand.
int TfmBaseImportExportWizard::PreviousStepImport()
{
    const int current = CurrentPageIndex();
    try {
        switch (current) {
        case kWpImpFileSelection:
            return IsAutoImport() ? current : kWpWelcome;
        case kWpImpXML:
        case kWpImpExcel:
            return kWpImpFileSelection;
        case kWpImpDelimeters: {
            if (FOptions.OnGetImportFile) {
                // A converted file goes back to its conversion page, XML to its own and any other
                // type to the spreadsheet page; a CSV file had none and returns to the file
                // selection.
                const TSourceType type = FOptions.OnGetImportFile().SourceType;
                if (type != stCSV) {
                    if (FOptions.OnGoBackFromDelimiters)
                        FOptions.OnGoBackFromDelimiters();
                    return type == stXML ? kWpImpXML : kWpImpExcel;
                }
            }
            return kWpImpFileSelection;
        }
        case kWpImpBaseFormat:
            return kWpImpDelimeters;
        case kWpImpRelations:
            // Saved before leaving, because the way forward calls OnFillImportRelations again.
            if (FOptions.OnSaveRelations)
                FOptions.OnSaveRelations();
            return FOptions.EnableFormatSettings ? kWpImpBaseFormat : kWpImpDelimeters;
        case kWpImpPreview:
            return kWpImpRelations;
        case kWpImpOptions:
            return kWpImpPreview;
        case kWpImpOptionsPreview:
            FNextCaption.clear();
            return kWpImpOptions;
        case kWpFinish:
            FNextCaption = ImportExportWizardText(QStringLiteral("WizardButtonImport"));
            return kWpImpOptionsPreview;
        default:
            return current;
        }
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TfmBaseImportExportWizard.PreviousStepImport"));
        return current;
    }
}

// The way back through the export pages. It mirrors the order in NextStepExport, so a page added
// to one has to be added to the other.
int TfmBaseImportExportWizard::PreviouStepExport()
{
    const int current = CurrentPageIndex();
    try {
        switch (current) {
        case kWpExpFileSelection:
            return kWpWelcome;
        case kWpExpDelimiters:
            return kWpExpFileSelection;
        case kWpExpBaseFormat:
            return kWpExpDelimiters;
        case kWpExpFields:
            return FOptions.EnableFormatSettings ? kWpExpBaseFormat : kWpExpDelimiters;
        case kWpExpOptions:
            return kWpExpFields;
        case kWpExpOptionsPreview:
            FNextCaption.clear();
            return kWpExpOptions;
        case kWpExpPreview:
            FNextCaption = ImportExportWizardText(QStringLiteral("WizardButtonExport"));
            return kWpExpOptionsPreview;
        default:
            return current;
        }
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TfmBaseImportExportWizard.PreviouStepExport"));
        return current;
    }
}

void TfmBaseImportExportWizard::WizardBack()
{
    // Tests the button itself, so a call that does not come from a click obeys the same limits as
    // the user.
    if (!bbBack()->isEnabled() || CurrentPageIndex() == kWpWelcome)
        return;
    // The old caption is kept for the case where the step ends on the same page, for instance
    // after an exception. Without it a page whose button said Import would fall back to Next.
    const QString keep = FNextCaption;
    FNextCaption.clear();
    const int target = FIndicators.IsExport ? PreviouStepExport() : PreviousStepImport();
    const QString caption =
        FNextCaption.isEmpty() && target == CurrentPageIndex() ? keep : FNextCaption;
    ShowPage(target, caption);
}

// Tests the action's state, which ApplyButtons works out, so the list of pages where First is off
// exists in one place. ShowPage without a caption restores the normal Next text.
void TfmBaseImportExportWizard::GoToTheFirst()
{
    if (!FacGototheFirst->isEnabled())
        return;
    ShowPage(FIndicators.IsExport ? kWpExpFileSelection : kWpImpFileSelection);
}

// Goes back to the welcome page without resetting anything: the frames and their entries stay, and
// either action can be chosen again.
void TfmBaseImportExportWizard::GoHome()
{
    if (!FbtnGotoStart->isEnabled())
        return;
    ShowPage(kWpWelcome);
}

// Tells whether the pages between here and the options preview can be skipped. An export needs a
// file, a delimiter and at least one field; an import needs a file, valid delimiters and usable
// relations. The pages at or after the preview answer no.
bool TfmBaseImportExportWizard::CanGoToTheLastStep()
{
    const int current = CurrentPageIndex();
    if (FIndicators.IsExport) {
        return FFrameSelectFileSourceExp
            && !FFrameSelectFileSourceExp->FilePath().trimmed().isEmpty() && FFrameDelimiterExp
            && !FFrameDelimiterExp->DelimeterSetting().Delimiter.isEmpty() && FFrameExportFields
            && !FFrameExportFields->Fields().isEmpty() && current != kWpExpOptionsPreview
            && current != kWpExpPreview;
    }
    // The checks take false here where NextStepImport passes true. This method is called from the
    // timer, so it needs the form meant for asking without a click. Each frame is tested for null
    // before it is used.
    return FFrameSelectFileSourceImp && !FFrameSelectFileSourceImp->FilePath().trimmed().isEmpty()
        && FFrameDelimiterImp && FFrameDelimiterImp->IsValideSettings(false)
        && FOptions.OnFillImportRelations && FOptions.OnFillImportDataSet
        && FFrameImportSetRelations && FFrameImportSetRelations->IDFieldsAreAssigned(false)
        && FFrameImportSetRelations->ExpressionsAreCorrect() && current != kWpImpOptionsPreview
        && current != kWpFinish;
}

// Asks again instead of relying on the button, whose state may be up to a quarter of a second old.
void TfmBaseImportExportWizard::GoToTheLast()
{
    if (!CanGoToTheLastStep())
        return;
    if (FIndicators.IsExport)
        GoToTheLastExport();
    else
        GoToTheLastImport();
}

void TfmBaseImportExportWizard::GoToTheLastExport()
{
    try {
        // The options page is skipped, so its work on leaving is done here: without it the preview
        // would show old values.
        if (FOptions.OnFillExportOptions)
            FOptions.OnFillExportOptions();
        ShowPage(
            kWpExpOptionsPreview, ImportExportWizardText(QStringLiteral("WizardButtonExport")));
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TfmBaseImportExportWizard.GoToTheLastExport"));
    }
}

// Makes up for the steps between the current page and the options preview, in the order Next would
// take them. Which ones run depends on the start page. A refused preparation or an exception ends
// in the alert below, and the page stays as it is.
void TfmBaseImportExportWizard::GoToTheLastImport()
{
    bool ok = true;
    try {
        const int current = CurrentPageIndex();
        // The file is prepared when starting from the file selection; on later pages that was
        // already done on leaving it.
        if (current == kWpImpFileSelection)
            ok = FOptions.OnPrepareConverting && FOptions.OnPrepareConverting();
        if (ok
            && (current == kWpImpFileSelection || current == kWpImpXML || current == kWpImpExcel)) {
            // A failed conversion does not stop the steps below.
            if (FOptions.OnConvertFile && FOptions.OnConvertFile())
                RefreshCsvPreview();
        }
        if (ok) {
            AdjustDelimiterOptions();
            // From the relations page on, the relations are in place and are not filled again. The
            // data set is still read when starting from the relations page, because the user may
            // just have changed them, but not from the preview or the options page.
            if (current != kWpImpPreview && current != kWpImpOptions && current != kWpImpRelations
                && FOptions.OnFillImportRelations)
                FOptions.OnFillImportRelations();
            if (current != kWpImpPreview && current != kWpImpOptions
                && FOptions.OnFillImportDataSet)
                FOptions.OnFillImportDataSet();
            if (FOptions.OnFillImportOptions)
                FOptions.OnFillImportOptions();
            // A count below 0 means no rows were read, so the user lands on the relations page,
            // where the cause can be looked for, instead of a preview of options that cannot be
            // used.
            if (!FFramePreviewImport || FFramePreviewImport->TotalRowCount() < 0)
                ShowPage(kWpImpRelations);
            else
                ShowPage(kWpImpOptionsPreview,
                    IsAutoImport() ? WizardFinishText()
                                   : ImportExportWizardText(QStringLiteral("WizardButtonImport")));
        }
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TfmBaseImportExportWizard.GoToTheLastImport"));
        ok = false;
    }
    if (!ok) {
        const QString text =
            ImportExportWizardText(QStringLiteral("cvCantProceedUsingCurrentConfig"));
        // Splits the text at its line break: the first sentence goes to the alert as one part, and
        // "Please, check it step by step." as the other, trimmed of the break.
        const qsizetype split = text.indexOf(QLatin1Char('\r'));
        ShowAlertCustom(
            text.mid(split).trimmed(), TJvDesktopAlertIcon::Information, text.left(split), {}, 5);
    }
}

// The chosen fields, one per line with \r\n between them, the line form CreateExportFrames also
// accepts for FieldList. Before the field frame exists the text is empty.
QString TfmBaseImportExportWizard::ExportFields() const
{
    return FFrameExportFields ? FFrameExportFields->Fields().join(QLatin1String("\r\n"))
                              : QString();
}

// Goes with ExportFields and is joined the same way, so callers can take both apart at \r\n.
QString TfmBaseImportExportWizard::ExportFieldLabels() const
{
    return FFrameExportFields ? FFrameExportFields->FieldLabels().join(QLatin1String("\r\n"))
                              : QString();
}

QString TfmBaseImportExportWizard::GetExportFieldsAsString() const
{
    return FFrameExportFields ? FFrameExportFields->FieldsAsString() : QString();
}

// An empty list stands both for a missing frame and for a frame without options of its own;
// callers cannot tell the two apart.
TImpExpOptionList TfmBaseImportExportWizard::GetAdditionalExportOptions() const
{
    return FFrameExportOptions ? FFrameExportOptions->GetOptions() : TImpExpOptionList();
}

TImpExpOptionList TfmBaseImportExportWizard::GetAdditionalImportOptions() const
{
    return FFrameImportOptions ? FFrameImportOptions->GetOptions() : TImpExpOptionList();
}

}  // namespace tb
