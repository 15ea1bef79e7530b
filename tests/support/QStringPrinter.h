#pragma once
// Readable QString values in GoogleTest's failure messages: the text in
// quotes. One definition for every test program. Any thread.

#include <QtCore/QString>

#include <ostream>

inline void PrintTo(const QString& AText, std::ostream* AOut)
{
    *AOut << '"' << AText.toStdString() << '"';
}
