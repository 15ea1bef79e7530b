#pragma once
// The store-language choice: the shop's languages (the current one marked)
// in a list, and the dialog "Store Language" that lets the user take one.
// The list is read by LoadStoreLanguages (model/StoreLanguageList.h); the
// dialog only shows it.
// GUI thread.

#include "app/DialogBase.h"
#include "model/StoreLanguageList.h"

#include <QtCore/QList>

class QTreeWidget;

namespace tb {

class TUiServices;

class TfmLangSelection : public TfmDialogBase {
    Q_OBJECT

public:
    TfmLangSelection(QWidget* AOwner, const QList<TStoreLanguage>& ALanguages);

    int fLangID = -1;
    QString fLangName;

    QTreeWidget* LangList() const { return FList; }

    void done(int AResult) override;

private:
    QTreeWidget* FList;
};

// The command "Store Language": the dialog on the main connection; after OK
// a language other than the current one becomes "CurrentLanguage" and the
// main connection reconnects so that every window reloads in it.
void RegisterStoreLanguageCommand(TUiServices& AUi);

}  // namespace tb
