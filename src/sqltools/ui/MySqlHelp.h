#pragma once
// The MySQL help window " Integrated SQL Help", F1 in every SQL editor: on
// the left the "&Contents" tree of the help's categories and topics and the
// "I&ndex" of the topics, filtered to those whose names begin with the
// keyword typed ("Search Online" looks it up on the online documentation
// search); on the right the current topic's "Description", its "URL"
// (a click opens the browser) and its "Example". Ctrl+PageUp and
// Ctrl+PageDown change the page. The rows come from the help database of the
// local server (sqltools/MySqlHelpData.h), prepared once when the window is
// made. The left width and the example height are kept under
// "fmMySQLHelp\".
//
// TMySqlHelpService makes one window on the first F1 and keeps it; each F1
// sets the keyword (the first line of the selection, or the word at the
// caret) and runs the window modally; closing clears the keyword.
// Thread: main thread.

#include "app/DialogBase.h"
#include "sqltools/MySqlHelpData.h"

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QSplitter;
class QTabWidget;
class QTreeWidget;

namespace tb {

class TUiServices;

class TfmMySQLHelp : public TfmDialogBase {
    Q_OBJECT

public:
    using TOptionsSource = std::function<TMySqlConnectOptions()>;

    // AServerOptions gives a session on the local server as its owner; the
    // help database is prepared on it now (a failure, also of AServerOptions,
    // is shown as an error and the window stays empty).
    explicit TfmMySQLHelp(const TOptionsSource& AServerOptions, QWidget* AOwner = nullptr);
    ~TfmMySQLHelp() override;

    QString Keyword() const { return FKeyword; }
    // Stores the keyword and puts it into the keyword edit (which filters
    // the index).
    void SetKeyword(const QString& AKeyword);
    // Shows the page the keyword calls for (the index when a topic begins
    // with it), runs the window modally, then clears the keyword.
    bool ExecuteMod() override;
    // The page ExecuteMod would show, without running it (the tour).
    void ShowKeywordPage();

    // True when making the window built the help database.
    bool BuiltDatabase() const { return FBuilt; }
    // True when the index is filtered (some topic begins with the keyword).
    bool IndexFiltered() const { return FFilterOn; }
    // The address of the online search; the setting "MySQLHelpSearchAddress"
    // when it is set.
    QString SearchOnlineAddress() const;
    void SearchOnline();

    QTabWidget* pcTopic() const { return FPages; }
    QTreeWidget* tlTopic() const { return FTree; }
    QLineEdit* editKeyword() const { return FKeywordEdit; }
    QListWidget* gridKeyword() const { return FGrid; }
    QPlainTextEdit* editDescription() const { return FDescription; }
    QLabel* lbURL() const { return FUrl; }
    QPlainTextEdit* editExample() const { return FExample; }
    QAction* acPrevPage() const { return FPrevPage; }
    QAction* acNextPage() const { return FNextPage; }
    QAction* acSearchOnline() const { return FSearchOnline; }

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;
    void AfterCloseDialog() override;

private:
    void PrepareData(const TOptionsSource& AServerOptions);
    void FillTree();
    void FillIndex();
    void FilterIndex();
    void PageChanged();
    void ShowRow(int ARow);  // -1: none
    void MovePage(int ADelta);
    void SetUrlHover(bool AOn);
    void SaveState();
    void RestoreState();

    QString FKeyword;
    bool FBuilt = false;
    bool FFilterOn = false;
    QList<TMySqlHelpRow> FContents;
    QList<TMySqlHelpRow> FIndex;

    QSplitter* FSides = nullptr;
    QSplitter* FRight = nullptr;
    QTabWidget* FPages = nullptr;
    QTreeWidget* FTree = nullptr;
    QLineEdit* FKeywordEdit = nullptr;
    QListWidget* FGrid = nullptr;
    QPlainTextEdit* FDescription = nullptr;
    QLabel* FUrl = nullptr;
    QPlainTextEdit* FExample = nullptr;
    QAction* FPrevPage = nullptr;
    QAction* FNextPage = nullptr;
    QAction* FSearchOnline = nullptr;
};

// The F1 of the SQL editors while it lives (the editors' help hook).
class TMySqlHelpService {
public:
    using TOptionsSource = TfmMySQLHelp::TOptionsSource;

    // AOptions gives the local server's owner session (the registered local
    // server's when empty).
    explicit TMySqlHelpService(TOptionsSource AOptions = {});
    ~TMySqlHelpService();
    TMySqlHelpService(const TMySqlHelpService&) = delete;
    TMySqlHelpService& operator=(const TMySqlHelpService&) = delete;

    // Makes the window on the first call; sets the keyword and runs it.
    void Show(const QString& AKeyword);
    // The window, made when there is none yet.
    TfmMySQLHelp& Window();
    bool HasWindow() const { return FWindow != nullptr; }
    // A new window of its own (the tour's pictures); the caller frees it.
    TfmMySQLHelp* CreateWindow(QWidget* AOwner = nullptr) const;

private:
    TOptionsSource FOptions;
    std::unique_ptr<TfmMySQLHelp> FWindow;
};

// The program's F1 help for its life, and the tour's pictures of both pages.
void RegisterMySqlHelp(TUiServices& AUi);

}  // namespace tb
