/*
 * Copies shop entities to the clipboard as an XML document and creates new entities from such a
 * document. The copy puts an Id node per record below the main node, with the columns as children
 * of its main data node; the paste walks the same shape and inserts and posts one new record per
 * child. The model that reads or edits the shop lives for one run, and the helper methods reach it
 * through a raw pointer that is set only during that run. A column or value that cannot be taken
 * is left out and noted while the rest of the record goes on.
 */
#include "importexport/ModelCopyPaste.h"

#include "db/DatabaseInfo.h"
#include "foundation/Log.h"
#include "foundation/LogFacade.h"
#include "foundation/ScopeGuard.h"
#include "foundation/TextHelpers.h"
#include "importexport/ClipboardAccess.h"
#include "model/SharedModelEditDataBase.h"
#include "model/SharedModelGetDataBase.h"

#include <QtCore/QRegularExpression>

namespace tb {

namespace {

// Root name shared by both directions: CopyToDocument writes it, and PasteDocument ignores a
// readable document whose root is named otherwise.
const QString& DataElementName()
{
    static const QString s = QStringLiteral("data");
    return s;
}

}  // namespace

QByteArray TModelCopyBase::CopyToDocument(const TIntList& AIdList)
{
    TXmlNode root(DataElementName());
    CopyToXml(root, AIdList);
    return root.ToDocument();
}

void TModelCopyBase::CopyEntitiesToClipBoard(const TIntList& AIdList)
{
    ClipboardAccess().SetData(GetClipboardFormat(), CopyToDocument(AIdList));
}

TSharedModelCopyDataBase::~TSharedModelCopyDataBase() = default;

QStringList& TSharedModelCopyDataBase::AdditionalData()
{
    // The defaults are loaded on the first access only. A caller can change the list through the
    // returned reference and CopyToXml then uses it as changed, even when it was emptied.
    if (!additionalDataSet_) {
        FAdditionalData = CopyPasteInfo().AdditionalDataForCopy;
        additionalDataSet_ = true;
    }
    return FAdditionalData;
}

QString TSharedModelCopyDataBase::GetClipboardFormat() const
{
    return CopyPasteInfo().ClipBoardFormat;
}

void TSharedModelCopyDataBase::CopyToXml(TXmlNode& AParentNode, const TIntList& AIdList)
{
    // Returning before the main node is added leaves a bare root, in which PasteFromXml finds
    // nothing to insert.
    if (AIdList.isEmpty())
        return;
    const TSharedCopyPasteInfo info = CopyPasteInfo();
    const QStringList additional = AdditionalData();
    TXmlNode& mainNode = AParentNode.AddChild(info.MainNodeName);
    try {
        modelGetData_ = CreateModelGetData();
        FModelGetData = modelGetData_.get();
        // The document carries the columns as the shop stores them; a paste
        // writes them back in that form.
        FModelGetData->DataSet().SetReplaceHtmlCodes(false);
        // Must come before RefreshQuery: it sets the id filter and the requested columns that the
        // query works with.
        PrepareCopyModel(AIdList);
        FModelGetData->RefreshQuery();
        for (FModelGetData->First(); !FModelGetData->Eof(); FModelGetData->Next()) {
            const int id = FModelGetData->FieldAsIntDef(FModelGetData->IdFieldName(), -1);
            // Record 42 becomes Id42, and an unreadable id gives Id-1. PasteFromXml never looks at
            // this name, so the old id does not decide the new one.
            TXmlNode& record = mainNode.AddChild(QStringLiteral("Id%1").arg(id));
            WriteDataNode(id, record.AddChild(info.MainDataName));
            // WriteDataNode as written here fills only the main data node, so these nodes stay
            // empty unless an override fills them.
            for (const QString& name : additional)
                WriteDataNode(id, record.AddChild(name));
        }
    } catch (const std::exception& e) {
        // The exception goes no further, so the caller gets the nodes written before it, and the
        // cleanup below still runs.
        LogException(e, QStringLiteral("TSharedModelCopyBase.CopyToXml"));
    }
    FModelGetData = nullptr;
    modelGetData_.reset();
}

QString TSharedModelCopyDataBase::GetDataCaption(const QString& ADataName)
{
    return HumanizeIdentifier(ADataName);
}

void TSharedModelCopyDataBase::PrepareCopyModel(const TIntList& AIdList)
{
    for (qint32 id : AIdList)
        FModelGetData->FilterByIds().IdList().Add(id);
    // CopyToXml needs the id for the node names; WriteDataNode leaves it out of the columns.
    FModelGetData->DataFields().Add(FModelGetData->IdFieldName());
}

void TSharedModelCopyDataBase::WriteDataNode(int /*AId*/, TXmlNode& ANode)
{
    if (ANode.Name() != CopyPasteInfo().MainDataName)
        return;
    const QString idField = FModelGetData->IdFieldName();
    for (const QString& field : FModelGetData->DataFields()) {
        if (field == idField || !FModelGetData->IsFieldExist(field))
            continue;
        ANode.AddChild(field).SetText(FModelGetData->FieldAsString(field));
    }
}

bool TModelPasteBase::IsCanPaste() const
{
    return ClipboardAccess().HasFormat(GetClipboardFormat());
}

void TModelPasteBase::PasteEntitiesFromClipBoard()
{
    PasteDocument(ClipboardAccess().Data(GetClipboardFormat()));
}

// Throws TXmlError when the text cannot be parsed, which includes whatever the parser rejects in
// empty clipboard data.
void TModelPasteBase::PasteDocument(const QByteArray& ADocument)
{
    QString error;
    const std::optional<TXmlNode> root = TXmlNode::Parse(ADocument, &error);
    if (!root)
        throw TXmlError(QStringLiteral("The clipboard holds no readable document: %1").arg(error));
    if (root->Name() == DataElementName())
        PasteData(*root);
}

TSharedModelPasteDataBase::~TSharedModelPasteDataBase() = default;

QString TSharedModelPasteDataBase::GetClipboardFormat() const
{
    return GetCopyPasteInfo().ClipBoardFormat;
}

void TSharedModelPasteDataBase::PasteFromXml(const TXmlNode& ADataNode)
{
    const TXmlNode* mainNode = ADataNode.Child(GetCopyPasteInfo().MainNodeName);
    if (mainNode == nullptr)
        return;
    modelEditData_ = CreateModelEditData();
    FModelEditData = modelEditData_.get();
    // Insert, PasteRecord and Post may throw out of this method; the guard drops the model and its
    // pointer on that path too.
    TScopeExit release([this] {
        FModelEditData = nullptr;
        modelEditData_.reset();
    });
    FModelEditData->SetIsIdle(true);
    const auto& records = mainNode->Children();
    if (FOnProgressStart)
        FOnProgressStart(int(records.size()));
    for (size_t i = 0; i < records.size(); ++i) {
        FModelEditData->Insert(-1);
        PasteRecord(records[i]);
        FModelEditData->Post();
        // Added only after Post has returned, so when a later record throws, the list still names
        // the records already inserted. The list is not cleared here and grows over repeated
        // pastes.
        FPastedIds.append(FModelEditData->Id().toInt());
        // Asked after the record is posted, with a count from 1: a false at 3 stops the loop and
        // keeps those three records.
        if (FOnProgress && !FOnProgress(int(i) + 1))
            break;
    }
}

void TSharedModelPasteDataBase::PasteRecord(const TXmlNode& ARecordNode)
{
    for (const TXmlNode& child : ARecordNode.Children())
        PasteDataNode(child);
}

void TSharedModelPasteDataBase::PasteDataNode(const TXmlNode& ADataNode)
{
    if (ADataNode.Name() != GetCopyPasteInfo().MainDataName)
        return;
    for (const TXmlNode& field : ADataNode.Children())
        SetPastedValue(*FModelEditData, field.Name(), field.Text());
}

// Column names come from the document, so each is checked against the table's metadata. Without a
// connection or table information every column is refused.
bool TSharedModelPasteDataBase::AcceptColumn(
    TSharedModelEditDataBase& AModel, const QString& AColumn)
{
    const QString table = AModel.MainTableName();
    TTableInfos* info = ConnectionInfo() && ConnectionInfo()->dbi()
        ? ConnectionInfo()->dbi()->GetTableWP(table)
        : nullptr;
    TFieldInfos* column = info ? info->GetField(AColumn) : nullptr;
    if (column == nullptr) {
        Refuse(table, AColumn, QStringLiteral("the shop's table has no such column"));
        return false;
    }
    // The new record has its own identity; writing a copied key would tie it to the source record.
    if (column->IsPrimaryKey() || AColumn == AModel.IdFieldName()
        || IsLinkColumn(AModel, AColumn)) {
        Refuse(table, AColumn, QStringLiteral("it is a key column"));
        return false;
    }
    return true;
}

// Returns true only when the value reached the model. Blank values and zero dates leave before any
// check and are not noted as refusals: "0000-00-00 00:00:00" is skipped, while "0000-00-00
// 12:00:00" goes on to the checks.
bool TSharedModelPasteDataBase::SetPastedValue(TSharedModelEditDataBase& AModel,
    const QString& AColumn, const QString& AValue, const QString& AFieldName)
{
    // MySQL's zero dates stand for "no date": the new row keeps its default.
    static const QRegularExpression zeroDate(QStringLiteral("^0000-00-00( 00:00:00)?$"));
    if (AValue.trimmed().isEmpty() || zeroDate.match(AValue.trimmed()).hasMatch())
        return false;
    if (!AcceptColumn(AModel, AColumn))
        return false;
    QString reason;
    if (!AcceptValue(AModel, AColumn, AValue, reason)) {
        Refuse(AModel.MainTableName(), AColumn, reason);
        return false;
    }
    // The editor's field may be named differently from the column; the table checks and refusals
    // keep using the column name.
    const QString field = AFieldName.isEmpty() ? AColumn : AFieldName;
    if (AModel.GetField(field) == nullptr && !AModel.HasField(field)) {
        Refuse(AModel.MainTableName(), AColumn, QStringLiteral("the editor does not edit it"));
        return false;
    }
    try {
        AModel.SetFieldValue(field, AModel.FromStoredText(field, AValue));
    } catch (const std::exception& e) {
        // An unusable value is left out; the rest of the record is pasted.
        Refuse(AModel.MainTableName(), AColumn, ExceptionText(e));
        return false;
    }
    return true;
}

bool TSharedModelPasteDataBase::IsLinkColumn(
    TSharedModelEditDataBase& /*AModel*/, const QString& /*AColumn*/) const
{
    return false;
}

bool TSharedModelPasteDataBase::AcceptValue(TSharedModelEditDataBase& /*AModel*/,
    const QString& /*AColumn*/, const QString& /*AValue*/, QString& /*AReason*/) const
{
    return true;
}

void TSharedModelPasteDataBase::Refuse(
    const QString& ATable, const QString& AColumn, const QString& AReason)
{
    const QString key = ATable + QLatin1Char('.') + AColumn;
    // One line per table and column: if 200 records carry the same refused column, the first
    // reason is kept and logged and the other 199 are dropped.
    if (refused_.contains(key))
        return;
    refused_.insert(key);
    const QString line =
        QStringLiteral("Column \"%1\" of \"%2\" was not pasted: %3.").arg(AColumn, ATable, AReason);
    FRefusals.append(line);
    WriteLog(line, QStringLiteral("TSharedModelPasteDataBase.PasteDataNode"));
}

}  // namespace tb
