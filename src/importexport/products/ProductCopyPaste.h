#pragma once
// Copy and paste of products through the clipboard, on the engine of
// importexport/ModelCopyPaste.h:
// - TCopyPasteInfosOpencart: the products' description for the engine (the
//   "PRODUCT" node, the `product` table, the twelve child tables that may
//   travel along, the clipboard type), filled from the connection;
// - TModelCopyDataProduct: the product's columns (without date_added,
//   date_modified, viewed; the main image only with product_image), its
//   descriptions per language (without meta_keyword) and the rows of the
//   chosen child tables;
// - TModelPasteDataProduct: every product element as a new product through
//   the product edit model, with its child rows, its categories and the
//   categories chosen in the category tree. Image values are taken only as
//   names in the shop's image folder, never as local files to upload.
//
// Thread: main thread.

#include "foundation/IntList.h"
#include "importexport/ModelCopyPaste.h"

#include <QtCore/QHash>

namespace tb {

class TModelEditDataProduct;
class TOCConnectionInfo;

// The clipboard type of a products document: the MIME form of the format
// name ProductsClipboardFormat() (app/Constants.h).
QString ProductsClipboardMimeType();

class TCopyPasteInfosOpencart {
public:
    // The products' description for that shop connection (table names
    // follow its schema).
    static TSharedCopyPasteInfo ProductCopyPasteInfo(const TOCConnectionInfo& ACi);
};

class TModelCopyDataProduct : public TSharedModelCopyDataBase {
public:
    explicit TModelCopyDataProduct(QObject* AOwner);
    ~TModelCopyDataProduct() override;

    TSharedCopyPasteInfo CopyPasteInfo() const override;

protected:
    std::unique_ptr<TSharedModelGetDataBase> CreateModelGetData() override;
    void PrepareCopyModel(const TIntList& AIdList) override;
    void WriteDataNode(int AId, TXmlNode& ANode) override;

private:
    // The rows of a child table of the copied products in the database's
    // text form, by product id.
    struct TChildRows {
        QStringList columns;
        QHash<int, QList<QStringList>> rows;
    };
    void InitData(const TIntList& AIdList);
    TChildRows ReadRows(const QString& ATable, const QStringList& AColumns, const QString& AOrderBy,
        const TIntList& AIdList) const;
    void FillRecordNode(int AId, TXmlNode& ANode);
    // Row elements "Id" + the value of AIdColumn with the other columns.
    void WriteRows(
        const TChildRows& ARows, int AId, const QString& AIdColumn, TXmlNode& ANode) const;

    TOCConnectionInfo& ci() const;

    QHash<QString, TChildRows> FRows;  // by table name
    TChildRows FValues;  // the option values, by product
};

class TModelPasteDataProduct : public TSharedModelPasteDataBase {
public:
    explicit TModelPasteDataProduct(QObject* AOwner);
    ~TModelPasteDataProduct() override;

    // The categories chosen in the category tree: every pasted product is
    // put into them too.
    void SetLinkedIdList(const TIntList& AIds) { FLinkedIds = AIds; }

    TSharedCopyPasteInfo GetCopyPasteInfo() const override;

protected:
    std::unique_ptr<TSharedModelEditDataBase> CreateModelEditData() override;
    void PasteRecord(const TXmlNode& ARecordNode) override;
    void PasteDataNode(const TXmlNode& ADataNode) override;
    bool IsLinkColumn(TSharedModelEditDataBase& AModel, const QString& AColumn) const override;
    bool AcceptValue(TSharedModelEditDataBase& AModel, const QString& AColumn,
        const QString& AValue, QString& AReason) const override;

private:
    TModelEditDataProduct& Product() const;
    TOCConnectionInfo& ci() const;
    void PasteProduct(const TXmlNode& ANode);
    void PasteAttributes(const TXmlNode& ANode);
    void PasteRows(TSharedModelEditDataBase& AModel, const TXmlNode& ANode);
    void PasteOptions(const TXmlNode& ANode);
    void PasteRewards(const TXmlNode& ANode);
    void PasteLayouts(const TXmlNode& ANode);
    // The rows of a secondary model whose id a child names: assigned.
    void PasteAssigned(TSharedModelEditDataBase& AModel, const TXmlNode& ANode);

    TIntList FLinkedIds;
};

}  // namespace tb
