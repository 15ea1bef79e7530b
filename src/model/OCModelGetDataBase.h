#pragma once
// TOCModelGetDataBase: the base of the shop's read models. Adds to the
// connection-bound read model the shop connection information (ci), an
// index on the integer id built on first use, per-connection singletons
// that are handed out loaded, and the join of language-bound columns.
// Thread: main thread.

#include "model/ConnectionInfoSharedModelGetDataBase.h"
#include "model/OCConnectionInfo.h"

namespace tb {

class TOCModelGetDataBase : public TConnectionInfoSharedModelGetDataBase {
public:
    // Throws EProgrammingError when the connection information found for
    // AOwner is not the shop's.
    explicit TOCModelGetDataBase(QObject* AOwner = nullptr);

    TOCConnectionInfo& ci() const { return *Fshop; }

    // Finds the loaded row of that id; moves to it when AGoToRecord.
    bool InstantLocateById(const QVariant& AId, bool AGoToRecord);

    // The per-connection singleton of T, loaded when it is made.
    template <class T> static T& GetFromCi(const QObject* AOwner);

    // For GetFieldExpression of language-bound columns: joins the row of
    // ATableName for the name's language (the current language when the
    // name carries none) as AAliasPrefix + language id, on the main id
    // column = alias.AJoinIdField and alias.AJoinLanguageField = language,
    // and returns alias.`column`; empty when there is no such language or
    // the table lacks the column. Equal joins are added once.
    QString AddLanguageFieldJoin(TSelectSQLBuilder& ABuilder, const QString& AFieldName,
        const QString& ATableName, const QString& AAliasPrefix, const QString& AJoinIdField,
        const QString& AJoinLanguageField);

private:
    TOCConnectionInfo* Fshop;
};

template <class T> T& TOCModelGetDataBase::GetFromCi(const QObject* AOwner)
{
    TConnectionInfoBase* info = FindConnectionInfo(AOwner);
    const bool fresh = info != nullptr && info->GetComponent(typeid(T)) == nullptr;
    T& model = tb::GetFromCi<T>(AOwner);
    if (fresh)
        model.RefreshQuery();
    return model;
}

}  // namespace tb
