#pragma once
// Copy and paste of an entity's records through the clipboard. A copy
// writes the chosen records as one XML document:
//   data / <main node> / Id<record id> / <main data> (one element per field,
//   never the id) and one element per additional data name (filled by the
//   entity's subclass);
// a paste reads such a document back and inserts every record element as a
// new record of the entity's edit model (ids never come from the document).
//
// Any program can write the clipboard, so a paste is guarded: a value goes
// only into a column that the target table has (from the database schema)
// and that is no key column, and only through the edit model (which writes
// it as an escaped literal). Every refused column is recorded once in
// Refusals() and in the log.
//
// Thread: main thread.

#include "foundation/IntList.h"
#include "importexport/XmlNode.h"
#include "model/ConnectionInfoComponent.h"

#include <QtCore/QSet>
#include <QtCore/QStringList>

#include <functional>
#include <memory>

namespace tb {

class TSharedModelEditDataBase;
class TSharedModelGetDataBase;

// What an entity tells the engine about its copies.
struct TSharedCopyPasteInfo {
    QString MainNodeName;  // the element that holds the records
    QString ClipBoardFormat;  // the MIME type of the entity's documents
    QString MainDataName;  // the element of a record's own fields
    QStringList AdditionalDataForCopy;  // related data that may travel along
};

class TModelCopyBase : public TConnectionInfoComponent {
public:
    using TConnectionInfoComponent::TConnectionInfoComponent;

    virtual QString GetClipboardFormat() const = 0;
    // Writes the records under AParentNode ("data").
    virtual void CopyToXml(TXmlNode& AParentNode, const TIntList& AIdList) = 0;

    // The whole document of these records.
    QByteArray CopyToDocument(const TIntList& AIdList);
    // The document onto the clipboard, replacing what it held.
    void CopyEntitiesToClipBoard(const TIntList& AIdList);
};

class TSharedModelCopyDataBase : public TModelCopyBase {
public:
    using TModelCopyBase::TModelCopyBase;
    ~TSharedModelCopyDataBase() override;

    // The names of the additional data to copy; all of them at first.
    QStringList& AdditionalData();

    QString GetClipboardFormat() const override;
    // Errors are logged; the document keeps what was written before.
    void CopyToXml(TXmlNode& AParentNode, const TIntList& AIdList) override;

    // A data name as the options dialog shows it: product_to_category
    // becomes "Product to category".
    static QString GetDataCaption(const QString& ADataName);

    virtual TSharedCopyPasteInfo CopyPasteInfo() const = 0;

protected:
    // The read model the records are read from (owned by this model).
    virtual std::unique_ptr<TSharedModelGetDataBase> CreateModelGetData() = 0;
    // Filters the read model by the ids and adds its id field to the data
    // fields; subclasses add the fields to copy.
    virtual void PrepareCopyModel(const TIntList& AIdList);
    // Fills the main data element with every data field but the id;
    // additional data elements are left to subclasses.
    virtual void WriteDataNode(int AId, TXmlNode& ANode);

    TSharedModelGetDataBase* FModelGetData = nullptr;

private:
    std::unique_ptr<TSharedModelGetDataBase> modelGetData_;
    QStringList FAdditionalData;
    bool additionalDataSet_ = false;
};

class TModelPasteBase : public TConnectionInfoComponent {
public:
    using TConnectionInfoComponent::TConnectionInfoComponent;

    virtual QString GetClipboardFormat() const = 0;
    // Pastes the records of the "data" element.
    virtual void PasteData(const TXmlNode& ADataNode) = 0;

    // Whether the clipboard offers a document of the entity's format.
    bool IsCanPaste() const;
    // Throws TXmlError when the clipboard holds no well-formed document.
    void PasteEntitiesFromClipBoard();
    // The same for a document at hand.
    void PasteDocument(const QByteArray& ADocument);
};

class TSharedModelPasteDataBase : public TModelPasteBase {
public:
    // False stops the paste after the record just posted.
    using TProgressEvent = std::function<bool(int APosition)>;
    using TProgressStartEvent = std::function<void(int AProgressMax)>;

    using TModelPasteBase::TModelPasteBase;
    ~TSharedModelPasteDataBase() override;

    void SetOnProgress(TProgressEvent A) { FOnProgress = std::move(A); }
    void SetOnProgressStart(TProgressStartEvent A) { FOnProgressStart = std::move(A); }

    QString GetClipboardFormat() const override;
    void PasteData(const TXmlNode& ADataNode) override { PasteFromXml(ADataNode); }
    void PasteFromXml(const TXmlNode& ADataNode);

    // The ids the pasted records got, in document order.
    const TIntList& PastedIds() const { return FPastedIds; }
    // One line per column the paste refused.
    const QStringList& Refusals() const { return FRefusals; }

    virtual TSharedCopyPasteInfo GetCopyPasteInfo() const = 0;

protected:
    // A new edit model of the entity (owned by this model).
    virtual std::unique_ptr<TSharedModelEditDataBase> CreateModelEditData() = 0;
    // PasteDataNode for every child of the record element.
    virtual void PasteRecord(const TXmlNode& ARecordNode);
    // The main data element's values into the edit model's own fields.
    virtual void PasteDataNode(const TXmlNode& ADataNode);

    // Sets a pasted value on a field of AModel when the column may take it
    // (the table's column, no key); otherwise records the refusal. Blank
    // values are not set. True when it was set.
    bool SetPastedValue(TSharedModelEditDataBase& AModel, const QString& AColumn,
        const QString& AValue, const QString& AFieldName = {});
    // Whether AColumn of the edit model's table may take a pasted value;
    // records the refusal when not.
    bool AcceptColumn(TSharedModelEditDataBase& AModel, const QString& AColumn);
    void Refuse(const QString& ATable, const QString& AColumn, const QString& AReason);
    // Columns that tie a row to its parent or identify it (beside the
    // table's primary key and the model's id field), which a paste never
    // takes from a document.
    virtual bool IsLinkColumn(TSharedModelEditDataBase& AModel, const QString& AColumn) const;
    // A check of the value on top of the column's: false (with the reason)
    // refuses it.
    virtual bool AcceptValue(TSharedModelEditDataBase& AModel, const QString& AColumn,
        const QString& AValue, QString& AReason) const;

    TSharedModelEditDataBase* FModelEditData = nullptr;

private:
    std::unique_ptr<TSharedModelEditDataBase> modelEditData_;
    TProgressEvent FOnProgress;
    TProgressStartEvent FOnProgressStart;
    TIntList FPastedIds;
    QStringList FRefusals;
    QSet<QString> refused_;
};

}  // namespace tb
