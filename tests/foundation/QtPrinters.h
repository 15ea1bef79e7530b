/*
 * GoogleTest picks up these PrintTo overloads when a comparison fails and calls them in place of
 * its generic dump.
 */
#pragma once
// Readable failure messages for Qt values in this test program.

#include "support/QStringPrinter.h"
#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <ostream>

inline void PrintTo(const QStringList& l, std::ostream* os)
{
    *os << '[';
    // Quotes keep an empty string visible: "a" and "" print as ["a", ""].
    for (qsizetype i = 0; i < l.size(); ++i)
        *os << (i ? ", \"" : "\"") << l.at(i).toStdString() << '"';
    *os << ']';
}
inline void PrintTo(const QDateTime& d, std::ostream* os)
{
    *os << d.toString(Qt::ISODateWithMs).toStdString();
}
// The type name tells int(1) from QString(1).
inline void PrintTo(const QVariant& v, std::ostream* os)
{
    *os << v.typeName() << '(' << v.toString().toStdString() << ')';
}
