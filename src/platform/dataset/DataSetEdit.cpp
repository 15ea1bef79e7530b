// Editing, bookmarks, Locate and the filter of TDataSet.

#include "platform/ScopeGuard.h"
#include "platform/dataset/DataSet.h"

#include <algorithm>

namespace tb {

// Copies the current record's stored values into buffer_ and keeps the same list in oldBuffer_;
// the record itself stays as it was until post(). A call during an edit or insert returns at once,
// so values already typed are not reloaded.
void TDataSet::edit()
{
    requireOpen();
    if (state_ == dsEdit || state_ == dsInsert)
        return;
    // Without records there is nothing to copy, so the edit turns into an insert and post() later
    // takes the inserting path.
    if (isEmpty()) {
        append();
        return;
    }
    buffer_ = recordValues(pos_);
    oldBuffer_ = buffer_;
    setState(dsEdit);
    calcId_ = kNoBookmark;
}

void TDataSet::insert()
{
    requireOpen();
    checkBrowseMode();
    doBeforeInsert();
    buffer_.clear();
    // Each data column starts as a null of its field's type, which gives the buffer one entry per
    // data field, as the required check in post() indexes it by column.
    for (int c = 0; c < dataCount_; ++c)
        buffer_.append(QVariant(fieldTypeMetaType(field(c).dataType())));
    oldBuffer_ = buffer_;
    insertPos_ = isEmpty() ? 0 : pos_;
    setState(dsInsert);
    calcId_ = kNoBookmark;
    if (onNewRecord_)
        onNewRecord_(*this);
    // Cleared after the handler, so a new record counts as unmodified whatever the handler did to
    // it.
    modified_ = false;
}

// Reuses insert() with the cursor on the last record, then moves the insert position behind it.
// With 5 records, pos_ becomes 4, insert() sets insertPos_ to 4, and the last line makes it 5.
void TDataSet::append()
{
    requireOpen();
    checkBrowseMode();
    const qsizetype count = recordCount();
    pos_ = count == 0 ? 0 : count - 1;
    insert();
    insertPos_ = count;
}

void TDataSet::checkBrowseMode()
{
    if (state_ == dsEdit || state_ == dsInsert)
        post();
}

void TDataSet::post()
{
    if (state_ != dsEdit && state_ != dsInsert)
        return;
    // Bound controls hand over what they still hold (also while controls
    // are disabled); one that cannot stops the post by throwing.
    const std::vector<TDataLink*> links = links_;
    // The loop walks the copy, so a handler that adds or removes a link does not invalidate the
    // iteration.
    for (TDataLink* link : links)
        link->dataEvent(deUpdateRecord, 0);
    // A link's handler may itself have posted or cancelled, and then nothing is left to write.
    if (state_ != dsEdit && state_ != dsInsert)
        return;
    if (beforePost_)
        beforePost_(*this);
    // Checked after the BeforePost handler, which can therefore still fill in a required field.
    // Read-only fields are exempt.
    if (checkRequired_) {
        for (int c = 0; c < dataCount_; ++c) {
            const TDataField& f = field(c);
            if (f.required() && !f.readOnly() && buffer_.at(c).isNull())
                throw TDataSetError(
                    QStringLiteral("Field '%1' must have a value").arg(f.displayLabel()));
        }
    }
    const bool inserting = state_ == dsInsert;
    internalPost(inserting);  // a failure leaves the edit under way
    // Set directly; deUpdateState is sent further down, once the cursor, the calculated values and
    // the end flags are settled, so links read a finished state.
    state_ = dsBrowse;
    modified_ = false;
    calcId_ = scratchCalcId_ = kNoBookmark;
    afterInternalPost(inserting, pos_ + 1);
    eof_ = bof_ = false;
    dataEvent(deUpdateState, 0);
    dataEvent(deDataSetChange, 0);
    if (afterPost_)
        afterPost_(*this);
}

// An edit replaces the record's value list in the overlay, since the row store is shared and
// const. An insert takes a new id and places it in the order.
void TDataSet::internalPost(bool inserting)
{
    if (!inserting) {
        const qint64 id = idAt(pos_);
        if (id >= baseCount_)
            insertedValues(id) = buffer_;
        else
            edited_.insert(id, buffer_);
        return;
    }
    // Dropped records still count, so ids are not reused. With 100 base rows, 2 dropped and 3
    // held, the new id is 105 and its slot is 105 - 100 - 2 = 3.
    const qint64 id = baseCount_ + insertedDropped_ + static_cast<qint64>(inserted_.size());
    inserted_.push_back({buffer_, false});
    if (filtered_) {
        // The new record goes before the record it was inserted at, in
        // both the full order and the filtered one.
        ensureOrder();
        const qint64 atId = idAt(insertPos_);
        // No record at the insert position means an append, which goes to the end of the full
        // order. The filter handler is not asked here, so the new record stays visible until the
        // next refilter().
        auto it =
            atId == kNoBookmark ? order_.end() : std::find(order_.begin(), order_.end(), atId);
        order_.insert(it, id);
        visible_.insert(visible_.begin() + insertPos_, id);
    } else {
        ensureOrder();
        order_.insert(order_.begin() + insertPos_, id);
    }
    pos_ = insertPos_;
}

void TDataSet::afterInternalPost(bool, qsizetype) { }

void TDataSet::cancel()
{
    if (state_ != dsEdit && state_ != dsInsert)
        return;
    internalCancel();
    buffer_.clear();
    oldBuffer_.clear();
    calcId_ = kNoBookmark;
    setState(dsBrowse);
    dataEvent(deDataSetChange, 0);
}

void TDataSet::deleteRecord()
{
    requireOpen();
    if (state_ == dsInsert) {
        cancel();
        return;
    }
    if (isEmpty())
        throw TDataSetError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    // The pending edit is discarded, not posted, because its record is about to go.
    if (state_ == dsEdit)
        cancel();
    const qsizetype recNo = pos_ + 1;
    internalDelete();
    calcId_ = scratchCalcId_ = kNoBookmark;
    afterInternalDelete(recNo);
    const qsizetype count = recordCount();
    // The cursor keeps its position and so lands on the following record. Deleting the last of 5
    // leaves 4, and pos_ 4 is pulled back to 3.
    pos_ = std::min(pos_, count > 0 ? count - 1 : 0);
    eof_ = bof_ = count == 0;
    dataEvent(deDataSetChange, 0);
    scrolled();
}

void TDataSet::internalDelete()
{
    const qint64 id = idAt(pos_);
    ensureOrder();
    if (filtered_) {
        visible_.erase(visible_.begin() + pos_);
        // pos_ counts visible records only, so the place in the full order has to be searched by
        // id.
        order_.erase(std::find(order_.begin(), order_.end(), id));
    } else {
        order_.erase(order_.begin() + pos_);
    }
    edited_.remove(id);
    if (id < baseCount_)
        return;
    // Released, not cleared: a cleared list shared with the edit buffer
    // would keep a block of its size.
    TInsertedRecord& record = inserted_[static_cast<size_t>(id - baseCount_ - insertedDropped_)];
    record.values = QList<QVariant>();
    record.deleted = true;
    // Only deleted records at the front can be dropped, because a slot is computed from its id.
    // With base 100 and ids 100 to 102, deleting 101 keeps its slot; deleting 100 then pops both,
    // and 102 becomes slot 0.
    while (!inserted_.empty() && inserted_.front().deleted) {
        inserted_.pop_front();
        ++insertedDropped_;
    }
}

void TDataSet::afterInternalDelete(qsizetype) { }

void TDataSet::replaceRows(std::shared_ptr<const TDataRows> rows)
{
    requireOpen();
    if (!rows || rows->columnCount() != dataCount_)
        throw TDataSetError(QStringLiteral("The new rows do not fit the fields"));
    // An edit under way is dropped without posting, as its record belongs to the old rows.
    if (state_ != dsBrowse)
        setState(dsBrowse);
    rows_ = std::move(rows);
    // Ids start over with the new store, so everything keyed by the old ids is cleared below, and
    // earlier bookmarks no longer identify the same records.
    baseCount_ = rows_->rowCount();
    inserted_.clear();
    insertedDropped_ = 0;
    edited_.clear();
    order_.clear();
    orderBuilt_ = false;
    buffer_.clear();
    oldBuffer_.clear();
    calcId_ = scratchCalcId_ = kNoBookmark;
    pos_ = 0;
    eof_ = bof_ = baseCount_ == 0;
    if (filtered_)
        refilter();
    dataEvent(deDataSetChange, 0);
}

void TDataSet::replaceCurrentRecord(const QList<QVariant>& values)
{
    const qint64 id = idAt(pos_);
    if (id == kNoBookmark)
        return;
    if (id >= baseCount_)
        insertedValues(id) = values;
    else
        edited_.insert(id, values);
    calcId_ = scratchCalcId_ = kNoBookmark;
    dataEvent(deRecordChange, 0);
}

// --- bookmarks ----------------------------------------------------------

TBookmark TDataSet::bookmark() const
{
    if (!isOpen() || isEmpty())
        return kNoBookmark;
    return idAt(pos_);
}

TBookmark TDataSet::bookmarkAt(qsizetype recNo) const
{
    if (!isOpen())
        return kNoBookmark;
    return idAt(recNo - 1);
}

// positionOf() gives -1 for an unseen record, which becomes the documented 0.
qsizetype TDataSet::recNoOf(TBookmark bookmark) const
{
    return isOpen() ? positionOf(bookmark) + 1 : 0;
}

bool TDataSet::bookmarkValid(TBookmark bookmark) const
{
    return isOpen() && positionOf(bookmark) >= 0;
}

void TDataSet::gotoBookmark(TBookmark bookmark)
{
    const qsizetype pos = positionOf(bookmark);
    if (pos < 0)
        throw TDataSetError(QStringLiteral("Record not found"));
    moveTo(pos);
}

// --- Locate ----------------------------------------------------------------

namespace {

// Null matches only null. Numeric fields compare as doubles, so 5 and "5.0" are equal; a partial
// key, or a value that does not convert, falls back to text, where 12 is a prefix of 125.
bool sameValue(
    const TDataField& f, const QVariant& stored, const QVariant& wanted, TLocateOptions options)
{
    if (stored.isNull() || wanted.isNull())
        return stored.isNull() && wanted.isNull();
    if ((f.isIntegerType() || f.isFloatType()) && !options.partialKey) {
        bool ok1 = false, ok2 = false;
        const double a = stored.toDouble(&ok1);
        const double b = wanted.toDouble(&ok2);
        if (ok1 && ok2)
            return a == b;
    }
    const QString a = TDataField::textOf(stored);
    const QString b = TDataField::textOf(wanted);
    const Qt::CaseSensitivity cs =
        options.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    return options.partialKey ? a.startsWith(b, cs) : a.compare(b, cs) == 0;
}

}  // namespace

// Scans from the first record, reading through valueAt() so calculated fields can be keys too. A
// pending edit is posted first, even when nothing is then found. "A; B" gives the fields A and B
// and needs two values.
bool TDataSet::locate(const QString& fieldNames, const QVariantList& values, TLocateOptions options)
{
    requireOpen();
    checkBrowseMode();
    QList<TDataField*> keys;
    for (const QString& name : fieldNames.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        keys.append(&fieldByName(name.trimmed()));
    if (keys.isEmpty() || keys.size() != values.size())
        throw TDataSetError(QStringLiteral("Locate needs one value per field"));
    const qsizetype count = recordCount();
    for (qsizetype row = 0; row < count; ++row) {
        bool match = true;
        for (int k = 0; k < keys.size() && match; ++k)
            match = sameValue(*keys[k], valueAt(row, keys[k]->index()), values[k], options);
        if (match) {
            moveTo(row);
            eof_ = bof_ = false;
            return true;
        }
    }
    return false;
}

bool TDataSet::locate(const QString& fieldName, const QVariant& value, TLocateOptions options)
{
    return locate(fieldName, QVariantList{value}, options);
}

// --- filter -------------------------------------------------------------

bool TDataSet::acceptsRecord(qsizetype orderPos)
{
    if (!onFilterRecord_)
        return true;
    const TDataSetState before = state_;
    const qint64 ctxId = ctxId_;
    QList<QVariant>* ctxCalc = ctxCalc_;
    QList<QVariant> calc;
    const bool savedFiltered = filtered_;
    filtered_ = false;  // positions below are those of the full order
    // Runs on every exit, so a throwing handler also leaves the state and the record context as
    // they were.
    const TScopeExit restore([&] {
        state_ = before;
        ctxId_ = ctxId;
        ctxCalc_ = ctxCalc;
        filtered_ = savedFiltered;
    });
    computeCalc(orderPos, calc);
    savedState_ = before;
    ctxId_ = idAt(orderPos);
    ctxPos_ = orderPos;
    ctxCalc_ = &calc;
    // In this state ctxId_, ctxPos_ and ctxCalc_ describe the record under test, so the cursor
    // does not have to move.
    state_ = dsFilter;
    return onFilterRecord_(*this);
}

void TDataSet::refilter()
{
    if (!isOpen() || !filtered_)
        return;
    checkBrowseMode();
    applyFilter(bookmark());
}

// Collects the accepted ids in a local list and installs it only after the whole walk. If ids 1, 3
// and 4 pass and 3 was current, pos_ becomes 1; if 2 was current, it becomes 0.
void TDataSet::applyFilter(qint64 current)
{
    std::vector<qint64> ids;
    filtered_ = false;  // walk the full order
    {
        // When a handler throws, filtered_ is still false, and the dataset is left unfiltered.
        TScopeFail unfiltered([this] { visible_.clear(); });
        const qsizetype total = viewSize();
        for (qsizetype p = 0; p < total; ++p) {
            if (acceptsRecord(p))
                ids.push_back(idAt(p));
        }
    }
    filtered_ = true;
    visible_ = std::move(ids);
    const qsizetype at = positionOf(current);
    pos_ = at >= 0 ? at : 0;
    eof_ = bof_ = visible_.empty();
    calcId_ = scratchCalcId_ = kNoBookmark;
    dataEvent(deDataSetChange, 0);
}

void TDataSet::setFiltered(bool on)
{
    if (filtered_ == on)
        return;
    if (!isOpen()) {
        filtered_ = on;
        return;
    }
    checkBrowseMode();
    if (on) {
        const qint64 current = bookmark();
        filtered_ = true;
        // The guard in applyFilter() covers only the walk; this one also switches the filter off
        // when the closing data event throws.
        TScopeFail unfiltered([this] {
            filtered_ = false;
            visible_.clear();
        });
        applyFilter(current);
        return;
    }
    // Read before the filter goes off, because pos_ is still a position among the visible records.
    const qint64 current = bookmark();
    filtered_ = false;
    visible_.clear();
    const qsizetype at = positionOf(current);
    pos_ = at >= 0 ? at : 0;
    eof_ = bof_ = isEmpty();
    calcId_ = scratchCalcId_ = kNoBookmark;
    dataEvent(deDataSetChange, 0);
}

}  // namespace tb
