#include "platform/dataset/DataSet.h"

namespace tb {

TDataSetError::TDataSetError(const QString& message) : std::runtime_error(message.toStdString()) { }

TDataField::TDataField(TDataSet& owner, int index, TDataFieldDef def)
    : owner_(owner), index_(index), def_(std::move(def))
{
}

QVariant TDataField::value() const
{
    return owner_.currentValue(index_);
}

bool TDataField::isNull() const
{
    return owner_.currentIsNull(index_);
}

QString TDataField::asString() const
{
    const QVariant v = value();
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray());
    return v.toString();
}

qlonglong TDataField::asInteger(qlonglong def) const
{
    const QVariant v = value();
    if (v.isNull())
        return def;
    bool ok = false;
    const qlonglong r = v.toLongLong(&ok);
    if (ok)
        return r;
    const double f = v.toString().trimmed().toDouble(&ok);
    return ok ? static_cast<qlonglong>(f) : def;
}

double TDataField::asFloat(double def) const
{
    const QVariant v = value();
    if (v.isNull())
        return def;
    bool ok = false;
    const double r = v.toDouble(&ok);
    return ok ? r : def;
}

bool TDataField::asBoolean(bool def) const
{
    const QVariant v = value();
    if (v.isNull())
        return def;
    bool ok = false;
    const qlonglong n = v.toLongLong(&ok);
    if (ok)
        return n != 0;
    const QString s = v.toString().trimmed().toLower();
    if (s == QLatin1String("true"))
        return true;
    if (s == QLatin1String("false"))
        return false;
    return def;
}

QDateTime TDataField::asDateTime() const
{
    const QVariant v = value();
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0), Qt::UTC);
    return v.toDateTime();
}

TDataSet::TDataSet() = default;

TDataSet::TDataSet(std::shared_ptr<const TDataRows> rows, QList<TDataFieldDef> fields)
    : rows_(std::move(rows))
{
    fields_.reserve(static_cast<size_t>(fields.size()));
    for (int i = 0; i < fields.size(); ++i) {
        const QString key = fields[i].name.toLower();
        if (!byName_.contains(key))
            byName_.insert(key, i);
        fields_.push_back(std::make_unique<TDataField>(*this, i, std::move(fields[i])));
    }
    first();
}

TDataSet::~TDataSet() = default;

void TDataSet::close()
{
    rows_.reset();
    fields_.clear();
    byName_.clear();
    row_ = 0;
    eof_ = bof_ = true;
}

TDataField* TDataSet::findField(QStringView name) const
{
    const auto it = byName_.constFind(name.toString().toLower());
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

void TDataSet::setRecNo(qsizetype recNo)
{
    if (isEmpty())
        return;
    row_ = std::clamp<qsizetype>(recNo - 1, 0, recordCount() - 1);
    eof_ = bof_ = false;
}

void TDataSet::first()
{
    row_ = 0;
    eof_ = bof_ = isEmpty();
}

void TDataSet::last()
{
    row_ = isEmpty() ? 0 : recordCount() - 1;
    eof_ = bof_ = isEmpty();
}

void TDataSet::next()
{
    bof_ = false;
    if (row_ + 1 < recordCount())
        ++row_;
    else
        eof_ = true;
}

void TDataSet::prior()
{
    eof_ = false;
    if (row_ > 0)
        --row_;
    else
        bof_ = true;
}

QVariant TDataSet::value(qsizetype row, int column) const
{
    if (!rows_ || row < 0 || row >= rows_->rowCount())
        return QVariant(fieldTypeMetaType(field(column).dataType()));
    return rows_->value(row, column);
}

QVariant TDataSet::currentValue(int column) const
{
    return value(row_, column);
}

bool TDataSet::currentIsNull(int column) const
{
    if (!rows_ || row_ >= rows_->rowCount())
        return true;
    return rows_->isNull(row_, column);
}

}  // namespace tb
