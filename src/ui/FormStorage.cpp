/*
 * Reads and writes the named settings of one window, and passes a save or restore down the
 * window's object tree. The constructor settles where values live: in an ini file, opened anew for
 * each access, or in FMemory when no file name is known. During a broadcast the clients are handed
 * the same storage and call its read and write methods themselves.
 */
#include "ui/FormStorage.h"

#include "app/FormPlacement.h"
#include "foundation/LogFacade.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QSettings>

namespace tb {

TFormStorage::TFormStorage(QString AFormName, QString AIniFile)
    : FFormName(std::move(AFormName)), FIniFile(std::move(AIniFile))
{
    if (FIniFile.isEmpty())
        FIniFile = TFormPlacement::DefaultIniFile();
}

QString TFormStorage::Key(const QString& AName) const
{
    // One ini section per window class.
    return FFormName + QLatin1Char('/') + AName;
}

QVariant TFormStorage::ReadValue(const QString& AName, const QVariant& ADefault) const
{
    if (FIniFile.isEmpty())
        return FMemory.value(AName, ADefault);
    QSettings ini(FIniFile, QSettings::IniFormat);
    return ini.value(Key(AName), ADefault);
}

void TFormStorage::WriteValue(const QString& AName, const QVariant& AValue)
{
    if (FIniFile.isEmpty()) {
        FMemory.insert(AName, AValue);
        return;
    }
    QSettings ini(FIniFile, QSettings::IniFormat);
    ini.setValue(Key(AName), AValue);
}

int TFormStorage::ReadInteger(const QString& AName, int ADefault) const
{
    bool ok = false;
    // A stored text such as "abc" does not convert and gives ADefault, not 0; "12" gives 12.
    const int value = ReadValue(AName, ADefault).toInt(&ok);
    return ok ? value : ADefault;
}

QByteArray TFormStorage::ReadBytes(const QString& AName) const
{
    // The value is expected as Base64 text; a missing name gives an empty array.
    return QByteArray::fromBase64(ReadValue(AName).toString().toLatin1());
}

bool TFormStorage::Contains(const QString& AName) const
{
    if (FIniFile.isEmpty())
        return FMemory.contains(AName);
    QSettings ini(FIniFile, QSettings::IniFormat);
    return ini.contains(Key(AName));
}

namespace {

void Broadcast(QObject* AOwner, TFormStorage& AStorage, TFormStorageOperation AOp)
{
    // A client may make or free children of its own while it restores.
    const QObjectList children = AOwner->children();
    // Guarded pointers turn null when an earlier client frees a sibling, which the loop then
    // skips.
    QList<QPointer<QObject>> guarded;
    for (QObject* child : children)
        guarded.append(child);
    for (const QPointer<QObject>& child : std::as_const(guarded)) {
        if (!child)
            continue;
        if (auto* client = dynamic_cast<IFormStorageClient*>(child.data())) {
            // A client that throws is logged and the walk goes on, so the others still get their
            // turn.
            try {
                if (AOp == TFormStorageOperation::Save)
                    client->SaveFormStorage(AStorage);
                else
                    client->RestoreFormStorage(AStorage);
            } catch (...) {
                LogException(std::current_exception(),
                    AOp == TFormStorageOperation::Save ? QStringLiteral("SaveFormStorage")
                                                       : QStringLiteral("RestoreFormStorage"));
            }
        }
        // Checked again because the client may have been deleted during its own call.
        if (child)
            Broadcast(child, AStorage, AOp);
    }
}

}  // namespace

void BroadcastFormStorage(QObject* AWindow, TFormStorage& AStorage, TFormStorageOperation AOp)
{
    if (AWindow)
        Broadcast(AWindow, AStorage, AOp);
}

}  // namespace tb
