// A program with two planted faults, built with the test build's own flags:
// the project.sanitizers_* tests run it and expect the sanitizers to stop
// it at the fault, which proves that the test build has them on.
//   tb-sanitizer-probe use-after-free | signed-overflow
#include <climits>
#include <cstdio>
#include <cstring>

namespace tb {
namespace {

// Through a volatile pointer, so that the compiler cannot see the fault and
// reject or remove it: the sanitizer must find it while the program runs.
int readFreed()
{
    int* volatile value = new int(7);
    delete value;
    return *value;
}

int overflow(int AExtra)
{
    volatile int value = INT_MAX;
    return value + AExtra;
}

}  // namespace
}  // namespace tb

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "use-after-free") == 0)
        std::printf("%d\n", tb::readFreed());
    else if (argc == 2 && std::strcmp(argv[1], "signed-overflow") == 0)
        std::printf("%d\n", tb::overflow(argc - 1));
    else {
        std::fprintf(stderr, "usage: tb-sanitizer-probe use-after-free|signed-overflow\n");
        return 2;
    }
    // Reached only without the sanitizers.
    std::printf("no fault found\n");
    return 0;
}
