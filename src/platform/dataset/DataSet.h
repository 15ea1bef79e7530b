#pragma once
// The dataset: records with typed fields found by name, a cursor, editing
// (browse / edit / insert, Post, Cancel, Delete), calculated fields,
// bookmarks, Locate, a record filter, data events to data links, and
// DisableControls / EnableControls.
//
// The records a query read stay in its TDataRows store (shared, never
// copied). Edits overlay it: a changed record is held as a value list of its
// own, an inserted one is appended to the overlay, and the record order is
// an id list built only on the first insert or delete, so a dataset that is
// only read costs nothing beyond the store. Bookmarks are those record ids
// and survive inserts and deletes of other records.
//
// Subclasses hook into opening, calculating and writing through the
// protected virtual steps (a query writes a post back to its table there).
// Thread: the thread that owns the dataset.

#include "platform/dataset/DataEvents.h"
#include "platform/dataset/DataField.h"
#include "platform/dataset/DataRows.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace tb {

using TBookmark = qint64;  // a record id; -1 is no record
inline constexpr TBookmark kNoBookmark = -1;

struct TLocateOptions {
    bool caseInsensitive = false;
    bool partialKey = false;  // the record's text starts with the value
};

class TDataSet {
public:
    using TNotifyEvent = std::function<void(TDataSet&)>;
    using TFilterRecordEvent = std::function<bool(TDataSet&)>;

    TDataSet();  // closed, no fields
    // Opened at once on the rows with those fields.
    TDataSet(std::shared_ptr<const TDataRows> rows, QList<TDataFieldDef> fields);
    virtual ~TDataSet();
    TDataSet(const TDataSet&) = delete;
    TDataSet& operator=(const TDataSet&) = delete;

    // Opens on a row store whose columns the data field definitions describe.
    void open(std::shared_ptr<const TDataRows> rows, QList<TDataFieldDef> fields);
    bool isOpen() const { return state_ != dsInactive; }
    bool active() const { return isOpen(); }
    void close();
    TDataSetState state() const { return state_; }
    bool isEditing() const { return state_ == dsEdit || state_ == dsInsert || state_ == dsSetKey; }

    // Calculated fields added here are created at every open, after the
    // data fields, and computed by the OnCalcFields handler.
    void addCalculatedField(TDataFieldDef def);
    void clearCalculatedFields() { calcDefs_.clear(); }
    void setOnCalcFields(TNotifyEvent handler) { onCalcFields_ = std::move(handler); }

    int fieldCount() const { return static_cast<int>(fields_.size()); }
    int dataFieldCount() const { return dataCount_; }
    TDataField& field(int index) const { return *fields_.at(static_cast<size_t>(index)); }
    TDataField* findField(QStringView name) const;  // case ignored; null when absent
    TDataField& fieldByName(QStringView name) const;  // throws when absent
    QStringList fieldNames() const;

    // Records and the cursor (over the filtered records when filtered).
    qsizetype recordCount() const;
    bool isEmpty() const { return recordCount() == 0; }
    // 1-based number of the current record, 0 without records (while
    // inserting, the number the new record will have).
    qsizetype recNo() const;
    void setRecNo(qsizetype recNo);  // clamped to the records there are
    void first();
    void last();
    void next();  // past the last record eof() becomes true
    void prior();  // before the first record bof() becomes true
    void moveBy(qsizetype distance);
    bool eof() const { return eof_; }
    bool bof() const { return bof_; }

    // Stored values by 0-based record position, without moving the cursor.
    QVariant value(qsizetype row, int column) const;
    QVariant currentValue(int column) const;
    bool currentIsNull(int column) const;
    // Any field (calculated ones included) of a record by position, for
    // grids; the text is the field's display text.
    QVariant valueAt(qsizetype row, int fieldIndex);
    QString displayTextAt(qsizetype row, int fieldIndex);

    // Editing. Edit on an empty dataset appends; moving the cursor while
    // editing posts first.
    void edit();
    void insert();  // a new record before the current one
    void append();  // a new record after the last one
    void post();  // nothing outside edit and insert
    void cancel();  // nothing outside edit and insert
    void deleteRecord();  // the current record; throws on an empty dataset
    void checkBrowseMode();  // posts an edit under way
    bool modified() const { return modified_; }
    // Post refuses a record whose required fields are Null when on.
    void setCheckRequired(bool on) { checkRequired_ = on; }
    bool checkRequired() const { return checkRequired_; }

    // Bookmarks: stable record ids.
    TBookmark bookmark() const;
    // The bookmark of record number recNo (1-based), without moving the
    // cursor; kNoBookmark when there is no such record.
    TBookmark bookmarkAt(qsizetype recNo) const;
    // The record number of a bookmark's record; 0 when it is not among the
    // records (deleted, or filtered out).
    qsizetype recNoOf(TBookmark bookmark) const;
    bool bookmarkValid(TBookmark bookmark) const;
    void gotoBookmark(TBookmark bookmark);  // throws when the record is gone

    // Finds the first record whose fields (names separated by ";") have the
    // values and moves to it; false leaves the cursor alone.
    bool locate(const QString& fieldNames, const QVariantList& values, TLocateOptions options = {});
    bool locate(const QString& fieldName, const QVariant& value, TLocateOptions options = {});

    // Record filter: with filtered on, only the records the handler accepts
    // are seen. The filter is applied when switched on and by refilter().
    void setOnFilterRecord(TFilterRecordEvent handler) { onFilterRecord_ = std::move(handler); }
    void setFiltered(bool on);
    bool filtered() const { return filtered_; }
    void refilter();

    // Data links and controls.
    void addDataLink(TDataLink* link);
    void removeDataLink(TDataLink* link);
    void disableControls();
    void enableControls();  // the last enable tells the links to reread
    bool controlsDisabled() const { return disableCount_ > 0; }

    void setAfterOpen(TNotifyEvent h) { afterOpen_ = std::move(h); }
    void setAfterClose(TNotifyEvent h) { afterClose_ = std::move(h); }
    void setBeforePost(TNotifyEvent h) { beforePost_ = std::move(h); }
    void setAfterPost(TNotifyEvent h) { afterPost_ = std::move(h); }
    void setAfterScroll(TNotifyEvent h) { afterScroll_ = std::move(h); }
    void setOnNewRecord(TNotifyEvent h) { onNewRecord_ = std::move(h); }

    // Used by TDataField.
    QVariant fieldValue(const TDataField& field) const;
    QVariant fieldOldValue(const TDataField& field) const;
    void setFieldValue(TDataField& field, const QVariant& value);

protected:
    // Every data event passes here; the base tells the data links (unless
    // controls are disabled).
    virtual void dataEvent(TDataEvent event, qintptr info);
    // Calculated fields of one record: the base runs OnCalcFields. calcRecNo()
    // is the number of the record being computed.
    virtual void doOnCalcFields();
    qsizetype calcRecNo() const { return ctxPos_ + 1; }
    // True while the values being calculated are those of the edit buffer
    // (a record not posted yet), not of a stored record.
    bool calcFromEditBuffer() const
    {
        return (savedState_ == dsInsert && ctxId_ == kNoBookmark)
            || (savedState_ == dsEdit && ctxPos_ == pos_);
    }
    // The calculated field definitions of the next open.
    virtual QList<TDataFieldDef> calculatedFieldDefs() const { return calcDefs_; }
    virtual void afterCreateFields() { }
    virtual void doAfterOpen() { }
    virtual void doAfterClose() { }
    virtual void doBeforeInsert() { }
    // Writing steps. The record values are those of the edit buffer
    // (editBuffer()); a write-back that throws leaves the edit under way.
    virtual void internalPost(bool inserting);
    virtual void internalDelete();
    virtual void internalCancel() { }
    // After the record at recNo was posted (inserted) or deleted.
    virtual void afterInternalPost(bool inserted, qsizetype recNo);
    virtual void afterInternalDelete(qsizetype recNo);

    QList<QVariant>& editBuffer() { return buffer_; }
    const QList<QVariant>& editBuffer() const { return buffer_; }
    // The stored data values of a record by position.
    QList<QVariant> recordValues(qsizetype row) const;
    // New records for the same fields (a refresh): the edits and the
    // order are dropped, the cursor goes to the first record.
    void replaceRows(std::shared_ptr<const TDataRows> rows);
    // Replaces the stored data values of the current record (a re-read).
    void replaceCurrentRecord(const QList<QVariant>& values);
    // Forgets the calculated values held for the current record.
    void invalidateCalcFields() { calcId_ = kNoBookmark; }
    void notify(TDataEvent event, qintptr info = 0) { dataEvent(event, info); }

private:
    qint64 idAt(qsizetype pos) const;
    qsizetype viewSize() const;
    qsizetype positionOf(qint64 id) const;  // -1 when not seen
    QVariant storedValue(qint64 id, int column) const;
    bool storedIsNull(qint64 id, int column) const;
    void ensureOrder();
    void computeCalc(qsizetype pos, QList<QVariant>& out);
    const QList<QVariant>& currentCalc() const;
    void scrolled();
    void moveTo(qsizetype pos);
    void requireOpen() const;
    void setState(TDataSetState state);
    bool acceptsRecord(qsizetype orderPos);
    void applyFilter(qint64 currentId);

    std::shared_ptr<const TDataRows> rows_;
    qint64 baseCount_ = 0;
    // Records added since the rows were set, from the oldest one still
    // there: an edited record's rows come and go for every record a batch
    // writes, and ids are never given twice.
    struct TInsertedRecord {
        QList<QVariant> values;
        bool deleted = false;
    };
    std::deque<TInsertedRecord> inserted_;  // id - baseCount_ - insertedDropped_
    qint64 insertedDropped_ = 0;  // deleted records dropped from the front
    QList<QVariant>& insertedValues(qint64 id)
    {
        return inserted_[static_cast<size_t>(id - baseCount_ - insertedDropped_)].values;
    }
    QHash<qint64, QList<QVariant>> edited_;  // rewritten base records
    std::vector<qint64> order_;  // ids in record order, once built
    bool orderBuilt_ = false;
    std::vector<qint64> visible_;  // ids passing the filter
    bool filtered_ = false;

    std::vector<std::unique_ptr<TDataField>> fields_;
    int dataCount_ = 0;
    QHash<QString, int> byName_;  // lower-cased name -> first field of that name
    QList<TDataFieldDef> calcDefs_;

    TDataSetState state_ = dsInactive;
    TDataSetState savedState_ = dsInactive;  // while calculating or filtering
    qsizetype pos_ = 0;
    bool eof_ = true;
    bool bof_ = true;
    QList<QVariant> buffer_;  // edit buffer (data fields)
    QList<QVariant> oldBuffer_;
    qsizetype insertPos_ = 0;
    bool modified_ = false;
    bool checkRequired_ = true;

    qint64 ctxId_ = kNoBookmark;  // record looked at while calculating or filtering
    qsizetype ctxPos_ = 0;
    QList<QVariant>* ctxCalc_ = nullptr;
    mutable QList<QVariant> calcValues_;  // the current record's calculated values
    mutable qint64 calcId_ = kNoBookmark;
    QList<QVariant> scratchCalc_;
    qint64 scratchCalcId_ = kNoBookmark;

    std::vector<TDataLink*> links_;
    int disableCount_ = 0;
    bool eventPending_ = false;

    TNotifyEvent onCalcFields_, afterOpen_, afterClose_, beforePost_, afterPost_, afterScroll_,
        onNewRecord_;
    TFilterRecordEvent onFilterRecord_;
};

}  // namespace tb
