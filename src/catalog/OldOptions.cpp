/*
 * Builds a window of two linked lists, options above and their values below, with the editor of
 * each docked on the right. Each list pairs a panel, which holds the grid, with a controller that
 * is created from the panel's Info and then wired to it. The link runs through a callback: the
 * value model asks the option controller for its current id, and the value list refreshes when a
 * change of the option record is announced. Both editors build the same Name and Data tabs, and
 * the value editor adds a picture. Options must be set up before values, because the values depend
 * on them.
 */
#include "catalog/OldOptions.h"

#include "app/MessageDialogs.h"
#include "app/StringConstants.h"
#include "catalog/OldEntityPanel.h"
#include "db/DataOperator.h"
#include "foundation/LogFacade.h"
#include "foundation/PubSubEntityChange.h"
#include "model/EntityChangeKinds.h"
#include "model/OCStoreLanguages.h"
#include "platform/grid/GridView.h"
#include "platform/widgets/FormatLabel.h"
#include "shopmodel/OldModelSupport.h"
#include "ui/EditorFieldsFrame.h"

#include <QtWidgets/QDockWidget>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QVBoxLayout>

namespace tb {

namespace {

// Puts the numbers into the %d places from left to right. With {3, 12}, "Selected %d options are
// assigned to %d" becomes "Selected 3 options are assigned to 12". Surplus numbers are dropped,
// and surplus places stay as the literal %d.
QString Formatted(QString APattern, std::initializer_list<int> ANumbers)
{
    for (int n : ANumbers) {
        const qsizetype at = APattern.indexOf(QStringLiteral("%d"));
        if (at < 0)
            break;
        // The 2 is the length of "%d". The digits put in contain no such mark, so the next search
        // finds the next open place.
        APattern.replace(at, 2, QString::number(n));
    }
    return APattern;
}

// The option name: 1 to 128 characters.
bool NameLengthOk(const QString& AValue)
{
    // Trimming makes a name of blanks count as empty. The size is in UTF-16 units, so a character
    // outside the basic plane counts as two.
    const qsizetype n = AValue.trimmed().size();
    return n >= 1 && n <= 128;
}

}  // namespace

// --- option frame and controller -----------------------------------------------------------

bool TFrameOptionEdit::ConnectToModel(TBaseModel* AModel)
{
    TFrameBaseModelEditor::ConnectToModel(AModel);
    Name = AddFieldsTab(QStringLiteral("Name"));
    Name->AddField(QStringLiteral("name"), QStringLiteral("Name *"), true);
    Name->SetFieldCheck(QStringLiteral("name"), NameLengthOk);
    // The hint states the limits of NameLengthOk as plain text, so a change to them has to be made
    // in both places.
    auto* hint = new TFormatLabel(Name);
    hint->SetCaption(QStringLiteral(
        "Name <b><color=red>must be<color=black></b> between <b>1</b> and<b> 128</b> characters!"));
    if (auto* form = Name->layout())
        form->addWidget(hint);
    // The other store languages' names on tabs of their own.
    if (!AModel->AdditionalLanguagesData().empty()) {
        // With further languages present, the first tab takes the name of the current language
        // instead of "Name", to tell it from the others. The loop moves the cursor of the
        // languages object itself and leaves it at the end.
        if (IStoreLanguages* languages = AModel->ci().sl())
            for (languages->First(); !languages->GetEof(); languages->Next())
                if (languages->GetFieldValue(QStringLiteral("language_id")).toInt()
                    == OldCurrentLanguage(AModel->ci()))
                    PageControl()->setTabText(
                        PageControl()->indexOf(Name), languages->GetLanguageName());
        CreateAdditionalLanguagesTabs();
        OldShowLanguageFlags(*this, {Name});
    }
    Data = AddFieldsTab(QStringLiteral("Data"));
    // One list of rows serves both options and values. A field missing from the model's
    // EtalonFields gets no row, and the remaining rows keep this order.
    for (const auto& [field, caption] : {std::pair{"type", "Type"}, std::pair{"image", "Image"},
             std::pair{"sort_order", "Sort Order"}}) {
        const QString name = QString::fromLatin1(field);
        if (!AModel->EtalonFields().contains(name))
            continue;
        if (name == QStringLiteral("type"))
            Data->AddChoiceField(name, QString::fromLatin1(caption), [] {
                // Each type serves as its own caption, so the user sees the type word itself.
                QList<TEditorFieldsFrame::TChoice> types;
                for (const char* type : {"radio", "checkbox", "text", "select", "textarea", "file",
                         "date", "time", "datetime", "image"})
                    types.append({QString::fromLatin1(type), QString::fromLatin1(type)});
                return types;
            });
        else
            Data->AddField(name, QString::fromLatin1(caption));
    }
    FillAdditionalFieldsGrid();
    return true;
}

QString TControllerOptionEntity::GetItemCaption() const
{
    return GetStringConstant(QStringLiteral("cvOption"), QStringLiteral("Option"));
}

QString TControllerOptionEntity::GetEditActionText() const
{
    // The text holds four lines told apart by position: short for one, short for several, long for
    // one, long for several. A replacement text has to keep that order and the %d places.
    return OldActionText(QStringLiteral("cvEditOptionActionText"),
        QStringLiteral(
            "Edit\nEdit (%d)\nEdit selected option\nEdit %d selected options in bulk\n"));
}

QString TControllerOptionEntity::GetDeleteActionText() const
{
    return OldActionText(QStringLiteral("cvDelOptionActionText"),
        QStringLiteral("Delete\nDelete (%d)\nDelete selected option\nDelete %d selected options"));
}

QString TControllerOptionEntity::GetSelectedOptionID() const
{
    // Without a model the id is -1. Ids of 0 or below become the empty text, so 7 gives "7" while
    // 0 and -1 give "". The value list receives this text through its callback.
    const int id = ControllerModel() ? ControllerModel()->CurrentID() : -1;
    return id > 0 ? QString::number(id) : QString();
}

// Chooses among four questions by two tests: whether products use the options, and whether there
// is exactly one option. Three options used by 12 products ask with both numbers; three unused
// ones ask with the 3 alone.
QString TControllerOptionEntity::DeleteQuestion(const QList<int>& AIds)
{
    const int products = EditModel().ProductCount(AIds);
    const int options = static_cast<int>(AIds.size());
    if (products < 1)
        return options == 1
            ? GetStringConstant(QStringLiteral("cvDeleteOptionConfirmationSingle"),
                QStringLiteral("Are you sure you want to delete selected option ?"))
            : Formatted(
                GetStringConstant(QStringLiteral("cvDeleteOptionConfirmationMulti"),
                    QStringLiteral("Are you sure you want to delete %d selected options ?")),
                {options});
    // Formatted fills by position, so the order of the numbers must match the text: the single
    // form has a place for the product count alone, the plural form wants options first and
    // products second. A replacement text that turns them round would show them swapped.
    return options == 1
        ? Formatted(GetStringConstant(QStringLiteral("cvDeleteAssignedOptionConfirmationSingle"),
                        QStringLiteral("Attention!\nSelected option is assigned to %d  "
                                       "product(s).\nAre you sure you want to delete it? ")),
            {products})
        : Formatted(GetStringConstant(QStringLiteral("cvDeleteAssignedOptionConfirmationMulti"),
                        QStringLiteral("Attention!\nSelected %d options are assigned to %d  "
                                       "product(s).\nAre you sure you want to delete them? ")),
            {options, products});
}

void TControllerOptionEntity::AnnounceDelete()
{
    PubSubEntityChange()->Publish({kEntityChangeOldOptions});
}

// --- value frame and controller ------------------------------------------------------------

void TFrameOptionEdit::OnCreateAdditLangTab(QWidget* ATab, int ALanguageId)
{
    // The helper may return null. That language then gets no length check and no entry in
    // LanguageNames, so users of the map must expect missing ids. FLanguageFields is a member of
    // the frame, so field sets stored there live as long as it does.
    if (TEditorFieldsFrame* frame = OldAddLanguageName(*this, ATab, ALanguageId, FLanguageFields)) {
        frame->SetFieldCheck(QStringLiteral("name"), NameLengthOk);
        LanguageNames[ALanguageId] = frame;
    }
}

bool TFrameOptionValueEdit::ConnectToModel(TBaseModel* AModel)
{
    // The option frame's tabs come first, because this call sets Data, to which the picture is
    // attached below.
    if (!TFrameOptionEdit::ConnectToModel(AModel))
        return false;
    // The value's picture under its rows.
    if (Data && Data->Field(QStringLiteral("image"))) {
        FramePreviewImages = new TFramePreviewEntityImage(Data);
        if (QLayout* form = Data->layout())
            form->addWidget(FramePreviewImages);
        FramePreviewImages->SetField(
            &AModel->EditorFields(), QStringLiteral("image"), [this] { Data->Edit({}); });
    }
    return true;
}

void TFrameOptionValueEdit::ExecuteOnScrollActions()
{
    TFrameOptionEdit::ExecuteOnScrollActions();
    // The preview stays null when the model has no image field. Otherwise it is refreshed on
    // scrolling so that the picture follows the record.
    if (FramePreviewImages)
        FramePreviewImages->Refresh();
}

void TControllerValueEntity::SetOnGetOptionIDs(std::function<QString()> A)
{
    Model().SetOnGetOptionsID(std::move(A));
}

QString TControllerValueEntity::GetItemCaption() const
{
    return GetStringConstant(QStringLiteral("cvOptionValue"), QStringLiteral("Option Value"));
}

QString TControllerValueEntity::GetEditActionText() const
{
    return OldActionText(QStringLiteral("cvEditValActionText"),
        QStringLiteral("Edit\nEdit (%d)\nEdit selected value\nEdit %d selected values in bulk\n"));
}

QString TControllerValueEntity::GetDeleteActionText() const
{
    return OldActionText(QStringLiteral("cvDelValActionText"),
        QStringLiteral("Delete\nDelete (%d)\nDelete selected value\nDelete %d selected values"));
}

QString TControllerValueEntity::GetDeleteConfirmationText() const
{
    // The first line asks about one value, the second about several. The line breaks are turned
    // into CR LF before the text is returned.
    return GetStringConstant(QStringLiteral("cvDeleteOptionValueConfirmation"),
        QStringLiteral("Are you sure you want to delete selected option value ?\nAre you sure you "
                       "want to delete %d selected option values ?"))
        .replace(u'\n', QStringLiteral("\r\n"));
}

void TControllerValueEntity::AnnounceDelete()
{
    PubSubEntityChange()->Publish({kEntityChangeOldOptionValues});
}

// GetEntityChanges in the header names the one kind handled here, so a further kind has to be
// added in both places.
void TControllerValueEntity::EntityChanged(TEntityChanges& AEntityChanges)
{
    // Another option selected: its values at once, or once a value's
    // edits not saved yet are saved or cancelled.
    if (AEntityChanges.Contains(kEntityChangeOldOptionRecord))
        RefreshUnlessEditing();
}

// --- window --------------------------------------------------------------------------------

namespace {

}  // namespace

TfmOptions::TfmOptions(QWidget* AOwner) : TfmSharedChild(AOwner, QStringLiteral("Options & Values"))
{
    setObjectName(QStringLiteral("fmOptions"));
    setWindowTitle(QStringLiteral("Options & Values"));
    dpOptions = AddDockPanel(QStringLiteral("dpOptions"), QStringLiteral("Options"));
    dpValues = AddDockPanel(QStringLiteral("dpValues"), QStringLiteral("Values"));
    dpEditOptions = AddDockPanel(
        QStringLiteral("dpEditOptions"), QStringLiteral("Edit Option(s)"), Qt::RightDockWidgetArea);
    dpEditValues = AddDockPanel(
        QStringLiteral("dpEditValues"), QStringLiteral("Edit Value(s)"), Qt::RightDockWidgetArea);
    // The layouts let the content that CreateControllers adds later fill its dock without a
    // margin.
    for (QDockWidget* panel : {dpOptions, dpValues, dpEditOptions, dpEditValues}) {
        auto* layout = new QVBoxLayout(panel->widget());
        layout->setContentsMargins(0, 0, 0, 0);
    }
    dksMain()->splitDockWidget(dpOptions, dpValues, Qt::Vertical);
    dksMain()->splitDockWidget(dpEditOptions, dpEditValues, Qt::Vertical);
    // Sizing comes after the splits, when the docks have their places. The two numbers work as
    // proportions when the window has another width: about 58 to 42 in favour of the lists.
    dksMain()->resizeDocks({dpOptions, dpEditOptions}, {640, 460}, Qt::Horizontal);
}

void TfmOptions::CreateControllers()
{
    // An exception is logged and goes no further, and whatever was built before it stays.
    // Options() and Values() can therefore return null, and callers have to test them.
    try {
        FOptionPanel = OwnController(std::make_unique<TOldEntityPanel>(dpOptions->widget(),
            QStringLiteral("Options"), QStringLiteral("Add New Option"),
            QList<TOldGridColumn>{{QStringLiteral("option_id"), QStringLiteral("ID")},
                {QStringLiteral("name"), QStringLiteral("Name")},
                {QStringLiteral("type"), QStringLiteral("Type")},
                {QStringLiteral("sort_order"), QStringLiteral("Sort Order")}}));
        // The window owns the controllers and panels through OwnController; the members are
        // QPointers that merely watch them.
        FOptions = OwnController(std::make_unique<TControllerOptionEntity>(this));
        FOptions->CreateController(FOptionPanel->Info(this, dpEditOptions->widget()));
        FOptionPanel->Wire(FOptions,
            GetStringConstant(QStringLiteral("cvNewOption"), QStringLiteral("New Option")));
        FOptions->Refresh(true);

        FValuePanel = OwnController(std::make_unique<TOldEntityPanel>(dpValues->widget(),
            QStringLiteral("Values"), QStringLiteral("Add New Value"),
            QList<TOldGridColumn>{{QStringLiteral("option_value_id"), QStringLiteral("ID")},
                {QStringLiteral("name"), QStringLiteral("Name")},
                {QStringLiteral("image"), QStringLiteral("Image")},
                {QStringLiteral("sort_order"), QStringLiteral("Sort Order")}}));
        FValues = OwnController(std::make_unique<TControllerValueEntity>(this));
        FValues->CreateController(FValuePanel->Info(this, dpEditValues->widget()));
        FValuePanel->Wire(
            FValues, GetStringConstant(QStringLiteral("cvNewValue"), QStringLiteral("New Value")));
        // The callback captures a QPointer, which turns null when the option controller is
        // destroyed. It then answers with the empty text, the same as when no option is selected.
        QPointer<TControllerOptionEntity> options = FOptions;
        FValues->SetOnGetOptionIDs(
            [options] { return options ? options->GetSelectedOptionID() : QString(); });
        // The first load comes after the callback is set, since the value model needs it to learn
        // the current option.
        FValues->Refresh(true);
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TfmOptions.CreateControllers"));
    }
}

TfmOptions* ShowOptionsOld(TUiServices& AUi)
{
    return ShowEntityWindowOf<TfmOptions>(AUi);
}

}  // namespace tb
