#pragma once
// A private local server shared by every test of a suite: started in a
// temporary folder of its own before the first test, stopped and removed
// after the last.

#include "platform/localserver/LocalServer.h"

#include <QtCore/QTemporaryDir>

#include <memory>

namespace tb::test {

struct TSuiteLocalServer {
    void Start()
    {
        folder = std::make_unique<QTemporaryDir>();
        TLocalServerOptions options;
        options.baseFolder = folder->path();
        server = std::make_unique<TLocalServer>(options);
        server->start();
    }
    void Stop()
    {
        server.reset();
        folder.reset();
    }
    TLocalServer* operator->() const { return server.get(); }
    TLocalServer& operator*() const { return *server; }

    std::unique_ptr<QTemporaryDir> folder;
    std::unique_ptr<TLocalServer> server;
};

}  // namespace tb::test
