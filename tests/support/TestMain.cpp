// GoogleTest main for the core tests: a QCoreApplication exists for the
// whole run so that timers, threads and event loops work in tests, and call
// stacks are symbolised as in the program.
#include "foundation/CallStack.h"
#include "platform/libdw/CallStackSymbols.h"

#include <QtCore/QCoreApplication>
#include <gtest/gtest.h>

#ifdef TB_TEST_WIDGETS
#include <QtWidgets/QApplication>
#endif

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // No test reaches the machine's session bus (and its keyring): the tests
    // of the keyring start a bus of their own (support/PrivateSessionBus.h).
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    tb::setCallStackSymbolizer(&tb::symbolizeCallStack);
#ifdef TB_TEST_WIDGETS
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    return RUN_ALL_TESTS();
}
