/*
 * Stands in for the user in window tests, with no dialog put on screen by the code here. A
 * question comes in through an override, which first adds its name and arguments to one shared log
 * and then takes the front answer off its public list, or returns a fixed refusal when that list
 * is empty. Notices that want no answer are only logged, and modal dialogs go to handlers looked
 * up by class name. A test fills the lists and registers handlers before the window code asks,
 * then reads the log through asked() and count().
 */
#pragma once
// The questions of a window test: each answered from its own script, in
// order, and every question asked recorded with its arguments, so that a
// test asserts on what the user would have been asked. A question whose
// script has run out gets the refusal (Cancel, No, nothing picked); a
// modal dialog with no handler for its class is left unshown (Rejected).
// GUI thread.

#include "app/UiServices.h"
#include "foundation/KqObject.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QStringList>
#include <QtWidgets/QDialog>

#include <functional>
#include <utility>

namespace tb::test {

// A question added to the interface needs three things here: a public list for its answers, a
// record() call under the method's own name, and a next() call with the refusal. The lists have
// shorter names than the methods, and asked() and count() know only the method names.
class TScriptedQuestions final : public IUiQuestions {
public:
    // One question as it was asked: the method's name and its arguments
    // as texts (ids joined by commas, a dialog by its class name).
    struct TAsked {
        // The override's name exactly as its record() call spells it, for example "ConfirmLogout".
        QString question;
        // Positions follow the record() call of each method, so a test that reads them by index
        // depends on that order. Parent widgets are left out.
        QStringList arguments;
    };

    // The scripts, one answer per question asked. The questions about
    // changes not posted (before a refresh, a reconnect, a close) share one.
    QList<TUnpostedChoice> unposted;
    QList<bool> multiEdit;
    // An empty string here reads the same to the caller as a script that has run out, since that
    // refusal is an empty string too.
    QList<QString> openFiles;
    QList<QString> saveFiles;
    QList<bool> closeWithUploads;
    QList<bool> closeProgram;
    QList<bool> bridgePost;
    QList<bool> quickSwitch;
    QList<bool> connectionHelp;
    QList<bool> favorites;
    QList<bool> clearImagesCache;
    QList<bool> clearXmlMapping;
    QList<bool> quickImport;
    QList<bool> removeFromCategory;
    QList<TDnDoption> dropOptions;
    // One inner list is the whole pick of one question: a single entry holding two paths answers
    // one call with both files, while two entries of one path each answer two calls.
    QList<QStringList> pictureFiles;
    QList<QString> shopImages;
    QList<QList<int>> products;
    QList<bool> emptyFormats;
    QList<bool> deleteConfig;
    QList<bool> clearConfigList;
    QList<bool> overwriteExport;
    // With {true, true} the first two questions get a yes and the third gets false, so a script
    // need not end with its own refusal.
    QList<bool> retryDelete;
    QList<bool> replaceSheet;
    QList<bool> logout;
    QList<bool> removeProtection;
    QList<bool> enableAccessManagement;
    QList<QString> administratorPasswords;
    QList<bool> deleteUsers;
    QList<bool> deleteRole;
    QList<bool> clearAccessLog;

    QList<bool> exitPointOfSale;
    QList<TOrderDeleteChoice> deleteOrders;

    QList<bool> closeQueryBuilder;

    QList<bool> deleteRawRows;
    QList<bool> deleteFields;
    QList<bool> cloneRow;
    QList<bool> movePrimaryKey;

    QList<bool> deleteCustomSql;
    QList<TBigSqlFileChoice> bigSqlFile;

    QList<bool> deleteReport;
    QList<bool> deleteReportSql;
    QList<bool> saveSqlChanges;

    // What the user does in a modal dialog of class TDialog while it is
    // shown, and the result it closes with (exec()'s).
    template <class TDialog>
    void onDialog(std::function<void(TDialog&)> AHandler, int AResult = QDialog::Accepted)
    {
        // The key is the class name, so a second handler for the same class replaces the first.
        // Unlike a scripted answer, a handler is not used up: it serves each later dialog of that
        // class. TDialog needs its own Q_OBJECT, as otherwise staticMetaObject is the base class's
        // and the handler is filed under the base's name.
        dialogs_.insert(MetaClassName(TDialog::staticMetaObject),
            [handler = std::move(AHandler), AResult](QDialog& ADialog) {
                // The downcast rests on the lookup in RunDialog, which picks this handler by the
                // name made from TDialog's meta object.
                handler(static_cast<TDialog&>(ADialog));
                // The result fixed at registration is returned whatever the handler did to the
                // dialog: one that calls reject() still yields Accepted unless AResult says
                // otherwise.
                return AResult;
            });
    }

    // A reference to the live log, which grows with later questions; copy it to compare the state
    // before and after a step. It holds all questions in one sequence, so the order between
    // different ones can be checked too.
    const QList<TAsked>& asked() const { return asked_; }
    // The questions asked of that name, in order.
    QList<TAsked> asked(const QString& AQuestion) const
    {
        // The match is exact and case-sensitive. A misspelled name gives an empty list rather than
        // an error, so a test that expects no question should take care with the spelling.
        QList<TAsked> result;
        for (const TAsked& entry : asked_)
            if (entry.question == AQuestion)
                result.append(entry);
        return result;
    }
    qsizetype count(const QString& AQuestion) const { return asked(AQuestion).size(); }

    TUnpostedChoice AskUnpostedBeforeRefresh(const QString& AEditor) override
    {
        record(QStringLiteral("AskUnpostedBeforeRefresh"), {AEditor});
        // Takes from the same list as the reconnect and close questions. With two answers
        // scripted, a refresh takes the first, a close after it the second, and a third question
        // of the three kinds gets Cancel.
        return next(unposted, TUnpostedChoice::Cancel);
    }
    TUnpostedChoice AskUnpostedBeforeReconnect(const QStringList& AEditors) override
    {
        // The editors become the arguments themselves, one entry each, so the size of the
        // arguments is the number of editors named.
        record(QStringLiteral("AskUnpostedBeforeReconnect"), AEditors);
        return next(unposted, TUnpostedChoice::Cancel);
    }
    TUnpostedChoice AskUnpostedBeforeClose(const QStringList& AEditors) override
    {
        record(QStringLiteral("AskUnpostedBeforeClose"), AEditors);
        return next(unposted, TUnpostedChoice::Cancel);
    }
    bool ConfirmMultiEdit(int ARecords) override
    {
        record(QStringLiteral("ConfirmMultiEdit"), {QString::number(ARecords)});
        return next(multiEdit, false);
    }
    QString PickOpenFile(
        QWidget*, const QString& ATitle, const QString& AFolder, const QString& AFilter) override
    {
        // The second argument is the folder here, but the proposed file name in PickSaveFile.
        record(QStringLiteral("PickOpenFile"), {ATitle, AFolder, AFilter});
        return next(openFiles, QString());
    }
    QString PickSaveFile(
        QWidget*, const QString& ATitle, const QString& AFileName, const QString& AFilter) override
    {
        record(QStringLiteral("PickSaveFile"), {ATitle, AFileName, AFilter});
        return next(saveFiles, QString());
    }
    bool ConfirmEmptyFormats() override
    {
        record(QStringLiteral("ConfirmEmptyFormats"), {});
        return next(emptyFormats, false);
    }
    bool ConfirmDeleteConfig() override
    {
        record(QStringLiteral("ConfirmDeleteConfig"), {});
        return next(deleteConfig, false);
    }
    bool ConfirmClearConfigList() override
    {
        record(QStringLiteral("ConfirmClearConfigList"), {});
        return next(clearConfigList, false);
    }
    // Nothing is returned, so the log entry is the only trace that the notice was given.
    void TellSettingsSaved() override { record(QStringLiteral("TellSettingsSaved"), {}); }
    bool ConfirmOverwriteExportFile(const QString& AFileName) override
    {
        record(QStringLiteral("ConfirmOverwriteExportFile"), {AFileName});
        return next(overwriteExport, false);
    }
    bool AskRetryDeleteFile(const QString& AFileName) override
    {
        record(QStringLiteral("AskRetryDeleteFile"), {AFileName});
        return next(retryDelete, false);
    }
    bool AskReplaceExistingSheet(const QString& ATitle) override
    {
        record(QStringLiteral("AskReplaceExistingSheet"), {ATitle});
        return next(replaceSheet, false);
    }
    bool ConfirmCloseWithUploads(int AUploads) override
    {
        record(QStringLiteral("ConfirmCloseWithUploads"), {QString::number(AUploads)});
        return next(closeWithUploads, false);
    }
    bool ConfirmCloseProgram() override
    {
        record(QStringLiteral("ConfirmCloseProgram"), {});
        return next(closeProgram, false);
    }
    bool ConfirmBridgePostBeforeClose() override
    {
        record(QStringLiteral("ConfirmBridgePostBeforeClose"), {});
        return next(bridgePost, false);
    }
    bool ConfirmQuickConnectionSwitch() override
    {
        record(QStringLiteral("ConfirmQuickConnectionSwitch"), {});
        return next(quickSwitch, false);
    }
    bool AcceptConnectionHelp() override
    {
        record(QStringLiteral("AcceptConnectionHelp"), {});
        return next(connectionHelp, false);
    }
    bool ConfirmClearXmlMapping() override
    {
        record(QStringLiteral("ConfirmClearXmlMapping"), {});
        return next(clearXmlMapping, false);
    }
    bool ConfirmQuickImport(const QString& AConfigName) override
    {
        record(QStringLiteral("ConfirmQuickImport"), {AConfigName});
        return next(quickImport, false);
    }
    bool ConfirmClearImagesCache() override
    {
        record(QStringLiteral("ConfirmClearImagesCache"), {});
        return next(clearImagesCache, false);
    }
    bool ConfirmFavorites(bool AAdd) override
    {
        // The flag is logged as a word, so a test compares with "add" or "remove".
        record(QStringLiteral("ConfirmFavorites"),
            {AAdd ? QStringLiteral("add") : QStringLiteral("remove")});
        return next(favorites, false);
    }
    bool ConfirmRemoveFromCategory() override
    {
        record(QStringLiteral("ConfirmRemoveFromCategory"), {});
        return next(removeFromCategory, false);
    }
    TDnDoption AskDropOption(QWidget*) override
    {
        record(QStringLiteral("AskDropOption"), {});
        return next(dropOptions, doNone);
    }
    QStringList PickPictureFiles(QWidget*) override
    {
        record(QStringLiteral("PickPictureFiles"), {});
        return next(pictureFiles, QStringList());
    }
    QString PickShopImage(QWidget*) override
    {
        record(QStringLiteral("PickShopImage"), {});
        return next(shopImages, QString());
    }
    QList<int> PickProducts(QWidget*, const QList<int>& AIgnore) override
    {
        // The ignored ids make one argument: 4 and 7 give "4,7". With no ids there is still one
        // argument, an empty string.
        record(QStringLiteral("PickProducts"), {ids(AIgnore)});
        return next(products, QList<int>());
    }
    bool ConfirmLogout() override
    {
        record(QStringLiteral("ConfirmLogout"), {});
        return next(logout, false);
    }
    bool ConfirmExitPointOfSale() override
    {
        record(QStringLiteral("ConfirmExitPointOfSale"), {});
        return next(exitPointOfSale, false);
    }
    TOrderDeleteChoice AskDeleteOrders(int AOrders) override
    {
        // Counts are logged as decimal text, so three orders are compared as "3".
        record(QStringLiteral("AskDeleteOrders"), {QString::number(AOrders)});
        return next(deleteOrders, TOrderDeleteChoice::Cancel);
    }
    bool ConfirmRemoveProtection() override
    {
        record(QStringLiteral("ConfirmRemoveProtection"), {});
        return next(removeProtection, false);
    }
    void TellQueryNotResolved(const QString& AText) override
    {
        // The message is logged unchanged, which lets a test check its exact wording.
        record(QStringLiteral("TellQueryNotResolved"), {AText});
    }
    void TellQueryNotRun(const QString& AText) override
    {
        record(QStringLiteral("TellQueryNotRun"), {AText});
    }
    bool ConfirmCloseQueryBuilder() override
    {
        record(QStringLiteral("ConfirmCloseQueryBuilder"), {});
        return next(closeQueryBuilder, false);
    }
    bool ConfirmDeleteRawRows(int ARows) override
    {
        record(QStringLiteral("ConfirmDeleteRawRows"), {QString::number(ARows)});
        return next(deleteRawRows, false);
    }
    bool ConfirmDeleteFields(const QString& AText) override
    {
        record(QStringLiteral("ConfirmDeleteFields"), {AText});
        return next(deleteFields, false);
    }
    bool ConfirmCloneRow() override
    {
        record(QStringLiteral("ConfirmCloneRow"), {});
        return next(cloneRow, false);
    }
    bool ConfirmMovePrimaryKey(const QString& AText) override
    {
        record(QStringLiteral("ConfirmMovePrimaryKey"), {AText});
        return next(movePrimaryKey, false);
    }
    bool ConfirmDeleteCustomSql() override
    {
        record(QStringLiteral("ConfirmDeleteCustomSql"), {});
        return next(deleteCustomSql, false);
    }
    TBigSqlFileChoice AskLoadBigSqlFile() override
    {
        record(QStringLiteral("AskLoadBigSqlFile"), {});
        return next(bigSqlFile, TBigSqlFileChoice::Cancel);
    }
    bool ConfirmDeleteReport() override
    {
        record(QStringLiteral("ConfirmDeleteReport"), {});
        return next(deleteReport, false);
    }
    bool ConfirmDeleteReportSql() override
    {
        record(QStringLiteral("ConfirmDeleteReportSql"), {});
        return next(deleteReportSql, false);
    }
    bool ConfirmSaveSqlChanges() override
    {
        record(QStringLiteral("ConfirmSaveSqlChanges"), {});
        return next(saveSqlChanges, false);
    }
    void TellLoginRefused(const QString& AText) override
    {
        record(QStringLiteral("TellLoginRefused"), {AText});
    }
    bool ConfirmEnableAccessManagement() override
    {
        record(QStringLiteral("ConfirmEnableAccessManagement"), {});
        return next(enableAccessManagement, false);
    }
    QString AskAdministratorPassword() override
    {
        record(QStringLiteral("AskAdministratorPassword"), {});
        return next(administratorPasswords, QString());
    }
    bool ConfirmDeleteSelectedUsers() override
    {
        record(QStringLiteral("ConfirmDeleteSelectedUsers"), {});
        return next(deleteUsers, false);
    }
    bool ConfirmDeleteSelectedRole() override
    {
        record(QStringLiteral("ConfirmDeleteSelectedRole"), {});
        return next(deleteRole, false);
    }
    bool ConfirmClearAccessLog() override
    {
        record(QStringLiteral("ConfirmClearAccessLog"), {});
        return next(clearAccessLog, false);
    }
    void TellUserAccessWarning(const QString& AText) override
    {
        record(QStringLiteral("TellUserAccessWarning"), {AText});
    }
    int RunDialog(QDialog& ADialog) override
    {
        const QString name = MetaClassName(&ADialog);
        // Logged before the handler runs, so questions the handler sets off come after this entry,
        // and a dialog without a handler is logged as well.
        record(QStringLiteral("RunDialog"), {name});
        // constFind leaves the table as it is for an unknown class, where operator[] would insert
        // an empty function.
        const auto handler = dialogs_.constFind(name);
        // The handler is called directly, with no exec() and so no event loop of the dialog's own;
        // its return value becomes the dialog's result.
        return handler == dialogs_.cend() ? int(QDialog::Rejected) : (*handler)(ADialog);
    }

private:
    // T is deduced from both arguments, so the refusal must have exactly the list's element type:
    // a plain string literal beside a QList<QString> does not compile.
    template <class T> static T next(QList<T>& AScript, T ARefusal)
    {
        // takeFirst removes the answer, so a test can check that its list is empty to see that all
        // scripted answers were asked for, and may append more between questions.
        return AScript.isEmpty() ? std::move(ARefusal) : AScript.takeFirst();
    }
    static QString ids(const QList<int>& AIds)
    {
        QStringList texts;
        for (int id : AIds)
            texts.append(QString::number(id));
        return texts.join(u',');
    }
    void record(const QString& AQuestion, QStringList AArguments)
    {
        // The braces fill TAsked by position, so its two fields must keep their order.
        asked_.append({AQuestion, std::move(AArguments)});
    }

    QList<TAsked> asked_;
    QHash<QString, std::function<int(QDialog&)>> dialogs_;
};

}  // namespace tb::test
