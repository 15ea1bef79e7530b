#pragma once
// Shared bits of the db tests: readable QString output in failures.

#include "db/DeleteSQLTableBuilder.h"
#include "support/QStringPrinter.h"

#include <QtCore/QString>

#include <ostream>

namespace tb {

// A product with its options, their values and its descriptions: the root
// `p`, joined `po` and two unaliased children.
inline void addProductDeleteJoins(tb::TDeleteSQLTableBuilder& root)
{
    root.SetTablePrefix(QStringLiteral("oc_"));
    root.SetTableAlias(QStringLiteral("p"));
    auto* option = root.AddJoin(QStringLiteral("product_option"), QStringLiteral("product_id"),
        QStringLiteral("product_option_id"));
    option->SetTableAlias(QStringLiteral("po"));
    option->AddJoin(QStringLiteral("product_option_value"), QStringLiteral("product_option_id"));
    root.AddJoin(QStringLiteral("product_description"), QStringLiteral("product_id"));
}

}  // namespace tb
