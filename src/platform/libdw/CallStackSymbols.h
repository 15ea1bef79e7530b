#pragma once
// Readable call-stack lines from return addresses (module, offset, function,
// source line), read with elfutils' libdw from the ELF and DWARF data of the
// modules loaded into this process. The program hands symbolizeCallStack to
// the foundation's call stacks at start (setCallStackSymbolizer).
// Any thread; calls are serialised, since the module session is shared.

#include <QtCore/QStringList>

#include <cstdint>
#include <vector>

namespace tb {

// One line per return address, innermost first, e.g.
// "#3 tests_foundation+0x1a2b3 TLog::Write(QString const&)+0x4c (Log.cpp:120) [0x55d0c01a2b3]"
QStringList symbolizeCallStack(const std::vector<std::uintptr_t>& frames);

}  // namespace tb
