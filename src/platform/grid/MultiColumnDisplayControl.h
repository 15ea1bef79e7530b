#pragma once
// The common base of the list controls (the grid, the tree list): the
// dictionary of the columns the control created, by field name, through
// which the displayers reach captions and columns without knowing the control.
// Thread: main thread.

#include "platform/Exception.h"

#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>

class QObject;

namespace tb {

// A programming error of the list controls (a column entered twice...).
class TGridError : public Exception {
public:
    using Exception::Exception;
};

struct TColumnInfo {
    QString Caption;
    QObject* Column = nullptr;
};

class TColumnInfoMap {
public:
    // Throws TGridError when the field has an entry already.
    void AddInfo(const QString& AFieldName, const QString& ACaption, QObject* AColumn);
    void Remove(const QString& AFieldName)
    {
        map_.remove(AFieldName);
        fields_.removeAll(AFieldName);
    }
    void Clear()
    {
        map_.clear();
        fields_.clear();
    }
    bool Contains(const QString& AFieldName) const { return map_.contains(AFieldName); }
    TColumnInfo Value(const QString& AFieldName) const { return map_.value(AFieldName); }
    QStringList Keys() const { return fields_; }  // in the order entered
    qsizetype Count() const { return map_.size(); }

private:
    QHash<QString, TColumnInfo> map_;  // case-sensitive keys
    QStringList fields_;
};

class TTbMultiColumnDisplayControl {
public:
    virtual ~TTbMultiColumnDisplayControl() = default;
    TColumnInfoMap& Columns() { return FColumns; }
    const TColumnInfoMap& Columns() const { return FColumns; }
    virtual bool ColumnIsVisible(QObject* AColumn) const = 0;
    // Appends the field names of the columns in their display order.
    virtual void GetColumnsOrder(QStringList& AColumnFields) const = 0;

protected:
    TColumnInfoMap FColumns;
};

// Where the list controls report the errors they swallow (layout files,
// finishing a grid); the program routes them into its log at start.
using TGridErrorLog = std::function<void(const QString& AContext, const QString& AText)>;
void SetGridErrorLog(TGridErrorLog ALog);
void GridErrorLog(const QString& AContext, const QString& AText);

}  // namespace tb
