#pragma once
// The windowed program's context: made once by the program (or by a test)
// and handed to the main window, every child window and their controllers,
// which reach the shared UI state through it instead of through
// process-wide statics: the questions asked of the user, the main window's
// command registry, the open window of each kind and the editor shortcuts.
// GUI thread.

#include "app/ControllerShortCut.h"
#include "app/MainCommands.h"
#include "app/MessageDialogs.h"

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>

class QDialog;
class QObject;

namespace tb {

// The file choosers' filter for pictures.
inline const QString kPictureFileFilter = QStringLiteral("Pictures (*.png *.jpg *.jpeg *.gif)");

// Where products dropped on a category go.
enum TDnDoption { doMove = 0, doAssign = 1, doNone = 2 };

// What a delete of orders does with the stock their lines took.
enum class TOrderDeleteChoice { ReturnStock, KeepStock, Cancel };

// What Read from File of the SQL editor does with a file too big to load.
enum class TBigSqlFileChoice { Run, Load, Cancel };

// Every question the program asks the user: confirmations, pickers, file
// choosers. The program's own answers them with dialogs; a test hands in
// one that answers as scripted and records what was asked.
//
// A parent is the widget the dialog belongs to (null: the active window).
class IUiQuestions {
public:
    virtual ~IUiQuestions() = default;

    // The editor named AEditor ("product") holds changes not posted yet and
    // its list is about to be read again: post them, drop them, or leave
    // the list as it is.
    virtual TUnpostedChoice AskUnpostedBeforeRefresh(const QString& AEditor) = 0;
    // The same before a reconnect, naming every editor that holds changes
    // (lower case, "product").
    virtual TUnpostedChoice AskUnpostedBeforeReconnect(const QStringList& AEditors) = 0;
    // The same before the window holding them is closed.
    virtual TUnpostedChoice AskUnpostedBeforeClose(const QStringList& AEditors) = 0;
    // Whether an edit made on ARecords selected records at once is applied
    // to all of them (a remembered Yes answers without asking).
    virtual bool ConfirmMultiEdit(int ARecords) = 0;
    // Whether the edited products leave the categories selected beside the
    // list.
    virtual bool ConfirmRemoveFromCategory() = 0;
    // What products dropped on a category do: move there (it becomes their
    // only one), be assigned to it as well, or nothing.
    virtual TDnDoption AskDropOption(QWidget* AParent) = 0;
    // Picture files on the user's drive; empty when cancelled.
    virtual QStringList PickPictureFiles(QWidget* AParent) = 0;
    // A picture in the shop's image folder, as a path inside it
    // ("catalog/a.jpg"); empty when cancelled or outside the folder.
    virtual QString PickShopImage(QWidget* AParent) = 0;
    // Products picked in the product search, never one of AIgnore; empty
    // when cancelled.
    virtual QList<int> PickProducts(QWidget* AParent, const QList<int>& AIgnore) = 0;
    // A file to open from the user's drive, in a chooser titled ATitle
    // that starts in AFolder and lists AFilter ("Pictures (*.png *.jpg)";
    // empty: every file); empty when cancelled.
    virtual QString PickOpenFile(QWidget* AParent, const QString& ATitle, const QString& AFolder,
        const QString& AFilter) = 0;
    // A file to write on the user's drive, in a chooser titled ATitle that
    // offers AFileName and lists AFilter ("PDF file (*.pdf);;..."); empty
    // when cancelled.
    virtual QString PickSaveFile(QWidget* AParent, const QString& ATitle, const QString& AFileName,
        const QString& AFilter) = 0;

    // The import and export options' questions.
    // Whether a process goes on with the desktop's formats in place of the
    // regional fields left empty.
    virtual bool ConfirmEmptyFormats() = 0;
    // Whether the saved configuration selected is deleted.
    virtual bool ConfirmDeleteConfig() = 0;
    // Whether every saved configuration of the list is deleted.
    virtual bool ConfirmClearConfigList() = 0;
    // Tells that the settings were saved as a configuration.
    virtual void TellSettingsSaved() = 0;
    // Whether an export overwrites the existing file AFileName (a
    // remembered answer answers without asking).
    virtual bool ConfirmOverwriteExportFile(const QString& AFileName) = 0;
    // Whether the deletion of the old working copy AFileName of a download
    // is tried again (Retry) or the download given up (Cancel).
    virtual bool AskRetryDeleteFile(const QString& AFileName) = 0;
    // A sheet titled ATitle exists in the export's spreadsheet: true to
    // replace its values, false to rename the new sheet.
    virtual bool AskReplaceExistingSheet(const QString& ATitle) = 0;
    // Whether another base product node of an XML feed is chosen, which
    // clears the links of its XML nodes to the CSV columns.
    virtual bool ConfirmClearXmlMapping() = 0;
    // Whether the saved import configuration AConfigName runs now without
    // the wizard ("Quick Import"; a remembered Yes answers without asking).
    virtual bool ConfirmQuickImport(const QString& AConfigName) = 0;

    // The main window's questions; each may have a remembered answer
    // ("Don't ask me again"), which answers without asking.
    // Whether the program closes while AUploads pictures still wait to be
    // uploaded (they go at the next start).
    virtual bool ConfirmCloseWithUploads(int AUploads) = 0;
    // Whether the program closes.
    virtual bool ConfirmCloseProgram() = 0;
    // Whether the bridge changes still waiting are posted before the
    // program closes.
    virtual bool ConfirmBridgePostBeforeClose() = 0;
    // Whether the connection goes to another profile picked in the list.
    virtual bool ConfirmQuickConnectionSwitch() = 0;
    // Whether the connection wizard helps to set up the shop's connection
    // (a start with only the sample profile).
    virtual bool AcceptConnectionHelp() = 0;
    // Whether a ribbon item joins (AAdd) or leaves the favourites.
    virtual bool ConfirmFavorites(bool AAdd) = 0;
    // Whether the local copies of the shop's pictures of every profile are
    // deleted (the FTP page's "Clear Images Cache").
    virtual bool ConfirmClearImagesCache() = 0;

    // The users and rights questions.
    // Whether the signed-in user logs out ("Confirm logout").
    virtual bool ConfirmLogout() = 0;
    // Whether protection is removed from the shop: the users and roles go.
    virtual bool ConfirmRemoveProtection() = 0;
    // The raw table editor: deleting the selected rows of a table, the
    // fields named in the text ("Delete %d field(s): %s ?"), cloning the
    // focused row, and giving a new auto-increment column the table's
    // primary key (the existing one is dropped).
    virtual bool ConfirmDeleteRawRows(int ARows) = 0;
    virtual bool ConfirmDeleteFields(const QString& AText) = 0;
    virtual bool ConfirmCloneRow() = 0;
    virtual bool ConfirmMovePrimaryKey(const QString& AText) = 0;
    // Tells why a login was refused ("Incorrect login or password.").
    virtual void TellLoginRefused(const QString& AText) = 0;
    // Whether protection is switched on: tables for the users and roles
    // are made in the shop database.
    virtual bool ConfirmEnableAccessManagement() = 0;
    // The password the administrator "admin" gets when protection is
    // switched on, typed twice; empty when cancelled.
    virtual QString AskAdministratorPassword() = 0;
    // Whether the selected users are deleted.
    virtual bool ConfirmDeleteSelectedUsers() = 0;
    // Whether the focused role is deleted.
    virtual bool ConfirmDeleteSelectedRole() = 0;
    // Whether the access log's events are deleted.
    virtual bool ConfirmClearAccessLog() = 0;
    // Tells why a user or role was not written or a change was refused
    // ("A user with the same user name already exists.").
    virtual void TellUserAccessWarning(const QString& AText) = 0;

    // The visual query builder: why a text cannot be shown on its canvas
    // (an error box with the text as it stands), why a query cannot run,
    // and whether the window closes with a query that differs from the one
    // it was opened with.
    virtual void TellQueryNotResolved(const QString& AText) = 0;
    virtual void TellQueryNotRun(const QString& AText) = 0;
    virtual bool ConfirmCloseQueryBuilder() = 0;

    // The point of sale's question before it closes ("Do you really want
    // to exit POS?", OK and Cancel): true for OK.
    virtual bool ConfirmExitPointOfSale() = 0;
    // Whether AOrders selected orders are deleted, and whether the
    // quantities of their lines go back to stock ("Yes and return quantity
    // to stock", "Yes and do not change product stock", "Cancel").
    virtual TOrderDeleteChoice AskDeleteOrders(int AOrders) = 0;

    // The Custom SQL window: whether the selected stored query is deleted
    // ("Are you sure to delete current SQL?"), and what happens to a file
    // too big for the editor ("Do not load but run", "Load File", Cancel).
    virtual bool ConfirmDeleteCustomSql() = 0;
    virtual TBigSqlFileChoice AskLoadBigSqlFile() = 0;

    // The custom reports: whether the selected report is deleted, whether a
    // query of the report editor is deleted (both the default confirmation
    // text), and whether the SQL text typed into the editor is stored in
    // its query ("Save SQL changes?").
    virtual bool ConfirmDeleteReport() = 0;
    virtual bool ConfirmDeleteReportSql() = 0;
    virtual bool ConfirmSaveSqlChanges() = 0;

    // A window's own modal dialog, set up by its caller, which reads the
    // answer from it afterwards: the result of QDialog::exec().
    virtual int RunDialog(QDialog& ADialog) = 0;
};

// The questions answered by the program's dialogs.
std::unique_ptr<IUiQuestions> MakeDialogQuestions();

// A picture of the shop's image folder, picked in a file chooser titled
// ATitle that AQuestions shows: its shop image name, or empty when none was
// picked or it lies outside the folder (a hint at AParent says why).
QString PickShopImageName(QWidget* AParent, IUiQuestions& AQuestions, const QString& ATitle);

// The dialogs of the window libraries above this one that the program's
// questions show; the products library registers them at start. A
// question whose dialog is not registered answers "nothing" (doNone, no
// products) and leaves a main-log line.
struct TQuestionDialogs {
    std::function<TDnDoption(QWidget* AParent)> DropOption;
    std::function<QList<int>(QWidget* AParent, const QList<int>& AIgnore)> SearchProducts;
};
void RegisterQuestionDialogs(TQuestionDialogs ADialogs);

class TUiServices {
public:
    // AQuestions answers the questions (the dialogs when null). Made once
    // the application object exists: the shortcuts watch its keys.
    explicit TUiServices(std::unique_ptr<IUiQuestions> AQuestions = nullptr);
    ~TUiServices();
    TUiServices(const TUiServices&) = delete;
    TUiServices& operator=(const TUiServices&) = delete;

    IUiQuestions& Questions() const { return *FQuestions; }

    // What the main window's commands open.
    TMainCommands& Commands() { return FCommands; }
    const TMainCommands& Commands() const { return FCommands; }

    // Ctrl+S, Escape and Ctrl+Tab of the editors in the context's windows.
    TControllerShortCut& ShortCuts() const { return *FShortCuts; }

    // The open window of class T: the latest one made with this context (or
    // recorded in it) that is still there; null when there is none.
    template <class T> T* OpenWindow() const
    {
        return qobject_cast<T*>(FOpenWindows.value(T::staticMetaObject.className()).data());
    }
    // AWindow is the open window of its class (and of its base classes)
    // from now on, until it goes.
    void WindowOpened(QWidget* AWindow);

private:
    std::unique_ptr<IUiQuestions> FQuestions;
    TMainCommands FCommands;
    std::unique_ptr<TControllerShortCut> FShortCuts;
    QHash<QByteArray, QPointer<QWidget>> FOpenWindows;
};

// What holds the context for the objects inside it: the main window and
// every child window (a test's bare window too).
class IUiServicesHolder {
public:
    virtual ~IUiServicesHolder() = default;
    // Null when it was made without one.
    virtual TUiServices* HeldUiServices() const = 0;
};

// The context of the nearest holder of AObject (AObject itself or one of
// its parents). Throws EProgrammingError when none holds one.
TUiServices& UiServicesOf(const QObject* AObject);

}  // namespace tb
