/*
 * Hands the shop's products to an add-on as one data packet and writes what comes back through the
 * shop's edit models. A write-back's packet is parsed at once into an updater, which waits in one
 * shared list; whoever runs it, the timer or the forced finish, takes it off that list first, so
 * it runs once. Features go another way: BeginUpdate makes a writer, the calls after it collect
 * rows product by product, and EndUpdate posts the last product. Both ways watch the shop's
 * dictionary and the product model through QPointer, since those go when the connection does.
 * Column definitions and picture files from the add-on pass their own checks before they reach the
 * database or the image server.
 */
#include "plugins/served/CatalogBridge.h"
#include "plugins/served/CatalogBridgePictures.h"

#include "app/DataRelatedMethods.h"
#include "db/ConnectionSetup.h"
#include "db/DatabaseInfo.h"
#include "db/PluginsSupportUtils.h"
#include "db/TbConnection.h"
#include "foundation/DataFolder.h"
#include "foundation/ExecuteWithDelay.h"
#include "foundation/Log.h"
#include "foundation/LogFacade.h"
#include "foundation/PathUtils.h"
#include "foundation/PubSubEntityChange.h"
#include "foundation/ServiceInterfaces.h"
#include "foundation/SharedTexts.h"
#include "foundation/TextUtils.h"
#include "model/EntityChangeKinds.h"
#include "model/OCConnectionInfo.h"
#include "model/ShopText.h"
#include "platform/dataset/DataPacketXml.h"
#include "plugins/PluginHost.h"
#include "plugins/TbPlugin.h"
#include "plugins/served/PluginSqlTemplates.h"
#include "plugins/served/ServedClasses.h"
#include "plugins/served/ServedShop.h"
#include "settings/ConfigItem.h"
#include "shopmodel/ImageTransfer.h"
#include "shopmodel/ModelEditDataManufacturer.h"
#include "shopmodel/ModelEditDataProduct.h"
#include "transfer/FTPTaskManager.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtCore/QRegularExpression>

#include <unistd.h>

#include <list>

namespace tb {

namespace catalogbridge {

using namespace addon;

namespace {

// Prefix of the method names under which the bridge writes to the log.
const QString kBridge = QStringLiteral("TTillbayPluginsICEcatBridge");
// The products one read gives at most (the template's limit).
constexpr qint64 kMaxCatalogProducts = 30000;
// The information icon of a message.
constexpr quint32 kInformationMessage = 0x40;

QString Text(BSTR AText)
{
    return FromBstr(AText);
}

std::u16string U16(const QString& AText)
{
    return AText.toStdU16String();
}

// The texts of the write-back (the windows' string constants of these names).
QString GeneralText(const char* AName)
{
    // The %d places are left in the text: the count is filled in by OnUpdateProducts, the progress
    // text is handed on with them.
    if (qstrcmp(AName, "cvUpdatingProductsFromIcecat") == 0)
        return QStringLiteral("Updating products from IceCat (Product %d of %d)");
    if (qstrcmp(AName, "cvIceCatProductsUpdatedCount") == 0)
        return QStringLiteral("%d product(s) updated from IceCat.");
    return {};
}

// Asked for anew at the start of a read, a write-back or a feature run, because another connection
// may have become the main one in between.
TTbConnection& MainConnection()
{
    return ServedMainConnection();
}

// The models below are made over the shop's dictionary (ServedShopInfo) and
// are its children: a run's dictionary goes with its connection and takes
// them along, so they are held by a QPointer and freed only while they live.
template <class T> void FreeShopModel(QPointer<T>& AModel)
{
    // The pointer is null once the dictionary has deleted the model as its child, and deleting
    // null does nothing; so freeing twice, or after the connection closed, has no effect.
    delete AModel.data();
    AModel = nullptr;
}

// The dictionary went (its connection closed, or another one is the main
// connection now) while writes were under way.
[[noreturn]] void ThrowShopGone()
{
    // In a write-back this ends the whole run; in the feature writer it reaches the add-on as the
    // error status of its call.
    throw EPluginError(
        QStringLiteral("The store connection was closed or changed since the writes began"));
}

// The plain name, as the dictionary knows it; it has to be quoted before it goes into a statement.
QString ProductTable(TTbConnection& AConnection)
{
    return AConnection.Prefix() + QStringLiteral("product");
}

// The product table's columns, read again from the server.
TTableInfos* RefreshedProductColumns(TOCConnectionInfo& AInfo, TTbConnection& AConnection)
{
    // The refresh has to come before the lookup, otherwise a column added a moment ago would still
    // count as missing.
    AInfo.dbi()->RefreshTableInfo(ProductTable(AConnection));
    TTableInfos* table = AInfo.dbi()->GetTable(ProductTable(AConnection));
    if (!table)
        throw EPluginError(QStringLiteral("The shop has no product table"));
    return table;
}

// --- Additional product columns ---------------------------------------------------------------

// "name=definition" lines: the extra select columns ("p.`name`, " each), the
// missing ones added to the product table first.
QString AdditionalFields(const QString& AList, TOCConnectionInfo& AInfo, TTbConnection& AConnection)
{
    // Each line is handled on its own: the name is checked against the live table, the column is
    // added if need be, and the select piece is appended last, so a column that could not be added
    // never gets into the select.
    const QString method = kBridge + QStringLiteral(".GetAdditionalFields");
    QString fields;
    static const QRegularExpression lineBreak(QStringLiteral("[\r\n]+"));
    for (const QString& line : AList.split(lineBreak, Qt::SkipEmptyParts)) {
        // Split at the first equals sign, so a later one, as in a default text, stays in the
        // definition. A line without one is a bare name and takes the default type below.
        const qsizetype equals = line.indexOf(u'=');
        const QString name = (equals < 0 ? line : line.left(equals)).trimmed().toLower();
        const QString definition = equals < 0 ? QString() : line.mid(equals + 1).trimmed();
        if (name.isEmpty())
            continue;
        // The error of one line is logged and costs just that column; the lines after it are still
        // handled.
        try {
            TTableInfos* columns = RefreshedProductColumns(AInfo, AConnection);
            if (!columns->FieldExist(name)) {
                // For example "EAN2=INT NOT NULL DEFAULT 0" adds the column `ean2` as INT NOT NULL
                // DEFAULT 0 and yields "p.`ean2`, "; a line with "EAN2" alone would make it
                // VARCHAR(64).
                const QString type = definition.isEmpty()
                    ? QStringLiteral("VARCHAR(64) NOT NULL DEFAULT ''")
                    : AllowedCatalogColumnType(name, definition);
                // An empty type means the definition was refused; the throw lands in the catch of
                // this same line, so the table stays as it was.
                if (type.isEmpty())
                    throw EPluginError(
                        QStringLiteral("The definition \"%1\" of the column \"%2\" is not allowed")
                            .arg(definition, name));
                // The type is the rebuilt text of AllowedCatalogColumnType, not the add-on's own
                // wording, and both identifiers are quoted.
                AConnection.ExecuteSQL(QStringLiteral("ALTER TABLE %1 ADD %2 %3")
                                           .arg(BackQuoteIdentifier(ProductTable(AConnection)),
                                               BackQuoteIdentifier(name), type));
                // Reads the columns once more, so that the dictionary knows the new one for later
                // users too.
                RefreshedProductColumns(AInfo, AConnection);
            }
            // The piece ends with a comma, so the joined text fits only where another select
            // column follows it.
            fields += QStringLiteral("p.") + BackQuoteIdentifier(name) + QStringLiteral(", ");
        } catch (const std::exception& E) {
            WriteLog(ExceptionText(E), method);
        }
    }
    return fields;
}

// Fills the template's places in turn (language, extra columns, filter), warns when there are more
// products than one read gives, and then reads. Asking for products can therefore change the
// product table, as missing extra columns are added on the way.
QString StoreProducts(const QString& AAdditFields, bool ASelectedOnly)
{
    TTbConnection& connection = MainConnection();
    TOCConnectionInfo& info = ServedShopInfo(connection);
    QString sql = GetPluginSqlTemplate(QStringLiteral("ICProductsSQL"));
    // Done before the extra columns go in, so a "%d" within one of their names is not taken for
    // the language.
    sql.replace(QStringLiteral("%d"), QString::number(info.CurrentLanguageId()));
    const QString extra = AdditionalFields(AAdditFields, info, connection);
    // With no extra columns the marker stays, and the server reads it as a plain SQL comment.
    if (!extra.isEmpty())
        sql.replace(QStringLiteral("/*ADDIT_FIELDS*/"), extra);
    QString filter;
    const TAddonWindowSide& side = AddonWindowSide();
    // With products 3 and 7 selected the filter is "WHERE (p.product_id in (3,7))". When nothing
    // is selected, or the program has no windows to select in, the filter stays empty and the read
    // covers the whole catalogue.
    if (ASelectedOnly && side.CatalogSelectedProductIds) {
        QStringList ids;
        for (int id : side.CatalogSelectedProductIds())
            ids << QString::number(id);
        if (!ids.isEmpty())
            filter = QStringLiteral("WHERE (p.product_id in (%1))").arg(ids.join(u','));
    }
    sql.replace(QStringLiteral("/*FILTER*/"), filter);
    // The count serves the warning alone: if it fails, that is logged and the products are read
    // all the same.
    try {
        const qint64 count =
            connection
                .GetSQLResult(ExpandPrefixMacro(
                    QStringLiteral("SELECT COUNT(*) FROM /*PREFIX*/product AS p ") + filter,
                    connection.Prefix()))
                .toLongLong();
        // Exactly 30000 products give no warning, 30001 do; the read goes on in both cases.
        if (count > kMaxCatalogProducts) {
            if (const auto utils = CommonUtilsMethods())
                utils->ShowStdMessage_1(
                    SharedCV(QStringLiteral("cvIceCatMaxProdWarning")), kInformationMessage);
        }
    } catch (const std::exception& E) {
        WriteLog(ExceptionText(E), kBridge + QStringLiteral(".GetStoreProducts1()"));
    }
    TTillbayPluginsSupportUtils utils(connection, nullptr, connection.Prefix());
    // The names as the shop's admin shows them: the write-back stores what
    // comes back in the shop's form again, so a stored "&amp;" handed out as
    // it stands would come back as "&amp;amp;".
    const auto decodeNames = [](TMemDataSet& AData) {
        // The fields are looked up once before the loop, and one the packet lacks is left out.
        QList<TDataField*> names;
        for (const char16_t* name : {u"Product", u"Manufacturer"})
            if (TDataField* field = AData.findField(name))
                names << field;
        for (AData.first(); !AData.eof(); AData.next()) {
            AData.edit();
            // A NULL name stays NULL instead of becoming an empty text.
            for (TDataField* field : names)
                if (!field->isNull())
                    field->setValue(DecodeShopText(field->asString()));
            AData.post();
        }
    };
    return utils.GetDataFromDataBase(sql, false, decodeNames);
}

// --- The write-back ---------------------------------------------------------------------------

struct TCatalogRecord {
    QHash<QString, QString> values;  // by the packet's field name, lower case
    // A field the packet lacks and a field that is null both give an empty text.
    QString Value(const char* AName) const { return values.value(QString::fromLatin1(AName)); }
    // Just "1", with or without blanks around it, switches a part on; "true", "0" or a missing
    // field leaves it off.
    bool Flag(const char* AName) const { return Value(AName).trimmed() == u"1"; }
};

// One write-back from packet to shop. The constructor only parses, so it needs no connection;
// OnUpdateProducts looks up the shop when its turn comes and writes record by record; the
// destructor tells the rest of the program that products changed. An object is meant for one run,
// as that run narrows FColumns to the columns the table has.
class TIceCatProductUpdater {
public:
    // The packet's records; throws for a text that is no packet.
    explicit TIceCatProductUpdater(const QString& AText);
    ~TIceCatProductUpdater();
    void OnUpdateProducts();

private:
    // True when the product's row, description or pictures were written.
    bool WriteProduct(const TCatalogRecord& ARecord, int AId);
    // The id of the manufacturer of that name, ignoring case; one the shop lacks is created on the
    // spot.
    int ManufacturerId(const QString& AName);
    // On true AImageName is the name to store with the product. On false the reason is already in
    // the log and the caller leaves the picture out.
    bool UploadPicture(const QString& AFile, QString& AImageName);
    // Each row is an image name and its sort order; there must be at least one row.
    void WriteGallery(int AId, const QList<std::pair<QString, int>>& ARows);

    QList<TCatalogRecord> FRecords;
    QStringList FColumns;  // the packet's fields that are not required, lower case
    // Null until the run begins, then the connection that was the main one at that moment.
    TTbConnection* FConnection = nullptr;
    QPointer<TOCConnectionInfo> FInfo;
    QPointer<TModelEditDataProduct> FProduct;
    // Without the transfer queue: the image server of the run's own profile.
    std::unique_ptr<TCatalogPictureUploader> FPictures;
    QHash<QString, int> FManufacturers;  // lower-case name -> id
    int FLanguage = 1;
};

TIceCatProductUpdater::TIceCatProductUpdater(const QString& AText)
{
    TMemDataSet packet;
    LoadClientDataSetFromXml(packet, AText);
    // A packet that did not open leaves no records, and the run then returns before it touches the
    // shop.
    if (!packet.isOpen())
        return;
    const QStringList names = packet.fieldNames();
    for (int i = 0; i < packet.fieldCount(); ++i) {
        // The packet's required flag separates the bridge's own fields from product columns. A
        // field such as "EAN" that is not required is taken as the column "ean", and
        // OnUpdateProducts later drops it if the table has no such column.
        if (!packet.field(i).required())
            FColumns << names.at(i).toLower();
    }
    for (qsizetype row = 0; row < packet.recordCount(); ++row) {
        TCatalogRecord record;
        for (int i = 0; i < packet.fieldCount(); ++i) {
            const QVariant value = packet.valueAt(row, i);
            // Null becomes an empty text here, so from now on the two are written alike.
            record.values.insert(
                names.at(i).toLower(), value.isNull() ? QString() : value.toString());
        }
        FRecords << record;
    }
}

TIceCatProductUpdater::~TIceCatProductUpdater()
{
    // Does nothing after a run that freed the model itself.
    FreeShopModel(FProduct);
    // An exception that leaves a destructor ends the program, so a failing listener is logged
    // here.
    try {
        if (TPubSubEntityChange* changes = PubSubEntityChange())
            changes->PublishNow({kEntityChangeProducts});
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TIceCatProductUpdater.Destroy()"));
    }
}

// Prepares what the records share (known columns, manufacturers by name, one product model, the
// picture route) and then writes the records one at a time. An error within a record is logged and
// the next one follows; an error in the preparation ends the run.
void TIceCatProductUpdater::OnUpdateProducts()
{
    if (FRecords.isEmpty())
        return;
    try {
        // The connection is taken when the write-back runs, not when the packet came in.
        FConnection = &MainConnection();
        FInfo = &ServedShopInfo(*FConnection);
        FLanguage = FInfo->CurrentLanguageId();
        // The packet's own fields name product columns; another one is
        // told once and never written.
        TTableInfos* columns = RefreshedProductColumns(*FInfo, *FConnection);
        QStringList known;
        for (const QString& column : std::as_const(FColumns)) {
            // The key chooses the row to edit and is not itself written.
            if (column == FInfo->fnProduct_ProductId())
                continue;
            if (columns->FieldExist(column))
                known << column;
            else
                WriteLog(
                    QStringLiteral("The field \"%1\" is no column of the product table: skipped")
                        .arg(column),
                    kBridge + QStringLiteral(".OnUpdateProducts()"));
        }
        FColumns = known;
        // The ids and the names come from two queries with the same order, so equal positions
        // belong together; changing the ORDER BY of one alone would give names the wrong ids.
        const QVariantList ids = FConnection->GetSQLResultColumn(ExpandPrefixMacro(
            QStringLiteral("SELECT manufacturer_id FROM `/*PREFIX*/manufacturer` ORDER BY "
                           "manufacturer_id"),
            FConnection->Prefix()));
        const QVariantList names = FConnection->GetSQLResultColumn(ExpandPrefixMacro(
            QStringLiteral("SELECT name FROM `/*PREFIX*/manufacturer` ORDER BY manufacturer_id"),
            FConnection->Prefix()));
        for (qsizetype i = 0; i < ids.size() && i < names.size(); ++i) {
            // The key is the readable name in lower case: a stored "A &amp; B" is found as "a &
            // b", the form ManufacturerId looks up.
            const QString name = DecodeShopText(names.at(i).toString()).trimmed().toLower();
            // When two manufacturers share a name the one with the lowest id is kept, as the rows
            // come in id order.
            if (!FManufacturers.contains(name))
                FManufacturers.insert(name, ids.at(i).toInt());
        }
        FProduct = TSharedModelEditDataBase::CreateModel<TModelEditDataProduct>(FInfo.data());
        // No transfer queue in this run (the task program): the pictures go
        // to the image server of the profile this connection belongs to,
        // which need not be the settings' current one, and each is on the
        // server before its product is written.
        if (!GetFTPTaskManager())
            if (const TConfigItem* profile = FConnection->ConfigItem())
                FPictures = TCatalogPictureUploader::ForProfile(*profile);
        const TAddonWindowSide& side = AddonWindowSide();
        std::function<bool(int)> progress;
        // Without windows the function stays empty, and the loop then runs to its end with nothing
        // to stop it.
        if (side.CatalogWriteBackProgress)
            progress = side.CatalogWriteBackProgress(
                int(FRecords.size()), GeneralText("cvUpdatingProductsFromIcecat"));
        int updated = 0;
        for (qsizetype i = 0; i < FRecords.size(); ++i) {
            // The function gets the record's number counted from 1. False stops the loop; products
            // written up to then stay written and are counted in the closing message.
            if (progress && !progress(int(i + 1)))
                break;
            // Tested for each record and outside the inner try, so a closed connection ends the
            // run instead of logging one error per remaining record.
            if (!FProduct)
                ThrowShopGone();
            const TCatalogRecord& record = FRecords.at(i);
            bool ok = false;
            // An id that is empty, no number or negative skips the record without a word; 0 passes
            // here and is then looked up in the product table like other ids.
            const int id = record.Value("productid").trimmed().toInt(&ok);
            if (!ok || id < 0)
                continue;
            try {
                // Only a product that was really written counts, so the closing number can be
                // lower than the number of records.
                if (WriteProduct(record, id))
                    ++updated;
            } catch (const std::exception& E) {
                LogException(E, kBridge + QStringLiteral(".OnUpdateProducts()"));
                // The same model serves the next record, so the failed product's edit is dropped
                // first. The model may itself have gone with the connection, hence the test.
                if (FProduct)
                    FProduct->Cancel();
            }
        }
        // Destroys the function and what it holds now, before the closing message appears, instead
        // of at the end of the block.
        progress = nullptr;
        FreeShopModel(FProduct);
        FPictures.reset();
        if (updated > 0) {
            if (const auto utils = CommonUtilsMethods())
                utils->ShowAlertMessage(
                    GeneralText("cvIceCatProductsUpdatedCount")
                        .replace(QStringLiteral("%d"), QString::number(updated)),
                    5);
        }
    } catch (const std::exception& E) {
        // The run ends with a log entry and not with a throw, so FinishPendingCatalogWriteBacks
        // can go on to the next waiting write-back.
        LogException(E, QStringLiteral("TIceCatProductUpdater.OnUpdateProducts()"));
        FreeShopModel(FProduct);
    }
}

// Collects the changes of one record in the product model, hands its pictures over, posts the
// model if something changed and replaces the gallery last. Pictures go before the post because
// the stored image name is known only after the upload.
bool TIceCatProductUpdater::WriteProduct(const TCatalogRecord& ARecord, int AId)
{
    const QString method = kBridge + QStringLiteral(".OnUpdateProducts()");
    // The product may have been deleted since the add-on read it; that is logged and is no error.
    if (FConnection
            ->GetSQLResult(ExpandPrefixMacro(
                QStringLiteral("SELECT COUNT(*) FROM `/*PREFIX*/product` WHERE product_id = %1")
                    .arg(AId),
                FConnection->Prefix()))
            .toInt()
        == 0) {
        WriteLog(QStringLiteral("There is no product %1").arg(AId), method);
        return false;
    }
    FProduct->StartEditing(AId, true);
    // Needs both the flag and a name that is not blank: an empty name leaves the product's
    // manufacturer alone instead of creating one without a name.
    if (ARecord.Flag("updatemanufacturer") && !ARecord.Value("manufacturer").trimmed().isEmpty())
        FProduct->SetFieldValue(FInfo->fnProduct_ManufacturerId(),
            ManufacturerId(ARecord.Value("manufacturer").trimmed()));
    // These columns have no flag of their own: each one is set for each record, so an empty value
    // in the packet empties the column.
    for (const QString& column : std::as_const(FColumns))
        FProduct->SetFieldValue(column, ARecord.values.value(column).trimmed());
    TModelEditDataProductLang* description = nullptr;
    // The throw comes before the post, so the caller's Cancel drops the values set so far and
    // nothing of this product's row is stored.
    if (!FProduct->GetLanguageModel(FLanguage, description) || !description)
        throw EPluginError(
            QStringLiteral("The product has no description model of language %1").arg(FLanguage));
    if (ARecord.Flag("updateproduct"))
        description->SetFieldValue(FInfo->fnProductDescription_Name(), ARecord.Value("product"));
    const auto withBreaks = [](QString AText) {
        // Replaces the two characters backslash and n, as the packet's texts carry them, by an
        // HTML line break; real line breaks stay.
        return AText.replace(QStringLiteral("\\n"), QStringLiteral("<br>"));
    };
    // Both texts go into the one description field, so the long one wins when both flags are set,
    // and the short one counts only without it.
    if (ARecord.Flag("updatelongdescr"))
        description->SetFieldValue(
            FInfo->fnProductDescription_Description(), withBreaks(ARecord.Value("longdescr")));
    else if (ARecord.Flag("updateshortdescr"))
        description->SetFieldValue(
            FInfo->fnProductDescription_Description(), withBreaks(ARecord.Value("shortdescr")));
    // If the upload fails, the product keeps the image it has.
    if (ARecord.Flag("updatethumbpic")) {
        QString image;
        if (UploadPicture(ARecord.Value("thumbpic").trimmed(), image))
            FProduct->SetFieldValue(FInfo->fnProduct_Image(), image);
    }
    // Each entry names its own file (the folder of one says nothing of the next).
    QList<std::pair<QString, int>> gallery;
    if (ARecord.Flag("updategallerypic")) {
        const QStringList entries = ARecord.Value("gallerypic").split(u',');
        // The sort order is the place in the list, counted with the entries that drop out: of
        // "/tmp/a.jpg,,/tmp/c.jpg" the first gets 0 and the last 2.
        for (qsizetype i = 0; i < entries.size(); ++i) {
            QString image;
            if (!entries.at(i).trimmed().isEmpty() && UploadPicture(entries.at(i).trimmed(), image))
                gallery.append({image, int(i)});
        }
    }
    bool written = false;
    // A product whose values did not change is not posted, and without gallery rows it is reported
    // as not written.
    if (FProduct->GetModified()) {
        FProduct->Post();
        written = true;
    }
    // An empty list means that no picture was accepted or none was asked for; the old gallery then
    // stays untouched.
    if (!gallery.isEmpty()) {
        WriteGallery(AId, gallery);
        written = true;
    }
    return written;
}

int TIceCatProductUpdater::ManufacturerId(const QString& AName)
{
    // The caller passes a trimmed name, so lowering the case is enough to match the keys made in
    // OnUpdateProducts.
    const auto found = FManufacturers.constFind(AName.toLower());
    if (found != FManufacturers.cend())
        return *found;
    // A model of its own, freed on leaving, so the product being edited in FProduct is not
    // disturbed.
    std::unique_ptr<TModelEditDataManufacturer> manufacturer(
        TSharedModelEditDataBase::CreateModel<TModelEditDataManufacturer>(FInfo.data()));
    manufacturer->Insert(-1);
    manufacturer->SetFieldValue(FInfo->fnManufacturer_Name(), AName);
    // Read before the post but remembered only after it: a post that throws leaves no entry for a
    // manufacturer that was not stored.
    const int id = manufacturer->Id().toInt();
    manufacturer->Post();
    // Later records of the packet find it here, so three products of one new manufacturer create
    // it once.
    FManufacturers.insert(AName.toLower(), id);
    if (TPubSubEntityChange* changes = PubSubEntityChange())
        changes->Publish({kEntityChangeOldManufacturers, kEntityChangeManufacturer});
    return id;
}

// Takes the first route there is: the transfer queue, then the uploader of the run's profile, then
// the shop's picture service. A route that fails is not followed by the next one; the failure is
// logged and the picture left out.
bool TIceCatProductUpdater::UploadPicture(const QString& AFile, QString& AImageName)
{
    const QString method = kBridge + QStringLiteral(".OnUpdateProducts()");
    QString why;
    // The check stands before the routes, so none of them gets a file that was refused.
    if (!IsPublishableCatalogPicture(AFile, why)) {
        WriteLog(why, method);
        return false;
    }
    if (TFTPTaskManager* manager = GetFTPTaskManager()) {
        QString name;
        // The queue's name goes into the database, so one that SafeImageName rejects counts as a
        // failed upload.
        if (manager->UploadImageToFTP(AFile, name) && !SafeImageName(name).isEmpty()) {
            AImageName = name;
            return true;
        }
        WriteLog(
            QStringLiteral("The picture \"%1\" could not be queued for upload").arg(AFile), method);
        return false;
    }
    if (FPictures) {
        QString error;
        switch (FPictures->Upload(AFile, AImageName, error)) {
        case TCatalogPictureUploader::TResult::Uploaded:
            return true;
        // Counts as success, because a file of that name is on the server and the product can
        // refer to it, even though its content need not be that of AFile.
        case TCatalogPictureUploader::TResult::Kept:
            WriteLog(QStringLiteral("The image server has a file \"%1\" already: it is kept and "
                                    "the picture \"%2\" is not uploaded")
                         .arg(AImageName, AFile),
                method);
            return true;
        // Leaves the switch for the log entry below it, which gives the uploader's reason.
        case TCatalogPictureUploader::TResult::Failed:
            break;
        }
        WriteLog(QStringLiteral("The picture \"%1\" could not be uploaded: %2").arg(AFile, error),
            method);
        return false;
    }
    // No transfer queue and no image server: the shop's own picture service,
    // as it serves the run's profile (a local one keeps the pictures in that
    // profile's image folder, not the current one's).
    IImageTransferService* service = ImageTransferService();
    // Owns the service made for the profile until the upload is over, as the plain pointer above
    // is turned to it.
    std::unique_ptr<IImageTransferService> own;
    // Without a profile, or when no service is made for it, the general service is used.
    if (TConfigItem* profile = FConnection->ConfigItem(); service && profile)
        own = service->ForProfile(profile);
    if (own)
        service = own.get();
    QString error;
    if (service && service->UploadImage(AFile, {}, AImageName, error))
        return true;
    WriteLog(error.isEmpty() ? QStringLiteral("The picture \"%1\" could not be uploaded").arg(AFile)
                             : error,
        method);
    return false;
}

// The product's gallery replaced by the rows: the new rows go in first and
// the old ones go after them, all in one transaction where the table has
// them, so that a failed write never leaves the product without pictures.
void TIceCatProductUpdater::WriteGallery(int AId, const QList<std::pair<QString, int>>& ARows)
{
    // The rows must not be empty: the insert would have no values and the delete an empty NOT IN
    // list, which are both invalid SQL. WriteProduct checks this before it calls.
    TTbConnection& connection = *FConnection;
    const QString table = BackQuoteIdentifier(connection.Prefix() + FInfo->tnProductImage());
    // The new ids are given out here, counting up from the next free one, because the delete below
    // needs to know them.
    int next = connection.GetAutoIncrementIdWP(
        FInfo->tnProductImage(), FInfo->fnProductImage_ProductImageId());
    QStringList values;
    QStringList ids;
    for (const auto& [image, position] : ARows) {
        // The image name stands between quotes in the statement, hence the escaping; the other
        // values are numbers.
        values << QStringLiteral("(%1, %2, '%3', %4)")
                      .arg(next)
                      .arg(AId)
                      .arg(EscapeMySQLString(image))
                      .arg(position);
        ids << QString::number(next);
        ++next;
    }
    // Stands before the try: if no transaction could be opened there is nothing to roll back.
    connection.ExecuteSQL(QStringLiteral("START TRANSACTION"));
    try {
        connection.ExecuteSQL(QStringLiteral(
            "INSERT INTO %1 (product_image_id, product_id, image, sort_order) VALUES %2")
                                  .arg(table, values.join(QStringLiteral(", "))));
        // With the new rows 41 and 42 this removes the product's rows whose id is NOT IN (41,42),
        // which are the old ones.
        connection.ExecuteSQL(
            QStringLiteral("DELETE FROM %1 WHERE product_id = %2 AND product_image_id NOT IN (%3)")
                .arg(table)
                .arg(AId)
                .arg(ids.join(u',')));
        connection.ExecuteSQL(QStringLiteral("COMMIT"));
    } catch (...) {
        // A failing rollback is caught and logged by itself, so the throw below still passes on
        // the error that caused it.
        try {
            connection.ExecuteSQL(QStringLiteral("ROLLBACK"));
        } catch (const std::exception& E) {
            LogException(E, kBridge + QStringLiteral(".OnUpdateProducts()"));
        }
        throw;
    }
}

// The write-backs handed in and not yet run, oldest first.
std::list<std::shared_ptr<TIceCatProductUpdater>>& PendingWriteBacks()
{
    // One list for the whole program, created on first use. It is the lasting owner of the waiting
    // updaters, as the timers hold weak pointers.
    static std::list<std::shared_ptr<TIceCatProductUpdater>> pending;
    return pending;
}

// Takes a waiting write-back off the list and runs it; one that is no longer on the list is left
// alone.
void RunWriteBack(const std::shared_ptr<TIceCatProductUpdater>& AUpdater)
{
    auto& pending = PendingWriteBacks();
    const auto found = std::find(pending.begin(), pending.end(), AUpdater);
    if (found == pending.end())
        return;  // run already
    // The copy keeps the updater alive once its entry is gone. AUpdater may refer to that very
    // entry, as it does when FinishPendingCatalogWriteBacks passes the front, so it must not be
    // used after the erase.
    std::shared_ptr<TIceCatProductUpdater> updater = *found;
    // Erased before the run, so a finish asked for while the run is under way does not start the
    // same write-back again.
    pending.erase(found);
    updater->OnUpdateProducts();
}

void UpdateIceCatProducts(const QString& AText)
{
    try {
        // Parsed right away, so a text that is no packet shows up in the log now and nothing is
        // put on the list.
        auto updater = std::make_shared<TIceCatProductUpdater>(AText);
        PendingWriteBacks().push_back(updater);
        // The timer must not own the updater: if the list was finished early the weak pointer
        // finds nothing and the timer does nothing, and the updater's destructor does not have to
        // wait for it.
        std::weak_ptr<TIceCatProductUpdater> weak = updater;
        TExecuteWithDelay::Execute(
            QCoreApplication::instance(),
            [weak] {
                if (const auto updater = weak.lock())
                    RunWriteBack(updater);
            },
            1000);
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TIceCatProductUpdater.UpdateIceCatProducts()"));
    }
}

// --- Features ---------------------------------------------------------------------------------

// The features' writes between BeginUpdate and EndUpdate: the attributes by
// their name in the current language, and the product whose rows are being
// collected (posted when another product comes, and at the end).
class TFeatureWriter {
public:
    // Reads the attribute names once for the whole update, so attributes added to the shop later
    // are not seen until the next BeginUpdate.
    TFeatureWriter()
    {
        TTbConnection& connection = MainConnection();
        FInfo = &ServedShopInfo(connection);
        FLanguage = FInfo->CurrentLanguageId();
        const QString sql = ExpandPrefixMacro(
            QStringLiteral("SELECT a.attribute_id FROM `/*PREFIX*/attribute` a JOIN "
                           "`/*PREFIX*/attribute_description` ad ON ad.attribute_id = "
                           "a.attribute_id AND ad.language_id = %1 ORDER BY a.attribute_id")
                .arg(FLanguage),
            connection.Prefix());
        const QVariantList ids = connection.GetSQLResultColumn(sql);
        // The second query is the first with its select list exchanged, so the join and the order
        // are the same and the positions pair up.
        const QVariantList names = connection.GetSQLResultColumn(QString(sql).replace(
            QStringLiteral("SELECT a.attribute_id"), QStringLiteral("SELECT ad.name")));
        for (qsizetype i = 0; i < ids.size() && i < names.size(); ++i) {
            const QString name = DecodeShopText(names.at(i).toString());
            // Two attributes of one name resolve to the lower id. Unlike the manufacturers' names,
            // these are compared with their case.
            if (!FAttributes.contains(name))
                FAttributes.insert(name, ids.at(i).toInt());
        }
        FProduct = TSharedModelEditDataBase::CreateModel<TModelEditDataProduct>(FInfo.data());
    }
    // Posts what is left when the writer goes without EndUpdate, for instance when the bridge
    // object is released. After a Flush there is nothing left to post.
    ~TFeatureWriter()
    {
        try {
            Flush();
        } catch (const std::exception& E) {
            LogException(E, kBridge + QStringLiteral(".EndUpdate"));
        }
        FreeShopModel(FProduct);
    }
    // Sets the features of one product in its model without posting them. Calls for the same
    // product one after another gather in one edit: calls for 5, 5 and 8 post product 5 when 8
    // arrives.
    void Write(int AProductId, const QString& AValue)
    {
        TMemDataSet packet;
        LoadClientDataSetFromXml(packet, AValue);
        if (!packet.isOpen())
            throw EPluginError(QStringLiteral("The features are no data packet"));
        TDataField* name = packet.findField(u"FeatureName");
        TDataField* value = packet.findField(u"FeatureValue");
        // Both fields have to be there, even in a packet without rows; this is tested before the
        // product being edited is changed.
        if (!name || !value)
            throw EPluginError(QStringLiteral("The features have no FeatureName or FeatureValue"));
        const int nameColumn = int(packet.fieldNames().indexOf(name->fieldName()));
        const int valueColumn = int(packet.fieldNames().indexOf(value->fieldName()));
        if (!FProduct)
            ThrowShopGone();
        if (FCurrent != AProductId) {
            // The product before is posted first. If that throws, the new one is not begun, and
            // the error is reported in the call that brought the new product.
            Flush();
            FProduct->StartEditing(AProductId, true);
            // Set only after the edit has begun, so a StartEditing that throws is tried again by
            // the next call for this product.
            FCurrent = AProductId;
        }
        TModelEditDataProductAttribute& rows = *FProduct->Attribute();
        // The text is kept per language, so the field's name is made for the language read in the
        // constructor.
        const QString textField =
            FInfo->sl()->CreateFieldName(FInfo->fnProductAttribute_Text(), FLanguage);
        for (qsizetype row = 0; row < packet.recordCount(); ++row) {
            const auto found =
                FAttributes.constFind(packet.valueAt(row, nameColumn).toString().trimmed());
            if (found == FAttributes.cend())
                continue;  // no attribute is made for a feature the shop lacks
            // The product's row for this attribute is used again if it has one, otherwise one is
            // inserted. A feature that comes twice in the packet therefore ends with its last
            // value.
            if (!rows.DataSet().Data().locate(
                    FInfo->fnProductAttribute_AttributeId(), QVariantList{*found})) {
                rows.InsertRecord(*found);
                rows.SetFieldValue(FInfo->fnProductAttribute_AttributeId(), *found);
            }
            rows.SetFieldValue(textField, packet.valueAt(row, valueColumn).toString());
        }
    }
    void Flush()
    {
        if (FCurrent < 0)
            return;
        // Reset before the post, so a post that throws is not repeated by the destructor.
        FCurrent = -1;
        if (!FProduct)
            ThrowShopGone();
        if (FProduct->GetModified())
            FProduct->Post();
    }

private:
    QPointer<TOCConnectionInfo> FInfo;
    int FLanguage = 1;
    QHash<QString, int> FAttributes;
    QPointer<TModelEditDataProduct> FProduct;
    // The product being edited, or -1 when there is none.
    int FCurrent = -1;
};

// --- The served objects -----------------------------------------------------------------------

class TTillbayPluginsICEcatBridge final : public TTbInterfacedObject<ITillbayPluginsICEcatBridge2> {
public:
    // Asks the program's own support object for the key. If the object cannot be made or the call
    // fails, the add-on gets an empty key and no error.
    HRESULT GetStoreConnectionKey(BSTR* Result) override
    {
        return Guard([&] {
            QString key;
            try {
                TComPtr<ITillbaySupportUtils6> support;
                if (Succeeded(CreateAddonInstance(CLSID_TillbaySupportUtils6,
                        ITillbaySupportUtils6::kIid, reinterpret_cast<void**>(support.Put())))
                    && support) {
                    TBstr text;
                    if (Succeeded(support->GetStoreConnectionKey(text.Put())))
                        key = QString::fromStdU16String(text.Str());
                }
            } catch (const std::exception& E) {
                LogException(E, kBridge + QStringLiteral(".GetStoreConnectionKey()"));
                key.clear();
            }
            Out(Result, U16(key));
        });
    }
    HRESULT GetStoreProducts(
        BSTR AdditFieldsList, VARIANT_BOOL GetSelectedData, BSTR* Result) override
    {
        // Compared with 0 because a true VARIANT_BOOL is -1, not 1.
        return Guard(
            [&] { Out(Result, U16(StoreProducts(Text(AdditFieldsList), GetSelectedData != 0))); });
    }
    HRESULT GetStoreLanguages(BSTR* Result) override
    {
        // One fixed name whatever languages the shop has; the reads and writes here use the shop's
        // current language.
        return Guard([&] { Out(Result, u"Default"); });
    }
    HRESULT SetICEcatProductsData(BSTR Value) override
    {
        // Returning means that the packet was taken in, not that it was written: the writing
        // follows later, and its errors go to the log.
        return Guard([&] { UpdateIceCatProducts(Text(Value)); });
    }
    HRESULT SetProductFeatures(int32_t aProdID, BSTR aValue, R_Tb_UpdateResult* Result) override
    {
        return Guard([&] {
            if (!Result)
                throw EPluginError(QStringLiteral("Invalid pointer"));
            // The record is filled in before the work starts, so the add-on gets valid strings on
            // each way out from here. By COM custom the caller frees them.
            Result->ProductID = aProdID;
            Result->ProductCode = SysAllocString(std::u16string());
            Result->Message = SysAllocString(std::u16string());
            // Stands for rows collected in the model; they are posted when another product comes
            // or at EndUpdate.
            Result->Status = US_Modified;
            const QString value = Text(aValue);
            // An empty value is no error and needs no BeginUpdate.
            if (value.trimmed().isEmpty())
                return;
            try {
                if (!FFeatures)
                    throw EPluginError(QStringLiteral("BeginUpdate was not called"));
                FFeatures->Write(aProdID, value);
            } catch (const std::exception& E) {
                // An error is told in the record's status and message, so the add-on can go on
                // with its next product.
                LogException(E, kBridge + QStringLiteral(".SetProductFeatures"));
                Result->Status = US_Error;
                // The empty message set above is freed before its pointer is replaced; otherwise
                // it would leak.
                SysFreeString(Result->Message);
                Result->Message = SysAllocString(U16(ExceptionText(E)));
            }
        });
    }
    HRESULT CanUpdateFeatures(VARIANT_BOOL* Result) override
    {
        return Guard([&] { Out(Result, true); });
    }
    HRESULT BeginUpdate() override
    {
        // A second BeginUpdate without an EndUpdate replaces the writer, and the old one posts its
        // last product as it goes.
        return Guard([&] { FFeatures = std::make_unique<TFeatureWriter>(); });
    }
    HRESULT EndUpdate() override
    {
        return Guard([&] {
            // Moved out first, so the update is over even if the post throws, and a second
            // EndUpdate finds nothing to do.
            std::unique_ptr<TFeatureWriter> features = std::move(FFeatures);
            if (features)
                features->Flush();
        });
    }

private:
    std::unique_ptr<TFeatureWriter> FFeatures;
};

class TTillbaySchedulerSupport final : public TTbInterfacedObject<ITillbaySchedulerSupport> {
public:
    HRESULT AddTaskToScheduler(
        BSTR APluginMethod, BSTR AConfiguration, VARIANT_BOOL* Result) override
    {
        return Guard([&] {
            const TAddonWindowSide& side = AddonWindowSide();
            // Without windows there is no dialog: the add-on gets false as the answer, not an
            // error.
            if (!side.CatalogAddTask) {
                WriteLog(QStringLiteral("No task for \"%1\" (\"%2\") is added without windows")
                             .arg(Text(APluginMethod), Text(AConfiguration)),
                    QStringLiteral("TTillbaySchedulerSupport.AddTaskToScheduler"));
                Out(Result, false);
                return;
            }
            Out(Result, side.CatalogAddTask(Text(APluginMethod), Text(AConfiguration)));
        });
    }
};

// --- Column definitions -----------------------------------------------------------------------

QString Unquoted(QString AName)
{
    AName = AName.trimmed();
    // At least two characters, so a lone backquote is not taken for both ends. Inside the quotes a
    // doubled backquote stands for one: `a``b` gives a`b.
    if (AName.size() >= 2 && AName.startsWith(u'`') && AName.endsWith(u'`'))
        AName = AName.mid(1, AName.size() - 2).replace(QStringLiteral("``"), QStringLiteral("`"));
    return AName;
}

}  // namespace

}  // namespace catalogbridge

using namespace addon;

// Takes the definition apart from the front, piece by piece, and builds the result anew from what
// it recognised; a remainder it cannot place refuses the whole. For the name EAN2, "ALTER TABLE %s
// ADD `ean2` varchar(20) default 'x' not null" gives "VARCHAR(20) DEFAULT 'x' NOT NULL".
QString AllowedCatalogColumnType(const QString& AName, const QString& ADefinition)
{
    // The %s is matched as those two characters: the definition comes with its table place
    // unfilled.
    static const QRegularExpression statement(
        QStringLiteral(
            "^\\s*ALTER\\s+TABLE\\s+%s\\s+ADD\\s+(?:COLUMN\\s+)?(`(?:[^`]|``)+`|\\w+)\\s+"),
        QRegularExpression::CaseInsensitiveOption);
    QString rest = ADefinition;
    if (const auto m = statement.match(rest); m.hasMatch()) {
        // A statement that names another column than the one asked for is refused; upper and lower
        // case count as the same.
        if (catalogbridge::Unquoted(m.captured(1)).compare(AName.trimmed(), Qt::CaseInsensitive)
            != 0)
            return {};
        rest = rest.mid(m.capturedEnd());
    }
    // The type has to be followed by a blank or the end, so "INTX" is no INT. INTEGER is accepted
    // and becomes INT, while "INT UNSIGNED" gets past this pattern and is refused in the loop
    // below.
    static const QRegularExpression type(
        QStringLiteral("^\\s*(?:(VARCHAR)\\s*\\(\\s*(\\d{1,3})\\s*\\)|(BIGINT)|(INT)(?:EGER)?"
                       "|(DECIMAL)\\s*\\(\\s*(\\d{1,2})\\s*,\\s*(\\d{1,2})\\s*\\)|(TEXT))"
                       "(?=\\s|$)"),
        QRegularExpression::CaseInsensitiveOption);
    const auto t = type.match(rest);
    if (!t.hasMatch())
        return {};
    QString result;
    if (!t.captured(1).isEmpty()) {
        const int length = t.captured(2).toInt();
        // The pattern lets through 0 to 999, so the range is tested here.
        if (length < 1 || length > 255)
            return {};
        result = QStringLiteral("VARCHAR(%1)").arg(length);
    } else if (!t.captured(3).isEmpty()) {
        result = QStringLiteral("BIGINT");
    } else if (!t.captured(4).isEmpty()) {
        result = QStringLiteral("INT");
    } else if (!t.captured(5).isEmpty()) {
        const int precision = t.captured(6).toInt();
        const int scale = t.captured(7).toInt();
        // MySQL's limits for DECIMAL: at most 65 digits, at most 30 of them after the point, and
        // no more after the point than in total. DECIMAL(15,4) passes, DECIMAL(4,5) does not.
        if (precision < 1 || precision > 65 || scale > 30 || scale > precision)
            return {};
        result = QStringLiteral("DECIMAL(%1,%2)").arg(precision).arg(scale);
    } else {
        result = QStringLiteral("TEXT");
    }
    rest = rest.mid(t.capturedEnd());
    // Then NULL or NOT NULL and a literal default, each once, in either order.
    static const QRegularExpression nullness(QStringLiteral("^\\s+(NOT\\s+NULL|NULL)(?=\\s|$)"),
        QRegularExpression::CaseInsensitiveOption);
    // A literal only: a quoted text without quotes or backslashes inside, so it cannot end before
    // its closing quote, a number, or NULL. An expression or a function call does not match.
    static const QRegularExpression fallback(
        QStringLiteral("^\\s+DEFAULT\\s+('[^'\\\\]*'|-?\\d{1,18}(?:\\.\\d{1,18})?|NULL)(?=\\s|$)"),
        QRegularExpression::CaseInsensitiveOption);
    // With these a second clause of the same kind matches neither branch and refuses the
    // definition.
    bool nullSeen = false;
    bool defaultSeen = false;
    while (!rest.trimmed().isEmpty()) {
        if (const auto n = nullness.match(rest); n.hasMatch() && !nullSeen) {
            nullSeen = true;
            result += n.captured(1).toUpper().contains(QStringLiteral("NOT"))
                ? QStringLiteral(" NOT NULL")
                : QStringLiteral(" NULL");
            rest = rest.mid(n.capturedEnd());
        } else if (const auto d = fallback.match(rest); d.hasMatch() && !defaultSeen) {
            defaultSeen = true;
            const QString literal = d.captured(1);
            // A quoted text keeps its letters as given; only the word NULL is brought to capitals.
            result += QStringLiteral(" DEFAULT ")
                + (literal.compare(QStringLiteral("NULL"), Qt::CaseInsensitive) == 0
                        ? QStringLiteral("NULL")
                        : literal);
            rest = rest.mid(d.capturedEnd());
        } else {
            return {};
        }
    }
    return result;
}

// Goes from the name to the place, the owner and last the content, so a file is opened only when
// the rest is in order.
bool IsPublishableCatalogPicture(const QString& AFile, QString& AWhy)
{
    const QFileInfo info(AFile.trimmed());
    // A relative name would depend on the folder the program happens to run in.
    if (AFile.trimmed().isEmpty() || !info.isAbsolute()) {
        AWhy = QStringLiteral("The picture \"%1\" is no absolute file name: skipped").arg(AFile);
        return false;
    }
    // The link test is needed beside isFile, which follows a link and would answer for its target.
    if (info.isSymLink() || !info.isFile()) {
        AWhy = QStringLiteral("The picture \"%1\" is no regular file: skipped").arg(AFile);
        return false;
    }
    // The canonical path has links in the folders and ".." resolved, so the comparison below works
    // on the file's real place.
    const QString file = info.canonicalFilePath();
    QString dataFolder;
    if (const auto utils = CommonUtilsMethods())
        dataFolder = utils->GetUserAppDataDir();
    // Stands in when the program's methods are not there or name no folder.
    if (dataFolder.trimmed().isEmpty())
        dataFolder = GetUserDataDir(false);
    bool below = false;
    for (const QString& folder : {dataFolder, QDir::tempPath()}) {
        const QString root = QFileInfo(folder).canonicalFilePath();
        // The folders are made canonical too, since the temporary folder may itself be reached
        // through a link; one that does not exist gives an empty path and is passed over. The
        // slash at the end keeps "/tmp" from covering "/tmpx/a.jpg".
        if (!root.isEmpty() && file.startsWith(IncludeTrailingChar(root, u'/')))
            below = true;
    }
    if (!below) {
        AWhy = QStringLiteral("The picture \"%1\" is neither in the data folder nor in the "
                              "temporary folder: skipped")
                   .arg(AFile);
        return false;
    }
    // The temporary folder is usually shared by the users of the machine, so the place alone does
    // not tell whose file it is.
    if (info.ownerId() != ::getuid()) {
        AWhy = QStringLiteral("The picture \"%1\" belongs to another user: skipped").arg(AFile);
        return false;
    }
    QFile content(file);
    // Reads at most 16 MB, which bounds the memory a huge file can take; a file that cannot be
    // opened leaves this empty.
    const QByteArray head =
        content.open(QIODevice::ReadOnly) ? content.read(16 * 1024 * 1024) : QByteArray();
    // One test gets the file's path, the other the bytes read from it; both have to agree.
    if (!IsSupportedImageFile(file) || !IsPictureContent(head, false)) {
        AWhy =
            QStringLiteral("The file \"%1\" is no picture the shop can show: skipped").arg(AFile);
        return false;
    }
    return true;
}

int FinishPendingCatalogWriteBacks()
{
    int run = 0;
    // The list is looked at afresh each time round, so write-backs handed in during a run are done
    // as well. RunWriteBack removes the front entry before it runs it, which is what lets the loop
    // end.
    while (!catalogbridge::PendingWriteBacks().empty()) {
        catalogbridge::RunWriteBack(catalogbridge::PendingWriteBacks().front());
        ++run;
    }
    return run;
}

int PendingCatalogWriteBackCount()
{
    // A write-back that is just running is not counted, as it has already left the list.
    return int(catalogbridge::PendingWriteBacks().size());
}

void AddCatalogBridgeClasses(TServedClassList& AList)
{
    // Both class ids of the bridge share this factory and get the same class. The cast goes
    // through the served interface to choose which IUnknown is handed out.
    const TAddonClassFactory bridge = [] {
        return static_cast<IUnknown*>(static_cast<ITillbayPluginsICEcatBridge2*>(
            new catalogbridge::TTillbayPluginsICEcatBridge));
    };
    AList.emplace_back(CLSID_TillbayPluginsICEcatBridge, bridge);
    AList.emplace_back(CLSID_TillbayPluginsICEcatBridge2, bridge);
    AList.emplace_back(CLSID_TillbaySchedulerSupport, [] {
        return static_cast<IUnknown*>(
            static_cast<ITillbaySchedulerSupport*>(new catalogbridge::TTillbaySchedulerSupport));
    });
}

}  // namespace tb
