#pragma once
// The layout settings of one window (tab positions, splitter widths, column
// layouts of its editors and lists) in the one ini storage of form
// placements, under a folder named after the window class ("%FORM_NAME%\").
// Components of the window that implement IFormStorageClient save and
// restore their share when the window broadcasts it (BroadcastFormStorage).
// Without the ini storage (no application services) values live in memory
// only. GUI thread.

#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QVariant>

class QObject;

namespace tb {

class TFormStorage {
public:
    // AFormName: the window class name without our namespace; AIniFile: the
    // ini storage, TFormPlacement::DefaultIniFile() when blank.
    explicit TFormStorage(QString AFormName, QString AIniFile = {});

    QString StoragePath() const { return FFormName + QLatin1Char('\\'); }
    QString FormName() const { return FFormName; }
    QString IniFile() const { return FIniFile; }

    QVariant ReadValue(const QString& AName, const QVariant& ADefault = {}) const;
    void WriteValue(const QString& AName, const QVariant& AValue);
    int ReadInteger(const QString& AName, int ADefault) const;
    QByteArray ReadBytes(const QString& AName) const;
    bool Contains(const QString& AName) const;

private:
    QString Key(const QString& AName) const;
    QString FFormName;
    QString FIniFile;
    QHash<QString, QVariant> FMemory;
};

class IFormStorageClient {
public:
    virtual ~IFormStorageClient() = default;
    virtual void SaveFormStorage(TFormStorage& AStorage) = 0;
    virtual void RestoreFormStorage(TFormStorage& AStorage) = 0;
};

enum class TFormStorageOperation { Save, Restore };

// Calls every object below AWindow (children, depth first, in their order;
// AWindow itself is not called) that implements IFormStorageClient.
void BroadcastFormStorage(QObject* AWindow, TFormStorage& AStorage, TFormStorageOperation AOp);

}  // namespace tb
