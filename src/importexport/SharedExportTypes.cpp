/*
 * Keeps the dictionary of exportable columns and the key/value log of a run. The dictionary holds
 * each description once in a hash and the names in a list that gives the order, so adding,
 * removing and clearing change both. The log sits beside a stopwatch that Initialize starts and
 * whose reading Finalize fixes.
 */
#include "importexport/SharedExportTypes.h"

#include "foundation/TextHelpers.h"
#include "model/ConnectionInfoBase.h"

namespace tb {

namespace sharedexport {

void TExportFields::AddField(
    const QString& AFieldName, const QString& ATable, TExportFieldType AFieldType)
{
    const QString caption = FConnectionInfo != nullptr
        ? FConnectionInfo->FieldCaption(AFieldName, ATable)
        : HumanizeIdentifier(AFieldName);
    AddField(TExportFieldInfo::Create(AFieldName, caption, AFieldType, {}));
}

void TExportFields::AddField(
    const QString& AFieldName, TExportFieldType AFieldType, const QString& ACaption)
{
    AddField(TExportFieldInfo::Create(AFieldName, ACaption, AFieldType, {}));
}

void TExportFields::AddField(const TExportFieldInfo& AExportFieldInfo)
{
    // Adding A, B and A again leaves two records but three listed names; Names() reduces them to
    // A, B.
    FItems.insert(AExportFieldInfo.FieldName, AExportFieldInfo);
    FSortedFieldNames.append(AExportFieldInfo.FieldName);
}

void TExportFields::AddFrom(const TExportFields& AExportFields)
{
    for (const QString& name : AExportFields.Names())
        AddField(*AExportFields.Find(name));
}

void TExportFields::Remove(const QString& AFieldName)
{
    // removeAll is needed because a replaced name is listed more than once.
    FItems.remove(AFieldName);
    FSortedFieldNames.removeAll(AFieldName);
}

void TExportFields::Clear()
{
    FItems.clear();
    FSortedFieldNames.clear();
}

// The pointer leads into the hash, so do not hold it across an add or a remove.
const TExportFieldInfo* TExportFields::Find(const QString& AFieldName) const
{
    const auto it = FItems.constFind(AFieldName);
    return it == FItems.cend() ? nullptr : &it.value();
}

TExportFieldInfo* TExportFields::Find(const QString& AFieldName)
{
    const auto it = FItems.find(AFieldName);
    return it == FItems.end() ? nullptr : &it.value();
}

QStringList TExportFields::Names() const
{
    QStringList names;
    names.reserve(FItems.size());
    for (const QString& name : FSortedFieldNames)
        if (!names.contains(name))
            names.append(name);
    return names;
}

}  // namespace sharedexport

void TProcessLog::Initialize()
{
    FProcessLog.clear();
    FStartTime = QDateTime::currentDateTime();
    // A negative value means not yet finalized: ProcessTimeStr then reads the running stopwatch.
    FStoppedMs = -1;
    FStopwatch.start();
}

void TProcessLog::Finalize()
{
    if (FStopwatch.isValid())
        FStoppedMs = FStopwatch.elapsed();
}

void TProcessLog::Log(const QString& AKey, const QString& AValue)
{
    if (AKey.trimmed().isEmpty())
        return;
    FProcessLog.insert(AKey, AValue);
}

QString TProcessLog::ProcessTimeStr() const
{
    qint64 ms = FStoppedMs;
    if (ms < 0)
        ms = FStopwatch.isValid() ? FStopwatch.elapsed() : 0;
    // 90,061,000 ms are 25 h 1 min 1 s and give "01:01:01", as whole days are dropped.
    const qint64 seconds = ms / 1000;
    return QStringLiteral("%1:%2:%3")
        .arg((seconds / 3600) % 24, 2, 10, QLatin1Char('0'))
        .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace tb
