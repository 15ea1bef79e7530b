/*
 * Lets the user list and edit the shop's information pages in a window with two dock panels, the
 * grid in one and the tabbed editor in the other. The registered command opens the window, whose
 * CreateControllers ties the grid and the editor together under one controller. The editor puts
 * the texts on one tab per language, each with a lazily loaded HTML editor beside its grid, and
 * the shared fields on further tabs. The shop's version decides whether SEO keywords are a single
 * row or a tab of their own. The screenshot tour drives the same window and waits for the HTML
 * editor.
 */
#include "catalog/InformationPages.h"

#include "app/MainCommands.h"
#include "app/MainWindow.h"
#include "app/ScreenshotTour.h"
#include "app/StringConstants.h"
#include "app/TbCore.h"
#include "catalog/CatalogWindows.h"
#include "model/ModelInterfaces.h"
#include "platform/dataset/DataSet.h"
#include "platform/grid/GridView.h"
#include "ui/EditPropertyClasses.h"
#include "ui/EditorBinder.h"
#include "ui/EditorGridFrames.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtWidgets/QDockWidget>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QVBoxLayout>

namespace tb {

namespace {

// How long the screenshot tour waits for the description's editor.
constexpr int kEditorLoadWaitMs = 20000;

}  // namespace

// --- List --------------------------------------------------------------------------------------

void TDisplayerCMS::InitializeColumns()
{
    TOCDisplayerBaseGrid::InitializeColumns();
    const TOCConnectionInfo& shop = ModelGetData().ci();
    // The caption goes to the last column, which is the id column only if it was really added;
    // without this test another column could be renamed.
    if (AddFieldColumn(EditPropertiesClass<TTbIdEditProperties>(),
            shop.fnInformation_InformationId(), shop.tnInformation(),
            cfReadOnly | cfVisible | cfSearchable)) {
        TTbGridDBTableView* view = TbGrid()->GridView();
        view->Column(view->ColumnCount() - 1)
            ->setCaption(GetStringConstant(QStringLiteral("cvID"), QStringLiteral("ID")));
    }
    // The title is stored per language, so this column shows the current language's. Like status
    // and sort order it is posted immediately, while the id and the keyword are read-only.
    AddCurrentLanguageColumn(nullptr, shop.fnInformationDescription_Title(),
        shop.tnInformationDescription(), cfImmediatePost | cfVisible | cfSearchable);
    AddFieldColumn(EditPropertiesClass<TTbCheckBoxPropertiesNumeric>(), shop.fnInformation_Status(),
        shop.tnInformation(), cfImmediatePost | cfVisible | cfSearchable);
    AddFieldColumn(EditPropertiesClass<TTbSpinEditIntegerPositiveOnlyProperties>(),
        shop.fnInformation_SortOrder(), shop.tnInformation(),
        cfImmediatePost | cfVisible | cfSearchable);
    // The keyword is not a field of the information table, so it is added by its name alone,
    // without a table.
    AddColumn(TModelGetDataWithUrlAlias::KeywordField(), nullptr, KeywordCaption(shop),
        cfReadOnly | cfVisible | cfSearchable);
}

void TDisplayerCMS::CreateFrame()
{
    // The base call must come first, because the widths below are set on the grid's existing
    // columns.
    TOCDisplayerBaseGrid::CreateFrame();
    const TOCConnectionInfo& shop = ModelGetData().ci();
    IStoreLanguages* sl = shop.sl();
    // The title column carries a name made for the current language, so the plain field name would
    // not match it. The plain name serves only when the shop offers no language list.
    const QString title = sl
        ? sl->CreateFieldName(shop.fnInformationDescription_Title(), sl->GetCurrentLanguage())
        : shop.fnInformationDescription_Title();
    WidenColumns(
        *TbGrid()->GridView(), {{title, 220}, {TModelGetDataWithUrlAlias::KeywordField(), 170}});
}

// --- Editor ------------------------------------------------------------------------------------

void TEditorCMS::CreateTabs()
{
    TModelEditDataCMS& model = Model();
    const bool version3 = ci().IsOpenCart3();
    // Created ahead of the language tabs, because InitLanguageTabs adds each language's HTML
    // editor to it.
    FLangHtmlFrames = new TLazyHtmlFrames(this);
    TEditorTabSheet* general =
        AddLanguageTabs(QStringLiteral("General"), QStringLiteral("si_flags_16_png"), 1);
    general->setObjectName(QStringLiteral("tsGeneral"));

    TEditorTabSheet* content =
        AddEntityTab(QStringLiteral("Content"), QStringLiteral("si_table_16_png"));
    content->setObjectName(QStringLiteral("tsContent"));
    // The grid class depends on the version too, so it has to agree with the choice of keyword row
    // below.
    FContent = AddVerticalGridFrame(content, model, UrlAliasGridClass(version3));
    FContent->setObjectName(QStringLiteral("ContentFrame"));
    // Before 3.0 the page has one keyword; from 3.0 on the SEO tab has one per store and language.
    if (!version3)
        FContent->CreateFieldRow(nullptr, TModelEditDataWithUrlAlias::KeywordField(),
            ci().tnUrlAlias(), false, false, QStringLiteral("SEO Keyword"));
    FContent->CreateFieldRow(EditPropertiesClass<TTbCheckBoxPropertiesNumeric>(),
        ci().fnInformation_Bottom(), ci().tnInformation());
    FContent->CreateFieldRow(EditPropertiesClass<TTbCheckBoxPropertiesNumeric>(),
        ci().fnInformation_Status(), ci().tnInformation());
    FContent->CreateFieldRow(EditPropertiesClass<TTbSpinEditIntegerPositiveOnlyProperties>(),
        ci().fnInformation_SortOrder(), ci().tnInformation());

    // Both conditions are needed: the frame takes the SEO model by reference, so the tab is left
    // out when there is none.
    if (version3 && model.ModelSEO()) {
        TEditorTabSheet* seo = AddTab(QStringLiteral("SEO"), QStringLiteral("si_link_16_png"));
        seo->setObjectName(QStringLiteral("tsSEO"));
        seo->AddFrame(new TFrameEditorEntitySEO(*model.ModelSEO(), seo));
    }
    // The layout and store models are dereferenced without a test, so both must exist before the
    // tabs are created.
    AddDesignAndStoresTabs(*this, *model.Layout(), *model.Store());
    TabPosition(QTabWidget::North);
}

void TEditorCMS::InitLanguageTabs(const QVariant& ALanguage, const QList<TEditorTabSheet*>& ATabs)
{
    // A language without a model gets no fields, and of the tabs handed in only the first is
    // filled.
    TModelEditDataCMSLang* lang = Model().Lang(ALanguage);
    if (!lang || ATabs.isEmpty())
        return;
    TEditorTabSheet* tab = ATabs.first();
    // The language id makes the name unique: language 2 gives "tsLanguage_2". The same id as text
    // is the key of both maps filled below.
    tab->setObjectName(QStringLiteral("tsLanguage_") + ALanguage.toString());
    // The grid is bound to this language's own model, so equal field names on different language
    // tabs do not mix.
    TFrameSharedEditorVerticalGridBrantle* frame =
        AddVerticalGridFrame(tab, *lang, [](TSharedModelEditDataBase& AModel, QWidget* AParent) {
            return new TFrameSharedEditorVerticalGridBrantle(AModel, AParent);
        });
    const QString table = ci().tnInformationDescription();
    frame->CreateFieldRow(nullptr, ci().fnInformationDescription_Title(), table, true);
    frame->CreateFieldRow(EditPropertiesClass<TTbMemoEditProperties>(),
        ci().fnInformationDescription_Description(), table, true);
    // Acts on the row created last, so it must stay directly behind the description row.
    frame->VerticalGrid()->SetCurrentRowHeight(TTbVerticalGrid::kMemoHeight);
    // The meta columns came with 2.0.
    if (!ci().fnInformationDescription_MetaTitle().isEmpty())
        frame->CreateFieldRow(nullptr, ci().fnInformationDescription_MetaTitle(), table, true);
    // The meta description is long text: a memo of several lines, as the
    // product's and the category's.
    if (frame->CreateFieldRow(EditPropertiesClass<TTbMemoEditProperties>(),
            ci().fnInformationDescription_MetaDescription(), table))
        frame->VerticalGrid()->SetCurrentRowLines(TTbVerticalGrid::kMemoLines);
    // An empty field name means this shop has no such column, so no row is created for it.
    if (!ci().fnInformationDescription_MetaKeyword().isEmpty())
        frame->CreateFieldRow(nullptr, ci().fnInformationDescription_MetaKeyword(), table);
    FLanguageFrames.insert(ALanguage.toString(), frame);
    FLanguageTabs.insert(ALanguage.toString(), tab);
    // The HTML editor goes beside the grid, the first time the tab shows.
    QSplitter* splitter = SplittedControls().last().Splitter;
    QWidget* host = splitter->widget(1);
    // A Qt widget can hold only one layout, so an existing one is kept.
    if (!host->layout()) {
        auto* layout = new QVBoxLayout(host);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    // The HTML editor and the memo row work on the same description field of the same language
    // model.
    FLangHtmlFrames->Add(tab, host, *lang, ci().fnInformationDescription_Description());
}

// --- Controller -------------------------------------------------------------------------------

TInscription TControllerCMS::GetEditInscription() const
{
    // The four lines are the plain text, the text with a count, the text for one page and the one
    // for several. With 3 pages the last reads "Edit 3 selected pages". A replacement text must
    // keep the order of the lines and the %d marks.
    return NamedInscription(QStringLiteral("cvEditPageActionText"),
        QStringLiteral("Edit\nEdit (%d)\nEdit selected page\nEdit %d selected pages"));
}

TInscription TControllerCMS::GetDeleteInscription() const
{
    return NamedInscription(QStringLiteral("cvDeletePageActionText"),
        QStringLiteral("Delete\nDelete (%d)\nDelete selected page\nDelete %d selected pages"));
}

// --- Window ------------------------------------------------------------------------------------

TfmCMS::TfmCMS(QWidget* AOwner) : TfmSharedChild(AOwner, QStringLiteral("Pages"))
{
    setObjectName(QStringLiteral("fmCMS"));
    setWindowTitle(QStringLiteral("Pages"));
    dpDisplayer = AddDockPanel(QStringLiteral("dpDisplayer"), QStringLiteral("Information"));
    dpEditor = AddDockPanel(
        QStringLiteral("dpEditor"), QStringLiteral("Edit Information"), Qt::RightDockWidgetArea);
    // The panels start out empty; the margin-free layouts let the list and the editor fill them
    // once CreateControllers hands these widgets over as parents.
    for (QDockWidget* panel : {dpDisplayer, dpEditor}) {
        auto* layout = new QVBoxLayout(panel->widget());
        layout->setContentsMargins(0, 0, 0, 0);
    }
    // Qt treats these sizes as relative when they do not add up to the available width: with 2160
    // pixels to share, 520 and 560 become about 1040 and 1120.
    dksMain()->resizeDocks({dpDisplayer, dpEditor}, {520, 560}, Qt::Horizontal);
}

void TfmCMS::CreateControllers()
{
    // The editor's panel is passed before the list's, the reverse of the order in which the
    // constructor adds them.
    FInformations = OwnController(
        MakeController<TControllerCMS>(this, nullptr, dpEditor->widget(), dpDisplayer->widget()));
}

// --- Registration ------------------------------------------------------------------------------

TfmCMS* ShowInformationPages(TUiServices& AUi)
{
    return ShowEntityWindowOf<TfmCMS>(AUi);
}

void RegisterInformationPages(TUiServices& AUi)
{
    // The command and the screenshot step keep a reference to AUi, so it must outlive both.
    AUi.Commands().RegisterMainCommand(
        QStringLiteral("acShowCMS"), [&AUi] { ShowInformationPages(AUi); });
    // The start page and the screenshot step refer to the command by its name, so the three
    // strings must stay the same.
    RegisterEntityStartPage<TfmCMS>(QStringLiteral("acShowCMS"));
    AddScreenshotCommandStep(QStringLiteral("information-pages"), QStringLiteral("acShowCMS"));
    AddScreenshotStep(QStringLiteral("information-page-editor"), [&AUi](TfmMain&) -> QWidget* {
        TfmCMS* window = ShowInformationPages(AUi);
        // Each stage may be missing, the window, its controller, the list or the editor; the step
        // then skips what depends on it.
        TControllerCMS* controller = window ? window->Informations() : nullptr;
        if (controller && controller->DisplayerCMS()) {
            // Selecting a row comes before the wait, so that the editor has a page whose
            // description it can load.
            SelectFirstRow(*controller->DisplayerCMS(), *controller);
            // The picture shows the description's editor loaded.
            if (TEditorCMS* editor = controller->EditorCMS(); editor && editor->LangHtmlFrames()) {
                const QDeadlineTimer deadline(kEditorLoadWaitMs);
                // Ends when the visible editors are ready or after 20 seconds, so an editor that
                // never loads cannot hang the tour.
                while (!editor->LangHtmlFrames()->ShownEditorsReady() && !deadline.hasExpired()) {
                    // A nested event loop of 50 ms per round keeps events flowing, which a plain
                    // sleep would block. That makes about 400 rounds at most.
                    QEventLoop loop;
                    QTimer::singleShot(50, &loop, &QEventLoop::quit);
                    loop.exec();
                }
            }
        }
        return nullptr;
    });
}

}  // namespace tb
