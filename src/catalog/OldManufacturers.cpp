#include "catalog/OldManufacturers.h"

#include "app/ScreenshotTour.h"
#include "app/StringConstants.h"
#include "catalog/OldEntityPanel.h"
#include "catalog/OldModelSupport.h"
#include "db/DataOperator.h"
#include "db/TbMemData.h"
#include "foundation/LogFacade.h"
#include "foundation/PubSubEntityChange.h"
#include "platform/grid/GridView.h"
#include "ui/EditorFieldsFrame.h"

#include <QtWidgets/QDockWidget>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLayout>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QVBoxLayout>

namespace tb {

// --- list model ----------------------------------------------------------------------------

QString TModelManufacturerEntity::GetDOKeyFieldName(TDataOperator* AOperator) const
{
    return AOperator == FStores ? QStringLiteral("store_id") : QString();
}

void TModelManufacturerEntity::FillFieldLists()
{
    try {
        TBaseModel::FillFieldLists();
        FEtalonFields = {QStringLiteral("manufacturer_id"), QStringLiteral("name"),
            QStringLiteral("image"), QStringLiteral("sort_order")};
        GetAdditionalFieldsList(FEtalonFields, FAdditonalFields);
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TModelManufacturerEntity.FillFieldLists"));
    }
}

void TModelManufacturerEntity::CreateDataOperators()
{
    FStores = CreateDataOperator([this](QObject*) { LoadStores(); });
    FSEOKeyword = CreateDataOperator(
        [this](QObject*) { OpenUrlAliasData(*FSEOKeyword, QStringLiteral("manufacturer_id=")); });
}

void TModelManufacturerEntity::LoadDependentData()
{
    RefreshDO(FStores, false);
    RefreshDO(FSEOKeyword, false);
}

void TModelManufacturerEntity::InitNewRecord()
{
    if (TDataField* name = MainDataSet().findField(u"name"))
        name->setValue(GetStringConstant(
            QStringLiteral("cvNewManufacturer"), QStringLiteral("New Manufacturer")));
}

void TModelManufacturerEntity::LoadStores()
{
    GetStoresList(*FStores, true);
    const QString assigned = SQLProcessor().GetSQLResultAsString(
        QStringLiteral("SELECT CONCAT(GROUP_CONCAT(mts.store_id), '') FROM "
                       "/*PREFIX*/manufacturer_to_store AS mts WHERE mts.manufacturer_id = %1")
            .arg(CurrentID()),
        QString());
    SetAssignedByIdList(*FStores, assigned, QStringLiteral("store_id"));
}

TChangesInspector::TThing TModelManufacturerEntity::FillObjectInfo(
    TObjectInfoOperator& AOperator, TDataField& AField)
{
    if (IsMainDataSetField(AField))
        return FillFieldObjectInfo(AOperator, AField, GetMainTableName());
    if (FStores && &AField.dataSet() == &FStores->DataSet()) {
        if (AField.fieldName() != QStringLiteral("Assigned"))
            return nullptr;
        AOperator.SetTable(QStringLiteral("manufacturer_to_store"));
        AOperator.SetName(FStores->DataSet().fieldByName(u"store_id").asString());
        AOperator.SetOldValue(FieldText(AField.oldValue(), AField));
        AOperator.SetNewValue(FieldText(AField.value(), AField));
        return FStores->GetRecordObject();
    }
    if (FSEOKeyword && &AField.dataSet() == &FSEOKeyword->DataSet()
        && AField.fieldName() == QStringLiteral("keyword"))
        return FillUrlAliasObjectInfo(AOperator, AField);
    return nullptr;
}

// --- edit model ----------------------------------------------------------------------------

QStringList TModelEditManufacturer::GetTableSQL(
    const QString& ATable, const QList<TObjectInfo>& AChanges)
{
    if (ATable == GetMainTable())
        return GetMainTableSQL(AChanges);
    if (ATable == QStringLiteral("manufacturer_to_store"))
        return GetStoreAssignmentSQL(AChanges, QStringLiteral("store_id"));
    if (ATable == ci().UrlAliasTable())
        return GetUrlAliasSQL(AChanges, QStringLiteral("manufacturer_id="));
    return {};
}

QStringList TModelEditManufacturer::GetDeleteSQL(const QList<int>& AIds)
{
    const QString ids = OldIdList(AIds);
    QStringList result{
        QStringLiteral("DELETE FROM %1 WHERE manufacturer_id IN (%2)")
            .arg(FullTable(QStringLiteral("manufacturer")), ids),
        QStringLiteral("DELETE FROM %1 WHERE manufacturer_id IN (%2)")
            .arg(FullTable(QStringLiteral("manufacturer_to_store")), ids),
        QStringLiteral("UPDATE %1 AS p SET p.manufacturer_id = 0 WHERE p.manufacturer_id IN (%2)")
            .arg(FullTable(QStringLiteral("product")), ids),
    };
    // The keywords lie in url_alias before 3.0, in seo_url (every store and
    // language) from 3.0 on.
    QStringList queries;
    for (int id : AIds)
        queries.append(QStringLiteral("'manufacturer_id=%1'").arg(id));
    result.append(QStringLiteral("DELETE FROM %1 WHERE `query` IN (%2)")
                      .arg(FullTable(ci().UrlAliasTable()), queries.join(u',')));
    return result;
}

void TModelEditManufacturer::PrepareChanges(QList<TObjectInfo>& AChanges)
{
    OldPrepareImageChanges(AChanges, GetMainTable(), QStringLiteral("manufacturer/"));
}

void TModelEditManufacturer::AfterPostChanges(bool)
{
    PubSubEntityChange()->Publish({kEntityChangeOldManufacturers, 106});
}

// --- frame ---------------------------------------------------------------------------------

bool TFrameManufacturerEdit::ConnectToModel(TBaseModel* AModel)
{
    TFrameBaseModelEditor::ConnectToModel(AModel);
    auto* model = static_cast<TModelManufacturerEntity*>(AModel);
    // The rows, and the picture beside them.
    auto* general = new QWidget(PageControl());
    general->setObjectName(QStringLiteral("tsGeneral"));
    auto* row = new QHBoxLayout(general);
    PageControl()->addTab(general, QStringLiteral("General"));
    General = AddFieldsFrame(general, &model->EditorFields());
    General->AddField(QStringLiteral("name"), QStringLiteral("Name *"), true);
    General->AddField(QStringLiteral("image"), QStringLiteral("Image"));
    General->AddField(QStringLiteral("sort_order"), QStringLiteral("Sort Order"));
    FramePreviewImages = new TFramePreviewEntityImage(general);
    row->addWidget(FramePreviewImages);
    // Half each: the picture's four buttons need the room.
    row->setStretch(0, 1);
    row->setStretch(1, 1);
    FramePreviewImages->SetField(
        &model->EditorFields(), QStringLiteral("image"), [this] { General->Edit({}); });
    FKeyword = std::make_unique<TDataSetFields>(
        [model] { return static_cast<TDataSet*>(&model->SEOKeyword()->DataSet()); },
        [model] { return model->CurrentID(); });
    Seo = AddFieldsTab(QStringLiteral("SEO"), FKeyword.get());
    Seo->AddField(QStringLiteral("keyword"), QStringLiteral("SEO Keyword"));
    FrameStores = new TFrameStoresAssignment(PageControl(), *model->Stores());
    PageControl()->addTab(FrameStores, QStringLiteral("Stores"));
    FillAdditionalFieldsGrid();
    return true;
}

void TFrameManufacturerEdit::ExecuteOnScrollActions()
{
    TFrameBaseModelEditor::ExecuteOnScrollActions();
    if (FramePreviewImages)
        FramePreviewImages->Refresh();
}

void TFrameManufacturerEdit::SetMultiEditMode(bool AValue)
{
    TFrameBaseModelEditor::SetMultiEditMode(AValue);
    // One keyword cannot belong to several manufacturers.
    if (Seo)
        PageControl()->setTabVisible(PageControl()->indexOf(Seo), !AValue);
}

// --- controller ----------------------------------------------------------------------------

QString TControllerManufacturerEntity::GetItemCaption() const
{
    return GetStringConstant(QStringLiteral("cvManufacturer"), QStringLiteral("Manufacturer"));
}

QString TControllerManufacturerEntity::GetEditActionText() const
{
    return OldActionText(QStringLiteral("cvEditManufActionText"),
        QStringLiteral("Edit\nEdit (%d)\nEdit selected manufacturer\nEdit %d selected "
                       "manufacturers in bulk"));
}

QString TControllerManufacturerEntity::GetDeleteActionText() const
{
    return OldActionText(QStringLiteral("cvDelManufActionText"),
        QStringLiteral("Delete\nDelete (%d)\nDelete selected manufacturer\nDelete %d selected "
                       "manufacturers"));
}

QString TControllerManufacturerEntity::GetDeleteConfirmationText() const
{
    return GetStringConstant(QStringLiteral("cvDeleteManufacturersConfirmation"),
        QStringLiteral("Are you sure you want to delete selected manufacturer ?\nAre you sure you "
                       "want to delete %d selected manufacturers ?"))
        .replace(u'\n', QStringLiteral("\r\n"));
}

void TControllerManufacturerEntity::AnnounceDelete()
{
    PubSubEntityChange()->Publish({kEntityChangeOldManufacturers});
}

// --- window --------------------------------------------------------------------------------

namespace {

QPointer<TfmManufacturersOld>& OpenManufacturersOld()
{
    static QPointer<TfmManufacturersOld> window;
    return window;
}

void AddPanelLayout(QDockWidget* APanel)
{
    auto* layout = new QVBoxLayout(APanel->widget());
    layout->setContentsMargins(0, 0, 0, 0);
}

}  // namespace

TfmManufacturersOld::TfmManufacturersOld(QWidget* AOwner)
    : TfmSharedChild(AOwner, QStringLiteral("Manufacturers"))
{
    setObjectName(QStringLiteral("fmManufacturersOld"));
    setWindowTitle(QStringLiteral("Manufacturers"));
    dpManufacturers =
        AddDockPanel(QStringLiteral("dpManufacturers"), QStringLiteral("Manufacturers"));
    dpEditor = AddDockPanel(QStringLiteral("dpEditManufacturers"),
        QStringLiteral("Edit Manufacturer(s)"), Qt::RightDockWidgetArea);
    AddPanelLayout(dpManufacturers);
    AddPanelLayout(dpEditor);
    dksMain()->resizeDocks({dpManufacturers, dpEditor}, {640, 460}, Qt::Horizontal);
    OpenManufacturersOld() = this;
}

TfmManufacturersOld::~TfmManufacturersOld()
{
    FreeControllers();
    if (OpenManufacturersOld() == this)
        OpenManufacturersOld() = nullptr;
}

TfmManufacturersOld* TfmManufacturersOld::Instance()
{
    return OpenManufacturersOld().data();
}

void TfmManufacturersOld::CreateControllers()
{
    try {
        FreeControllers();
        FPanel = std::make_unique<TOldEntityPanel>(dpManufacturers->widget(),
            QStringLiteral("Manufacturers"), QStringLiteral("Add New Manufacturer"),
            QList<TOldGridColumn>{{QStringLiteral("manufacturer_id"), QStringLiteral("ID")},
                {QStringLiteral("name"), QStringLiteral("Name")},
                {QStringLiteral("image"), QStringLiteral("Image")},
                {QStringLiteral("sort_order"), QStringLiteral("Sort Order")}});
        FController = std::make_unique<TControllerManufacturerEntity>(this);
        FController->CreateController(FPanel->Info(this, dpEditor->widget()));
        FPanel->Wire(FController.get(),
            GetStringConstant(
                QStringLiteral("cvNewManufacturer"), QStringLiteral("New Manufacturer")));
        FController->AddGridSuperviseBarItems(-1);
        FController->Refresh(true);
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TfmManufacturers.CreateController"));
    }
}

void TfmManufacturersOld::FreeControllers()
{
    FController.reset();
    if (FPanel)
        delete FPanel->View->parentWidget();
    FPanel.reset();
}

TfmManufacturersOld* ShowManufacturersOld()
{
    return static_cast<TfmManufacturersOld*>(ShowSingleChild(TfmManufacturersOld::Instance(),
        [] { return TfmChildBase::Create<TfmManufacturersOld>(); }));
}

}  // namespace tb
