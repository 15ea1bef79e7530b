/*
 * Edits products and the rows that hang on them as one tree of models, with the product row at the
 * root. New records are filled with defaults first; when changes are gathered, each model may
 * correct or refuse its own, and just before writing the remaining gaps are closed: final ids,
 * uploaded pictures and time stamps. The options and their values work as a pair, since the values
 * follow the current option and are deleted with it. Deleting whole products takes a separate
 * path, which goes table by table by product id.
 */
#include "shopmodel/ModelEditDataProduct.h"

#include "db/DatabaseInfo.h"
#include "db/SelectSQLBuilder.h"
#include "model/OCConnectionInfo.h"
#include "model/StoreConnection.h"
#include "platform/dataset/DataField.h"
#include "platform/mysql/MySqlConnection.h"
#include "platform/mysql/MySqlResult.h"
#include "shopmodel/ImageTransfer.h"
#include "shopmodel/ModelCaptions.h"
#include "shopmodel/ModelGetDataSetting.h"
#include "shopmodel/ProductModelSql.h"

#include <QtCore/QDateTime>

#include <functional>

namespace tb {

// --- The root ------------------------------------------------------------------------

TModelEditDataProduct::TModelEditDataProduct(QObject* AOwner, const QVariant& ALanguage)
    : TModelEditDataWithUrlAlias(AOwner, ALanguage)
{
}

QString TModelEditDataProduct::GetIdFieldName() const
{
    return ci().fnProduct_ProductId();
}

QString TModelEditDataProduct::GetMainTableName() const
{
    return ci().tnProduct();
}

QString TModelEditDataProduct::GetCaptionFieldName() const
{
    // The name is kept per language in the description rows, so the caption is the name field made
    // for the current language. Without store languages the plain field name has to do.
    IStoreLanguages* sl = ci().sl();
    const QString name = ci().fnProductDescription_Name();
    return sl ? sl->CreateFieldName(name, sl->GetCurrentLanguage()) : name;
}

QString TModelEditDataProduct::ProductCaption() const
{
    TModelEditDataProductLang* lang = nullptr;
    IStoreLanguages* sl = ci().sl();
    // The result is empty when the store languages are unknown, when the current one has no child
    // model or when its name is blank. GetRecordCaption treats all three alike and falls back to
    // the base caption.
    if (sl && GetLanguageModel(sl->GetCurrentLanguage().toInt(), lang))
        return lang->FieldValueAsString(ci().fnProductDescription_Name());
    return {};
}

QString TModelEditDataProduct::GetRecordCaption() const
{
    const QString name = ProductCaption();
    return name.isEmpty() ? TModelEditDataWithUrlAlias::GetRecordCaption() : name;
}

void TModelEditDataProduct::CreateChildModels()
{
    // The SEO child first (3.0 on): it claims keyword items before the others.
    TModelEditDataWithUrlAlias::CreateChildModels();
    CreateLanguageChildren<TModelEditDataProductLang>();
    FOptions = CreateModel<TModelEditDataProductOption>(this);
    // The values receive the options model and hook into its deletions in their constructor, so
    // the options have to be created first.
    FValues = CreateModel<TModelEditDataProductOptionValue>(this, {}, FOptions);
    FSpecial = CreateModel<TModelEditDataProductSpecial>(this);
    FImage = CreateModel<TModelEditDataProductImage>(this);
    FDiscount = CreateModel<TModelEditDataProductDiscount>(this);
    FCategory = CreateModel<TModelEditDataProductCategory>(this);
    FReward = CreateModel<TModelEditDataProductReward>(this);
    FLayout = CreateModel<TModelEditDataProductLayout>(this);
    FAttribute = CreateModel<TModelEditDataProductAttribute>(this);
    FFilter = CreateModel<TModelEditDataProductFilter>(this);
    FStore = CreateModel<TModelEditDataProductStore>(this);
    FDownload = CreateModel<TModelEditDataProductDownload>(this);
    FRelated = CreateModel<TModelEditDataProductRelated>(this);
}

bool TModelEditDataProduct::GetLanguageModel(
    int ALanguageId, TModelEditDataProductLang*& AModel) const
{
    // AModel is overwritten in either case and is null when the result is false.
    AModel = GetChildByLanguage<TModelEditDataProductLang>(ALanguageId);
    return AModel != nullptr;
}

void TModelEditDataProduct::InitNewRecord()
{
    SetFieldValue(ci().fnProduct_Model(),
        ModelCaption(QStringLiteral("cvNewModel"), QStringLiteral("New Model")));
    // The shop defaults are set in batch mode too; what follows them is for a product made by
    // hand.
    SetShopDefaults();
    if (IsIdle())
        return;
    // The category rows are opened for editing before any of them is ticked. Without a linked list
    // no category is chosen here.
    FCategory->StartEditing(true);
    if (FLinkedIdList != nullptr)
        FCategory->SelectIds(*FLinkedIdList);
}

QVariant TModelEditDataProduct::FirstListedId(const QString& ATable, const QString& AIdField,
    const QString& ALanguageField, const QString& AOrderField) const
{
    // A query needs all four names. The Null result makes SetShopDefaults leave the field as it
    // is.
    if (ATable.isEmpty() || AIdField.isEmpty() || ALanguageField.isEmpty() || AOrderField.isEmpty())
        return {};
    TSelectSQLBuilder query(ATable, ci().Prefix(), QStringLiteral("t"));
    query.AddSelectField(QStringLiteral("t"), AIdField);
    query.AddWhereCondition(QStringLiteral("t"), ALanguageField, ci().CurrentLanguageId());
    query.AddOrderCondition(QStringLiteral("t"), AOrderField, false);
    query.SetLimit(1);
    const auto result = Store().Connection().query(query.ToString());
    return result->rowCount() > 0 ? result->value(0, 0) : QVariant();
}

void TModelEditDataProduct::SetShopDefaults()
{
    // Within a second of the last reading a batch insert replays the stored pairs and asks the
    // server nothing. With inserts at 0, 0.4 and 1.2 seconds the first reads, the second replays
    // and the third reads again. A timer that was never set counts as expired, so the first insert
    // always reads.
    if (IsIdle() && !FBatchDefaultsFresh.hasExpired()) {
        for (const auto& [field, value] : std::as_const(FBatchDefaults))
            SetFieldValue(field, value);
        return;
    }
    // The list is refilled from scratch; old entries left in it would be set a second time on
    // every replay.
    FBatchDefaults.clear();
    // The shop's form preselects the store's setting; where the store names
    // none its list preselects nothing and the browser sends the first entry.
    // (The shop's lists hold no id 0 or below.)
    const TOCConnectionInfo& c = ci();
    const TOCCartSettings& settings = TOCCartSettings::GetInstance(this);
    const struct {
        QString field, setting, table, id, language, order;
    } lists[] = {
        {c.fnProduct_StockStatusId(), QStringLiteral("config_stock_status_id"), c.tnStockStatus(),
            c.fnStockStatus_StockStatusId(), c.fnStockStatus_LanguageId(), c.fnStockStatus_Name()},
        {c.fnProduct_WeightClassId(), QStringLiteral("config_weight_class_id"),
            c.tnWeightClassDescription(), c.fnWeightClassDescription_WeightClassId(),
            c.fnWeightClassDescription_LanguageId(), c.fnWeightClassDescription_Title()},
        {c.fnProduct_LengthClassId(), QStringLiteral("config_length_class_id"),
            c.tnLengthClassDescription(), c.fnLengthClassDescription_LengthClassId(),
            c.fnLengthClassDescription_LanguageId(), c.fnLengthClassDescription_Title()},
    };
    // Each default goes into the new row and into the replay list together, so the two cannot
    // differ in content or order.
    const auto set = [this](const QString& AField, const QVariant& AValue) {
        SetFieldValue(AField, AValue);
        FBatchDefaults.append({AField, AValue});
    };
    // Each list is handled alone: a field that this shop or the loaded row does not have is passed
    // over, and the others still get their values.
    for (const auto& list : lists) {
        if (list.field.isEmpty() || GetField(list.field) == nullptr)
            continue;
        QVariant value;
        // A setting of 7 is taken as it stands. A missing setting, or one of 0, leads to the query
        // for the first entry, and when that finds nothing the field keeps what it had.
        if (const std::optional<int> id = settings.StoreSettingInt(list.setting); id && *id > 0)
            value = *id;
        else
            value = FirstListedId(list.table, list.id, list.language, list.order);
        if (!value.isNull())
            set(list.field, value);
    }
    // The storefront lists a product from its availability date on, by the
    // server's clock: a local date ahead of it would hide the product.
    const QString available = c.fnProduct_DateAvailable();
    if (!available.isEmpty() && GetField(available) != nullptr) {
        // The local date is used only when the server returns no row.
        const auto today = Store().Connection().query(QStringLiteral("SELECT CURDATE()"));
        set(available, today->rowCount() > 0 ? today->value(0, 0).toDate() : QDate::currentDate());
    }
    // Outside batch mode the timer expires at once, so values read for a product made by hand are
    // not replayed in a later batch.
    FBatchDefaultsFresh.setRemainingTime(IsIdle() ? 1000 : 0);
}

QDateTime TModelEditDataProduct::StampTime()
{
    if (!IsIdle())
        return QDateTime::currentDateTime();
    // Rows prepared within the same second share one stamp, which may lag behind the clock by up
    // to that second.
    if (FBatchStampFresh.hasExpired()) {
        FBatchStamp = QDateTime::currentDateTime();
        FBatchStampFresh.setRemainingTime(1000);
    }
    return FBatchStamp;
}

void TModelEditDataProduct::Insert(int AId)
{
    // The base has to make the new record before the default store can be recorded as a change of
    // it.
    TModelEditDataWithUrlAlias::Insert(AId);
    if (!IsIdle())
        FStore->SetAssignedDefaultStore();
}

void TModelEditDataProduct::PrepareChangeForPost(
    TDataChangeOperator& AChange, int AId, bool& AHandled)
{
    TModelEditDataWithUrlAlias::PrepareChangeForPost(AChange, AId, AHandled);
    // The picture and the stamps belong to the product row alone; changes of other tables get
    // nothing added here.
    if (AChange.TableIs(ci().tnProduct())) {
        UploadChangedImage(AChange, ci().fnProduct_Image(), QStringLiteral("product/"));
        // One reading of the time serves both fields, so a new product is added and modified at
        // exactly the same moment. An update only gets the modification time.
        const QDateTime now = StampTime();
        if (AChange.KindIs(TUpdateKind::ukInsert))
            AChange.AddChange(ci().fnProduct_DateAdded(), QVariant(), now);
        AChange.AddChange(ci().fnProduct_DateModified(), QVariant(), now);
    }
}

bool TModelEditDataProduct::AddDeleteChanges(const QList<int>& AIds)
{
    // The ids become one list for SQL, so each table needs a single delete call however many
    // products are removed.
    const QString ids = IdListSql(AIds);
    DeleteByField(ci().tnProductRecurring(), ci().fnProductRecurring_ProductId(), ids);
    DeleteByField(ci().tnProductFilter(), ci().fnProductFilter_ProductId(), ids);
    DeleteByField(ci().tnCouponProduct(), ci().fnCouponProduct_ProductId(), ids);
    // Then the SEO keywords (seo_url from 3.0 on, url_alias before) and the
    // rows of the tables the children edit.
    if (!TModelEditDataWithUrlAlias::AddDeleteChanges(AIds))
        return false;
    // Then the product tables no child edits (1.5's product_profile, those
    // of extensions).
    QStringList edited{ci().tnProductRecurring(), ci().tnCouponProduct()};
    // A std::function is used because the lambda calls itself to reach children of children. It
    // gathers the tables that the models edit, so that the search of the schema below can leave
    // them to the steps above.
    std::function<void(const TSharedModelEditDataBase&)> collect =
        [&](const TSharedModelEditDataBase& AModel) {
            edited.append(AModel.MainTableName());
            for (const TSharedModelEditDataBase* child : AModel.Children())
                collect(*child);
        };
    // The walk starts at the root itself, so the product table is in the list as well.
    collect(*this);
    for (const QString& table : ProductTablesOfSchema(ci(), edited))
        DeleteByField(table, ci().fnProduct_ProductId(), ids);
    return true;
}

// --- Descriptions ---------------------------------------------------------------------

TModelEditDataProductLang::TModelEditDataProductLang(QObject* AOwner, const QVariant& ALanguage)
    : TOCModelEditDataBase(AOwner, ALanguage)
{
}

QString TModelEditDataProductLang::GetIdFieldName() const
{
    // The product id alone does not identify a description row. The language completes the key, in
    // the select below and again in InitDataChange.
    return ci().fnProductDescription_ProductId();
}

QString TModelEditDataProductLang::GetMainTableName() const
{
    return ci().tnProductDescription();
}

void TModelEditDataProductLang::BuildSelectSQL(TSelectSQLBuilder& ABuilder)
{
    TOCModelEditDataBase::BuildSelectSQL(ABuilder);
    // A model without a language asks for language -1, which no row has. Without this condition it
    // would load the rows of every language.
    ABuilder.AddWhereCondition(QStringLiteral("t"), ci().fnProductDescription_LanguageId(),
        Language().isNull() ? QVariant(-1) : Language());
}

void TModelEditDataProductLang::InitNewRecord()
{
    // Only a new product gets a name: an existing product that lacks the
    // row of a language keeps that language empty.
    IStoreLanguages* sl = ci().sl();
    // Both languages are compared as text, so a number 1 and a string "1" count as the same
    // language. Children of the other languages leave their texts empty.
    if (!RootIsInserting() || !sl || Language().toString() != sl->GetCurrentLanguage().toString())
        return;
    const QString text =
        ModelCaption(QStringLiteral("cvNewProduct"), QStringLiteral("New Product"));
    SetFieldValue(ci().fnProductDescription_Name(), text);
    // In a shop without a meta title field FNewMetaTitle stays empty, which also switches
    // TakeNameAsNewMetaTitle off.
    if (!ci().fnProductDescription_MetaTitle().isEmpty()) {
        SetFieldValue(ci().fnProductDescription_MetaTitle(), text);
        FNewMetaTitle = text;
    }
}

void TModelEditDataProductLang::BeforeCollectChanges()
{
    // The meta title has to be settled before the changes are gathered, or the placeholder would
    // be written to the shop.
    TOCModelEditDataBase::BeforeCollectChanges();
    TakeNameAsNewMetaTitle();
}

void TModelEditDataProductLang::TakeNameAsNewMetaTitle()
{
    // Once the product is no longer being inserted the remembered text is dropped, so a stored
    // meta title that happens to read the same is left alone.
    if (FNewMetaTitle.isEmpty() || !RootIsInserting()) {
        FNewMetaTitle.clear();
        return;
    }
    // The shop's own form asks for a meta title and the storefront shows it
    // as the page's title: a new product keeps no placeholder there.
    const QString metaTitle = ci().fnProductDescription_MetaTitle();
    const QString name = GetFieldValue(ci().fnProductDescription_Name()).toString();
    // With the name "Blue Mug" typed and the title still "New Product", the title becomes "Blue
    // Mug". A title the user changed to "Mugs" stays, and an empty name replaces nothing. After
    // the name has been taken the title differs from the placeholder, so a second call leaves it
    // alone.
    if (GetFieldValue(metaTitle).toString() == FNewMetaTitle && !name.isEmpty())
        SetFieldValue(metaTitle, name);
}

bool TModelEditDataProductLang::InitDataChange(TDataChangeOperator& AChange)
{
    TOCModelEditDataBase::InitDataChange(AChange);
    // The language has to be part of the row's key: with the product id alone, a change would
    // address the product's descriptions in every language. Together with the flag it lets one
    // statement serve both a stored row and a missing one.
    AChange.AddID(ci().fnProductDescription_LanguageId(), Language(), OneIdCondition());
    AChange.AddFlag(dcfOnKeyDublicateUpdate);
    return true;
}

// --- Options and their values -------------------------------------------------------------

TModelEditDataProductOption::TModelEditDataProductOption(QObject* AOwner, const QVariant& ALanguage)
    : TOCModelEditDataMultiRecordBase(AOwner, ALanguage)
{
}

QString TModelEditDataProductOption::GetIdFieldName() const
{
    return ci().fnProductOption_ProductOptionId();
}

QString TModelEditDataProductOption::GetMainTableName() const
{
    return ci().tnProductOption();
}

void TModelEditDataProductOption::BuildSelectSQL(TSelectSQLBuilder& ABuilder)
{
    ABuilder.AddSelectAllFields(QStringLiteral("t"));
    // The left join keeps a product's option even when the shop's option it refers to is gone; its
    // type is then Null.
    ABuilder.JoinBuilder()
        .NewLeftJoin(ci().tnOption(), QStringLiteral("o"))
        .AddEqualityCondition(ci().fnProductOption_OptionId(), ci().fnOption_OptionId())
        .CommitJoin();
    ABuilder.AddSelectField(QStringLiteral("o"), ci().fnOption_Type());
    // The base select is not called here, so its restriction to the edited records has to be added
    // by hand.
    AddKeyCondition(ABuilder);
}

void TModelEditDataProductOption::InitNewRecord()
{
    // A new option starts as not required, so the field is never left unset.
    SetFieldValue(ci().fnProductOption_Required(), 0);
}

bool TModelEditDataProductOption::InitDataChange(TDataChangeOperator& AChange)
{
    // The option's type is shown beside the row, it is no column of it.
    if (AChange.FindChange(ci().fnOption_Type()))
        return false;
    return TOCModelEditDataMultiRecordBase::InitDataChange(AChange);
}

void TModelEditDataProductOption::PrepareChangeForPost(
    TDataChangeOperator& AChange, int AId, bool& AHandled)
{
    TOCModelEditDataMultiRecordBase::PrepareChangeForPost(AChange, AId, AHandled);
    // A new value of a new option follows that option's final id. Only
    // provisional (negative) ids are mapped: a new value of an option that
    // is stored already keeps the option it names.
    if (!AChange.KindIs(TUpdateKind::ukInsert) || !AChange.TableIs(ci().tnProductOptionValue())
        || !AChange.FindChange(ci().fnProductOptionValue_ProductOptionId()))
        return;
    // CurrentChange is the field that FindChange has just found, so no other search may come
    // between the two calls.
    TFieldChange* change = AChange.CurrentChange();
    bool ok = false;
    // For example, a value that names the new option -3 gets the id -3 was mapped to, while one
    // that names the stored option 57 keeps 57. Text that is no number is left as it is.
    const int optionId = change->NewValue.toString().toInt(&ok);
    if (ok && optionId < 0)
        change->NewValue = GetMappedId(optionId, AId);
}

TModelEditDataProductOptionValue::TModelEditDataProductOptionValue(
    QObject* AOwner, const QVariant& ALanguage, TModelEditDataProductOption* AOptions)
    : TOCModelEditDataMultiRecordBase(AOwner, ALanguage), FModelEditDataProductOption(AOptions)
{
    // The hook runs before the option's row goes, while its id can still be read from the current
    // row. It captures this model, which therefore has to exist for as long as options can be
    // deleted.
    if (FModelEditDataProductOption)
        FModelEditDataProductOption->SetOnBeforeDeleteRecord(
            [this](TSharedModelEditDataBase&) { DeleteValuesOfCurrentOption(); });
}

QString TModelEditDataProductOptionValue::GetIdFieldName() const
{
    return ci().fnProductOptionValue_ProductOptionValueId();
}

QString TModelEditDataProductOptionValue::GetMainTableName() const
{
    return ci().tnProductOptionValue();
}

void TModelEditDataProductOptionValue::BuildSelectSQL(TSelectSQLBuilder& ABuilder)
{
    ABuilder.AddSelectAllFields(QStringLiteral("t"));
    // Values whose option value is gone are not shown.
    ABuilder.JoinBuilder()
        .NewInnerJoin(ci().tnOptionValue(), QStringLiteral("ov"))
        .AddEqualityCondition(
            ci().fnProductOptionValue_OptionValueId(), ci().fnOptionValue_OptionValueId())
        .CommitJoin();
    AddKeyCondition(ABuilder);
}

void TModelEditDataProductOptionValue::InitNewRecord()
{
    // The new value joins the option that is current in the options model. The id copied may still
    // be a provisional negative one; the options model replaces it in PrepareChangeForPost.
    if (FModelEditDataProductOption) {
        SetFieldValue(ci().fnProductOptionValue_ProductOptionId(),
            FModelEditDataProductOption->GetFieldValue(ci().fnProductOption_ProductOptionId()));
        SetFieldValue(ci().fnProductOptionValue_OptionId(),
            FModelEditDataProductOption->GetFieldValue(ci().fnProductOption_OptionId()));
    }
    // With a plus sign the value's price, points and weight are added to those of the product.
    const QString plus = QStringLiteral("+");
    SetFieldValue(ci().fnProductOptionValue_PricePrefix(), plus);
    SetFieldValue(ci().fnProductOptionValue_PointsPrefix(), plus);
    SetFieldValue(ci().fnProductOptionValue_WeightPrefix(), plus);
}

void TModelEditDataProductOptionValue::DeleteValuesOfCurrentOption()
{
    // The option's id is read once, before any row is deleted, and compared as text, so
    // provisional ids such as -3 match as well as stored ones.
    const QString option =
        FModelEditDataProductOption->FieldValueAsString(ci().fnProductOption_ProductOptionId());
    TDataSet& data = DataSet().Data();
    if (!data.isOpen() || option.isEmpty())
        return;
    // Going from the last row to the first keeps the rows still to be visited in place. With
    // matches in rows 1 and 3, row 3 goes first and row 1 has not moved when its turn comes.
    ForEachRowFromLast(data, [&] {
        if (FieldValueAsString(ci().fnProductOptionValue_ProductOptionId()) == option)
            DeleteRecord();
    });
}

// --- Specials and discounts -------------------------------------------------------------------

bool TModelEditDataProductDated::InitDataChange(TDataChangeOperator& AChange)
{
    // An end before the start becomes the start, a start after the end the
    // end (a zero date counts as not set).
    const QString start = QStringLiteral("date_start");
    const QString end = QStringLiteral("date_end");
    // A date in year 1 or earlier is treated like an invalid one, so placeholder dates take no
    // part in the comparison.
    auto dateOf = [](const QVariant& AValue) {
        const QDate d = AValue.toDate();
        return d.isValid() && d.year() > 1 ? d : QDate();
    };
    // With a start of 10 May, an end changed to 3 May becomes 10 May. With an end of 10 May, a
    // start changed to 20 May becomes 10 May. The date being changed gives way, not the one it is
    // compared with.
    for (TFieldChange& change : AChange.Item.Changes) {
        const bool isEnd = change.Field == end;
        if (!isEnd && change.Field != start)
            continue;
        const QDate changed = dateOf(change.NewValue);
        const QVariant otherValue = GetFieldValue(isEnd ? start : end);
        const QDate other = dateOf(otherValue);
        // A period that is open on one side has nothing to compare, so the change stays as
        // entered.
        if (!changed.isValid() || !other.isValid())
            continue;
        if ((isEnd && changed < other) || (!isEnd && changed > other)) {
            change.NewValue = otherValue;
            // The corrected date also goes back into the field, so the editor shows what is saved
            // and, when both dates were changed, the second is compared with the corrected first.
            // Monitoring is paused so that this is not recorded as another edit, and it has to be
            // resumed afterwards.
            cm().StopMonitoring();
            if (TDataField* field = GetField(change.Field))
                field->setValue(otherValue);
            cm().ResumeMonitoring();
        }
    }
    return TOCModelEditDataMultiRecordBase::InitDataChange(AChange);
}

TModelEditDataProductSpecial::TModelEditDataProductSpecial(
    QObject* AOwner, const QVariant& ALanguage)
    : TModelEditDataProductDated(AOwner, ALanguage)
{
}

QString TModelEditDataProductSpecial::GetIdFieldName() const
{
    return ci().fnProductSpecial_ProductSpecialId();
}

QString TModelEditDataProductSpecial::GetMainTableName() const
{
    return ci().tnProductSpecial();
}

TModelEditDataProductDiscount::TModelEditDataProductDiscount(
    QObject* AOwner, const QVariant& ALanguage)
    : TModelEditDataProductDated(AOwner, ALanguage)
{
}

QString TModelEditDataProductDiscount::GetIdFieldName() const
{
    return ci().fnProductDiscount_ProductDiscountId();
}

QString TModelEditDataProductDiscount::GetMainTableName() const
{
    return ci().tnProductDiscount();
}

// --- Images -------------------------------------------------------------------------------------

TModelEditDataProductImage::TModelEditDataProductImage(QObject* AOwner, const QVariant& ALanguage)
    : TOCModelEditDataMultiRecordBase(AOwner, ALanguage)
{
}

QString TModelEditDataProductImage::GetIdFieldName() const
{
    return ci().fnProductImage_ProductImageId();
}

QString TModelEditDataProductImage::GetMainTableName() const
{
    return ci().tnProductImage();
}

void TModelEditDataProductImage::BuildSelectSQL(TSelectSQLBuilder& ABuilder)
{
    ABuilder.AddSelectAllFields(QStringLiteral("t"));
    // The image column is selected a second time under the preview field's name, which gives each
    // row a separate field for its thumbnail.
    ABuilder.AddSelectField(
        QStringLiteral("t"), ci().fnProductImage_Image(), ci().fnDFThumbImagePreview());
    AddKeyCondition(ABuilder);
}

bool TModelEditDataProductImage::InitDataChange(TDataChangeOperator& AChange)
{
    // The preview is only another name for the image column, so a change to it must not be written
    // to the table.
    if (AChange.FindChange(ci().fnDFThumbImagePreview()))
        return false;
    return TOCModelEditDataMultiRecordBase::InitDataChange(AChange);
}

void TModelEditDataProductImage::PrepareChangeForPost(
    TDataChangeOperator& AChange, int AId, bool& AHandled)
{
    TOCModelEditDataMultiRecordBase::PrepareChangeForPost(AChange, AId, AHandled);
    // UploadFile only puts a local file name into the image field; the file itself is sent to the
    // product folder here, when the row is about to be written.
    if (AChange.TableIs(ci().tnProductImage()))
        UploadChangedImage(AChange, ci().fnProductImage_Image(), QStringLiteral("product/"));
}

int TModelEditDataProductImage::NextSortOrder()
{
    // Rows with the orders 0, 2 and 5 give 6, and no rows give 1. The flag tells an empty list
    // from one whose largest order is 0 or less, so the starting 0 never passes for a real order.
    int largest = 0;
    bool any = false;
    TDataSet& data = DataSet().Data();
    if (data.isOpen()) {
        const TDataField* field = data.findField(ci().fnProductImage_SortOrder());
        // Without a sort order field the column is -1, the loop does not run and the result is 1.
        const int column = field ? data.fieldNames().indexOf(field->fieldName()) : -1;
        for (qsizetype row = 0; column >= 0 && row < data.recordCount(); ++row) {
            bool ok = false;
            const int order = data.valueAt(row, column).toString().toInt(&ok);
            // An empty or unreadable order counts as -1, so if no row has a readable one the next
            // order is 0.
            const int value = ok ? order : -1;
            largest = any ? std::max(largest, value) : value;
            any = true;
        }
    }
    return any ? largest + 1 : 1;
}

bool TModelEditDataProductImage::UploadFile(const QString& AFileName, int ASortOrder)
{
    // An unsupported file is turned away before a row is made, so no empty row is left behind.
    if (!IsSupportedImageFile(AFileName))
        return false;
    // The next order is worked out before the row is inserted, otherwise the new row would already
    // be counted. An order of 0 is a valid request and is kept.
    const int order = ASortOrder < 0 ? NextSortOrder() : ASortOrder;
    InsertRecord();
    SetFieldValue(ci().fnProductImage_Image(), AFileName);
    SetFieldValue(ci().fnProductImage_SortOrder(), order);
    return true;
}

void TModelEditDataProductImage::UploadFiles(const QStringList& AFileList)
{
    // The order is read once and then counted up here, and a file that is turned away uses up no
    // number: starting at 6, a.jpg, notes.txt and b.png give 6 to the first and 7 to the last.
    int order = NextSortOrder();
    for (const QString& file : AFileList)
        if (UploadFile(file, order))
            ++order;
}

}  // namespace tb
