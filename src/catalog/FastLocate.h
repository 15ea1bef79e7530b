#pragma once
// TFastLocate: finds a record of an open dataset by the values of its key
// fields with one hash lookup instead of a scan. The map from a key text
// (the fields' values joined by "_", "%NULL%" for Null) to the record's
// bookmark is built by RebuildFastLocateMap and kept up by AddValueToMap and
// RemoveValueFromMap; inserting or deleting records does not change it by
// itself. With AIgnoreRegisterForStr, texts count without case and without
// the blanks around them. Keys whose values hold "_" can meet; the map then
// keeps the first record.
// Thread: the thread that owns the dataset.

#include "db/TbMemData.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QStringList>

namespace tb {

class TDataField;

class TFastLocate : public TFastLocateAbstract {
public:
    TFastLocate(TDataSet& ADataSet, const QString& AFieldName, bool AIgnoreRegisterForStr);
    TFastLocate(TDataSet& ADataSet, const QStringList& AFields, bool AIgnoreRegisterForStr);
    ~TFastLocate() override;

    using TFastLocateAbstract::Locate;
    bool Locate(const QVariant& AValue, bool AMoveCursor) override;

    // The map anew over every record (the first record of a key wins); the
    // dataset's position and controls come back.
    void RebuildFastLocateMap();
    // The current record under its key (in place of an equal key's).
    void AddValueToMap();
    void RemoveValueFromMap();
    void FreeBookMarksMap();

    qsizetype MapCount() const { return FDataSetMap.size(); }

private:
    void FillFields();
    QString NormalizedText(const QVariant& AValue) const;
    QString CurrentKey() const;
    QString KeyOf(const QVariant& AValue) const;

    QHash<QString, TBookmark> FDataSetMap;
    QList<TDataField*> FFields;
    int FLastFieldIndex = -1;
    bool FIgnoreRegisterForStr;
};

}  // namespace tb
