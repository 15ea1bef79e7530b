// Panehost: a program with no window of its own that serves as the
// executable of the embedded browser's secondary processes (renderer, GPU,
// utility ...) for a host that names it as such (Qt WebEngine reads the
// name from QTWEBENGINEPROCESS_PATH). Chromium starts it with a command
// line that names the process type; it then runs Qt WebEngine's process
// entry and ends with it. Started without a process type (by hand), it does
// nothing and ends with exit code 0. The desktop program does not need it:
// Qt's own helper program does the same work there.
#include <cstring>

// Qt WebEngine's process entry (what Qt's own helper program runs).
namespace QtWebEngineCore {
int processMain(int argc, const char** argv);
}

int main(int argc, const char** argv)
{
    bool secondary = false;
    for (int i = 1; i < argc; ++i)
        secondary = secondary || std::strncmp(argv[i], "--type=", 7) == 0;
    if (!secondary)
        return 0;
    return QtWebEngineCore::processMain(argc, argv);
}
