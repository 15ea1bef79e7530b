#pragma once
// The read model bound to a connection information: its connection, schema
// metadata and table prefix are those of the connection information found
// through the owner at construction (the owner's when it hands one out,
// else the global one), kept for the model's life.
// Thread: main thread.

#include "model/ConnectionInfoBase.h"
#include "model/SharedModelGetDataBase.h"

namespace tb {

class TConnectionInfoSharedModelGetDataBase : public TSharedModelGetDataBase, public ICiGetter {
public:
    explicit TConnectionInfoSharedModelGetDataBase(QObject* AOwner = nullptr);

    TConnectionInfoBase* ConnectionInfo() const override { return Fci; }

    // The main table's largest id plus one, read from the server (1 for an
    // empty table).
    int GetAutoIncrementId();

protected:
    TDatabaseInfo* GetDatabaseInfo() const override;
    TMySqlConnection& GetConnection() const override;
    QString GetTablePrefix() const override;
    void OpenQuery(TTbModelQuery& AQuery) override;
    // A column of the main table that the connection says is kept escaped.
    bool IsShopTextField(const QString& AField) const override;

    TConnectionInfoBase* Fci;
};

}  // namespace tb
