#pragma once
// The window a benchmark opens a list in: it hands the bench shop's
// connection information to the displayers made in it.
// Thread: main thread.

#include "model/ConnectionInfoBase.h"
#include "model/OCConnectionInfo.h"

#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>

namespace tb::bench {

struct ListHost : QWidget, ICiGetter {
    explicit ListHost(TOCConnectionInfo& ci) : ci_(ci)
    {
        setLayout(new QVBoxLayout);
        resize(1000, 700);
    }
    TConnectionInfoBase* ConnectionInfo() const override { return &ci_; }
    TOCConnectionInfo& ci_;
};

}  // namespace tb::bench
