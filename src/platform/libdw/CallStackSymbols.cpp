/*
 * Turns return addresses into text lines using one libdwfl session shared by the whole process.
 * symbolizeCallStack takes the lock, fetches the session, renews it at most once if an address
 * lies in no known module, and then has frameLine format each frame. Whatever cannot be found
 * leaves a placeholder or a gap in its line, so each address still gets one.
 */
#include "platform/libdw/CallStackSymbols.h"

#include <QtCore/QFileInfo>

#include <elfutils/libdwfl.h>
#include <unistd.h>

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <mutex>

namespace tb {

namespace {

QString demangle(const char* name)
{
    // Names that are not mangled C++, such as main, fail to demangle and are shown as they are.
    if (!name)
        return QStringLiteral("??");
    int status = 0;
    char* demangled = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    QString result = QString::fromUtf8(status == 0 && demangled ? demangled : name);
    // __cxa_demangle allocates its result with malloc; freeing null after a failure does nothing.
    std::free(demangled);
    return result;
}

struct TDwflDeleter {
    void operator()(Dwfl* d) const { dwfl_end(d); }
};

// A session over the modules mapped into this process. It is kept, since
// reading a module's symbols and line tables is the slow part; it is made
// again when an address lies in no module it knows (a library loaded later).
class TProcessSession {
public:
    // Returns null when the modules cannot be read; the next call then tries again, even without
    // refresh. A refresh ends the old session, so pointers taken from it before must not be used
    // after.
    Dwfl* get(bool refresh)
    {
        if (session_ && !refresh)
            return session_.get();
        // The session keeps pointing at the callbacks and at this path, so both are static and
        // outlive it.
        static char* debugInfoPath = nullptr;
        static const Dwfl_Callbacks callbacks = {
            dwfl_linux_proc_find_elf, dwfl_standard_find_debuginfo, nullptr, &debugInfoPath};
        session_.reset(dwfl_begin(&callbacks));
        if (session_
            && (dwfl_linux_proc_report(session_.get(), getpid()) != 0
                || dwfl_report_end(session_.get(), nullptr, nullptr) != 0))
            session_.reset();
        return session_.get();
    }

private:
    std::unique_ptr<Dwfl, TDwflDeleter> session_;
};

std::mutex& sessionLock()
{
    // Never destroyed, like the session below, so a stack can still be read while static objects
    // are torn down at exit.
    static auto* lock = new std::mutex;
    return *lock;
}

TProcessSession& processSession()
{
    static auto* session = new TProcessSession;  // lives to the end of the process
    return *session;
}

QString frameLine(Dwfl* session, int index, std::uintptr_t address)
{
    // Every captured address is a return address, just after its call:
    // look up the call itself.
    const Dwarf_Addr pc = address - 1;
    QString module = QStringLiteral("??");
    QString function = QStringLiteral("??");
    QString source;
    Dwarf_Addr moduleStart = 0;
    Dwfl_Module* mod = session ? dwfl_addrmodule(session, pc) : nullptr;
    if (mod) {
        // Also fills moduleStart, which the printed offset is counted from. For a module at 0x7000
        // and a return address of 0x7250, pc is 0x724f and the line shows +0x24f, with [0x7250] at
        // its end.
        const char* name = dwfl_module_info(
            mod, nullptr, &moduleStart, nullptr, nullptr, nullptr, nullptr, nullptr);
        if (name)
            module = QFileInfo(QString::fromLocal8Bit(name)).fileName();
        GElf_Off offset = 0;
        GElf_Sym sym;
        const char* symbol =
            dwfl_module_addrinfo(mod, pc, &offset, &sym, nullptr, nullptr, nullptr);
        if (symbol)
            function = demangle(symbol) + QStringLiteral("+0x") + QString::number(offset, 16);
        // Modules without line tables give no source, and the line simply omits that part.
        if (Dwfl_Line* line = dwfl_module_getsrc(mod, pc)) {
            int lineNo = 0;
            const char* file = dwfl_lineinfo(line, nullptr, &lineNo, nullptr, nullptr, nullptr);
            if (file)
                source = QStringLiteral(" (%1:%2)")
                             .arg(QFileInfo(QString::fromLocal8Bit(file)).fileName())
                             .arg(lineNo);
        }
    }
    // The texts go in through one arg call, so a percent sign inside a name is not taken for a
    // placeholder.
    return QStringLiteral("#%1 %2+0x%3 %4%5 [0x%6]")
        .arg(index)
        .arg(module, QString::number(quint64(pc - moduleStart), 16), function, source,
            QString::number(quint64(address), 16));
}

}  // namespace

QStringList symbolizeCallStack(const std::vector<std::uintptr_t>& frames)
{
    QStringList lines;
    if (frames.empty())
        return lines;
    std::lock_guard guard(sessionLock());
    Dwfl* session = processSession().get(false);
    for (std::uintptr_t frame : frames) {
        if (session && !dwfl_addrmodule(session, frame - 1)) {
            session = processSession().get(true);
            break;
        }
    }
    for (size_t i = 0; i < frames.size(); ++i)
        lines << frameLine(session, int(i), frames[i]);
    return lines;
}

}  // namespace tb
