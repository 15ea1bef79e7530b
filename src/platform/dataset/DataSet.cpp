/*
 * Puts a cursor, an edit buffer and calculated fields on top of a read-only row store. Each
 * position in the view maps to a record id, and the id tells whether a value comes from the
 * inserted records, the edited copies or the base rows. The state decides whether a field reads
 * the buffer, the stored record or the record a calculation is working on. Calculated values are
 * cached by record id and dropped when the buffer changes. Changes and cursor moves go to the
 * linked views through dataEvent, which holds them back while the controls are disabled.
 */
#include "platform/dataset/DataSet.h"

#include "platform/ScopeGuard.h"

#include <algorithm>

namespace tb {

TDataSet::TDataSet() = default;

TDataSet::TDataSet(std::shared_ptr<const TDataRows> rows, QList<TDataFieldDef> fields)
{
    open(std::move(rows), std::move(fields));
}

TDataSet::~TDataSet() = default;

// A dataset that is already open is closed before the arguments are checked, so a rejected call
// leaves it closed.
void TDataSet::open(std::shared_ptr<const TDataRows> rows, QList<TDataFieldDef> fields)
{
    if (isOpen())
        close();
    if (!rows)
        throw TDataSetError(QStringLiteral("Cannot open a dataset without rows"));
    if (rows->columnCount() != fields.size())
        throw TDataSetError(QStringLiteral("The rows have %1 columns, the fields %2")
                                .arg(rows->columnCount())
                                .arg(fields.size()));
    rows_ = std::move(rows);
    baseCount_ = rows_->rowCount();
    dataCount_ = static_cast<int>(fields.size());
    // Calculated fields come after the data columns, so index minus dataCount_ is the slot in a
    // list of calculated values: with 5 data columns, field 6 uses slot 1.
    QList<TDataFieldDef> calcs = calculatedFieldDefs();
    for (TDataFieldDef& c : calcs)
        c.kind = fkCalculated;
    fields.append(calcs);
    fields_.reserve(static_cast<size_t>(fields.size()));
    for (int i = 0; i < fields.size(); ++i) {
        const QString key = fields[i].name.toLower();
        // When two fields share a name, ignoring case, the first one keeps the lookup and the
        // later one is reached by index only. The key is made before the definition is moved away
        // below.
        if (!byName_.contains(key))
            byName_.insert(key, i);
        fields_.push_back(std::make_unique<TDataField>(*this, i, std::move(fields[i])));
    }
    {
        // The state is still dsInactive here, so after a failure close() clears the members
        // without calling the after-close handlers or sending events.
        TScopeFail closeAfterError([this] { close(); });
        afterCreateFields();
    }
    // The state must change before the end flags are set, because recordCount gives 0 while the
    // dataset is closed.
    state_ = dsBrowse;
    pos_ = 0;
    eof_ = bof_ = isEmpty();
    doAfterOpen();
    if (afterOpen_)
        afterOpen_(*this);
    dataEvent(deLayoutChange, 0);
    dataEvent(deDataSetChange, 0);
}

void TDataSet::close()
{
    // Fields without an open state are what a failed open() leaves behind, and they must be
    // cleared too.
    if (!isOpen() && fields_.empty())
        return;
    rows_.reset();
    baseCount_ = 0;
    inserted_.clear();
    insertedDropped_ = 0;
    edited_.clear();
    order_.clear();
    orderBuilt_ = false;
    visible_.clear();
    fields_.clear();
    dataCount_ = 0;
    byName_.clear();
    buffer_.clear();
    oldBuffer_.clear();
    calcValues_.clear();
    calcId_ = scratchCalcId_ = kNoBookmark;
    pos_ = 0;
    eof_ = bof_ = true;
    modified_ = false;
    const bool wasOpen = state_ != dsInactive;
    state_ = dsInactive;
    // By now the dataset is already inactive and empty, so handlers and links see it closed.
    if (wasOpen) {
        doAfterClose();
        if (afterClose_)
            afterClose_(*this);
        dataEvent(deLayoutChange, 0);
        dataEvent(deDataSetChange, 0);
    }
}

// Only the list of definitions grows. The field objects are built in open(), so a dataset that is
// open does not gain the field.
void TDataSet::addCalculatedField(TDataFieldDef def)
{
    def.kind = fkCalculated;
    calcDefs_.append(std::move(def));
}

TDataField* TDataSet::findField(QStringView name) const
{
    // Most names are asked for in lower case already: those are looked up in
    // place, without a copy.
    const bool lower = std::all_of(name.begin(), name.end(), [](QChar c) {
        return c.unicode() < 128 ? !(c >= u'A' && c <= u'Z') : !c.isSurrogate() && c.toLower() == c;
    });
    // The raw string borrows the caller's characters, which is enough because it is used for this
    // one lookup only. Surrogates do not pass the test above and take the copying path.
    const auto it = byName_.constFind(
        lower ? QString::fromRawData(name.data(), name.size()) : name.toString().toLower());
    return it == byName_.constEnd() ? nullptr : fields_[static_cast<size_t>(*it)].get();
}

TDataField& TDataSet::fieldByName(QStringView name) const
{
    if (TDataField* f = findField(name))
        return *f;
    throw TDataSetError(QStringLiteral("Field '%1' not found").arg(name));
}

QStringList TDataSet::fieldNames() const
{
    QStringList r;
    for (const auto& f : fields_)
        r.append(f->fieldName());
    return r;
}

// --- records and the cursor ------------------------------------------------

qsizetype TDataSet::viewSize() const
{
    // The filtered list goes before the order list. With neither, a position is simply the row
    // number in the base store.
    if (filtered_)
        return static_cast<qsizetype>(visible_.size());
    if (orderBuilt_)
        return static_cast<qsizetype>(order_.size());
    return baseCount_;
}

qint64 TDataSet::idAt(qsizetype pos) const
{
    if (pos < 0 || pos >= viewSize())
        return kNoBookmark;
    if (filtered_)
        return visible_[static_cast<size_t>(pos)];
    return orderBuilt_ ? order_[static_cast<size_t>(pos)] : pos;
}

// The natural order answers at once, while a filtered or ordered view is searched from the start.
// A record the filter hides gives -1.
qsizetype TDataSet::positionOf(qint64 id) const
{
    if (id < 0)
        return -1;
    if (!filtered_ && !orderBuilt_)
        return id < baseCount_ ? id : -1;
    const std::vector<qint64>& ids = filtered_ ? visible_ : order_;
    const auto it = std::find(ids.begin(), ids.end(), id);
    return it == ids.end() ? -1 : static_cast<qsizetype>(it - ids.begin());
}

// Starts as the identity, 0, 1, 2 for three rows, so switching from the natural order to the list
// moves no record.
void TDataSet::ensureOrder()
{
    if (orderBuilt_)
        return;
    order_.resize(static_cast<size_t>(baseCount_));
    for (qint64 i = 0; i < baseCount_; ++i)
        order_[static_cast<size_t>(i)] = i;
    orderBuilt_ = true;
}

QVariant TDataSet::storedValue(qint64 id, int column) const
{
    if (id < 0)
        return QVariant(fieldTypeMetaType(field(column).dataType()));
    // Ids from baseCount_ upward belong to inserted records. With 100 base rows and
    // insertedDropped_ at 2, id 105 is entry 3.
    if (id >= baseCount_)
        return inserted_[static_cast<size_t>(id - baseCount_ - insertedDropped_)].values.at(column);
    if (!edited_.isEmpty()) {
        // An edited record is held as a whole row that hides the base row in every column.
        const auto it = edited_.constFind(id);
        if (it != edited_.constEnd())
            return it->at(column);
    }
    return rows_->value(id, column);
}

bool TDataSet::storedIsNull(qint64 id, int column) const
{
    if (id < 0)
        return true;
    if (id >= baseCount_ || !edited_.isEmpty())
        return storedValue(id, column).isNull();
    // An unedited base row is asked directly, without fetching the value.
    return rows_->isNull(id, column);
}

qsizetype TDataSet::recordCount() const
{
    return isOpen() ? viewSize() : 0;
}

qsizetype TDataSet::recNo() const
{
    if (state_ == dsInsert)
        return insertPos_ + 1;
    return isEmpty() ? 0 : pos_ + 1;
}

void TDataSet::requireOpen() const
{
    if (!isOpen())
        throw TDataSetError(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

// Clamps the target into the view and clears both end flags unless the view is empty. Callers that
// want a flag set must do so after this call. Links and the handler hear of it only when the
// position changed or there are no records.
void TDataSet::moveTo(qsizetype pos)
{
    requireOpen();
    checkBrowseMode();
    const qsizetype count = recordCount();
    const qsizetype old = pos_;
    pos_ = count == 0 ? 0 : std::clamp<qsizetype>(pos, 0, count - 1);
    eof_ = bof_ = count == 0;
    if (pos_ != old || count == 0)
        scrolled();
}

void TDataSet::scrolled()
{
    dataEvent(deDataSetScroll, 0);
    if (afterScroll_)
        afterScroll_(*this);
}

void TDataSet::setRecNo(qsizetype recNo)
{
    if (isEmpty())
        return;
    moveTo(recNo - 1);
}

void TDataSet::first()
{
    moveTo(0);
    // Set after the move because moveTo has just cleared it.
    bof_ = true;
}

void TDataSet::last()
{
    // In an empty dataset this asks for position -1, which moveTo turns into 0 with both flags
    // set.
    moveTo(recordCount() - 1);
    eof_ = true;
}

// The end flag rises only on a step beyond the last record, so a loop that runs until eof still
// handles that record. With three records, the third call from the first one sets it and the
// cursor stays on the last.
void TDataSet::next()
{
    requireOpen();
    checkBrowseMode();
    bof_ = false;
    if (pos_ + 1 < recordCount()) {
        ++pos_;
        eof_ = false;
        scrolled();
    } else {
        eof_ = true;
    }
}

void TDataSet::prior()
{
    requireOpen();
    checkBrowseMode();
    eof_ = false;
    if (pos_ > 0) {
        --pos_;
        bof_ = false;
        scrolled();
    } else {
        bof_ = true;
    }
}

void TDataSet::moveBy(qsizetype distance)
{
    if (distance == 0)
        return;
    // The flags follow the unclamped target: from position 2 of 5 records, a distance of 10 stops
    // at position 4 and sets eof_.
    const qsizetype target = pos_ + distance;
    moveTo(target);
    eof_ = target >= recordCount();
    bof_ = target < 0;
}

// Gives the stored value of a data column, even for a record being edited; the buffer is not
// looked at.
QVariant TDataSet::value(qsizetype row, int column) const
{
    if (!rows_ || column < 0 || column >= dataCount_)
        return {};
    return storedValue(idAt(row), column);
}

QList<QVariant> TDataSet::recordValues(qsizetype row) const
{
    QList<QVariant> r;
    r.reserve(dataCount_);
    const qint64 id = idAt(row);
    for (int c = 0; c < dataCount_; ++c)
        r.append(storedValue(id, c));
    return r;
}

QVariant TDataSet::currentValue(int column) const
{
    return value(pos_, column);
}

bool TDataSet::currentIsNull(int column) const
{
    if (!rows_ || column < 0 || column >= dataCount_)
        return true;
    return storedIsNull(idAt(pos_), column);
}

// --- field values -------------------------------------------------------

QVariant TDataSet::fieldValue(const TDataField& f) const
{
    const int i = f.index();
    // While calculating or filtering, the record in question is ctxId_, which need not be the one
    // under the cursor.
    if (state_ == dsCalcFields || state_ == dsFilter) {
        if (f.isCalculated())
            return ctxCalc_ ? ctxCalc_->at(i - dataCount_) : QVariant();
        // A record being inserted has no id yet. The state saved before the calculation shows that
        // its values are in the buffer.
        if (ctxId_ == kNoBookmark && savedState_ == dsInsert)
            return buffer_.at(i);
        // The record being edited reads from the buffer too, so calculations see changes that are
        // not posted yet.
        if (ctxId_ == idAt(pos_) && (savedState_ == dsEdit))
            return buffer_.at(i);
        return storedValue(ctxId_, i);
    }
    if (f.isCalculated())
        return isEmpty() && state_ != dsInsert ? QVariant() : currentCalc().at(i - dataCount_);
    if (state_ == dsEdit || state_ == dsInsert)
        return buffer_.at(i);
    if (!rows_)
        return {};
    return storedValue(idAt(pos_), i);
}

QVariant TDataSet::fieldOldValue(const TDataField& f) const
{
    // Calculated fields keep no earlier value, so their current one is returned.
    if (f.isCalculated())
        return fieldValue(f);
    if (state_ == dsEdit)
        return oldBuffer_.at(f.index());
    if (state_ == dsInsert)
        return QVariant(fieldTypeMetaType(f.dataType()));
    return fieldValue(f);
}

void TDataSet::setFieldValue(TDataField& f, const QVariant& v)
{
    const int i = f.index();
    // A calculation may write calculated fields only, and these writes go to its own list without
    // any event. While filtering, a data field falls through to the mode check below and throws.
    if (state_ == dsCalcFields || (f.isCalculated() && state_ == dsFilter)) {
        if (!f.isCalculated())
            throw TDataSetError(QStringLiteral("Field '%1' cannot be modified while calculating")
                                    .arg(f.fieldName()));
        if (ctxCalc_)
            (*ctxCalc_)[i - dataCount_] = f.converted(v);
        return;
    }
    if (f.isCalculated()) {
        // A calculated value may be set at any time (caches refill this way).
        currentCalc();
        // The call above has filled the list for this record, so the slot exists and the new value
        // stays until the cache is recomputed.
        calcValues_[i - dataCount_] = f.converted(v);
        dataEvent(deFieldChange, reinterpret_cast<qintptr>(&f));
        return;
    }
    if (state_ != dsEdit && state_ != dsInsert)
        throw TDataSetError(QStringLiteral("Dataset not in edit or insert mode"));
    if (f.readOnly())
        throw TDataSetError(QStringLiteral("Field '%1' cannot be modified").arg(f.fieldName()));
    // Conversion may throw, and then neither the buffer nor the modified flag has changed.
    buffer_[i] = f.converted(v);
    modified_ = true;
    // Dropping the cache before the change handler runs lets the handler read calculated fields
    // based on the new value.
    calcId_ = kNoBookmark;
    if (f.onChange())
        f.onChange()(f);
    dataEvent(deFieldChange, reinterpret_cast<qintptr>(&f));
}

// --- calculated fields -------------------------------------------------

void TDataSet::doOnCalcFields()
{
    if (onCalcFields_)
        onCalcFields_(*this);
}

void TDataSet::computeCalc(qsizetype pos, QList<QVariant>& out)
{
    const int calcCount = fieldCount() - dataCount_;
    out.clear();
    // Each slot starts as a typed Null, which is what a field reads as when the handler does not
    // set it.
    for (int c = 0; c < calcCount; ++c)
        out.append(QVariant(fieldTypeMetaType(field(dataCount_ + c).dataType())));
    if (calcCount == 0)
        return;
    const TDataSetState before = state_;
    const qint64 ctxId = ctxId_;
    const qsizetype ctxPos = ctxPos_;
    QList<QVariant>* ctxCalc = ctxCalc_;
    const TDataSetState saved = savedState_;
    // A handler can cause another calculation, so the outer context is put back on leaving, also
    // after an exception.
    const TScopeExit restore([&] {
        state_ = before;
        ctxId_ = ctxId;
        ctxPos_ = ctxPos;
        ctxCalc_ = ctxCalc;
        savedState_ = saved;
    });
    savedState_ = before;
    ctxPos_ = pos;
    ctxId_ = (before == dsInsert && pos == insertPos_) ? kNoBookmark : idAt(pos);
    ctxCalc_ = &out;
    // Assigned directly, since setState would clear modified_ and notify the links in the middle
    // of an edit.
    state_ = dsCalcFields;
    doOnCalcFields();
}

const QList<QVariant>& TDataSet::currentCalc() const
{
    auto* self = const_cast<TDataSet*>(this);
    // A new record has no id of its own, and kNoBookmark marks an empty cache, so the value below
    // it stands for the insert.
    const qint64 id = state_ == dsInsert ? kNoBookmark - 1 : idAt(pos_);
    if (calcId_ != id || calcValues_.size() != fieldCount() - dataCount_) {
        self->computeCalc(state_ == dsInsert ? insertPos_ : pos_, self->calcValues_);
        self->calcId_ = id;
    }
    return calcValues_;
}

QVariant TDataSet::valueAt(qsizetype row, int fieldIndex)
{
    if (fieldIndex < 0 || fieldIndex >= fieldCount() || row < 0 || row >= recordCount())
        return {};
    // The current row goes through the field and so shows the edit buffer. During an insert, pos_
    // still names a stored record, which is read like any other row.
    if (row == pos_ && !(state_ == dsInsert))
        return field(fieldIndex).value();
    if (fieldIndex < dataCount_)
        return value(row, fieldIndex);
    const qint64 id = idAt(row);
    // Remembers one row, so reading several calculated columns of the same row in turn computes
    // them once.
    if (scratchCalcId_ != id) {
        computeCalc(row, scratchCalc_);
        scratchCalcId_ = id;
    }
    return scratchCalc_.at(fieldIndex - dataCount_);
}

QString TDataSet::displayTextAt(qsizetype row, int fieldIndex)
{
    // Uses the plain text form, so a field's OnGetText handler is not asked.
    return TDataField::textOf(valueAt(row, fieldIndex));
}

// --- data events and controls -------------------------------------------

void TDataSet::dataEvent(TDataEvent event, qintptr info)
{
    // Only the fact that something happened is kept, not which events or how many.
    if (disableCount_ > 0) {
        eventPending_ = true;
        return;
    }
    const std::vector<TDataLink*> links = links_;  // a link may leave while told
    for (TDataLink* link : links)
        link->dataEvent(event, info);
}

// Links are held as plain pointers, so each must be removed before it is destroyed. Null and
// repeated links are ignored.
void TDataSet::addDataLink(TDataLink* link)
{
    if (link && std::find(links_.begin(), links_.end(), link) == links_.end())
        links_.push_back(link);
}

void TDataSet::removeDataLink(TDataLink* link)
{
    links_.erase(std::remove(links_.begin(), links_.end(), link), links_.end());
}

void TDataSet::disableControls()
{
    ++disableCount_;
}

void TDataSet::enableControls()
{
    if (disableCount_ == 0)
        return;
    // Calls nest, and only the last one sends a single deDataSetChange for all that was held back.
    // An extra call without a matching disableControls does nothing.
    if (--disableCount_ == 0 && eventPending_) {
        eventPending_ = false;
        dataEvent(deDataSetChange, 0);
    }
}

void TDataSet::setState(TDataSetState state)
{
    // Setting the same state again keeps modified_; a real change clears it before the links are
    // told.
    if (state_ == state)
        return;
    state_ = state;
    modified_ = false;
    dataEvent(deUpdateState, 0);
}

}  // namespace tb
