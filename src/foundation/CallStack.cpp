#include "foundation/CallStack.h"

#include <QtCore/QFileInfo>

#include <elfutils/libdwfl.h>
#include <execinfo.h>
#include <unistd.h>

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <mutex>

namespace tb {

namespace {

constexpr int kMaxFrames = 128;

QString Demangle(const char* AName)
{
    if (!AName)
        return QStringLiteral("??");
    int status = 0;
    char* demangled = abi::__cxa_demangle(AName, nullptr, nullptr, &status);
    QString result = QString::fromUtf8(status == 0 && demangled ? demangled : AName);
    std::free(demangled);
    return result;
}

struct DwflDeleter {
    void operator()(Dwfl* d) const { dwfl_end(d); }
};

// A session over the modules mapped into this process. It is kept, since
// reading a module's symbols and line tables is the slow part; it is made
// again when an address lies in no module it knows (a library loaded later).
class ProcessSession {
public:
    Dwfl* Get(bool ARefresh)
    {
        if (FSession && !ARefresh)
            return FSession.get();
        static char* debugInfoPath = nullptr;
        static const Dwfl_Callbacks callbacks = {
            dwfl_linux_proc_find_elf, dwfl_standard_find_debuginfo, nullptr, &debugInfoPath};
        FSession.reset(dwfl_begin(&callbacks));
        if (FSession
            && (dwfl_linux_proc_report(FSession.get(), getpid()) != 0
                || dwfl_report_end(FSession.get(), nullptr, nullptr) != 0))
            FSession.reset();
        return FSession.get();
    }

private:
    std::unique_ptr<Dwfl, DwflDeleter> FSession;
};

std::mutex& SessionLock()
{
    static auto* lock = new std::mutex;
    return *lock;
}

ProcessSession& Session()
{
    static auto* session = new ProcessSession;  // lives to the end of the process
    return *session;
}

QString FrameLine(Dwfl* ASession, int AIndex, std::uintptr_t AAddress)
{
    // Every captured address is a return address, just after its call:
    // look up the call itself.
    const Dwarf_Addr pc = AAddress - 1;
    QString module = QStringLiteral("??");
    QString function = QStringLiteral("??");
    QString source;
    Dwarf_Addr moduleStart = 0;
    Dwfl_Module* mod = ASession ? dwfl_addrmodule(ASession, pc) : nullptr;
    if (mod) {
        const char* name = dwfl_module_info(
            mod, nullptr, &moduleStart, nullptr, nullptr, nullptr, nullptr, nullptr);
        if (name)
            module = QFileInfo(QString::fromLocal8Bit(name)).fileName();
        GElf_Off offset = 0;
        GElf_Sym sym;
        const char* symbol =
            dwfl_module_addrinfo(mod, pc, &offset, &sym, nullptr, nullptr, nullptr);
        if (symbol)
            function = Demangle(symbol) + QStringLiteral("+0x") + QString::number(offset, 16);
        if (Dwfl_Line* line = dwfl_module_getsrc(mod, pc)) {
            int lineNo = 0;
            const char* file = dwfl_lineinfo(line, nullptr, &lineNo, nullptr, nullptr, nullptr);
            if (file)
                source = QStringLiteral(" (%1:%2)")
                             .arg(QFileInfo(QString::fromLocal8Bit(file)).fileName())
                             .arg(lineNo);
        }
    }
    return QStringLiteral("#%1 %2+0x%3 %4%5 [0x%6]")
        .arg(AIndex)
        .arg(module, QString::number(quint64(pc - moduleStart), 16), function, source,
            QString::number(quint64(AAddress), 16));
}

}  // namespace

TCallStack TCallStack::Capture(int ASkip)
{
    void* frames[kMaxFrames];
    const int count = backtrace(frames, kMaxFrames);
    TCallStack stack;
    // Frame 0 is Capture itself.
    for (int i = 1 + (ASkip > 0 ? ASkip : 0); i < count; ++i)
        stack.FFrames.push_back(reinterpret_cast<std::uintptr_t>(frames[i]));
    return stack;
}

QStringList TCallStack::Lines() const
{
    QStringList lines;
    if (FFrames.empty())
        return lines;
    std::lock_guard guard(SessionLock());
    Dwfl* session = Session().Get(false);
    for (std::uintptr_t frame : FFrames) {
        if (session && !dwfl_addrmodule(session, frame - 1)) {
            session = Session().Get(true);
            break;
        }
    }
    for (size_t i = 0; i < FFrames.size(); ++i)
        lines << FrameLine(session, int(i), FFrames[i]);
    return lines;
}

ETracedError::ETracedError(const QString& AMessage)
    : tb::Exception(AMessage), FStack(TCallStack::Capture())
{
}

}  // namespace tb
