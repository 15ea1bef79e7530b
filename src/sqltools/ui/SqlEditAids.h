#pragma once
// The editing aids of every SQL editor (platform/sqledit/TbSqlEdit.h): the
// auto-complete popup on Ctrl+Space, one at a time, over the shop the
// program is connected to, and the search and replace dialogs with the
// search state all editors share. Registered at start for the program's
// life; the tour pictures the popup and the three search dialogs over an
// SQL editor window. GUI thread.

#include "platform/sqledit/TbSqlEdit.h"
#include "sqltools/ui/CustomSQLAutoComplete.h"
#include "sqltools/ui/SqlEditSearch.h"

#include <QtCore/QPointer>

#include <functional>

namespace tb {

class TUiServices;

class TSqlEditAids : public ISqlEditAids {
public:
    using TConnectionSource = TfmCustomSQLAutoComplete::TConnectionSource;
    using TPrefixSource = std::function<QString()>;

    // The tables come from AConnection (the main connection when empty),
    // the table prefix from APrefix (the profile's "CommonTablePrefix").
    // The editors use these aids while they live.
    explicit TSqlEditAids(TConnectionSource AConnection = {}, TPrefixSource APrefix = {});
    ~TSqlEditAids() override;
    TSqlEditAids(const TSqlEditAids&) = delete;
    TSqlEditAids& operator=(const TSqlEditAids&) = delete;

    // The open popup, else null.
    TfmCustomSQLAutoComplete* Popup() const;
    TSqlEditSearch& Search() { return FSearch; }

    void OpenAutoComplete(TTbSqlEdit& AEditor) override;
    bool AutoCompleteOpen(const TTbSqlEdit& AEditor) const override;
    bool AutoCompleteKey(TTbSqlEdit& AEditor, QKeyEvent& AEvent) override;
    bool ShowSearchReplaceDialog(TTbSqlEdit& AEditor, bool AReplace) override;
    void SearchReplaceAgain(TTbSqlEdit& AEditor, bool AReplace) override;
    bool HasSearchText() const override;

private:
    TConnectionSource FConnection;
    TPrefixSource FPrefix;
    QPointer<TfmCustomSQLAutoComplete> FPopup;
    TSqlEditSearch FSearch;
};

// The program's aids for its life, and the tour's pictures.
void RegisterSqlEditAids(TUiServices& AUi);

}  // namespace tb
