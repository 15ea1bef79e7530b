#pragma once
// A fixture over a private local server of the test (a real mariadbd in a
// temporary data folder), started for each suite that derives from it and
// stopped at its end. Main thread.

#include "platform/localserver/LocalServer.h"

#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

namespace tb::transfertest {

class LocalServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        base = new QTemporaryDir;
        TLocalServerOptions options;
        options.baseFolder = base->path();
        server = new TLocalServer(options);
        server->start();
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
        delete base;
        base = nullptr;
    }

    static inline QTemporaryDir* base = nullptr;
    static inline TLocalServer* server = nullptr;
};

}  // namespace tb::transfertest
