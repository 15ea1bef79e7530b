/*
 * Exports products portion by portion, with one container for each source of columns and the main
 * container holding the product rows the others are matched to. ExecuteExport reads the schema and
 * fills FContext before the base run starts, because the containers hold a reference to that
 * context and read the separator, store URL and image mode from it. During the run
 * PrepareContainers adds the key columns and OpenContainer picks the query for each container.
 * Texts are decoded on their way to a cell. A value that holds the separator is reported through
 * the context's callback to the model, which limits the warnings per field.
 */
#include "importexport/products/engine/ModelProductsExport.h"

#include "db/TbConnection.h"
#include "foundation/Exception.h"
#include "foundation/LogFacade.h"
#include "model/ShopHelpers.h"
#include "model/ShopText.h"
#include "platform/mysql/MySqlConnection.h"
#include "platform/mysql/MySqlResult.h"
#include "settings/ConfigItem.h"

#include <QtCore/QUrl>

#include <algorithm>

namespace tb {

namespace {

const QString kImageField = QStringLiteral("image");

// The typed text of a stored value; image paths are names of files, kept.
void DecodeText(const QString& AFieldName, QString& AText)
{
    // Only a text with an ampersand can hold something to decode, so the others are spared the
    // call.
    if (AFieldName != kImageField && AText.contains(QLatin1Char('&')))
        AText = DecodeShopText(AText);
}

// DecodeText on UTF-8: ARaw, or the decoded bytes in AScratch.
void DecodeRawText(const QString& AFieldName, QByteArrayView& ARaw, QByteArray& AScratch)
{
    if (AFieldName == kImageField || !ARaw.contains('&'))
        return;
    // The decoder appends, so the scratch has to be emptied first. Resizing keeps its memory for
    // the next cell.
    AScratch.resize(0);
    AppendDecodedShopTextUtf8(ARaw, AScratch);
    // From here on the view points into the scratch, so it holds only until the next cell is
    // decoded with the same scratch.
    ARaw = AScratch;
}

// The web address of a shop image under the store URL: the URL's path
// joined with the shop folder, "image/" and the image's path.
QString FullImageUrl(const TProductExportContext& AContext, const QString& AImage)
{
    // Without a store URL there is no address to build: the path as stored.
    if (AImage.trimmed().isEmpty() || AContext.StoreUrl.trimmed().isEmpty())
        return AImage;
    // Slashes are evened out at each joint, so none is doubled or missing. A URL path "/shop",
    // folder "/oc" and image "/data/a.jpg" give "/shop/oc/image/data/a.jpg"; an empty folder adds
    // nothing, not even a slash.
    QUrl url(AContext.StoreUrl);
    QString path = url.path();
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    QString folder = AContext.ShopFolder;
    while (folder.startsWith(QLatin1Char('/')))
        folder.remove(0, 1);
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    QString image = AImage;
    while (image.startsWith(QLatin1Char('/')))
        image.remove(0, 1);
    url.setPath(path + folder + QStringLiteral("image/") + image);
    // The path was set in its plain form and is encoded once here, so a blank in a file name comes
    // out as %20.
    return url.toString(QUrl::FullyEncoded);
}

}  // namespace

// --- containers --------------------------------------------------------------

class TModelProductsExport::TMainContainer : public TExportDataSetContainer {
public:
    // The context is held by reference, so values ExecuteExport sets later are seen without
    // building the containers anew. It has to outlive the container.
    TMainContainer(const TRegionalDataConverter* AConverter, const TProductExportContext& AContext)
        : TExportDataSetContainer(AConverter, nullptr), FContext(AContext)
    {
        SetRawTextPasses(true);
    }

protected:
    void AfterGetValue(const QString& AFieldName, QString& AText) override
    {
        if (AFieldName == kImageField && FContext.ImageExportMethodIsFull)
            AText = FullImageUrl(FContext, AText);
        else
            DecodeText(AFieldName, AText);
    }
    bool AfterGetRawValue(const QString& AFieldName, QByteArrayView& ARaw) override
    {
        // The full address is built only in AfterGetValue, so the raw form is refused for such a
        // cell. For the other cells both ways have to give the same text.
        if (AFieldName == kImageField && FContext.ImageExportMethodIsFull)
            return false;
        DecodeRawText(AFieldName, ARaw, FScratch);
        return true;
    }

private:
    const TProductExportContext& FContext;
    QByteArray FScratch;
};

// A container of shop texts, handed out as typed (decoded).
template <typename TBase> class TDecodedTextContainer : public TBase {
public:
    TDecodedTextContainer(
        const TRegionalDataConverter* AConverter, TExportCustomContainer* AMainContainer)
        : TBase(AConverter, AMainContainer)
    {
        // The base depends on the template parameter, so without "this->" the compiler would not
        // look for the method there.
        this->SetRawTextPasses(true);
    }

protected:
    void AfterGetValue(const QString& AFieldName, QString& AText) override
    {
        DecodeText(AFieldName, AText);
    }
    bool AfterGetRawValue(const QString& AFieldName, QByteArrayView& ARaw) override
    {
        DecodeRawText(AFieldName, ARaw, FScratch);
        return true;
    }

private:
    // The view handed out by AfterGetRawValue may point into this buffer, so each container has
    // its own and one container's cell cannot overwrite another's.
    QByteArray FScratch;
};

// One row by the main row's key.
class TModelProductsExport::TTextContainer
    : public TDecodedTextContainer<TExportAdditionalDataSetContainer> {
public:
    using TDecodedTextContainer::TDecodedTextContainer;
};

// One row by the main row's key and the language.
class TModelProductsExport::TLanguageTextContainer
    : public TDecodedTextContainer<TExportMultiLanguageDataSetContainer> {
public:
    using TDecodedTextContainer::TDecodedTextContainer;
};

// Several rows per product; a value that holds the separator is reported.
class TModelProductsExport::TMultiValueContainer : public TExportMultiValueDataSetContainer {
public:
    TMultiValueContainer(const TRegionalDataConverter* AConverter,
        TExportCustomContainer* AMainContainer, const TProductExportContext& AContext,
        bool AImages = false)
        : TExportMultiValueDataSetContainer(AConverter, AMainContainer), FContext(AContext),
          FImages(AImages)
    {
        // The import reads the cells of one product back entry by entry.
        SetKeepEmptyItems(true);
    }

protected:
    void AfterGetItemValue(const QString& AFieldName, QString& AText, int ALanguageID) override
    {
        if (FImages && AFieldName == kImageField && FContext.ImageExportMethodIsFull) {
            AText = FullImageUrl(FContext, AText);
            return;
        }
        // Decoding comes first so that the check sees the text as the cell will hold it. With ";"
        // as the separator, the semicolon that ends an encoded character would otherwise be
        // reported for nothing.
        DecodeText(AFieldName, AText);
        CheckSeparator(AFieldName, AText, ALanguageID);
    }
    void CheckSeparator(const QString& AFieldName, const QString& AText, int ALanguageID)
    {
        // Every text contains the empty string, so an empty separator is ruled out first;
        // otherwise each value would be reported.
        if (!FContext.Separator.isEmpty() && AText.contains(FContext.Separator)
            && FContext.OnSeparatorInValue)
            FContext.OnSeparatorInValue(
                this, AFieldName, ALanguageID, MainContainer()->CurrentID());
    }

    const TProductExportContext& FContext;

private:
    // Set for the container of the product_image rows only; elsewhere in this class an image
    // column is not turned into a web address.
    bool FImages;
};

// The product's categories, each as its path of names in the language.
class TModelProductsExport::TCategoryContainer : public TMultiValueContainer {
public:
    using TMultiValueContainer::TMultiValueContainer;

    void SetConnection(TTbConnection* AConnection) { FConnection = AConnection; }
    // The names and the paths are read again on the next miss.
    void ResetCache()
    {
        FNames.clear();
        FPaths.clear();
        FNamesRead = false;
    }

protected:
    // A single separator joins the names within one path, so the paths themselves need a doubled
    // one: with "|" a cell reads "Electronics|Phones||Gifts" for two categories.
    QString GetSeparator() const override { return FContext.Separator + FContext.Separator; }
    void DataOpened() override
    {
        TMultiValueContainer::DataOpened();
        // Read here, on the export's thread, never while the cells are
        // written (the next portion may be reading on the connection then).
        if (!FNamesRead && GetRecordCount() > 0)
            ReadNames();
    }
    void AfterGetItemValue(const QString& AFieldName, QString& AText, int ALanguageID) override
    {
        (void)AFieldName;
        // The cell holds a category id whichever field was asked for, and the path replaces it.
        // Text that is not a number becomes 0, which gives an empty path.
        AText = CategoryPath(AText.toLongLong(), ALanguageID);
    }

private:
    struct TCategoryName {
        QString Name;
        qint64 ParentID = 0;
    };
    // The same key serves the names and the finished paths: category 12 in language 1 is "12_1".
    static QString NameKey(qint64 ACategoryID, int ALanguageID)
    {
        return QString::number(ACategoryID) + QLatin1Char('_') + QString::number(ALanguageID);
    }
    void ReadNames()
    {
        // Set before the query, so a read without a connection or one that failed is not tried
        // again for each cell; ResetCache allows the next attempt.
        FNamesRead = true;
        if (FConnection == nullptr)
            return;
        // The names of all categories are read at once, since a path may lead through parents that
        // no product of the portion is in.
        std::unique_ptr<TMySqlResult> rows =
            FConnection->Connection().query(FConnection->NormalizeSQLTableNames(QStringLiteral(
                "SELECT cd.category_id, cd.language_id, cd.name, c.parent_id FROM "
                "/*PREFIX*/category_description AS cd LEFT JOIN /*PREFIX*/category AS c ON "
                "(c.category_id = cd.category_id)")));
        // Names are decoded while they are stored, so both the paths and the search for the
        // separator work on the text as typed.
        for (qsizetype row = 0; row < rows->rowCount(); ++row)
            FNames.insert(NameKey(rows->text(row, 0).toLongLong(), rows->text(row, 1).toInt()),
                TCategoryName{DecodeShopText(rows->text(row, 2)), rows->text(row, 3).toLongLong()});
    }
    QString CategoryPath(qint64 ACategoryID, int ALanguageID)
    {
        const QString key = NameKey(ACategoryID, ALanguageID);
        auto cached = FPaths.constFind(key);
        if (cached != FPaths.constEnd()) {
            // Every product in such a category is listed, not the first alone.
            if (cached->HoldsSeparator)
                ReportSeparator(ALanguageID);
            return cached->Path;
        }
        if (!FNamesRead)
            ReadNames();
        QString path;
        bool holdsSeparator = false;
        QSet<qint64> onPath;
        qint64 id = ACategoryID;
        // The walk goes from the category up to the root, whose parent is 0, and puts each name in
        // front. Category 12 "Phones" under category 5 "Electronics" gives "Phones" first and then
        // "Electronics|Phones".
        while (id > 0) {
            if (onPath.contains(id)) {
                // A parent loop in the shop's data: the path found so far.
                if (FContext.OnWarning)
                    FContext.OnWarning(
                        QStringLiteral("The parents of category %1 lead back to category %2; "
                                       "its path ends there: %3")
                            .arg(ACategoryID)
                            .arg(id)
                            .arg(path));
                break;
            }
            onPath.insert(id);
            auto name = FNames.constFind(NameKey(id, ALanguageID));
            // A category without a name in this language ends the walk; the path keeps the names
            // found below it and is empty when the category itself has none.
            if (name == FNames.constEnd())
                break;
            if (!FContext.Separator.isEmpty() && name->Name.contains(FContext.Separator))
                holdsSeparator = true;
            path = path.isEmpty() ? name->Name : name->Name + FContext.Separator + path;
            id = name->ParentID;
        }
        // Empty and cut-off paths are kept as well, so a parent loop is walked only once per
        // category and language until the cache is reset. The flag is stored with the path because
        // the warning names a product, and later products have to be reported too.
        FPaths.insert(key, TCategoryPath{path, holdsSeparator});
        if (holdsSeparator)
            ReportSeparator(ALanguageID);
        return path;
    }
    void ReportSeparator(int ALanguageID)
    {
        // The model looks for the column's label by this field name and this container, so the
        // name has to match the one in the field list.
        if (FContext.OnSeparatorInValue)
            FContext.OnSeparatorInValue(
                this, QStringLiteral("category_id"), ALanguageID, MainContainer()->CurrentID());
    }

    TTbConnection* FConnection = nullptr;
    bool FNamesRead = false;
    QHash<QString, TCategoryName> FNames;
    struct TCategoryPath {
        QString Path;
        bool HoldsSeparator = false;
    };
    QHash<QString, TCategoryPath> FPaths;
};

// The product's attributes of a language: group, name and text of the same
// rows in the same order.
class TModelProductsExport::TAttributeContainer : public TMultiValueContainer {
public:
    using TMultiValueContainer::TMultiValueContainer;

    QString GetValue(const QString& AFieldName, int ALanguageID) override
    {
        // The group and name columns carry the language id, as OpenContainer gives them such
        // aliases: "name" in language 2 is read from name2. The text needs no suffix, because each
        // product_attribute row belongs to one language.
        QString column;
        if (AFieldName == QLatin1String("attribute_group"))
            column = QStringLiteral("attribute_group") + QString::number(ALanguageID);
        else if (AFieldName == QLatin1String("name"))
            column = QStringLiteral("name") + QString::number(ALanguageID);
        else if (AFieldName == QLatin1String("text"))
            column = QStringLiteral("text");
        // Any other field has no column in the query and gives an empty cell.
        if (column.isEmpty())
            return {};
        try {
            return TMultiValueContainer::GetValue(column, ALanguageID);
        } catch (const std::exception& e) {
            LogException(e, QStringLiteral("TAttributeContainer.GetValue"));
            return {};
        }
    }
};

// The product's options: one entry per option value, or per option without
// values, in every option cell, so the entries line up across the columns.
class TModelProductsExport::TOptionValueContainer : public TMultiValueContainer {
public:
    using TMultiValueContainer::TMultiValueContainer;

    // The look-ups of the next rows opened: their product option values by
    // this filter, the options and option values they name.
    void SetLookupSource(TTbConnection* AConnection, const QString& AProductFilter)
    {
        // Nothing is read yet: DataOpened does that with the connection and filter kept here. They
        // therefore have to be set before GetData is called for the portion.
        FLookupConnection = AConnection;
        FLookupFilter = AProductFilter;
    }
    void ReadLookups(TTbConnection& AConnection, const QString& AProductFilter)
    {
        // The row numbers in FValuesByOption point into FValues, so the old look-ups are dropped
        // together before new rows are read.
        ClearLookups();
        // Option ids are gathered from the product options and, further down, from their value
        // rows too, because Entry looks an option up by the id in the value row.
        QSet<QString> optionIDs;
        const int optionColumn = ColumnIndex(QStringLiteral("option_id"));
        for (int row = 0; row < GetRecordCount(); ++row)
            optionIDs.insert(CellText(row, optionColumn));
        FValues = AConnection.Connection().query(
            AConnection.NormalizeSQLTableNames(QStringLiteral(
                "SELECT product_option_value_id, product_option_id, option_id, option_value_id, "
                "quantity, subtract, price, price_prefix, points, points_prefix, weight, "
                "weight_prefix FROM /*PREFIX*/product_option_value%1 "
                "ORDER BY product_option_value_id")
                                                   .arg(AProductFilter)));
        const int poColumn = FValues->fieldIndex(u"product_option_id");
        const int valueColumn = FValues->fieldIndex(u"option_value_id");
        QSet<QString> valueIDs;
        for (qsizetype row = 0; row < FValues->rowCount(); ++row) {
            // The rows come ordered by product_option_value_id and are appended in that order, so
            // every column lists a product option's values in the same sequence.
            FValuesByOption[FValues->text(row, poColumn)].append(int(row));
            valueIDs.insert(FValues->text(row, valueColumn));
            optionIDs.insert(FValues->text(row, FValues->fieldIndex(u"option_id")));
        }
        ReadNamed(AConnection,
            QStringLiteral("SELECT o.option_id, o.type, o.sort_order, d.language_id, d.name FROM "
                           "`/*PREFIX*/option` o LEFT JOIN /*PREFIX*/option_description d ON "
                           "d.option_id = o.option_id WHERE o.option_id IN (%1)"),
            optionIDs, FOptions);
        ReadNamed(AConnection,
            QStringLiteral("SELECT v.option_value_id, v.option_id, v.image, v.sort_order, "
                           "d.language_id, d.name FROM /*PREFIX*/option_value v LEFT JOIN "
                           "/*PREFIX*/option_value_description d ON d.option_value_id = "
                           "v.option_value_id WHERE v.option_value_id IN (%1)"),
            valueIDs, FOptionValues);
    }
    void Clear() override
    {
        TMultiValueContainer::Clear();
        ClearLookups();
    }

    QString GetValue(const QString& AFieldName, int ALanguageID) override
    {
        QStringList entries;
        try {
            // The field name is resolved once for the whole cell; the loops below then only pick
            // rows.
            const TSource source = SourceOf(AFieldName, ALanguageID);
            const qint64 product = MainContainer()->CurrentID();
            const int poColumn = ColumnIndex(QStringLiteral("product_option_id"));
            const int optionColumn = ColumnIndex(QStringLiteral("option_id"));
            // This index is for a column of the product_option row itself, so it is used only
            // where the source is ProductOption.
            const int ownColumn = ColumnIndex(source.Column);
            for (int row : FProductRows.value(product)) {
                const QList<int> values = FValuesByOption.value(CellText(row, poColumn));
                // FormatCell is given only a column, so the current row has to be set before it is
                // called here or in Entry.
                FRow = row;
                // An option without values still takes one place in each column, empty where the
                // field belongs to a value. A product with one option of two values and one option
                // of none gets three entries in every option cell.
                if (values.isEmpty()) {
                    if (source.Kind == TKind::ProductOption)
                        entries.append(Checked(AFieldName, FormatCell(ownColumn), ALanguageID));
                    else if (source.Kind == TKind::Option)
                        entries.append(Checked(AFieldName,
                            FOptions.value(CellText(row, optionColumn)).value(source.Column),
                            ALanguageID));
                    else
                        entries.append(QString());
                    continue;
                }
                for (int value : values)
                    entries.append(
                        Checked(AFieldName, Entry(source, ownColumn, value), ALanguageID));
            }
        } catch (const std::exception& e) {
            LogException(e, QStringLiteral("TOptionValueContainer.GetValue"));
        }
        return entries.join(FContext.Separator);
    }

protected:
    void DataOpened() override
    {
        TMultiValueContainer::DataOpened();
        FProductRows.clear();
        const int productColumn = ColumnIndex(QStringLiteral("product_id"));
        // The row numbers are grouped by product once, so GetValue need not search the portion for
        // each cell. Without a product_id column the grouping stays empty.
        for (int row = 0; productColumn >= 0 && row < GetRecordCount(); ++row)
            FProductRows[CellText(row, productColumn).toLongLong()].append(row);
        // On the export's thread, with the rows in place (a portion read
        // ahead opens here, not on the fetch thread).
        if (FLookupConnection != nullptr)
            ReadLookups(*FLookupConnection, FLookupFilter);
    }

private:
    // Says which rows a cell is taken from: the product_option row, the named options, the named
    // option values, or the product_option_value row.
    enum class TKind { ProductOption, Option, OptionValue, ProductOptionValue };
    struct TSource {
        TKind Kind;
        QString Column;
    };
    using TNamedRows = QHash<QString, QHash<QString, QString>>;

    TSource SourceOf(const QString& AFieldName, int ALanguageID) const
    {
        const QString language = QString::number(ALanguageID);
        // The column has to be spelled as ReadNamed stores it, "name" followed by the language id.
        if (AFieldName == QLatin1String("option_name"))
            return {TKind::Option, QStringLiteral("name") + language};
        if (AFieldName == QLatin1String("option_sort_order"))
            return {TKind::Option, QStringLiteral("sort_order")};
        if (AFieldName == QLatin1String("type"))
            return {TKind::Option, QStringLiteral("type")};
        // The column's name is not fixed: ExecuteExport takes it from the schema it has read.
        if (AFieldName == QLatin1String("option_value"))
            return {TKind::ProductOption, FContext.ProductOptionValueColumn};
        if (AFieldName == QLatin1String("required"))
            return {TKind::ProductOption, QStringLiteral("required")};
        if (AFieldName == QLatin1String("value_name"))
            return {TKind::OptionValue, QStringLiteral("name") + language};
        if (AFieldName == QLatin1String("value_sort_order"))
            return {TKind::OptionValue, QStringLiteral("sort_order")};
        if (AFieldName == kImageField)
            return {TKind::OptionValue, QStringLiteral("image")};
        // Any field not named above is taken as a column of product_option_value, such as quantity
        // or price_prefix. A new field from another table needs its own case before this line.
        return {TKind::ProductOptionValue, AFieldName};
    }

    // The entry of one product option value (the product option is current).
    QString Entry(const TSource& ASource, int AOwnColumn, int AValueRow) const
    {
        switch (ASource.Kind) {
        case TKind::ProductOption:
            // The value belongs to the product option, so it is repeated for each of its values to
            // keep the columns in line.
            return FormatCell(AOwnColumn);
        case TKind::ProductOptionValue: {
            QString text = FormatExportCell(
                *FValues, AValueRow, FValues->fieldIndex(ASource.Column), *RegionalDataConverter());
            return text;
        }
        case TKind::Option:
            // The option is found by the id in the value row, not by the one in the product_option
            // row. An id that was not read gives an empty text.
            return FOptions.value(FValues->text(AValueRow, FValues->fieldIndex(u"option_id")))
                .value(ASource.Column);
        case TKind::OptionValue:
            return FOptionValues
                .value(FValues->text(AValueRow, FValues->fieldIndex(u"option_value_id")))
                .value(ASource.Column);
        }
        return {};
    }

    QString Checked(const QString& AFieldName, QString AText, int ALanguageID)
    {
        DecodeText(AFieldName, AText);
        CheckSeparator(AFieldName, AText, ALanguageID);
        return AText;
    }

    // Rows of a look-up by their first column: every other column by name,
    // "name" per language as "name" + language id.
    void ReadNamed(TTbConnection& AConnection, const QString& ASQL, const QSet<QString>& AIDs,
        TNamedRows& ARows)
    {
        QStringList ids;
        // Empty ids are skipped, and the others pass through a number, so the list holds nothing
        // but integers.
        for (const QString& id : AIDs)
            if (!id.isEmpty())
                ids.append(QString::number(id.toLongLong()));
        // An empty IN list is a syntax error in MySQL, and without ids there is nothing to look
        // up.
        if (ids.isEmpty())
            return;
        std::unique_ptr<TMySqlResult> rows = AConnection.Connection().query(
            AConnection.NormalizeSQLTableNames(ASQL.arg(ids.join(QLatin1Char(',')))));
        const int language = rows->fieldIndex(u"language_id");
        const int name = rows->fieldIndex(u"name");
        for (qsizetype row = 0; row < rows->rowCount(); ++row) {
            // The join gives one row per language, so an id comes back several times. Its plain
            // columns are written again with the same values, while each row adds a name of its
            // own, such as name1 and then name2.
            QHash<QString, QString>& values = ARows[rows->text(row, 0)];
            for (int column = 1; column < rows->columnCount(); ++column)
                if (column != language && column != name)
                    values.insert(rows->fields().at(column).name,
                        FormatExportCell(*rows, row, column, *RegionalDataConverter()));
            // An option without any description still comes back from the LEFT JOIN, with no
            // language; it then has its other columns but no name.
            if (language >= 0 && name >= 0 && !rows->isNull(row, language))
                values.insert(QStringLiteral("name") + rows->text(row, language),
                    DecodeShopText(rows->text(row, name)));
        }
    }

    void ClearLookups()
    {
        FValues.reset();
        FValuesByOption.clear();
        FOptions.clear();
        FOptionValues.clear();
    }

    TTbConnection* FLookupConnection = nullptr;
    QString FLookupFilter;
    QHash<qint64, QList<int>> FProductRows;
    std::unique_ptr<TMySqlResult> FValues;  // product option values of the portion
    QHash<QString, QList<int>> FValuesByOption;  // product option id -> value rows
    TNamedRows FOptions;  // option id -> type, sort order, names
    TNamedRows FOptionValues;  // option value id -> option, image, sort order, names
};

// --- the model ---------------------------------------------------------------

TModelProductsExport::TModelProductsExport()
{
    // The containers get plain pointers to the converter and to the main container, so the main
    // one is made first and both have to live as long as the containers are used.
    const TRegionalDataConverter* converter = FRegionalDataConverter.get();
    FMain = std::make_unique<TMainContainer>(converter, FContext);
    TExportCustomContainer* main = FMain.get();
    FMainDataContainer = main;
    FDescription = std::make_unique<TLanguageTextContainer>(converter, main);
    FAttribute = std::make_unique<TAttributeContainer>(converter, main, FContext);
    FAttribute->SetLanguageRelated(true);
    FOptionValue = std::make_unique<TOptionValueContainer>(converter, main, FContext);
    FImages = std::make_unique<TMultiValueContainer>(converter, main, FContext, true);
    FStockStatus = std::make_unique<TLanguageTextContainer>(converter, main);
    FLengthClass = std::make_unique<TLanguageTextContainer>(converter, main);
    FWeightClass = std::make_unique<TLanguageTextContainer>(converter, main);
    FManufacturer = std::make_unique<TTextContainer>(converter, main);
    FTaxClass = std::make_unique<TTextContainer>(converter, main);
    FStores = std::make_unique<TMultiValueContainer>(converter, main, FContext);
    FSpecialPrice = std::make_unique<TMultiValueContainer>(converter, main, FContext);
    FCategories = std::make_unique<TCategoryContainer>(converter, main, FContext);
    FSEOKeyWords = std::make_unique<TTextContainer>(converter, main);

    FContainerByTable.insert(QStringLiteral("product"), main);
    FContainerByTable.insert(QStringLiteral("product_description"), FDescription.get());
    FContainerByTable.insert(QStringLiteral("product_attribute"), FAttribute.get());
    FContainerByTable.insert(QStringLiteral("product_option_value"), FOptionValue.get());
    FContainerByTable.insert(QStringLiteral("product_image"), FImages.get());
    FContainerByTable.insert(QStringLiteral("stock_status"), FStockStatus.get());
    FContainerByTable.insert(QStringLiteral("length_class_description"), FLengthClass.get());
    FContainerByTable.insert(QStringLiteral("weight_class_description"), FWeightClass.get());
    FContainerByTable.insert(QStringLiteral("manufacturer"), FManufacturer.get());
    FContainerByTable.insert(QStringLiteral("tax_class"), FTaxClass.get());
    FContainerByTable.insert(QStringLiteral("store"), FStores.get());
    FContainerByTable.insert(QStringLiteral("product_special"), FSpecialPrice.get());
    // Special prices and the names of their customer groups come from one joined query, so both
    // tables lead to the same container.
    FContainerByTable.insert(QStringLiteral("customer_group_description"), FSpecialPrice.get());
    FContainerByTable.insert(QStringLiteral("product_to_category"), FCategories.get());
    // The field list offers the keyword only where the shop has url_alias.
    FContainerByTable.insert(QStringLiteral("url_alias"), FSEOKeyWords.get());

    // The schema is read when a field list is first asked for and then reused. ExecuteExport
    // clears the flag so that each export sees the shop's present tables and languages.
    FFieldsListClass = [this](bool AForExport) {
        if (!FSchemaRead) {
            FSchema = TProductShopSchema::Read(Connection());
            FSchemaRead = true;
        }
        return std::make_unique<TFieldsListProducts>(AForExport, FSchema);
    };
    // The containers know only the context, so this callback is their way back to the model's
    // warnings.
    FContext.OnSeparatorInValue = [this](TExportCustomContainer* AContainer, const QString& AField,
                                      int ALanguageID, qint64 AID) {
        AddSeparatorWarning(AContainer, AField, ALanguageID, AID);
    };
    FContext.OnWarning = [this](const QString& AText) { AddWarning(AText); };
    FOptions.MultiValueSeparator = QStringLiteral("|");
}

TModelProductsExport::~TModelProductsExport() = default;

void TModelProductsExport::AddWarning(const QString& AText)
{
    // The same text is listed once per export; ExecuteExport empties the set before each run.
    if (FWarned.contains(AText))
        return;
    FWarned.insert(AText);
    FWarnings.append(AText);
}

void TModelProductsExport::AddSeparatorWarning(
    TExportCustomContainer* AContainer, const QString& AField, int ALanguageID, qint64 AID)
{
    QString label = AField;
    for (const QString& candidate : FFields.Labels()) {
        const TExportFieldInfo* info = FFields.Find(candidate);
        // The warning should name the column as the user sees it, so its label is sought by
        // container, field and language. A field without a language, below 0, fits any. When
        // nothing fits, the bare field name is used.
        if (info->Containter == AContainer && info->FieldName == AField
            && (info->LanguageID == ALanguageID || info->LanguageID < 0)) {
            label = candidate;
            break;
        }
    }
    // A product is listed once per field; past the limit a field's products
    // are only counted (a product's values of one field come together).
    TFieldWarnings& field = FFieldWarnings[label];
    // Only the last product is remembered, which is enough because a product's values of one field
    // come together. If product 7 is reported twice and then product 8, the second call is ignored
    // and 8 is handled as a new one. Listed is tested first because LastID means nothing until a
    // product has been listed.
    if (field.Listed > 0 && field.LastID == AID)
        return;
    field.LastID = AID;
    // LastID is already updated at this point, so a product past the limit is also counted once,
    // however many of its values hold the separator.
    if (field.Listed >= kMaxWarningsPerField) {
        ++field.NotListed;
        return;
    }
    ++field.Listed;
    AddWarning(QStringLiteral("Product %1: a value of \"%2\" holds the separator \"%3\" and "
                              "cannot be read back as written.")
                   .arg(AID)
                   .arg(label, FContext.Separator));
}

void TModelProductsExport::AddNotListedWarnings()
{
    // The counts are final only after the last portion, so this runs once at the end of the
    // export. The lines go straight to FWarnings, past the check for repeated texts.
    for (auto field = FFieldWarnings.cbegin(); field != FFieldWarnings.cend(); ++field)
        if (field->NotListed > 0)
            FWarnings.append(QStringLiteral("%1 more products have a value of \"%2\" that holds "
                                            "the separator \"%3\".")
                                 .arg(field->NotListed)
                                 .arg(field.key(), FContext.Separator));
}

TExportResult TModelProductsExport::ExecuteExport()
{
    FWarnings.clear();
    FWarned.clear();
    FFieldWarnings.clear();
    try {
        // Clearing the flag has the field list read the schema again. That has to happen before
        // FSchema is copied into the context below; a failure here is returned as the result's
        // error and the export is not started.
        FSchemaRead = false;
        GetFieldList();
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TModelProductsExport.ExecuteExport"));
        TExportResult result;
        result.Error = ExceptionText(e);
        return result;
    }
    FContext.ImageExportMethodIsFull = FOptions.ImageExportMethod.trimmed() == QLatin1String("1");
    const TConfigItem* profile = Connection().ConfigItem();
    // Without a profile the store URL stays empty, and FullImageUrl then gives the image path as
    // stored, even in full mode.
    FContext.StoreUrl = profile ? profile->StoreUrl() : QString();
    FContext.ShopFolder.clear();
    FContext.Separator =
        FOptions.MultiValueSeparator.isEmpty() ? QStringLiteral("|") : FOptions.MultiValueSeparator;
    FContext.Languages = FSchema.Languages;
    FContext.ProductOptionValueColumn = FSchema.ProductOptionValueColumn;
    // Each container also keeps a separator of its own for joining its entries. It has to equal
    // the one in the context, which the checks and the category paths use; the categories double
    // theirs in GetSeparator.
    for (TMultiValueContainer* container : {static_cast<TMultiValueContainer*>(FImages.get()),
             static_cast<TMultiValueContainer*>(FAttribute.get()),
             static_cast<TMultiValueContainer*>(FOptionValue.get()), FStores.get(),
             FSpecialPrice.get(), static_cast<TMultiValueContainer*>(FCategories.get())})
        container->SetSeparator(FContext.Separator);
    FCategories->SetConnection(&Connection());
    // Names left from an earlier run could be out of date, so the cache is emptied before the
    // export. The second reset, after it, frees the memory.
    FCategories->ResetCache();
    TExportResult result = TModelBaseExport::ExecuteExport();
    FCategories->ResetCache();
    AddNotListedWarnings();
    return result;
}

QString TModelProductsExport::PortionFilter(const QString& AColumn) const
{
    return QStringLiteral(" WHERE %1").arg(PortionSQLCondition(AColumn));
}

QString TModelProductsExport::ChosenLanguagesFilter(TExportCustomContainer& AContainer) const
{
    // Only the rows of the languages the chosen fields name are read.
    QSet<int> languages;
    for (const QString& label : FOptions.FieldList) {
        const TExportFieldInfo* info = FFields.Find(label);
        if (info == nullptr || info->Containter != &AContainer)
            continue;
        // A chosen field without a language may need any row, so the filter is dropped for the
        // whole container.
        if (info->LanguageID < 0)
            return {};
        languages.insert(info->LanguageID);
    }
    if (languages.isEmpty())
        return {};
    // A set has no fixed order; sorting gives the same SQL for the same choice. Languages 2 and 1
    // give " AND language_id IN (1,2)", which has to follow a WHERE.
    QList<int> sorted(languages.cbegin(), languages.cend());
    std::sort(sorted.begin(), sorted.end());
    QStringList ids;
    for (int id : sorted)
        ids.append(QString::number(id));
    return QStringLiteral(" AND language_id IN (%1)").arg(ids.join(QLatin1Char(',')));
}

void TModelProductsExport::PrepareContainers(QHash<TExportCustomContainer*, QStringList>& AFields)
{
    QStringList& main = AFields[FMain.get()];
    // Taking the entry creates it when no product column was chosen. The id is needed regardless,
    // as the other containers find their rows by it.
    main.prepend(QStringLiteral("product_id"));
    const std::pair<TExportCustomContainer*, const char*> keys[] = {
        {FStockStatus.get(), "stock_status_id"},
        {FWeightClass.get(), "weight_class_id"},
        {FLengthClass.get(), "length_class_id"},
        {FManufacturer.get(), "manufacturer_id"},
        {FTaxClass.get(), "tax_class_id"},
    };
    // A foreign key is read only when a field of its table was chosen; without it the main row
    // could not be matched to that table's row.
    for (const auto& [container, key] : keys)
        if (AFields.contains(container))
            main.append(QString::fromLatin1(key));
    // The description query selects just the listed fields, so the two columns that tell its rows
    // apart have to be among them.
    if (AFields.contains(FDescription.get()))
        AFields[FDescription.get()] << QStringLiteral("product_id")
                                    << QStringLiteral("language_id");
}

void TModelProductsExport::OpenContainer(
    TExportCustomContainer& AContainer, const QStringList& AFields)
{
    TTbConnection& connection = Connection();
    const QString fields = AFields.join(QLatin1Char(','));
    const QString filter = PortionFilter();
    const QString productID = QStringLiteral("product_id");
    try {
        if (&AContainer == FMain.get()) {
            FMain->GetData(connection,
                QStringLiteral("SELECT %1 FROM /*PREFIX*/product %2 ORDER BY product_id")
                    .arg(fields, filter),
                productID);
        } else if (&AContainer == FDescription.get()) {
            FDescription->GetData(connection,
                QStringLiteral("SELECT %1 FROM /*PREFIX*/product_description%2%3")
                    .arg(fields, filter, ChosenLanguagesFilter(*FDescription)),
                productID);
        } else if (&AContainer == FImages.get()) {
            // The last sort key settles images with an equal sort_order, so the image cell and a
            // sort order cell list their entries in the same sequence.
            FImages->GetData(connection,
                QStringLiteral("SELECT product_id, %1 FROM /*PREFIX*/product_image%2 "
                               "ORDER BY product_id, sort_order, product_image_id")
                    .arg(fields, filter),
                productID);
        } else if (&AContainer == FAttribute.get()) {
            QString columns =
                QStringLiteral("t.product_id, t.attribute_id, t.language_id, t.text, a.sort_order");
            QString joins = QStringLiteral(
                " LEFT JOIN /*PREFIX*/attribute AS a ON a.attribute_id = t.attribute_id");
            // Each language adds two joins with aliases of its own: for language 2 the query gains
            // ad2.name AS name2 and agd2.name AS attribute_group2. TAttributeContainer::GetValue
            // builds the same names.
            for (const TProductShopSchema::TLanguage& language : FSchema.Languages) {
                const QString l = QString::number(language.ID);
                columns +=
                    QStringLiteral(", ad%1.name AS name%1, agd%1.name AS attribute_group%1").arg(l);
                joins += QStringLiteral(
                    " LEFT JOIN /*PREFIX*/attribute_description AS ad%1 ON ad%1.attribute_id = "
                    "t.attribute_id AND ad%1.language_id = %1"
                    " LEFT JOIN /*PREFIX*/attribute_group_description AS agd%1 ON "
                    "a.attribute_group_id = agd%1.attribute_group_id AND agd%1.language_id = %1")
                             .arg(l);
            }
            // The three texts are filled in by one arg call, so a percent sign in an inserted
            // piece is not taken for another place marker.
            FAttribute->GetData(connection,
                QStringLiteral("SELECT %1 FROM /*PREFIX*/product_attribute AS t%2 WHERE "
                               "%3 ORDER BY t.product_id, a.sort_order, t.attribute_id")
                    .arg(columns, joins, PortionSQLCondition(QStringLiteral("t.product_id"))),
                productID);
        } else if (&AContainer == FOptionValue.get()) {
            // By the portion's own ids: a value row is found by its product
            // option, whatever product id it holds.
            FOptionValue->SetLookupSource(
                &connection, QStringLiteral(" WHERE %1").arg(PortionSQLCondition(productID, true)));
            FOptionValue->GetData(connection,
                QStringLiteral("SELECT * FROM /*PREFIX*/product_option%1 ORDER BY product_id, "
                               "product_option_id")
                    .arg(filter),
                productID);
        } else if (&AContainer == FStockStatus.get()) {
            // This table and the next four are read whole, without the portion's filter, as their
            // rows are matched by a key of their own and not by a product id.
            FStockStatus->GetData(connection,
                QStringLiteral("SELECT * FROM /*PREFIX*/stock_status"),
                QStringLiteral("stock_status_id"));
        } else if (&AContainer == FWeightClass.get()) {
            FWeightClass->GetData(connection,
                QStringLiteral("SELECT * FROM /*PREFIX*/weight_class_description"),
                QStringLiteral("weight_class_id"));
        } else if (&AContainer == FLengthClass.get()) {
            FLengthClass->GetData(connection,
                QStringLiteral("SELECT * FROM /*PREFIX*/length_class_description"),
                QStringLiteral("length_class_id"));
        } else if (&AContainer == FTaxClass.get()) {
            FTaxClass->GetData(connection, QStringLiteral("SELECT * FROM /*PREFIX*/tax_class"),
                QStringLiteral("tax_class_id"));
        } else if (&AContainer == FManufacturer.get()) {
            FManufacturer->GetData(connection,
                QStringLiteral("SELECT * FROM /*PREFIX*/manufacturer"),
                QStringLiteral("manufacturer_id"));
        } else if (&AContainer == FCategories.get()) {
            FCategories->GetData(connection,
                QStringLiteral("SELECT * FROM `/*PREFIX*/product_to_category`%1 "
                               "ORDER BY product_id, category_id")
                    .arg(filter),
                productID);
        } else if (&AContainer == FStores.get()) {
            // Store id 0 is given the fixed name 'Default' instead of one from the store table.
            // The product import knows the default store by that word too, so the cell can be read
            // back.
            FStores->GetData(connection,
                QStringLiteral("SELECT IF(p.store_id = 0, 'Default', s.name) as name, "
                               "p.product_id, p.store_id FROM /*PREFIX*/product_to_store AS p "
                               "LEFT JOIN /*PREFIX*/store AS s ON s.store_id = p.store_id %1 "
                               "ORDER BY p.product_id, p.store_id")
                    .arg(PortionFilter(QStringLiteral("p.product_id"))),
                productID);
        } else if (&AContainer == FSpecialPrice.get()) {
            // The language is a condition of the join, not of the WHERE. A special price whose
            // customer group has no name in that language therefore stays in the export, with the
            // name empty.
            FSpecialPrice->GetData(connection,
                QStringLiteral(
                    "SELECT T.product_special_id, T.product_id, T.customer_group_id, T.priority, "
                    "T.price, T.date_start, T.date_end, T2.name, T2.language_id FROM "
                    "/*PREFIX*/product_special AS T LEFT JOIN "
                    "/*PREFIX*/customer_group_description AS T2 ON T.customer_group_id = "
                    "T2.customer_group_id AND T2.language_id = %1%2 "
                    "ORDER BY T.product_id, T.priority, T.product_special_id")
                    .arg(GetCurrentLanguageId())
                    .arg(PortionFilter(QStringLiteral("T.product_id"))),
                productID);
        } else if (&AContainer == FSEOKeyWords.get()) {
            // The portion's queries as stored, so that the index on query is used.
            QStringList queries;
            queries.reserve(PortionIDs().size());
            for (qint64 id : PortionIDs())
                queries.append(QStringLiteral("'product_id=%1'").arg(id));
            // A portion without ids still needs something between the brackets, as MySQL rejects
            // an empty IN list.
            if (queries.isEmpty())
                queries.append(QStringLiteral("''"));
            // The id is cut out of the stored query: in "product_id=42" the equals sign is at
            // position 11, so the text from 12 on gives 42 and the first 10 characters give
            // "product_id".
            FSEOKeyWords->GetData(connection,
                QStringLiteral(
                    "SELECT ua. `query`, ua. `keyword`, CAST(SUBSTR(ua. `query`, LOCATE('=', "
                    "ua. `query`) + 1) AS DECIMAL(11)) AS product_id, SUBSTR(ua. `query`, 1, "
                    "LOCATE('=', ua. `query`) - 1) AS LIDField FROM /*PREFIX*/url_alias AS ua "
                    "WHERE ua. `query` IN (%1)")
                    .arg(queries.join(QLatin1Char(','))),
                productID);
        }
    } catch (const std::exception& e) {
        // The export must not write a file with holes: it fails, the earlier
        // file stays.
        LogException(e, QStringLiteral("TModelProductsExport.CreateDataContainer"));
        throw;
    }
}

void TModelProductsExport::ClearMainContainer()
{
    TModelBaseExport::ClearMainContainer();
    // The main container is in this map too, and the one of the special prices is there under two
    // names, so Clear has to bear being called again on an emptied container.
    for (TExportCustomContainer* container : FContainerByTable)
        container->Clear();
}

bool TModelProductsExport::CanFetchAhead()
{
    return !Connection().IsBridgeEnabled();
}

QString TModelProductsExport::GetAllIDsCountSQL()
{
    // The count covers the same rows GetIDsAboveSQL walks through. A condition added to one query
    // has to be added to the other, or the total would not fit the products exported.
    return QStringLiteral("SELECT COUNT(*) FROM /*PREFIX*/product");
}

QString TModelProductsExport::GetIDsAboveSQL(qint64 AAboveID, int ACount)
{
    // Each portion starts above a given id instead of at an offset, so gaps do no harm. With ids
    // 1, 2, 5 and 9 and a count of 2, asking above 0 gives 1 and 2, and asking above 2 gives 5 and
    // 9. The ORDER BY is what makes the last id a valid starting point for the next call.
    return QStringLiteral("SELECT product_id FROM /*PREFIX*/product WHERE product_id > %1 "
                          "ORDER BY product_id LIMIT %2")
        .arg(AAboveID)
        .arg(ACount);
}

}  // namespace tb
