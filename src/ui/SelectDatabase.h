#pragma once
// The database picker: a modal list of the databases a server offers, from
// which the user picks one (a double click or Enter confirms; typing the
// first letters of a name moves to it). GUI thread.

#include "app/DialogBase.h"

class QTreeWidget;

namespace tb {

class TfmSelectDatabase : public TfmDialogBase {
    Q_OBJECT

public:
    explicit TfmSelectDatabase(QWidget* AOwner = nullptr);

    // The chosen name; empty for an empty list (nothing shown), a cancel,
    // or a confirm with no row focused.
    static QString ShowDatabaseList(const QStringList& ADatabaseList);

    void SetDatabases(const QStringList& ADatabaseList);
    QStringList Databases() const;
    // The focused row's name; empty with none.
    QString FocusedDatabase() const;
    QTreeWidget* gtvDatabaseList() const { return FList; }

protected:
    void showEvent(QShowEvent* AEvent) override;

private:
    QTreeWidget* FList;
};

}  // namespace tb
