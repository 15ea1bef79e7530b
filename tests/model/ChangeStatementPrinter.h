#pragma once
// GoogleTest's printer of a change statement: its kind, table and text,
// so that a failed comparison shows which statement differs.

#include "model/ChangeScriptRunner.h"

#include <ostream>

namespace tb {

inline void PrintTo(const TChangeStatement& AStatement, std::ostream* AOut)
{
    static const char* const kinds[] = {"guard", "delete", "insert", "update", "other"};
    *AOut << kinds[static_cast<int>(AStatement.kind)] << " [" << AStatement.table.toStdString()
          << "] " << AStatement.text.toStdString();
}

}  // namespace tb
