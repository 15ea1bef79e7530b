#pragma once
// Constant tables shared by the connection code and the preferences pages:
// database character sets, Windows font character sets and two SQL keyword
// lists. Read-only after creation: any thread.

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace tb {

struct TDatabaseCharset {
    QString Value;  // what DatabaseCharset stores
    QString Name;  // what is shown for it
};

struct TFontCharsetName {
    int Value;  // Windows font character-set number (FontCharset)
    QString Name;
};

const QList<TDatabaseCharset>& DatabaseCharsets();
const QList<TFontCharsetName>& FontCharsetNames();

// Sorted keyword lists; look words up with IsReadOnlySqlCommand /
// IsSqlFunctionName, which ignore letter case.
const QStringList& GetReadOnlySqlCommands();
const QStringList& GetSqlFunctionNames();
bool IsReadOnlySqlCommand(const QString& AWord);
bool IsSqlFunctionName(const QString& AWord);

}  // namespace tb
