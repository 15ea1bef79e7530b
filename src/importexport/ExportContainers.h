#pragma once
// The data containers of the older export engine: the main container holds
// one row per exported entity of the current portion, the others are joined
// to it by key and give the values kept in other tables, per language or
// several per entity ("a|b"). Each container holds the result of one
// SELECT of the portion in memory, with the key index it needs.
// While the export reads the next portion ahead on its fetch thread, the
// rows GetData reads are kept aside (the current rows are still being
// written) until TakeFetched puts them in place on the export's thread.
// Thread: the thread of the export that uses them; GetData also on the
// export's fetch thread, which then touches nothing but the rows kept aside.

#include "platform/dataset/FieldType.h"

#include <QtCore/QByteArrayView>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>

namespace tb {

class TCSVWriter;
class TMySqlResult;
class TRegionalDataConverter;
class TTbConnection;

// The text of one cell of a container's rows, formatted by its column's
// type with the export's regional settings; empty for NULL and outside the rows.
QString FormatExportCell(const TMySqlResult& AData, qsizetype ARow, int AColumn,
    const TRegionalDataConverter& AConverter);

class TExportCustomContainer {
public:
    // AConverter: not owned (the export engine's); AMainContainer: none for
    // the main container.
    TExportCustomContainer(
        const TRegionalDataConverter* AConverter, TExportCustomContainer* AMainContainer);
    virtual ~TExportCustomContainer();
    TExportCustomContainer(const TExportCustomContainer&) = delete;
    TExportCustomContainer& operator=(const TExportCustomContainer&) = delete;

    // The text of the field for the current main row; empty when there is none.
    virtual QString GetValue(const QString& AFieldName, int ALanguageID) = 0;
    virtual int GetRecordCount() const = 0;
    virtual int GetRecNo() const = 0;  // from 1
    virtual void Next() = 0;
    virtual void First() = 0;
    virtual void Clear() = 0;
    // Writes the text of the field for the current main row as the next
    // value of the row (what GetValue gives).
    virtual void WriteValue(const QString& AFieldName, int ALanguageID, TCSVWriter& AWriter);

    // With AValue true, GetData keeps the rows it reads aside; false drops
    // rows kept aside and not taken.
    virtual void SetFetchingAhead(bool AValue) { (void)AValue; }
    // The rows kept aside become the container's rows (as GetData would
    // have opened them); nothing happens when none were kept.
    virtual void TakeFetched() { }

    const QString& IDField() const { return FIDField; }
    void SetIDField(const QString& AValue) { FIDField = AValue; }
    bool IsEnd() const { return FIsEnd; }
    qint64 CurrentID() const { return FCurrentID; }
    TExportCustomContainer* MainContainer() const { return FMainContainer; }
    const TRegionalDataConverter* RegionalDataConverter() const { return FRegionalDataConverter; }

protected:
    QString FIDField;
    const TRegionalDataConverter* FRegionalDataConverter;
    bool FIsEnd = true;
    qint64 FCurrentID = -1;
    TExportCustomContainer* FMainContainer;
};

class TExportDataSetContainer : public TExportCustomContainer {
public:
    TExportDataSetContainer(
        const TRegionalDataConverter* AConverter, TExportCustomContainer* AMainContainer);
    ~TExportDataSetContainer() override;

    QString GetValue(const QString& AFieldName, int ALanguageID) override;
    int GetRecordCount() const override;
    int GetRecNo() const override;
    void Next() override;
    void First() override;
    void Clear() override;
    void WriteValue(const QString& AFieldName, int ALanguageID, TCSVWriter& AWriter) override;
    void SetFetchingAhead(bool AValue) override;
    void TakeFetched() override;

    // Runs ASQL ("/*PREFIX*/" expanded) on AConnection and holds its rows;
    // AIDField names the key column. Throws the statement's error: a
    // container that cannot be read must fail the export, not leave its
    // cells empty.
    void GetData(TTbConnection& AConnection, const QString& ASQL, const QString& AIDField);
    bool IsActive() const { return FData != nullptr; }

protected:
    virtual void AfterGetValue(const QString& AFieldName, QString& AText);
    // A container whose GetValue is this class's may let WriteValue write a
    // cell's UTF-8 bytes to the file without making a QString of them.
    void SetRawTextPasses(bool AValue) { FRawTextPasses = AValue; }
    // The UTF-8 of the text AfterGetValue makes of the cell's bytes ARaw
    // (ARaw itself, or bytes held by the container until the next call);
    // false when only AfterGetValue can make it.
    virtual bool AfterGetRawValue(const QString& AFieldName, QByteArrayView& ARaw)
    {
        (void)AFieldName;
        (void)ARaw;
        return true;
    }
    // Makes the record that holds the field for the current main row
    // current; its column index, -1 when there is no such record or column.
    virtual int LocateField(const QString& AFieldName, int ALanguageID);
    // The text of a column of the current record, formatted by its type.
    QString FormatCell(int AColumn) const;
    int ColumnIndex(const QString& AFieldName) const;
    // The main row's key as this container's rows hold it.
    QString MainRecordKey() const;
    // Called when new rows came in (indexes are built here).
    virtual void DataOpened() { }
    // Cell text of any record (null QString for NULL).
    QString CellText(int ARow, int AColumn) const;

    std::unique_ptr<TMySqlResult> FData;
    int FRow = -1;  // 0-based current record
    int FIDColumn = -1;  // of FIDField in FData
    QString FIDFieldInMainTable;

private:
    void Open(std::unique_ptr<TMySqlResult> AData, const QString& AIDField);

    // Column indexes of FData by the names asked for (a lookup by name
    // compares every column's name).
    mutable QHash<QString, int> FColumnIndexes;
    bool FRawTextPasses = false;
    bool FFetchingAhead = false;
    std::unique_ptr<TMySqlResult> FFetched;
    QString FFetchedIDField;
};

class TExportCustomAdditionalDataSetContainer : public TExportDataSetContainer {
public:
    using TExportDataSetContainer::TExportDataSetContainer;
    // The column of the main row that holds this container's key (a foreign
    // key); blank: the main row's id.
    const QString& IDFieldInMainTable() const { return FIDFieldInMainTable; }
    void SetIDFieldInMainTable(const QString& AValue) { FIDFieldInMainTable = AValue; }
};

// One row per main row, found by key.
class TExportAdditionalDataSetContainer : public TExportCustomAdditionalDataSetContainer {
public:
    using TExportCustomAdditionalDataSetContainer::TExportCustomAdditionalDataSetContainer;
    // The key index on AField (IDField when blank).
    void CreateInstantLocate(const QString& AField = {});

protected:
    int LocateField(const QString& AFieldName, int ALanguageID) override;
    void DataOpened() override;

private:
    QString FLocateField;
    QHash<QString, int> FIndex;
};

// One row per main row and language ("language_id").
class TExportMultiLanguageDataSetContainer : public TExportCustomAdditionalDataSetContainer {
public:
    using TExportCustomAdditionalDataSetContainer::TExportCustomAdditionalDataSetContainer;
    void CreateInstantLocate();

protected:
    int LocateField(const QString& AFieldName, int ALanguageID) override;
    void DataOpened() override;

private:
    QHash<QString, int> FIndex;  // "key|language" -> row
};

// Several rows per main row (and language), joined with the separator;
// leading empty items vanish, later ones keep their separators.
class TExportMultiValueDataSetContainer : public TExportDataSetContainer {
public:
    using TExportDataSetContainer::TExportDataSetContainer;

    QString GetValue(const QString& AFieldName, int ALanguageID) override;
    // The index key -> rows in stored order (the main id, plus
    // "language_id" when language related).
    void CreateRecNoAssignment();

    bool IsLanguageRelated() const { return FIsLangRel; }
    void SetLanguageRelated(bool AValue) { FIsLangRel = AValue; }
    const QString& Separator() const { return FSeparator; }
    void SetSeparator(const QString& AValue) { FSeparator = AValue; }
    // Every row gives an entry, empty ones too, so that the cells of one
    // product's rows line up entry by entry.
    bool KeepEmptyItems() const { return FKeepEmptyItems; }
    void SetKeepEmptyItems(bool AValue) { FKeepEmptyItems = AValue; }

protected:
    virtual void AfterGetItemValue(const QString& AFieldName, QString& AText, int ALanguageID);
    virtual QString GetSeparator() const { return FSeparator; }
    void DataOpened() override;

private:
    bool FIsLangRel = false;
    bool FKeepEmptyItems = false;
    QString FSeparator = QStringLiteral("|");
    QHash<QString, QList<int>> FRows;
};

}  // namespace tb
