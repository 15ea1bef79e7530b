/*
 * Builds a window that lists options and, beside them, the values of the selected options.
 * Displayers set up the grid columns and filter, editors create the field rows, and controllers
 * join the two and supply the texts for edit and delete. Table and field names come from the
 * connection info instead of being written out here. The option controller is made first and
 * passed as master to the value controller, whose list is filtered by the selected options and
 * whose new values are linked to them. Registration ties the window to a command, a start page and
 * screenshot steps.
 */
#include "catalog/OptionsTb.h"

#include "app/MainCommands.h"
#include "app/MainWindow.h"
#include "app/ScreenshotTour.h"
#include "app/StringConstants.h"
#include "catalog/CatalogWindow.h"
#include "foundation/LogFacade.h"
#include "foundation/TextHelpers.h"
#include "model/OptionTypes.h"
#include "platform/grid/GridView.h"
#include "shopmodel/ModelGetDataAttribute.h"
#include "ui/EditorBinder.h"

#include <QtWidgets/QDockWidget>
#include <QtWidgets/QVBoxLayout>

namespace tb {

namespace {

// The delete question AQuestion with the number of products that use the
// records AEditor edits (when they cannot be counted it says so without a
// number).
template <class E> TInscription WithProductUse(TInscription AQuestion, const E* AEditor)
{
    // Without an editor there are no ids to count, so the question is returned unchanged.
    if (AEditor == nullptr)
        return AQuestion;
    QString single;
    QString multi;
    try {
        const int products = AEditor->Model().ProductCount(AEditor->IdList());
        // A count of 0 or below adds nothing. With 4 products, the single question gains the line
        // "It is used by 4 product(s), which lose it too."
        if (products <= 0)
            return AQuestion;
        single = QStringLiteral("It is used by %1 product(s), which lose it too.").arg(products);
        multi =
            QStringLiteral("They are used by %1 product(s), which lose them too.").arg(products);
    } catch (const std::exception& e) {
        // A failed count does not stop the question from being asked; the added sentence then
        // speaks of products without saying how many.
        LogException(e, QStringLiteral("TControllerOption.GetDeleteConfirmationInscription"));
        single = QStringLiteral("Products that use it lose it too.");
        multi = QStringLiteral("Products that use them lose them too.");
    }
    // Both forms are extended, because which one is shown depends on how many records are
    // selected, and that is not decided here.
    AQuestion.Single += u'\n' + single;
    AQuestion.Multi += u'\n' + multi;
    return AQuestion;
}

}  // namespace

TTbImageComboBoxPropertiesOptionType::TTbImageComboBoxPropertiesOptionType()
{
    // The loop counts through the enum from otSelect to otDateTime, so the values between them
    // must be consecutive, each with a string and a caption. A type placed outside this range
    // would not be offered.
    QList<TItem> items;
    for (int type = otSelect; type <= otDateTime; ++type)
        items.append(
            {OptionTypeToString(TOptionType(type)), OptionTypeToCaption(TOptionType(type))});
    SetItems(std::move(items));
}

// --- Lists -------------------------------------------------------------------------------

TDisplayerFilterOptionValue::TDisplayerFilterOptionValue(
    QObject* AOwner, QToolBar* ABar, TTbBarManager* ABarManager)
    : TDisplayerFilterAssignment(AOwner, ABar, ABarManager, TOwnAssignmentFilters{})
{
    // The filter is added before it is made current. Setting it here means that the value list
    // starts out filtered by the selected options.
    AddFilter(AssignedFilterName(), QStringLiteral("Filter by selected Option(s)"), ftPredefined);
    SetCurrentFilter(AssignedFilterName());
}

void DisplayerOption::TDisplayerOption::InitializeColumns()
{
    TOCDisplayerBaseGrid::InitializeColumns();
    const TOCConnectionInfo& c = ModelGetData().ci();
    // The id is the one read-only column; name and sort order carry cfImmediatePost instead.
    AddColumn(c.fnOption_OptionId(), EditPropertiesClass<TTbIdEditProperties>(),
        GetStringConstant(QStringLiteral("cvID"), QStringLiteral("ID")),
        cfReadOnly | cfVisible | cfSearchable);
    AddCurrentLanguageColumn(nullptr, c.fnOptionDescription_Name(), c.tnOptionDescription(),
        cfImmediatePost | cfVisible | cfSearchable);
    AddFieldColumn(EditPropertiesClass<TTbSpinEditIntegerPositiveOnlyProperties>(),
        c.fnOption_SortOrder(), c.tnOption(), cfImmediatePost | cfVisible | cfSearchable);
}

void DisplayerOption::TDisplayerOption::CreateFrame()
{
    // The base call comes first, since the widths are set on the grid it creates. The name column
    // is looked up by a name made from the field and the current language id, not by the plain
    // field name.
    TOCDisplayerBaseGrid::CreateFrame();
    const TOCConnectionInfo& c = ModelGetData().ci();
    WidenColumns(*TbGrid()->GridView(),
        {{c.fnOption_OptionId(), 60},
            {AttributeNameField(c.fnOptionDescription_Name(), c.CurrentLanguageId(-1)), 260}});
}

void TDisplayerOptionValue::CreateFrame()
{
    TOCDisplayerBaseGrid::CreateFrame();
    const TOCConnectionInfo& c = ModelGetData().ci();
    // Same scheme as for options, with a width for the option column too.
    WidenColumns(*TbGrid()->GridView(),
        {{c.fnOptionValue_OptionValueId(), 60}, {c.fnOptionValue_OptionId(), 160},
            {AttributeNameField(c.fnOptionValueDescription_Name(), c.CurrentLanguageId(-1)), 260}});
}

TSharedDisplayerBaseGrid::TFilterFactory TDisplayerOptionValue::DisplayerFilterClass() const
{
    // Returns a factory instead of a filter, so the caller supplies the owner and the bars. The
    // filter it creates selects its own starting state in its constructor.
    return [](QObject* AOwner, QToolBar* ABar, TTbBarManager* AManager) -> TDisplayerFilterBase* {
        return new TDisplayerFilterOptionValue(AOwner, ABar, AManager);
    };
}

void TDisplayerOptionValue::InitializeColumns()
{
    TOCDisplayerBaseGrid::InitializeColumns();
    const TOCConnectionInfo& c = ModelGetData().ci();
    const int editable = cfImmediatePost | cfVisible | cfSearchable;
    AddColumn(c.fnOptionValue_OptionValueId(), EditPropertiesClass<TTbIdEditProperties>(),
        GetStringConstant(QStringLiteral("cvID"), QStringLiteral("ID")),
        cfReadOnly | cfVisible | cfSearchable);
    // This column holds the id of the option that owns the value, so editing it moves the value to
    // another option.
    AddFieldColumn(EditPropertiesClass<TTbLookupComboBoxPropertiesOption>(),
        c.fnOptionValue_OptionId(), c.tnOptionValue(), editable);
    AddCurrentLanguageColumn(
        nullptr, c.fnOptionValueDescription_Name(), c.tnOptionValueDescription(), editable);
    AddFieldColumn(EditPropertiesClass<TTbSpinEditIntegerPositiveOnlyProperties>(),
        c.fnOptionValue_SortOrder(), c.tnOptionValue(), editable);
}

void TDisplayerOptionValue::ApplyColumnVisibility()
{
    const QString option = ModelGetData().ci().fnOptionValue_OptionId();
    // The work is split around the base call. Before it, the filter decides whether the option
    // column is to be skipped; after it, the column is hidden, since the base sets the visibility
    // of columns and could undo an earlier hiding. When the column is not to be skipped, it keeps
    // what the base gave it.
    const bool assigned = SkipColumnWhileAssigned(Filter(), option, FVirtualColumns);
    TOCDisplayerBaseGrid::ApplyColumnVisibility();
    if (assigned)
        HideSkippedColumn(*TbGrid()->GridView(), option);
}

QString TDisplayerOptionValue::GetFieldCaptionForSearch(const QString& AFieldName) const
{
    // The option column's search caption is made from its field name; other fields are left to the
    // base.
    if (AFieldName == ModelGetData().ci().fnOptionValue_OptionId())
        return HumanizeIdentifier(AFieldName);
    return TOCDisplayerBaseGrid::GetFieldCaptionForSearch(AFieldName);
}

// --- Editors -----------------------------------------------------------------------------

void TEditorOption::CreateTabs()
{
    // The helper adds the name rows and returns the tab, so FContent has to be set before further
    // rows are created on it. Each row names its table as well, because names lie in the
    // description table while type and sort order lie in the option table.
    FContent = AddNamesContentTab(
        *this, Model(), ci(), ci().tnOptionDescription(), ci().fnOptionDescription_Name());
    FContent->CreateFieldRow(EditPropertiesClass<TTbImageComboBoxPropertiesOptionType>(),
        ci().fnOption_Type(), ci().tnOption());
    FContent->CreateFieldRow(EditPropertiesClass<TTbSpinEditIntegerPositiveOnlyProperties>(),
        ci().fnOption_SortOrder(), ci().tnOption());
}

void TEditorOptionValue::CreateTabs()
{
    FContent = AddNamesContentTab(*this, Model(), ci(), ci().tnOptionValueDescription(),
        ci().fnOptionValueDescription_Name());
    FContent->CreateFieldRow(EditPropertiesClass<TTbSpinEditIntegerPositiveOnlyProperties>(),
        ci().fnOptionValue_SortOrder(), ci().tnOptionValue());
    FContent->CreateFieldRow(EditPropertiesClass<TTbLookupComboBoxPropertiesOption>(),
        ci().fnOptionValue_OptionId(), ci().tnOptionValue(), true);
}

void TEditorOptionValue::AfterPostChanges()
{
    // The picture is loaded after the base has finished its own work, so that it matches the
    // record as posted.
    TOCEditor::AfterPostChanges();
    LoadImage();
}

void TEditorOptionValue::LoadImageOfSingleRecord()
{
    // With no handler set, the method leaves before StartEditing and the model is not touched.
    // Otherwise StartEditing comes before the image field is read, and the field's text goes to
    // the handler.
    if (!OnImageLoad)
        return;
    Model().StartEditing(false);
    OnImageLoad(Model().FieldValueAsString(ci().fnOptionValue_Image()), QString());
}

// --- Controllers ---------------------------------------------------------------------------

TInscription TControllerOption::GetEditInscription() const
{
    // The key and the text are the same as in the older options window, so a text replaced under
    // this key concerns both windows.
    return NamedInscription(QStringLiteral("cvEditOptionActionText"),
        QStringLiteral(
            "Edit\nEdit (%d)\nEdit selected option\nEdit %d selected options in bulk\n"));
}

TInscription TControllerOption::GetDeleteInscription() const
{
    return NamedInscription(QStringLiteral("cvDelOptionActionText"),
        QStringLiteral("Delete\nDelete (%d)\nDelete selected option\nDelete %d selected options"));
}

TInscription TControllerOption::GetDeleteConfirmationInscription() const
{
    // The base supplies the plain question and the product use is added to it. EditorOption may
    // return null, which WithProductUse accepts.
    return WithProductUse(TControllerGridOf::GetDeleteConfirmationInscription(), EditorOption());
}

// Passes the editor's model the address of the master's id list, not a copy, so the list has to
// stay alive while the link is in use. The master must already have its editor when this runs.
void TControllerOptionValue::LinkToController(TControllerBaseEntity* AMaster)
{
    TControllerGridOf::LinkToController(AMaster);
    // New values belong to the first of the options selected beside them.
    if (TEditorOptionValue* editor = EditorOptionValue())
        editor->Model().Link(&AMaster->Editor()->IdList());
}

TInscription TControllerOptionValue::GetEditInscription() const
{
    return NamedInscription(QStringLiteral("cvEditValActionText"),
        QStringLiteral("Edit\nEdit (%d)\nEdit selected value\nEdit %d selected values in bulk\n"));
}

TInscription TControllerOptionValue::GetDeleteInscription() const
{
    return NamedInscription(QStringLiteral("cvDelValActionText"),
        QStringLiteral("Delete\nDelete (%d)\nDelete selected value\nDelete %d selected values"));
}

TInscription TControllerOptionValue::GetDeleteConfirmationInscription() const
{
    return WithProductUse(
        TControllerGridOf::GetDeleteConfirmationInscription(), EditorOptionValue());
}

void TControllerOptionValue::CreateImageViewer(QWidget* AParent)
{
    // The lambda asks for the editor at the time of the call instead of keeping a pointer to it
    // from now.
    const TEntityImagePanel panel = CreateEntityImagePanel(
        this, AParent, [this]() -> TEditorBrantle* { return EditorOptionValue(); },
        ci().fnOptionValue_Image());
    // The controller takes ownership of the viewer; a second call would destroy the one held
    // before.
    FImageViewer.reset(panel.viewer);
    FImageButtons = panel.buttons;
}

// --- Window ------------------------------------------------------------------------------

TfmOptionTb::TfmOptionTb(QWidget* AOwner) : TfmSharedChild(AOwner, QStringLiteral("OptionTb"))
{
    setObjectName(QStringLiteral("fmOptionTb"));
    setWindowTitle(QStringLiteral("Options and Values"));
    // Options on the left, the selected options' values on the right, each
    // list above its editor.
    dpDisplayerOption =
        AddDockPanel(QStringLiteral("dpDisplayerOption"), QStringLiteral("Options"));
    dpEditorOption =
        AddDockPanel(QStringLiteral("dpEditorOption"), QStringLiteral("Editor Option"));
    dpDisplayerValue = AddDockPanel(
        QStringLiteral("dpDisplayerValue"), QStringLiteral("Values"), Qt::RightDockWidgetArea);
    dpEditorValue = AddDockPanel(
        QStringLiteral("dpEditorValue"), QStringLiteral("Edit Value"), Qt::RightDockWidgetArea);
    dpValueImage = AddDockPanel(
        QStringLiteral("dpValueImage"), QStringLiteral("Value Image"), Qt::RightDockWidgetArea);
    // These layouts must exist before CreateControllers places content in the panels, and they let
    // it reach the edges.
    for (QDockWidget* panel :
        {dpDisplayerOption, dpEditorOption, dpDisplayerValue, dpEditorValue, dpValueImage}) {
        auto* layout = new QVBoxLayout(panel->widget());
        layout->setContentsMargins(0, 0, 0, 0);
    }
    // The picture sits beside the value editor, so that the value list keeps its height.
    dksMain()->splitDockWidget(dpEditorValue, dpValueImage, Qt::Horizontal);
    // Sizes are set after the docks are arranged and act as proportions. Options get 44 parts and
    // values 56, and each list takes about two thirds of its column's height. The 330 and 230 of
    // the last call add up to the 560 of the values column.
    dksMain()->resizeDocks({dpDisplayerOption, dpDisplayerValue}, {440, 560}, Qt::Horizontal);
    dksMain()->resizeDocks({dpDisplayerOption, dpEditorOption}, {420, 200}, Qt::Vertical);
    dksMain()->resizeDocks({dpDisplayerValue, dpEditorValue}, {420, 200}, Qt::Vertical);
    dksMain()->resizeDocks({dpEditorValue, dpValueImage}, {330, 230}, Qt::Horizontal);
}

void TfmOptionTb::CreateControllers()
{
    // The null argument means that the options have no master. They come first because the value
    // controller takes FOption as its master, and the image viewer comes last because it belongs
    // to the value controller.
    FOption = OwnController(MakeController<TControllerOption>(
        this, nullptr, dpEditorOption->widget(), dpDisplayerOption->widget()));
    FValue = OwnController(MakeController<TControllerOptionValue>(
        this, FOption.data(), dpEditorValue->widget(), dpDisplayerValue->widget()));
    FValue->CreateImageViewer(dpValueImage->widget());
}

// --- Registration ---------------------------------------------------------------------------

TfmOptionTb* ShowOptions(TUiServices& AUi)
{
    return ShowEntityWindowOf<TfmOptionTb>(AUi);
}

void RegisterOptionWindows(TUiServices& AUi)
{
    // The lambda holds AUi by reference, so it must outlive the command. The start page and the
    // first screenshot step refer to the command by the same name, which has to be changed in all
    // three places.
    AUi.Commands().RegisterMainCommand(QStringLiteral("acOptionSM"), [&AUi] { ShowOptions(AUi); });
    RegisterEntityStartPage<TfmOptionTb>(QStringLiteral("acOptionSM"));
    AddScreenshotCommandStep(QStringLiteral("options"), QStringLiteral("acOptionSM"));
    // An option with values chosen, its values listed, one of them in the editor.
    AddScreenshotStep(QStringLiteral("options-editor"), [&AUi](TfmMain&) -> QWidget* {
        TfmOptionTb* window = ShowOptions(AUi);
        TControllerOption* options = window ? window->Option() : nullptr;
        TControllerOptionValue* values = window ? window->Value() : nullptr;
        // The window, its controllers or the option list may be missing; the step then ends
        // without selecting anything.
        if (options == nullptr || values == nullptr || !options->DisplayerOption())
            return nullptr;
        // The option is selected first, because the value list is filtered by it. Taking a value
        // row before that could pick one that the filter then removes.
        SelectFirstRow(*options->DisplayerOption(), *options);
        if (values->DisplayerOptionValue())
            SelectFirstRow(*values->DisplayerOptionValue(), *values);
        return nullptr;
    });
}

}  // namespace tb
