#pragma once
// TConnectionInfoComponent: the base of the importers, exporters, appliers
// and controllers that work on one connection information. It takes its
// owner's connection information at construction (the owner's when the
// owner hands one out, else the global one) and hands it on to the
// components it owns. TOCComponent is the shop's: ci() is the shop
// connection information. Per-connection singletons of these classes come
// from GetFromCi (ConnectionInfoBase.h).
// Thread: main thread.

#include "foundation/Exception.h"
#include "model/ConnectionInfoBase.h"
#include "model/OCConnectionInfo.h"

#include <QtCore/QObject>

#include <stdexcept>

namespace tb {

class TConnectionInfoComponent : public QObject, public ICiGetter {
public:
    explicit TConnectionInfoComponent(QObject* AOwner = nullptr)
        : QObject(AOwner), Fci(GetConnectionInfo(AOwner))
    {
    }
    TConnectionInfoBase* ConnectionInfo() const override { return Fci; }

protected:
    TConnectionInfoBase* Fci;
};

class TOCComponent : public TConnectionInfoComponent {
public:
    // Throws EProgrammingError when the connection information is not the shop's.
    explicit TOCComponent(QObject* AOwner = nullptr)
        : TConnectionInfoComponent(AOwner), Fshop(dynamic_cast<TOCConnectionInfo*>(Fci))
    {
        if (Fshop == nullptr)
            throw EProgrammingError(
                QStringLiteral("a shop component needs the shop connection information"));
    }
    TOCConnectionInfo& ci() const { return *Fshop; }

private:
    TOCConnectionInfo* Fshop;
};

}  // namespace tb
