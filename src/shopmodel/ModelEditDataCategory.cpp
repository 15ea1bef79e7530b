/*
 * Edits a category with child models for its descriptions per language, layouts, stores and
 * filters. A post that changes a category's parent only notes its id in FToRebuildIdList; the
 * rebuild runs later, when a category change notice reaches OnCategoriesChanged. The subscription
 * made in CreateChildModels is what links the two, and the destructor ends it. Deleting removes
 * the dependent rows and takes the ids off the list.
 */
#include "shopmodel/ModelEditDataCategory.h"

#include "db/SelectSQLBuilder.h"
#include "foundation/LogFacade.h"
#include "model/EntityChangeKinds.h"
#include "model/OCConnectionInfo.h"
#include "platform/dataset/DataField.h"
#include "platform/dataset/DataSet.h"

#include <QtCore/QDateTime>

#include <exception>

namespace tb {

namespace {

// Gives the comma-separated form the deletes below take: 3 and 7 become "3,7", and no ids give an
// empty text.
QString IdsText(const QList<int>& AIds)
{
    QStringList ids;
    for (const int id : AIds)
        ids.append(QString::number(id));
    return ids.join(QLatin1Char(','));
}

}  // namespace

// --- Descriptions ------------------------------------------------------------------------------

void TModelEditDataCategoryLang::BuildSelectSQL(TSelectSQLBuilder& ABuilder)
{
    TOCModelEditDataBase::BuildSelectSQL(ABuilder);
    // A model without a language compares with -1, so the condition always has a value to test.
    ABuilder.AddWhereCondition(QStringLiteral("t"), ci().fnCategoryDescription_LanguageId(),
        Language().isNull() ? QVariant(-1) : Language());
}

bool TModelEditDataCategoryLang::InitDataChange(TDataChangeOperator& AChange)
{
    TOCModelEditDataBase::InitDataChange(AChange);
    // The category id alone does not identify a description row, so the language becomes part of
    // the key. The flag lets the same change serve a language that has no row yet and one that
    // has.
    AChange.AddID(ci().fnCategoryDescription_LanguageId(), Language(), OneIdCondition());
    AChange.AddFlag(dcfOnKeyDublicateUpdate);
    return true;
}

// --- Filters -------------------------------------------------------------------------------------

namespace ModelEditDataCategoryFilter {

QList<int> TModelEditDataCategoryFilter::FilterIds()
{
    QList<int> ids;
    // Reads the rows by index and leaves the current record where it is. A closed list or a
    // missing column gives no ids.
    TDataSet& data = DataSet().Data();
    const TDataField* field =
        data.isOpen() ? data.findField(ci().fnCategoryFilter_FilterId()) : nullptr;
    if (!field)
        return ids;
    for (qsizetype row = 0; row < data.recordCount(); ++row)
        ids.append(data.valueAt(row, field->index()).toInt());
    return ids;
}

}  // namespace ModelEditDataCategoryFilter

// --- The category ----------------------------------------------------------------------------

TModelEditDataCategory::TModelEditDataCategory(QObject* AOwner, const QVariant& ALanguage)
    : TModelEditDataWithUrlAlias(AOwner, ALanguage)
{
}

TModelEditDataCategory::~TModelEditDataCategory()
{
    // The event must name the same object, method and kinds as the subscription in
    // CreateChildModels. Without this step a later notice would call a destroyed model.
    PubSubEntityChange()->UnSubscribe(
        TEntityChangeEvent(this, &TModelEditDataCategory::OnCategoriesChanged),
        {kEntityChangeCategory, kEntityChangeCategoriesBulk});
}

QString TModelEditDataCategory::GetCaptionFieldName() const
{
    IStoreLanguages* sl = ci().sl();
    const QString name = ci().fnCategoryDescription_Name();
    // Without a language list the plain column name is used.
    return sl ? sl->CreateFieldName(name, sl->GetCurrentLanguage()) : name;
}

QString TModelEditDataCategory::GetRecordCaption() const
{
    // The caption comes from the child of the current language, so it follows what is being edited
    // there. The base answers when that child or its name column is not available.
    TModelEditDataCategoryLang* lang = Lang(ci().CurrentLanguageId());
    if (lang && lang->GetField(ci().fnCategoryDescription_Name()))
        return lang->FieldValueAsString(ci().fnCategoryDescription_Name());
    return TModelEditDataWithUrlAlias::GetRecordCaption();
}

void TModelEditDataCategory::CreateChildModels()
{
    TModelEditDataWithUrlAlias::CreateChildModels();
    CreateLanguageChildren<TModelEditDataCategoryLang>();
    FLayout = CreateModel<TModelEditDataCategoryLayout>(this);
    FStore = CreateModel<TModelEditDataCategoryStore>(this);
    FFilter = CreateModel<TModelEditDataCategoryFilter>(this);
    // The list starts empty, and the subscription comes last, when the children exist.
    FToRebuildIdList.Clear();
    PubSubEntityChange()->Subscribe(
        TEntityChangeEvent(this, &TModelEditDataCategory::OnCategoriesChanged),
        {kEntityChangeCategory, kEntityChangeCategoriesBulk});
}

void TModelEditDataCategory::BeforeFreeChildren()
{
    TModelEditDataWithUrlAlias::BeforeFreeChildren();
    // Ids noted for the records being closed are forgotten with the children.
    FToRebuildIdList.Clear();
}

void TModelEditDataCategory::Insert(int AId)
{
    // The new record must exist before a store is assigned to it, and FStore must have been
    // created by CreateChildModels.
    TModelEditDataWithUrlAlias::Insert(AId);
    FStore->SetAssignedDefaultStore();
}

void TModelEditDataCategory::InitNewRecord()
{
    // The base runs first, so the values below stand over anything it sets in the same fields.
    TModelEditDataWithUrlAlias::InitNewRecord();
    SetFieldValue(ci().fnCategory_SortOrder(), 0);
    SetFieldValue(ci().fnCategory_ParentId(), 0);
    SetFieldValue(ci().fnCategory_DateAdded(), QDateTime::currentDateTime());
    // These columns have no default in the shop's schema: a new row must name them.
    SetFieldValue(ci().fnCategory_Top(), 0);
    SetFieldValue(ci().fnCategory_Column(), 1);
    SetFieldValue(ci().fnCategory_Status(), 1);
}

bool TModelEditDataCategory::AddDeleteChanges(const QList<int>& AIds)
{
    const QString ids = IdsText(AIds);
    DeleteByField(ci().tnProductToCategory(), ci().fnProductToCategory_CategoryId(), ids);
    DeleteByField(ci().tnCategoryFilter(), ci().fnCategoryFilter_CategoryId(), ids);
    DeleteByField(ci().tnCategoryPath(), ci().fnCategoryPath_CategoryId(), ids);
    DeleteByField(ci().tnCouponCategory(), ci().fnCouponCategory_CategoryId(), ids);
    // Deleted categories have no path to rebuild.
    for (const int id : AIds) {
        // The list deletes by position, so the id is looked up first. With 4 and 7 waiting,
        // deleting category 7 leaves only 4.
        const qsizetype at = FToRebuildIdList.Ids().indexOf(id);
        if (at >= 0)
            FToRebuildIdList.Delete(at);
    }
    return TModelEditDataWithUrlAlias::AddDeleteChanges(AIds);
}

void TModelEditDataCategory::PrepareChangeForPost(
    TDataChangeOperator& AChange, int AId, bool& AHandled)
{
    // The base goes first and may handle the change itself; then, or for a row of another table,
    // nothing is added.
    TModelEditDataWithUrlAlias::PrepareChangeForPost(AChange, AId, AHandled);
    if (AHandled || !AChange.TableIs(ci().tnCategory()))
        return;
    UploadChangedImage(AChange, ci().fnCategory_Image(), QStringLiteral("category/"));
    // The old value is passed as empty, so the date is entered as a change with every post that
    // gets here.
    AChange.AddChange(ci().fnCategory_DateModified(), QVariant(), QDateTime::currentDateTime());
    // A new parent makes the stored path out of date. The id is only noted, because the change is
    // still being prepared at this point and a rebuild now would read the old parent.
    if (AChange.FindChange(ci().fnCategory_ParentId()))
        FToRebuildIdList.Add(AId);
}

void TModelEditDataCategory::OnCategoriesChanged(TEntityChanges&)
{
    // Notices also arrive for changes that moved nothing, and these end here without touching the
    // database.
    if (FToRebuildIdList.Count() == 0)
        return;
    try {
        ci().dbu()->GetCategories().Rebuild(FToRebuildIdList);
        // Reached only when the rebuild did not throw, so an id leaves the list after its path was
        // rebuilt.
        FToRebuildIdList.Clear();
    } catch (const std::exception& e) {
        // The list stays: the next notice tries again.
        LogException(e, QStringLiteral("TModelEditDataCategory.OnCategoriesChanged"));
    }
}

}  // namespace tb
