// Product insert/update for supplier add-ons, and the product feed that
// marketplace listing add-ons read.
//
// An add-on writes a product the way the product window does: through the
// product edit model, so that every column is stored in the form the shop's
// own admin stores it (texts escaped, a new product with the shop's defaults,
// its default store and its meta title), in every schema from 1.5 to 3.0. A
// new product's own row is written by itself first: when the server refuses
// it (a duplicate key) nothing else is written under its id.
#include "plugins/served/ServedClasses.h"

#include "app/Constants.h"
#include "app/DataRelatedMethods.h"
#include "db/ConnectionLiteralRenderer.h"
#include "db/PluginsSupportUtils.h"
#include "db/SqlUtils.h"
#include "db/TbConnection.h"
#include "foundation/IntList.h"
#include "foundation/LogFacade.h"
#include "foundation/PubSubEntityChange.h"
#include "foundation/TextUtils.h"
#include "model/EntityChangeKinds.h"
#include "model/OCConnectionInfo.h"
#include "model/ShopHelpers.h"
#include "model/ShopText.h"
#include "platform/dataset/DataField.h"
#include "platform/dataset/DataPacketXml.h"
#include "platform/dataset/MemDataSet.h"
#include "platform/mysql/MySqlConnection.h"
#include "platform/mysql/MySqlResult.h"
#include "plugins/TbPlugin.h"
#include "plugins/served/PluginSqlTemplates.h"
#include "plugins/served/ServedShop.h"
#include "settings/ConfigItem.h"
#include "settings/ManagerSettings.h"
#include "shopmodel/ModelEditDataProduct.h"

#include <QtCore/QHash>
#include <QtCore/QPointer>

#include <memory>
#include <optional>

namespace tb {

using namespace addon;

namespace {

TTbConnection& MainConnection()
{
    return ServedMainConnection();
}

QString TableOf(TTbConnection& AConnection, const QString& ATable)
{
    // The prefix is joined before quoting, so that both become one identifier: "oc_" and "product"
    // give `oc_product`.
    return TMySqlConnection::quoteIdentifier(AConnection.Prefix().trimmed() + ATable);
}

// The columns of a shop table (named without the prefix), in table order.
QStringList TableColumns(TTbConnection& AConnection, const QString& ATable)
{
    // Here the table name is a value to compare with, not an identifier, so it is quoted as a
    // string literal. A table the database does not have gives an empty list.
    const TConnectionLiteralRenderer lit(AConnection.Connection());
    const auto result = AConnection.Connection().query(
        QStringLiteral("SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = "
                       "DATABASE() AND TABLE_NAME = %1 ORDER BY ORDINAL_POSITION")
            .arg(lit.QuotedString(AConnection.Prefix().trimmed() + ATable)));
    QStringList columns;
    for (qsizetype row = 0; row < result->rowCount(); ++row)
        columns.append(result->text(row, 0));
    return columns;
}

// The form the shop keeps a text of the column in.
QString StoredForm(
    TTbConnection& AConnection, const QString& ATable, const QString& AColumn, const QString& AText)
{
    // Lookups by code or name compare with the column as stored, so they convert the add-on's text
    // here before quoting it. Without this, a text with escaped characters would not match its own
    // row.
    return ServedStoresTextEscaped(AConnection, ATable, AColumn) ? EscapeShopText(AText) : AText;
}

// ---- Product insert/update ------------------------------------------------------------------

class TTillbayDataUpdate final
    : public TTbInterfacedObject<ITillbayDataUpdate, ITillbayDataUpdate2> {
public:
    // Destroying FModel the plain way would delete it a second time when its dictionary has
    // already taken it along, so the decision is left to DropModel.
    ~TTillbayDataUpdate() override { DropModel(); }

    HRESULT InsertUpdateProduct(
        RTillbayProductsFieldsData AProductRecord, R_Tb_UpdateResult* Result) override
    {
        // The older call is the newer one without a packet of additional fields.
        return InsertUpdateProduct2(AProductRecord, nullptr, Result);
    }

    HRESULT InsertUpdateProduct2(RTillbayProductsFieldsData AProductRecord, BSTR aAdditFieldsData,
        R_Tb_UpdateResult* Result) override
    {
        return Guard([&] {
            // Result is checked and reset before any work, so that the caller finds defined values
            // whatever happens next. Both strings are allocated here and belong to the caller
            // afterwards. Message stays empty, because Write reports a failure through the status
            // and the log.
            if (!Result)
                throw EPluginError(QStringLiteral("Invalid pointer"));
            *Result = R_Tb_UpdateResult();
            Result->ProductCode = SysAllocString(BstrView(AProductRecord.ProductCode));
            Result->Message = SysAllocString(std::u16string_view());
            Write(AProductRecord, FromBstr(aAdditFieldsData), *Result);
        });
    }

private:
    struct TOutcome {
        int32_t ProductID = 0;
        E_Tb_UpdateStatus Status = US_Error;
    };

    // Chooses between skipping and posting from the code lookup and the update type. An unknown
    // code with US_Skipped gives the id 0, a known one gives the id found; all other cases go to
    // Post. A std::exception ends here as US_Error, so one bad record does not end the add-on's
    // run.
    void Write(const RTillbayProductsFieldsData& ARecord, const QString& AAdditional,
        R_Tb_UpdateResult& AResult)
    {
        // Declared outside the try block because the handler still needs it to report the id of an
        // existing product.
        int existing = -1;
        try {
            TTbConnection& connection = MainConnection();
            const QString code = FromBstr(ARecord.ProductCode);
            existing = ProductIdByCode(connection, code);
            if (existing < 0 && ARecord.UpdateType == UM_ModifyOnly) {
                AResult.ProductID = 0;
                AResult.Status = US_Skipped;
                return;
            }
            if (existing >= 0 && ARecord.UpdateType == UM_CreateOnly) {
                AResult.ProductID = existing;
                AResult.Status = US_Skipped;
                return;
            }
            const TOutcome outcome = Post(connection, ARecord, code, existing, AAdditional);
            AResult.ProductID = outcome.ProductID;
            AResult.Status = outcome.Status;
        } catch (const std::exception& E) {
            // A fresh model for the next record: a refused new record's
            // rows stay behind in the model, and the next new record may get
            // the same id.
            DropModel();
            // A new product that failed was written under no id.
            AResult.ProductID = existing > 0 ? existing : 0;
            AResult.Status = US_Error;
            LogException(E, QStringLiteral("TTillbayDataUpdate.InsertUpdateProduct2"));
        }
    }

    // The product model over the connection's shop dictionary (made anew
    // when that dictionary is another one).
    TModelEditDataProduct& Model(TTbConnection& AConnection)
    {
        // The dictionary is asked for on every record, since the connection may have changed since
        // the last one. FModelInfo turns null when its dictionary is destroyed, so a new
        // dictionary at the same address is not mistaken for the old one.
        TOCConnectionInfo& info = ServedShopInfo(AConnection);
        if (!FModel || FModelInfo != &info) {
            DropModel();
            FModel.reset(TSharedModelEditDataBase::CreateModel<TModelEditDataProduct>(&info));
            FModelInfo = &info;
        }
        return *FModel;
    }

    // The model is a child of the dictionary it was made over: gone with it
    // when that went first (a run's connection closed).
    void DropModel()
    {
        // FModelInfo still set means the dictionary lives and the model is ours to delete. When it
        // is null, the model has been deleted along with its parent, and release() only forgets
        // the dangling pointer.
        if (FModelInfo)
            FModel.reset();
        else
            (void)FModel.release();
    }

    // Returns the product with this code, or -1 when there is none. Codes need not be unique in
    // the table: if products 12 and 40 share one, the result is 12 on every call.
    static int ProductIdByCode(TTbConnection& AConnection, const QString& ACode)
    {
        const TConnectionLiteralRenderer lit(AConnection.Connection());
        const QVariant id = AConnection.GetSQLResult(
            QStringLiteral("SELECT product_id FROM %1 WHERE model = %2 ORDER BY product_id LIMIT 1")
                .arg(TableOf(AConnection, QStringLiteral("product")),
                    lit.QuotedString(StoredForm(
                        AConnection, QStringLiteral("product"), QStringLiteral("model"), ACode))),
            QVariant());
        return id.isNull() ? -1 : id.toInt();
    }

    // Finds a manufacturer by its exact name, case included, in a map read once at the first use.
    // An unknown name gives no value; no manufacturer is created for it.
    std::optional<int> ManufacturerId(TTbConnection& AConnection, const QString& AName)
    {
        if (!FManufacturersLoaded) {
            // Set before the query, so the table is read at most once in the object's life, even
            // when it holds no rows.
            FManufacturersLoaded = true;
            const auto result = AConnection.Connection().query(
                QStringLiteral("SELECT manufacturer_id, name FROM %1 ORDER BY manufacturer_id")
                    .arg(TableOf(AConnection, QStringLiteral("manufacturer"))));
            for (qsizetype row = 0; row < result->rowCount(); ++row) {
                // Names are decoded for the map's keys, so the add-on's plain text can be looked
                // up as it is.
                const QString name = DecodeShopText(result->text(row, 1));
                // Rows come in id order and the first one stays, so of two manufacturers with the
                // same name the lower id wins.
                if (!FManufacturers.contains(name))
                    FManufacturers.insert(name, result->value(row, 0).toInt());
            }
        }
        const auto found = FManufacturers.constFind(AName);
        if (found == FManufacturers.constEnd())
            return std::nullopt;
        return *found;
    }

    // Finds a category by its name in the given language; the lowest id wins when several share
    // the name. The comparison is made by the server, so its collation decides what counts as
    // equal.
    static std::optional<int> CategoryId(
        TTbConnection& AConnection, const QString& AName, int ALanguage)
    {
        // The name is filled in by the last arg() call on purpose: a "%1" inside it would be
        // replaced by any call that followed.
        const TConnectionLiteralRenderer lit(AConnection.Connection());
        const QVariant id = AConnection.GetSQLResult(
            QStringLiteral("SELECT category_id FROM %1 WHERE language_id = %2 AND name = %3 ORDER "
                           "BY category_id LIMIT 1")
                .arg(TableOf(AConnection, QStringLiteral("category_description")))
                .arg(ALanguage)
                .arg(lit.QuotedString(StoredForm(AConnection,
                    QStringLiteral("category_description"), QStringLiteral("name"), AName))),
            QVariant());
        if (id.isNull())
            return std::nullopt;
        return id.toInt();
    }

    // Reads a table's columns once and keeps them under the unprefixed table name. The reference
    // points into FColumns and may not survive the next insert there, so use it at once and do not
    // store it.
    const QStringList& Columns(TTbConnection& AConnection, const QString& ATable)
    {
        auto found = FColumns.find(ATable);
        if (found == FColumns.end())
            found = FColumns.insert(ATable, TableColumns(AConnection, ATable));
        return *found;
    }

    // Loads or inserts the product in the model, sets the record's fields, then the additional
    // ones, and writes the result. Nothing reaches the database before the posting step, so an
    // exception up to there leaves the shop as it was. Write catches it and discards the model.
    TOutcome Post(TTbConnection& AConnection, const RTillbayProductsFieldsData& ARecord,
        const QString& ACode, int AExisting, const QString& AAdditional)
    {
        TModelEditDataProduct& model = Model(AConnection);
        const TOCConnectionInfo& c = model.ci();
        const bool isNew = AExisting < 0;
        const int language = c.CurrentLanguageId();
        // Cleared for each record, so that a category of the previous product is not carried over.
        FLinkedCategories = TIntList();
        if (isNew) {
            // The category counts for a new product only. A blank or unknown name leaves the list
            // empty, and the product is then inserted without a category from the record.
            const QString category = FromBstr(ARecord.Category);
            if (!category.trimmed().isEmpty())
                if (const auto id = CategoryId(AConnection, category, language))
                    FLinkedCategories.Add(*id);
            // The list is linked just for the Insert and taken back straight after, so the model
            // does not go on using it for later records.
            model.Link(&FLinkedCategories);
            model.Insert(-1);
            model.Link(nullptr);
        } else {
            model.StartEditing(AExisting, true);
        }
        TModelEditDataProductLang* description = nullptr;
        if (!model.GetLanguageModel(language, description))
            throw EPluginError(
                QStringLiteral("The store has no language with the id %1").arg(language));

        // Status and code are written for every record, while the fields below have a value that
        // means "leave as it is".
        model.SetFieldValue(c.fnProduct_Status(), ARecord.Active ? 1 : 0);
        // A price of -1 keeps the stored price, and 0 is a real price that is written. Quantity
        // works alike: 0 is written, a negative number is not.
        if (ARecord.Price > -1)
            model.SetFieldValue(c.fnProduct_Price(), ARecord.Price);
        if (ARecord.Quantity >= 0)
            model.SetFieldValue(c.fnProduct_Quantity(), ARecord.Quantity);
        model.SetFieldValue(c.fnProduct_Model(), ACode);
        // A blank name never clears the stored one. Only a new product with UpdateEmptyFields set
        // gets a substitute, its code: the record "A-100" without a name is then called "A-100".
        const QString name = FromBstr(ARecord.ProductName);
        if (!name.trimmed().isEmpty())
            description->SetFieldValue(c.fnProductDescription_Name(), name);
        else if (isNew && ARecord.UpdateEmptyFields)
            description->SetFieldValue(c.fnProductDescription_Name(), ACode);
        // Unlike the name, an empty description is written when UpdateEmptyFields is set, and so
        // clears the stored text. Without the flag the old description stays.
        const QString text = FromBstr(ARecord.Description);
        if (!text.isEmpty() || ARecord.UpdateEmptyFields)
            description->SetFieldValue(c.fnProductDescription_Description(), text);
        // A blank name, or one ManufacturerId does not find, leaves the model's manufacturer as it
        // is.
        const QString manufacturer = FromBstr(ARecord.Manufacturer);
        if (!manufacturer.trimmed().isEmpty())
            if (const auto id = ManufacturerId(AConnection, manufacturer))
                model.SetFieldValue(c.fnProduct_ManufacturerId(), *id);
        // Runs after the record's own fields, so a packet value wins over them: "p_price" replaces
        // the price set above.
        if (!AAdditional.trimmed().isEmpty())
            SetAdditionalFields(AConnection, model, *description, AAdditional);
        // Has to follow every step that can set the name, the packet's "pd_name" included.
        if (isNew)
            description->TakeNameAsNewMetaTitle();

        // Read before posting, because PostNewProduct ends with Cancel and the model is then no
        // longer on this product.
        const QVariant id = model.Id();
        if (isNew)
            PostNewProduct(model);
        else
            model.Post();
        // Reached only when posting raised no exception, so listeners are not told of a product
        // that was not written.
        PubSubEntityChange()->Publish(TEntityChanges{kEntityChangeProducts});
        return {id.isNull() ? AExisting : id.toInt(), isNew ? US_Added : US_Modified};
    }

    // The model's script for a new product runs the rows of the other
    // tables first; on a store without transactions a refused product row
    // (another writer took the id meanwhile) would leave them behind under
    // an id that is not this product's, the other writer's. So the product
    // row goes first, by itself, and the rest only once it was written.
    static void PostNewProduct(TModelEditDataProduct& AModel)
    {
        // Splits the pending changes in two without altering the order inside either part. Only an
        // insert into the product table itself counts as the product's row.
        const QList<TDataChangeItem> changes = AModel.GetChanges();
        QList<TDataChangeItem> row;
        QList<TDataChangeItem> rest;
        for (const TDataChangeItem& item : changes)
            (item.Table == AModel.ci().tnProduct() && item.Kind == TUpdateKind::ukInsert ? row
                                                                                         : rest)
                .append(item);
        // Without its own row the other rows would belong to no product, so this stops before
        // anything is written.
        if (row.isEmpty())
            throw EPluginError(QStringLiteral("The new product has no row to write"));
        // An exception from this call skips the second Apply, which is what keeps the related rows
        // from being written under a refused id.
        AModel.Applier().Apply(row);
        if (!rest.isEmpty())
            AModel.Applier().Apply(rest);
        // Applying the items by hand goes round the model's own Post, so the model has to be told
        // what was written. Cancel then only ends the editing; the rows are already in the
        // database.
        AModel.NotifyChangesPosted(changes);
        AModel.Cancel();
    }

    // The first record of the packet: "p_<column>" is a column of the
    // product, "pd_<column>" one of its description in the current language;
    // a name that is neither a column of its table nor a field of the model
    // is left out.
    void SetAdditionalFields(TTbConnection& AConnection, TModelEditDataProduct& AModel,
        TModelEditDataProductLang& ADescription, const QString& AXml)
    {
        // A failure in here is logged and goes no further, so the product is still saved. Fields
        // set before the failure keep their new values.
        try {
            TMemDataSet packet;
            LoadClientDataSetFromXml(packet, AXml);
            if (!packet.isOpen() || packet.isEmpty())
                return;
            packet.first();
            const QString key = AModel.ci().fnProduct_ProductId();
            for (int i = 0; i < packet.fieldCount(); ++i) {
                const TDataField& field = packet.field(i);
                const QString name = field.fieldName();
                TSharedModelEditDataBase* target = nullptr;
                QString table;
                QString column;
                // The prefix picks the model, the table and the column: "p_sku" means sku in
                // product, "pd_meta_title" means meta_title in product_description. Names with
                // neither prefix are skipped.
                if (name.startsWith(QLatin1String("pd_"))) {
                    target = &ADescription;
                    table = QStringLiteral("product_description");
                    column = name.mid(3);
                } else if (name.startsWith(QLatin1String("p_"))) {
                    target = &AModel;
                    table = QStringLiteral("product");
                    column = name.mid(2);
                } else {
                    continue;
                }
                // The product id and the description's language say which rows are being edited,
                // so a packet may not change them. The plain comparisons come first, so that the
                // column list is queried only for a name that passes them.
                if (column.isEmpty() || column == key
                    || (target == &ADescription && column == QLatin1String("language_id"))
                    || !Columns(AConnection, table).contains(column)
                    || target->GetField(column) == nullptr)
                    continue;
                target->SetFieldValue(column, packet.currentValue(i));
            }
        } catch (const std::exception& E) {
            LogException(E, QStringLiteral("ProceedAdditionalFields"));
        }
    }

    std::unique_ptr<TModelEditDataProduct> FModel;
    // A QPointer because it must become null by itself when the dictionary is destroyed; DropModel
    // relies on that.
    QPointer<TOCConnectionInfo> FModelInfo;
    // A member rather than a local, since the model is given its address.
    TIntList FLinkedCategories;
    bool FManufacturersLoaded = false;
    QHash<QString, int> FManufacturers;
    QHash<QString, QStringList> FColumns;
};

// ---- The marketplace product feed -------------------------------------------------------------

// The product columns the feed's template names itself, or leaves out.
const QStringList& FeedOwnColumns()
{
    // ProductsData adds each product column not listed here to the query, so a name added to this
    // list disappears from the extra columns. The comparison is case-sensitive.
    static const QStringList columns{QStringLiteral("product_id"), QStringLiteral("name"),
        QStringLiteral("status"), QStringLiteral("sku"), QStringLiteral("upc"),
        QStringLiteral("weight"), QStringLiteral("length"), QStringLiteral("width"),
        QStringLiteral("height"), QStringLiteral("quantity"), QStringLiteral("image"),
        QStringLiteral("description"), QStringLiteral("price"), QStringLiteral("manufacturer_id"),
        QStringLiteral("stock_status_id"), QStringLiteral("weight_class_id"),
        QStringLiteral("length_class_id"), QStringLiteral("date_added"),
        QStringLiteral("date_modified"), QStringLiteral("sort_order"), QStringLiteral("viewed"),
        QStringLiteral("tax_class_id")};
    return columns;
}

// One column for the main image and eleven for further ones.
constexpr int kFeedImageColumns = 12;

class TTillbayPluginsEbay final : public TTbInterfacedObject<ITillbayPluginsEbay> {
public:
    // The language argument is ignored; the feed uses the program's current language. The flags
    // are compared with 0 because a true VARIANT_BOOL is -1, not 1.
    HRESULT GetProductsData(VARIANT_BOOL AOnlyFields, BSTR /*LangID*/, BSTR AIDList,
        VARIANT_BOOL AOnlyInStock, VARIANT_BOOL AOnlyWithPositiveQuantity, BSTR* Result) override
    {
        return Guard([&] {
            Out(Result,
                ProductsData(AOnlyFields != 0, FromBstr(AIDList), AOnlyInStock != 0,
                    AOnlyWithPositiveQuantity != 0)
                    .toStdU16String());
        });
    }
    HRESULT GetProductsIDFieldName(BSTR* Result) override
    {
        return Guard([&] { Out(Result, u"product_id"); });
    }
    // Returns "name=value" lines parted by CR LF. The store address loses its trailing slashes,
    // while the image base needs one before the folder. With the folder "/shop/", the image base
    // is therefore the store address followed by "/shop/image". Without a current profile the
    // store address is empty.
    HRESULT GetAdditionalMacroList(BSTR* Result) override
    {
        return Guard([&] {
            const TConfigItem* profile = ManagerSettings().CurrentConfigItem();
            QString store = profile ? profile->StoreUrl() : QString();
            QString base = store;
            while (store.endsWith(u'/'))
                store.chop(1);
            if (!base.endsWith(u'/'))
                base += u'/';
            QString folder = GetConstants().GetFTPSuffix();
            while (folder.startsWith(u'/'))
                folder.remove(0, 1);
            Out(Result,
                (QStringLiteral("store_base_url=") + store + QStringLiteral("\r\nimages_base_url=")
                    + base + folder + QStringLiteral("image"))
                    .toStdU16String());
        });
    }
    HRESULT GetCurrentConnectionName(BSTR* Result) override
    {
        return Guard([&] {
            const TConfigItem* profile = ManagerSettings().CurrentConfigItem();
            Out(Result, (profile ? profile->Name() : QString()).toStdU16String());
        });
    }
    HRESULT GetProdToCatIDRelations(BSTR ACatIDList, BSTR* Result) override
    {
        return Guard([&] {
            TTbConnection& connection = MainConnection();
            // A list without any id gives an empty condition, which would break the WHERE clause;
            // "(1 = 0)" keeps the query valid and returns no rows.
            QString condition =
                BuildIdListCondition(FromBstr(ACatIDList), QStringLiteral("category_id"), true);
            if (condition.isEmpty())
                condition = QStringLiteral("(1 = 0)");
            // The grouping gives one row per product, even when it is in several of the listed
            // categories.
            TTillbayPluginsSupportUtils utils(connection, nullptr, connection.Prefix());
            Out(Result,
                utils
                    .GetDataFromDataBase(
                        QStringLiteral("SELECT product_id AS prod_id, category_id AS cat_id FROM "
                                       "/*PREFIX*/product_to_category WHERE %1 GROUP BY product_id "
                                       "ORDER BY product_id;")
                            .arg(condition))
                    .toStdU16String());
        });
    }
    HRESULT GetSelectedProductsIDList(BSTR* Result) override
    {
        return Guard([&] {
            // The callback may be unset, which counts as no selection. An empty selection is
            // returned as "-1", so the add-on gets a list with an entry in it.
            QString ids;
            const TAddonWindowSide& side = AddonWindowSide();
            if (side.SelectedProductsIDList)
                ids = side.SelectedProductsIDList();
            Out(Result, (ids.isEmpty() ? QStringLiteral("-1") : ids).toStdU16String());
        });
    }

private:
    // Builds the feed query by filling the markers of the template, then runs it and lets
    // FillFeedRows finish the rows. The text may be the user's edited copy, and language, extra
    // columns and filter reach the query only where it still has their markers.
    static QString ProductsData(
        bool AOnlyFields, const QString& AIDList, bool AOnlyInStock, bool AOnlyPositive)
    {
        TTbConnection& connection = MainConnection();
        QString sql = GetPluginSqlTemplate(QStringLiteral("ExportProductsEbaySQL"));
        if (sql.trimmed().isEmpty())
            throw EPluginError(
                QStringLiteral("The SQL template \"ExportProductsEbaySQL\" is missing"));
        sql.replace(QStringLiteral("%d"), QString::number(GetCurrentLanguageId()));
        // Each extra column is followed by a comma, so the marker must stand before another
        // column: model and ean become "p.`model`, p.`ean`, ". With no extra columns the marker
        // just vanishes.
        QStringList extra;
        for (const QString& column : TableColumns(connection, QStringLiteral("product")))
            if (!FeedOwnColumns().contains(column))
                extra.append(QStringLiteral("p.") + TMySqlConnection::quoteIdentifier(column));
        sql.replace(QStringLiteral("/*ADDIT_FIELDS*/"),
            extra.isEmpty() ? QString() : extra.join(QStringLiteral(", ")) + QStringLiteral(", "));
        // The conditions are collected first, so that WHERE appears only if there is one. Products
        // in stock with a positive quantity give "WHERE (p.status = 1) AND (p.quantity > 0)".
        QStringList parts;
        if (!AOnlyFields) {
            if (!AIDList.trimmed().isEmpty()) {
                const QString ids =
                    BuildIdListCondition(AIDList, QStringLiteral("p.product_id"), true);
                // A list that names no product selects none, never all.
                parts.append(ids.isEmpty() ? QStringLiteral("(1 = 0)") : ids);
            }
            if (AOnlyInStock)
                parts.append(QStringLiteral("(p.status = 1)"));
            if (AOnlyPositive)
                parts.append(QStringLiteral("(p.quantity > 0)"));
        }
        sql.replace(QStringLiteral("/*FILTER*/"),
            parts.isEmpty() ? QString()
                            : QStringLiteral("WHERE ") + parts.join(QStringLiteral(" AND ")));
        // Gives the columns without any row. The line break keeps the clause effective when the
        // template ends with a "--" comment.
        if (AOnlyFields)
            sql += QStringLiteral("\nLIMIT 0");
        TTillbayPluginsSupportUtils utils(connection, nullptr, connection.Prefix());
        return utils.GetDataFromDataBase(
            sql, false, [&](TMemDataSet& AData) { FillFeedRows(connection, AData); });
    }

    // Names and descriptions as typed, the picture addresses of the main
    // image and of the further images in their order.
    static void FillFeedRows(TTbConnection& AConnection, TMemDataSet& AData)
    {
        // A query for the fields alone ends here, without asking for pictures.
        if (AData.isEmpty())
            return;
        // A template need not select all of these columns; a missing one is null and is skipped
        // below.
        TDataField* id = AData.findField(u"product_id");
        TDataField* name = AData.findField(u"products_name");
        TDataField* description = AData.findField(u"products_description");
        QList<TDataField*> images;
        for (int i = 1; i <= kFeedImageColumns; ++i)
            images.append(AData.findField(QStringLiteral("products_image_url_%1").arg(i)));
        // Further pictures by product id. The pictures of all rows are fetched with one query, and
        // since it is ordered, appending keeps each product's pictures in sort order.
        QHash<int, QStringList> further;
        if (id) {
            TIntList ids;
            for (qsizetype row = 0; row < AData.recordCount(); ++row)
                ids.Add(AData.value(row, id->index()).toInt());
            const QString condition =
                BuildIdListCondition(ids.ToStringUnsorded(), QStringLiteral("product_id"), true);
            if (!condition.isEmpty()) {
                const auto result = AConnection.Connection().query(
                    QStringLiteral("SELECT product_id, image FROM %1 WHERE %2 ORDER BY product_id, "
                                   "sort_order, product_image_id")
                        .arg(TableOf(AConnection, QStringLiteral("product_image")), condition));
                // Blank picture entries are dropped here, so they do not use up one of the feed's
                // columns.
                for (qsizetype row = 0; row < result->rowCount(); ++row)
                    if (!result->text(row, 1).trimmed().isEmpty())
                        further[result->value(row, 0).toInt()].append(result->text(row, 1));
            }
        }
        for (AData.first(); !AData.eof(); AData.next()) {
            AData.edit();
            if (name)
                name->setValue(DecodeHtmlEntities(name->asString()));
            if (description)
                description->setValue(DecodeHtmlEntities(description->asString()));
            if (images.first())
                images.first()->setValue(GetStoreImageUrl(images.first()->asString()));
            // value() gives an empty list for a product without further pictures, which clears its
            // picture columns.
            const QStringList own = id ? further.value(id->asString().toInt()) : QStringList();
            // Index 0 is the main image, so the first further picture goes to
            // products_image_url_2. Three pictures fill columns 2 to 4 and leave 5 to 12 empty;
            // from the twelfth on they are left out.
            for (int i = 1; i < kFeedImageColumns; ++i)
                if (images.at(i))
                    images.at(i)->setValue(
                        i - 1 < own.size() ? GetStoreImageUrl(own.at(i - 1)) : QString());
            AData.post();
        }
        // The loop ends behind the last row, so the data set is put back to its start for whoever
        // reads it next.
        AData.first();
    }
};

}  // namespace

void AddProductUpdateClasses(TServedClassList& AList)
{
    // One class implements both interfaces, so both class ids share this factory. The cast by way
    // of ITillbayDataUpdate settles which base supplies the IUnknown pointer.
    const TAddonClassFactory update = [] {
        return static_cast<IUnknown*>(static_cast<ITillbayDataUpdate*>(new TTillbayDataUpdate));
    };
    AList.emplace_back(CLSID_TillbayDataUpdate, update);
    AList.emplace_back(CLSID_TillbayDataUpdate2, update);
    AList.emplace_back(CLSID_TillbayPluginsEbay, [] {
        return static_cast<IUnknown*>(static_cast<ITillbayPluginsEbay*>(new TTillbayPluginsEbay));
    });
}

}  // namespace tb
