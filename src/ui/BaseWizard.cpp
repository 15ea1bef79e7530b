/*
 * Builds a modal dialog whose pages sit in a tab widget with a hidden tab bar, and steps through
 * them. ExecuteMod runs Initialize, the modal loop and Finalize; Next and Back go to the default
 * neighbour or to a one-time jump index. A page change leads through currentChanged to
 * PageChanging, which refreshes the header, the step points and the buttons. Closing ends in done,
 * where CanClose may ask first. Several checks rely on the page order: Welcome is created first
 * and Finish stays last.
 */
#include "ui/BaseWizard.h"

#include "app/ComponentUtils.h"
#include "app/ConnectionSplash.h"
#include "app/CoreDialogs.h"
#include "app/MessageDialogs.h"
#include "app/UserActionLog.h"
#include "foundation/KqObject.h"
#include "foundation/LogFacade.h"
#include "foundation/SharedTexts.h"
#include "platform/widgets/KqWizardHeader.h"
#include "platform/widgets/SystemColors.h"

#include <QtGui/QCloseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QVBoxLayout>

namespace tb {

namespace {

const QString kCreate = QStringLiteral("User \"%s\" try to create \"%s\" wizard form");
const QString kShow = QStringLiteral("User \"%s\" showing \"%s\" wizard form");
const QString kClose = QStringLiteral("User \"%s\" closing \"%s\" wizard form");
const QString kDestroy = QStringLiteral("User \"%s\" destroying \"%s\" wizard form");

QString WizardText(const char* AName, const char* ADefault)
{
    return SharedCV(QString::fromLatin1(AName), QString::fromLatin1(ADefault));
}

// A new pixmap has undefined content, so it is cleared before painting. The 8-pixel circle starts
// at 1,1 and leaves a pixel for its smoothed edge.
QPixmap Point(const QColor& AColor)
{
    QPixmap pixmap(10, 10);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AColor);
    painter.drawEllipse(1, 1, 8, 8);
    return pixmap;
}

}  // namespace

TfmBaseWizard::TfmBaseWizard(QWidget* AOwner) : QDialog(AOwner)
{
    setObjectName(QStringLiteral("fmBaseWizard"));
    setWindowTitle(QStringLiteral("Wizard"));
    setModal(true);
    FWizardSuccessfullyCreated = false;
    TfmConnectionSplash::ShowSplash(StartingText());
    resize(640, 460);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, colors::clGradientInactiveCaption);
    setPalette(colours);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    FHeader = new TKqWizardHeader(this);
    FHeader->setObjectName(QStringLiteral("WizardHeader"));
    FHeader->setFixedHeight(60);
    root->addWidget(FHeader);

    auto* middle = new QHBoxLayout;
    FLeftImage = new QLabel(this);
    FLeftImage->setObjectName(QStringLiteral("pnlWizardImageLeft"));
    FLeftImage->setFixedWidth(120);
    FLeftImage->hide();
    middle->addWidget(FLeftImage);
    FPages = new QTabWidget(this);
    FPages->setObjectName(QStringLiteral("pcWizardMain"));
    FPages->tabBar()->hide();
    middle->addWidget(FPages, 1);
    root->addLayout(middle, 1);

    // The order matters: MakeBasePage appends, so Welcome gets index 0 and Finish index 1.
    FWelcome = MakeBasePage(QStringLiteral("tsWelcome"), QStringLiteral("Welcome"));
    FFinish = MakeBasePage(QStringLiteral("tsFinish"), QStringLiteral("Finish"));
    FImageAll = Point(colors::clInactiveCaption);
    FImageActive = Point(colors::clHighlight);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    root->addWidget(line);
    FBottom = new QWidget(this);
    FBottom->setObjectName(QStringLiteral("pnlBottom"));
    FBottom->setFixedHeight(44);
    root->addWidget(FBottom);
    FHelp = new QPushButton(QStringLiteral("&Help"), FBottom);
    FHelp->setObjectName(QStringLiteral("bbHelp"));
    FHelp->setToolTip(QStringLiteral("Browse for help at WWW"));
    FCancel = new QPushButton(QStringLiteral("&Cancel"), FBottom);
    FCancel->setObjectName(QStringLiteral("bbCancel"));
    FNext = new QPushButton(WizardText("WizardButtonNext", "&Next >"), FBottom);
    FNext->setObjectName(QStringLiteral("bbNext"));
    FNext->setDefault(true);
    FBack = new QPushButton(WizardText("WizardButtonBack", "< &Back"), FBottom);
    FBack->setObjectName(QStringLiteral("bbBack"));
    connect(FHelp, &QPushButton::clicked, this, [this] { Help(); });
    connect(FCancel, &QPushButton::clicked, this, [this] { Cancel(); });
    connect(FNext, &QPushButton::clicked, this, [this] { Next(); });
    connect(FBack, &QPushButton::clicked, this, [this] { Back(); });
    // Connected after the pages and buttons exist: adding the first page already makes it current,
    // and PageChanging ends in UpdateActions, which uses FNext, FBack and FCancel.
    connect(FPages, &QTabWidget::currentChanged, this,
        [this](int AIndex) { PageChanging(FPages->widget(AIndex)); });

    // FormCreate
    FRestoredGridState = false;
    HelpStringName.clear();
    LogUserAction(kCreate, windowTitle());
    RefreshProgressFor();
    FWizardSuccessfullyCreated = true;
    UpdateActions();
}

TfmBaseWizard::~TfmBaseWizard()
{
    // An exception leaving a destructor would end the program, so it is logged and stopped here.
    try {
        HideProgress();
        TfmConnectionSplash::HideSplash();
        LogUserAction(kDestroy, windowTitle());
    } catch (...) {
        LogException(std::current_exception(), QStringLiteral("TfmBaseWizard.Destroy()"));
    }
}

QWidget* TfmBaseWizard::MakeBasePage(const QString& AName, const QString& ACaption)
{
    auto* page = new QWidget(FPages);
    page->setObjectName(AName);
    auto* layout = new QVBoxLayout(page);
    auto* top = new QLabel(ACaption, page);
    top->setObjectName(AName + QStringLiteral("Caption"));
    QFont font = top->font();
    font.setBold(true);
    font.setPointSize(font.pointSize() + 4);
    top->setFont(font);
    top->setAutoFillBackground(true);
    QPalette white = top->palette();
    white.setColor(QPalette::Window, Qt::white);
    top->setPalette(white);
    layout->addWidget(top);
    layout->addStretch();
    FPages->addTab(page, ACaption);
    return page;
}

// Inserting at Finish's index keeps Finish last and the added pages in call order: the first gets
// index 1, the second index 2, and Finish moves to 3. PageChanging reads the HelpKeyword property
// back as the header's detail text.
QWidget* TfmBaseWizard::AddPage(
    const QString& AName, const QString& ACaption, const QString& AHelpKeyword)
{
    auto* page = new QWidget(FPages);
    page->setObjectName(AName);
    page->setProperty("HelpKeyword", AHelpKeyword);
    FPages->insertTab(FPages->indexOf(FFinish), page, ACaption);
    UpdateActions();
    return page;
}

// A page that is not in this wizard has index -1 and is ignored. The step points follow at the
// next RefreshProgressFor.
void TfmBaseWizard::SetPageEnabled(QWidget* APage, bool AEnabled)
{
    const int index = FPages->indexOf(APage);
    if (index >= 0)
        FPages->setTabEnabled(index, AEnabled);
}

bool TfmBaseWizard::IsPageEnabled(QWidget* APage) const
{
    const int index = FPages->indexOf(APage);
    return index >= 0 && FPages->isTabEnabled(index);
}

int TfmBaseWizard::PageCount() const
{
    return FPages->count();
}

QWidget* TfmBaseWizard::Page(int AIndex) const
{
    return AIndex >= 0 && AIndex < FPages->count() ? FPages->widget(AIndex) : nullptr;
}

int TfmBaseWizard::PageIndex(QWidget* APage) const
{
    return FPages->indexOf(APage);
}

void TfmBaseWizard::IteratePages(
    const std::function<void(QWidget*)>& AProc, bool AOnlyEnabled) const
{
    for (int i = 0; i < FPages->count(); ++i)
        if (!AOnlyEnabled || FPages->isTabEnabled(i))
            AProc(FPages->widget(i));
}

QWidget* TfmBaseWizard::CurrPage() const
{
    return FPages->currentWidget();
}

// A real change reaches PageChanging through currentChanged. The extra UpdateActions covers a null
// page or the page already shown, for which no signal comes.
void TfmBaseWizard::SetCurrPage(QWidget* APage)
{
    if (APage)
        FPages->setCurrentWidget(APage);
    UpdateActions();
}

bool TfmBaseWizard::LeftImageVisible() const
{
    return !FLeftImage->isHidden();
}

void TfmBaseWizard::SetLeftImageVisible(bool AValue)
{
    FLeftImage->setVisible(AValue);
}

QString TfmBaseWizard::StartingText()
{
    return SharedCV(QStringLiteral("cvWizardIsStarting"), QStringLiteral("Wizard is starting..."));
}

// Takes the nearest enabled page to the right: from index 1 with page 2 disabled it lands on 3.
// With none left the page stays as it is.
void TfmBaseWizard::DefaultNextPage()
{
    for (int i = FPages->currentIndex() + 1; i < FPages->count(); ++i) {
        if (FPages->isTabEnabled(i)) {
            SetCurrPage(FPages->widget(i));
            return;
        }
    }
}

void TfmBaseWizard::DefaultPrevPage()
{
    for (int i = FPages->currentIndex() - 1; i >= 1; --i) {
        if (FPages->isTabEnabled(i)) {
            SetCurrPage(FPages->widget(i));
            return;
        }
    }
    SetCurrPage(FPages->widget(0));
}

void TfmBaseWizard::RefreshProgress(int AIndex, int APages)
{
    // isVisibleTo asks whether the header would show along with the dialog, so points can be made
    // before the dialog is on screen.
    if (FHeader->isVisibleTo(this))
        ShowProgress(AIndex + 1, APages);
}

// Only enabled pages count as steps: with Welcome, A, a disabled B and Finish, Finish has index 2
// and is shown as position 3 of 3. A disabled page gives index -1, so position 0.
void TfmBaseWizard::RefreshProgressFor(QWidget* APage)
{
    QWidget* page = APage ? APage : CurrPage();
    QList<QWidget*> enabled;
    IteratePages([&enabled](QWidget* AEach) { enabled << AEach; }, true);
    RefreshProgress(int(enabled.indexOf(page)), int(enabled.size()));
}

// Values a subclass constructor gave these members are overwritten here; an override can set its
// own after calling this. Returning false makes ExecuteMod skip the dialog and Finalize.
bool TfmBaseWizard::Initialize()
{
    try {
        AllowNext = true;
        AllowBack = true;
        AllowCancel = true;
        NextPageIndex = -1;
        PrevPageindex = -1;
        FPages->tabBar()->hide();
        SetCurrPage(FPages->widget(0));
        return true;
    } catch (...) {
        LogException(std::current_exception(), QStringLiteral("TfmBaseWizard.Initialize"));
        return false;
    }
}

bool TfmBaseWizard::ExecuteMod()
{
    bool result = false;
    try {
        if (Initialize()) {
            result = exec() == QDialog::Accepted;
            // Finalize stands on the left of && so that it runs after a cancelled dialog too;
            // either one being false makes the result false.
            result = Finalize() && result;
        }
    } catch (...) {
        LogException(std::current_exception(), QStringLiteral("TfmBaseWizard.ExecuteMod"));
        result = false;
    }
    RestoreApplication();
    return result;
}

void TfmBaseWizard::Next()
{
    if (!AllowNext)
        return;
    if (CurrPage() == FFinish) {
        // accept() calls done(), which asks CanClose. The flag marks an OK that came from here and
        // is dropped once the call returns.
        FClosingWithOk = true;
        accept();
        FClosingWithOk = false;
        return;
    }
    if (NextPageIndex == -1)
        DefaultNextPage();
    else
        SetCurrPage(Page(NextPageIndex));
    // A jump holds for one step. It is cleared before OnPageChanged so that a jump set by the
    // handler survives until the next click.
    NextPageIndex = -1;
    if (OnPageChanged)
        OnPageChanged(CurrPage());
    UpdateActions();
}

void TfmBaseWizard::Back()
{
    if (!AllowBack || CurrPage() == FWelcome)
        return;
    if (PrevPageindex == -1)
        DefaultPrevPage();
    else
        SetCurrPage(Page(PrevPageindex));
    if (OnPageChanged)
        OnPageChanged(CurrPage());
    PrevPageindex = -1;
    UpdateActions();
}

void TfmBaseWizard::Cancel()
{
    if (FCancel->isEnabled())
        reject();
}

QString TfmBaseWizard::HelpTopic() const
{
    return HelpTopicTag(HelpStringName, MetaClassName(this));
}

void TfmBaseWizard::Help()
{
    OpenHelpTopic(HelpTopic());
}

// AllowNext, AllowBack and AllowCancel are plain fields, so a change to them shows on the buttons
// only after this runs. Cancel is also disabled on the last page.
void TfmBaseWizard::UpdateActions()
{
    QWidget* page = CurrPage();
    FNext->setEnabled(AllowNext);
    FNext->setText(page == FFinish ? WizardText("WizardButtonFinish", "&Finish")
                                   : WizardText("WizardButtonNext", "&Next >"));
    FBack->setEnabled(AllowBack && FPages->currentIndex() > 0);
    FBack->setText(WizardText("WizardButtonBack", "< &Back"));
    FCancel->setEnabled(FPages->currentIndex() != FPages->count() - 1 && AllowCancel);
}

void TfmBaseWizard::PageChanging(QWidget* ANewPage)
{
    if (!ANewPage)
        return;
    if (FHeader->isVisibleTo(this)) {
        FHeader->SetText(FPages->tabText(FPages->indexOf(ANewPage)));
        FHeader->SetDetail(ANewPage->property("HelpKeyword").toString());
        FHeader->SetImageIndex(-1);
        RefreshProgressFor(ANewPage);
    }
    UpdateActions();
}

// Old points go first, or a refresh would stack a new row on them. Points are laid from the right
// edge leftwards: in a header 640 wide and 60 high, top is 25 and x runs 605, 590, 575.
void TfmBaseWizard::ShowProgress(int APosition, int AMaxCount)
{
    try {
        HideProgress();
        const int top = (FHeader->height() - FImageAll.height()) / 2;
        int x = FHeader->width() - top - FImageAll.width();
        for (int key = 0; key < AMaxCount; ++key) {
            auto* point = new QLabel(FHeader);
            point->setPixmap(FImageAll);
            point->resize(FImageAll.size());
            point->move(x, top);
            point->show();
            FProgressPointImageMap.insert(key, point);
            x -= point->width() + 5;
        }
        // Keys run from right to left, positions from left to right: position 2 of 5 is key 3, the
        // second point from the left. Position 0 gives key 5, which the map lacks, so nothing is
        // highlighted.
        FActivePointKey = AMaxCount - APosition;
        if (QLabel* active = FProgressPointImageMap.value(FActivePointKey))
            active->setPixmap(FImageActive);
    } catch (...) {
        LogException(std::current_exception(), QStringLiteral("TfmBaseWizard.ShowProgress()"));
    }
}

void TfmBaseWizard::HideProgress()
{
    qDeleteAll(FProgressPointImageMap);
    FProgressPointImageMap.clear();
    FActivePointKey = -1;
}

bool TfmBaseWizard::IsActivePoint(int AKey) const
{
    return AKey == FActivePointKey && FProgressPointImageMap.contains(AKey);
}

bool TfmBaseWizard::ConfirmClose(const QString& AText)
{
    return ShowConfirmation(AText);
}

// Agrees without a question to an OK from Next, on the last page, and when ClosingWithoutQuestions
// says so. Otherwise it asks, using CancelMessageConfirmation unless that is blank.
bool TfmBaseWizard::CanClose(int AResult)
{
    if (AResult == QDialog::Accepted && FClosingWithOk)
        return true;
    if (CurrPage() == FPages->widget(FPages->count() - 1) || ClosingWithoutQuestions())
        return true;
    QString question = CancelMessageConfirmation;
    if (question.trimmed().isEmpty())
        question = SharedCV(QStringLiteral("cvDoYouWantCloseWizard"),
            QStringLiteral("Do you really want to close this wizard?"));
    return ConfirmClose(question);
}

// accept() and reject() both come through here, and with them Escape and the window's close
// button. On refusal QDialog::done is not called, so the dialog stays open and exec() keeps
// running.
void TfmBaseWizard::done(int AResult)
{
    if (!CanClose(AResult))
        return;
    LogUserAction(kClose, windowTitle());
    QDialog::done(AResult);
}

void TfmBaseWizard::reject()
{
    done(QDialog::Rejected);
}

void TfmBaseWizard::showEvent(QShowEvent* AEvent)
{
    QDialog::showEvent(AEvent);
    try {
        LogUserAction(kShow, windowTitle());
        TfmConnectionSplash::HideSplash();
        // The page it opens on has its title in the header too, not only
        // the pages it moves to.
        if (FHeader->isVisibleTo(this) && CurrPage())
            FHeader->SetText(FPages->tabText(FPages->indexOf(CurrPage())));
        // Repeated after the constructor because the points are placed from the header's width,
        // which the layout sets as the dialog is shown.
        RefreshProgressFor();
        UpdateActions();
        LayoutButtons();
    } catch (...) {
        LogException(std::current_exception(), QStringLiteral("TfmBaseWizard.FormShow()"));
    }
}

void TfmBaseWizard::resizeEvent(QResizeEvent* AEvent)
{
    QDialog::resizeEvent(AEvent);
    LayoutButtons();
}

// Widths are set first because the positions depend on them. The row is built from the right: in a
// panel 640 wide with buttons of 75, Cancel is at 560, Next at 477 and Back at 394.
void TfmBaseWizard::LayoutButtons()
{
    for (QPushButton* button : {FHelp, FCancel, FNext, FBack})
        button->resize(std::max(button->sizeHint().width(), 75), 25);
    const int top = (FBottom->height() - 25) / 2;
    FHelp->move(8, top);
    FCancel->move(FBottom->width() - 5 - FCancel->width(), top);
    FNext->move(FCancel->x() - 8 - FNext->width(), top);
    FBack->move(FNext->x() - 8 - FBack->width(), top);
}

}  // namespace tb
