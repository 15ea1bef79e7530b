#pragma once
// Comma text: the item list form in which ids, names and field lists travel.
// Items are separated by commas and, outside double quotes, by blanks (any
// character up to the space); a double-quoted item may hold commas, blanks and
// doubled quotes. Re-entrant; any thread.

#include <QtCore/QString>
#include <QtCore/QStringList>

QStringList CommaTextSplit(const QString& text);
// Items holding blanks, control characters, commas or double quotes are quoted,
// inner quotes doubled; a single empty item gives "".
QString CommaTextJoin(const QStringList& items);
