#include "catalog/OldOptions.h"

#include "app/MessageDialogs.h"
#include "app/StringConstants.h"
#include "catalog/OldEntityPanel.h"
#include "catalog/OldModelSupport.h"
#include "db/DataOperator.h"
#include "db/SelectSQLBuilder.h"
#include "db/SqlText.h"
#include "db/TbMemData.h"
#include "foundation/LogFacade.h"
#include "foundation/PubSubEntityChange.h"
#include "foundation/ScopeGuard.h"
#include "model/OCStoreLanguages.h"
#include "platform/grid/GridView.h"
#include "platform/widgets/FormatLabel.h"
#include "ui/EditorFieldsFrame.h"

#include <QtWidgets/QDockWidget>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QVBoxLayout>

namespace tb {

namespace {

QString Formatted(QString APattern, std::initializer_list<int> ANumbers)
{
    for (int n : ANumbers) {
        const qsizetype at = APattern.indexOf(QStringLiteral("%d"));
        if (at < 0)
            break;
        APattern.replace(at, 2, QString::number(n));
    }
    return APattern;
}

// The option name: 1 to 128 characters.
bool NameLengthOk(const QString& AValue)
{
    const qsizetype n = AValue.trimmed().size();
    return n >= 1 && n <= 128;
}

}  // namespace

// --- option list model ---------------------------------------------------------------------

void TModelOptionEntity::FillFieldLists()
{
    try {
        TBaseModel::FillFieldLists();
        FEtalonFields = {
            QStringLiteral("option_id"), QStringLiteral("type"), QStringLiteral("sort_order")};
        GetAdditionalFieldsList(FEtalonFields, FAdditonalFields);
        FExtraFields = {QStringLiteral("name=")};
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TModelOptionEntity.FillFieldLists"));
    }
}

QString TModelOptionEntity::GetExtraFieldExpression(
    const TSelectSQLBuilder& ABuilder, const QString& AField) const
{
    if (AField != QStringLiteral("name"))
        return {};
    return QStringLiteral("(SELECT od.`name` FROM %1 AS od WHERE ((%2 = od.option_id) AND "
                          "(od.language_id = %3)) LIMIT 1)")
        .arg(OldShopTable(ci(), QStringLiteral("option_description")),
            ABuilder.mtf(GetIDFieldName()))
        .arg(OldCurrentLanguage(ci()));
}

void TModelOptionEntity::InitNewRecord()
{
    TTbQuery& ds = MainDataSet();
    if (TDataField* name = ds.findField(u"name"))
        name->setValue(
            GetStringConstant(QStringLiteral("cvNewOption"), QStringLiteral("New Option")));
    if (TDataField* type = ds.findField(u"type"))
        type->setValue(QStringLiteral("text"));
    if (TDataField* sort = ds.findField(u"sort_order"))
        sort->setValue(0);
    // The name in every further language too.
    OldSetLanguageRows(*this, QStringLiteral("name"),
        GetStringConstant(QStringLiteral("cvNewOption"), QStringLiteral("New Option")));
}

void TModelOptionEntity::LoadDependentData()
{
    OldRefreshLanguageRows(*this);
}

void TModelOptionEntity::RefreshAdditionalLanguageData(QObject* AOperator)
{
    OldLoadLanguageRow(*static_cast<TDataOperator*>(AOperator),
        QStringLiteral("SELECT name FROM /*PREFIX*/option_description WHERE ((option_id = %1) "
                       "AND\t(language_id = %2))"),
        CurrentID());
}

void TModelOptionEntity::AfterRecordChanged()
{
    TBaseModel::AfterRecordChanged();
    OldPublishNow(ChangesInspector(), {kEntityChangeOldOptionRecord});
}

TChangesInspector::TThing TModelOptionEntity::FillObjectInfo(
    TObjectInfoOperator& AOperator, TDataField& AField)
{
    int language = -1;
    if (GetFieldLanguageId(AField, language))
        return language > 0 && AField.fieldName() == QStringLiteral("name")
            ? FillFieldObjectInfo(AOperator, AField, QStringLiteral("option_description"))
            : nullptr;
    if (!IsMainDataSetField(AField))
        return nullptr;
    if (AField.fieldName() == QStringLiteral("name")) {
        const TChangesInspector::TThing thing =
            FillFieldObjectInfo(AOperator, AField, QStringLiteral("option_description"));
        AOperator.SetLanguage(OldCurrentLanguage(ci()));
        return thing;
    }
    return FillFieldObjectInfo(AOperator, AField, GetMainTableName());
}

// --- option edit model ---------------------------------------------------------------------

QStringList TModelEditOption::GetTableSQL(const QString& ATable, const QList<TObjectInfo>& AChanges)
{
    if (ATable == GetMainTable())
        return GetMainTableSQL(AChanges);
    if (ATable == QStringLiteral("option_description"))
        return GetLanguageRowsSQL(AChanges);
    return {};
}

QStringList TModelEditOption::GetDeleteSQL(const QList<int>& AIds)
{
    const QString ids = OldIdList(AIds);
    QStringList result;
    for (const char* table : {"option", "option_description", "option_value",
             "option_value_description", "product_option", "product_option_value"})
        result.append(QStringLiteral("DELETE FROM %1 WHERE option_id IN (%2)")
                          .arg(FullTable(QString::fromLatin1(table)), ids));
    return result;
}

int TModelEditOption::ProductCount(const QList<int>& AIds)
{
    if (AIds.isEmpty())
        return 0;
    return SQLProcessor().GetSQLResultAsInteger(
        QStringLiteral(
            "SELECT COUNT(DISTINCT po.product_id) FROM %1 AS po WHERE po.option_id IN (%2)")
            .arg(FullTable(QStringLiteral("product_option")), OldIdList(AIds)),
        -1);
}

void TModelEditOption::AfterPostChanges(bool)
{
    PubSubEntityChange()->Publish({kEntityChangeOldOptions});
}

// --- option frame and controller -----------------------------------------------------------

bool TFrameOptionEdit::ConnectToModel(TBaseModel* AModel)
{
    TFrameBaseModelEditor::ConnectToModel(AModel);
    Name = AddFieldsTab(QStringLiteral("Name"));
    Name->AddField(QStringLiteral("name"), QStringLiteral("Name *"), true);
    Name->SetFieldCheck(QStringLiteral("name"), NameLengthOk);
    auto* hint = new TFormatLabel(Name);
    hint->SetCaption(QStringLiteral(
        "Name <b><color=red>must be<color=black></b> between <b>1</b> and<b> 128</b> characters!"));
    if (auto* form = Name->layout())
        form->addWidget(hint);
    // The other store languages' names on tabs of their own.
    if (!AModel->AdditionalLanguagesData().empty()) {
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
    for (const auto& [field, caption] : {std::pair{"type", "Type"}, std::pair{"image", "Image"},
             std::pair{"sort_order", "Sort Order"}}) {
        const QString name = QString::fromLatin1(field);
        if (!AModel->EtalonFields().contains(name))
            continue;
        if (name == QStringLiteral("type"))
            Data->AddChoiceField(name, QString::fromLatin1(caption), [] {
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
    const int id = ControllerModel() ? ControllerModel()->CurrentID() : -1;
    return id > 0 ? QString::number(id) : QString();
}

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

// --- value list model ----------------------------------------------------------------------

int TModelValueEntity::OptionId() const
{
    bool ok = false;
    const int id = FOnGetOptionsID ? FOnGetOptionsID().trimmed().toInt(&ok) : -1;
    return ok ? id : -1;
}

void TModelValueEntity::FillFieldLists()
{
    try {
        TBaseModel::FillFieldLists();
        FEtalonFields = {QStringLiteral("option_value_id"), QStringLiteral("option_id"),
            QStringLiteral("image"), QStringLiteral("sort_order")};
        GetAdditionalFieldsList(FEtalonFields, FAdditonalFields);
        FExtraFields = {QStringLiteral("name="), QStringLiteral("Description_Option_ID_Field=")};
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TModelValueEntity.FillFieldLists"));
    }
}

QString TModelValueEntity::GetExtraFieldExpression(
    const TSelectSQLBuilder& ABuilder, const QString& AField) const
{
    QString column;
    if (AField == QStringLiteral("name"))
        column = QStringLiteral("ovd.`name`");
    else if (AField == QStringLiteral("Description_Option_ID_Field"))
        column = QStringLiteral("ovd.option_id");
    else
        return {};
    return QStringLiteral("(SELECT %1 FROM %2 AS ovd WHERE ((%3 = ovd.option_value_id) AND "
                          "(ovd.language_id = %4)) LIMIT 1)")
        .arg(column, OldShopTable(ci(), QStringLiteral("option_value_description")),
            ABuilder.mtf(GetIDFieldName()))
        .arg(OldCurrentLanguage(ci()));
}

void TModelValueEntity::AddFilterConditions(TSelectSQLBuilder& ABuilder) const
{
    ABuilder.AddWhereCondition(ABuilder.mtf(QStringLiteral("option_id")) + QStringLiteral(" = ")
        + QString::number(OptionId()));
}

void TModelValueEntity::LoadDependentData()
{
    OldRefreshLanguageRows(*this);
}

void TModelValueEntity::RefreshAdditionalLanguageData(QObject* AOperator)
{
    OldLoadLanguageRow(*static_cast<TDataOperator*>(AOperator),
        QStringLiteral("SELECT name, option_id FROM /*PREFIX*/option_value_description WHERE "
                       "((option_value_id = %1) AND\t(language_id = %2))"),
        CurrentID());
}

void TModelValueEntity::InitNewRecord()
{
    TTbQuery& ds = MainDataSet();
    if (FOnGetOptionsID)
        for (const char* field : {"option_id", "Description_Option_ID_Field"})
            if (TDataField* f = ds.findField(QString::fromLatin1(field)))
                f->setValue(OptionId());
    const QString caption =
        GetStringConstant(QStringLiteral("cvNewValue"), QStringLiteral("New Option Value"));
    if (TDataField* name = ds.findField(u"name"))
        name->setValue(caption);
    if (TDataField* sort = ds.findField(u"sort_order"))
        sort->setValue(0);
    OldSetLanguageRows(*this, QStringLiteral("name"), caption);
    if (FOnGetOptionsID)
        OldSetLanguageRows(*this, QStringLiteral("option_id"), OptionId());
}

TChangesInspector::TThing TModelValueEntity::FillObjectInfo(
    TObjectInfoOperator& AOperator, TDataField& AField)
{
    int language = -1;
    if (GetFieldLanguageId(AField, language))
        return language > 0
            ? FillFieldObjectInfo(AOperator, AField, QStringLiteral("option_value_description"))
            : nullptr;
    if (!IsMainDataSetField(AField))
        return nullptr;
    const QString name = AField.fieldName();
    if (name == QStringLiteral("name") || name == QStringLiteral("Description_Option_ID_Field")) {
        const TChangesInspector::TThing thing =
            FillFieldObjectInfo(AOperator, AField, QStringLiteral("option_value_description"));
        if (name != QStringLiteral("name"))
            AOperator.SetName(QStringLiteral("option_id"));
        AOperator.SetLanguage(OldCurrentLanguage(ci()));
        return thing;
    }
    return FillFieldObjectInfo(AOperator, AField, GetMainTableName());
}

// --- value edit model ----------------------------------------------------------------------

QStringList TModelEditValue::GetTableSQL(const QString& ATable, const QList<TObjectInfo>& AChanges)
{
    if (ATable == GetMainTable())
        return GetMainTableSQL(AChanges);
    if (ATable != QStringLiteral("option_value_description"))
        return {};
    // A name row written for the first time needs its option, in every language.
    QList<TObjectInfo> changes = AChanges;
    QList<int> withOption;
    QList<int> languages;
    for (const TObjectInfo& change : AChanges) {
        if (!languages.contains(change.LanguageID))
            languages.append(change.LanguageID);
        if (change.Name == QStringLiteral("option_id"))
            withOption.append(change.LanguageID);
    }
    int option = -1;
    for (int language : languages) {
        if (withOption.contains(language))
            continue;
        if (option < 0)
            option = SQLProcessor().GetSQLResultAsInteger(
                QStringLiteral("SELECT option_id FROM %1 WHERE option_value_id = %2")
                    .arg(FullTable(GetMainTable()))
                    .arg(CurrentID()),
                0);
        changes.append({QStringLiteral("option_id"), QString(), QString::number(option),
            QStringLiteral("option_value_description"), language});
    }
    return GetLanguageRowsSQL(changes);
}

QStringList TModelEditValue::GetDeleteSQL(const QList<int>& AIds)
{
    const QString ids = OldIdList(AIds);
    QStringList result;
    for (const char* table : {"option_value", "option_value_description", "product_option_value"})
        result.append(QStringLiteral("DELETE FROM %1 WHERE option_value_id IN (%2)")
                          .arg(FullTable(QString::fromLatin1(table)), ids));
    return result;
}

void TModelEditValue::AfterPostChanges(bool)
{
    PubSubEntityChange()->Publish({kEntityChangeOldOptionValues});
}

// --- value frame and controller ------------------------------------------------------------

void TFrameOptionEdit::OnCreateAdditLangTab(QWidget* ATab, int ALanguageId)
{
    if (TEditorFieldsFrame* frame = OldAddLanguageName(*this, ATab, ALanguageId, FLanguageFields)) {
        frame->SetFieldCheck(QStringLiteral("name"), NameLengthOk);
        LanguageNames[ALanguageId] = frame;
    }
}

bool TFrameOptionValueEdit::ConnectToModel(TBaseModel* AModel)
{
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
    if (FramePreviewImages)
        FramePreviewImages->Refresh();
}

void TModelEditValue::PrepareChanges(QList<TObjectInfo>& AChanges)
{
    // The shop keeps option value pictures in its catalog folder itself.
    OldPrepareImageChanges(AChanges, GetMainTable(), QString());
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
    return GetStringConstant(QStringLiteral("cvDeleteOptionValueConfirmation"),
        QStringLiteral("Are you sure you want to delete selected option value ?\nAre you sure you "
                       "want to delete %d selected option values ?"))
        .replace(u'\n', QStringLiteral("\r\n"));
}

void TControllerValueEntity::AnnounceDelete()
{
    PubSubEntityChange()->Publish({kEntityChangeOldOptionValues});
}

void TControllerValueEntity::EntityChanged(TEntityChanges& AEntityChanges)
{
    // Another option selected: its values at once, or once a value's
    // edits not saved yet are saved or cancelled.
    if (AEntityChanges.Contains(kEntityChangeOldOptionRecord))
        RefreshUnlessEditing();
}

// --- window --------------------------------------------------------------------------------

namespace {

QPointer<TfmOptions>& OpenOptionsOld()
{
    static QPointer<TfmOptions> window;
    return window;
}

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
    for (QDockWidget* panel : {dpOptions, dpValues, dpEditOptions, dpEditValues}) {
        auto* layout = new QVBoxLayout(panel->widget());
        layout->setContentsMargins(0, 0, 0, 0);
    }
    dksMain()->splitDockWidget(dpOptions, dpValues, Qt::Vertical);
    dksMain()->splitDockWidget(dpEditOptions, dpEditValues, Qt::Vertical);
    dksMain()->resizeDocks({dpOptions, dpEditOptions}, {640, 460}, Qt::Horizontal);
    OpenOptionsOld() = this;
}

TfmOptions::~TfmOptions()
{
    FreeControllers();
    if (OpenOptionsOld() == this)
        OpenOptionsOld() = nullptr;
}

TfmOptions* TfmOptions::Instance()
{
    return OpenOptionsOld().data();
}

void TfmOptions::CreateControllers()
{
    try {
        FreeControllers();
        FOptionPanel = std::make_unique<TOldEntityPanel>(dpOptions->widget(),
            QStringLiteral("Options"), QStringLiteral("Add New Option"),
            QList<TOldGridColumn>{{QStringLiteral("option_id"), QStringLiteral("ID")},
                {QStringLiteral("name"), QStringLiteral("Name")},
                {QStringLiteral("type"), QStringLiteral("Type")},
                {QStringLiteral("sort_order"), QStringLiteral("Sort Order")}});
        FOptions = std::make_unique<TControllerOptionEntity>(this);
        FOptions->CreateController(FOptionPanel->Info(this, dpEditOptions->widget()));
        FOptionPanel->Wire(FOptions.get(),
            GetStringConstant(QStringLiteral("cvNewOption"), QStringLiteral("New Option")));
        FOptions->Refresh(true);

        FValuePanel = std::make_unique<TOldEntityPanel>(dpValues->widget(),
            QStringLiteral("Values"), QStringLiteral("Add New Value"),
            QList<TOldGridColumn>{{QStringLiteral("option_value_id"), QStringLiteral("ID")},
                {QStringLiteral("name"), QStringLiteral("Name")},
                {QStringLiteral("image"), QStringLiteral("Image")},
                {QStringLiteral("sort_order"), QStringLiteral("Sort Order")}});
        FValues = std::make_unique<TControllerValueEntity>(this);
        FValues->CreateController(FValuePanel->Info(this, dpEditValues->widget()));
        FValuePanel->Wire(FValues.get(),
            GetStringConstant(QStringLiteral("cvNewValue"), QStringLiteral("New Value")));
        QPointer<TControllerOptionEntity> options = FOptions.get();
        FValues->SetOnGetOptionIDs(
            [options] { return options ? options->GetSelectedOptionID() : QString(); });
        FValues->Refresh(true);
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TfmOptions.CreateControllers"));
    }
}

void TfmOptions::FreeControllers()
{
    FValues.reset();
    FOptions.reset();
    for (auto* panel : {&FValuePanel, &FOptionPanel}) {
        if (*panel)
            delete (*panel)->View->parentWidget();
        panel->reset();
    }
}

TfmOptions* ShowOptionsOld()
{
    return static_cast<TfmOptions*>(
        ShowSingleChild(TfmOptions::Instance(), [] { return TfmChildBase::Create<TfmOptions>(); }));
}

}  // namespace tb
