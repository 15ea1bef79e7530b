/*
 * Turns the questions that windows ask into message boxes, file pickers and dialogs, and hands the
 * answers back as plain values. TUiServices keeps the question object it is given, or the
 * dialog-based one made here when it gets none. Two of the dialogs are plugged in from elsewhere
 * through RegisterQuestionDialogs and are looked up at the moment of the question. Code inside a
 * window finds its services with UiServicesOf, which climbs the chain of parents.
 */
#include "app/UiServices.h"

#include "app/MainWindowTexts.h"
#include "app/MessageDialogs.h"
#include "app/StringConstants.h"
#include "foundation/Exception.h"
#include "foundation/KqObject.h"
#include "foundation/Log.h"
#include "shopmodel/ImageTransfer.h"

#include <QtCore/QFileInfo>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

namespace tb {

namespace {

// A Yes/No confirmation with a "Don't ask me again" box that keeps only
// the answer ARemembered.
bool AskYesNo(int ADialogId, const QString& AText, const QString& ADialogName, int ARemembered)
{
    // Any result other than mrYes reads as a No, so the caller cannot tell a refusal from a box
    // that ended in another way.
    return MessageDlgCheckedState(ADialogId, AText, ADialogName,
               MsgDlgButton(TMsgDlgBtn::mbYes) | MsgDlgButton(TMsgDlgBtn::mbNo), TMsgDlgBtn::mbYes,
               TMsgDlgType::mtConfirmation, ARemembered)
        == mrYes;
}

// The questions of the users and rights.
const QString questionEnableAccessManagement = QStringLiteral(
    "By this request Tillbay will create tables in your database to store user names and "
    "permissions. \nThese tables will not affect your current data. \nEnable access management "
    "and create tables?");
const QString msgConfirmDisableAccessManagement =
    QStringLiteral("Are you sure you want to disable Access Management?");
const QString cvDeleteSelectedUsers =
    QStringLiteral("Are you sure you want to delete selected users?");
const QString cvDeleteSelectedRole =
    QStringLiteral("Are you sure you want to delete selected role?");

// The first administrator's own password, typed twice: no shop starts
// protected by a password every installation knows.
QString AskNewAdministratorPassword()
{
    // The dialog lives on the stack and owns the widgets created below, so none of them needs a
    // delete. With no active window the parent is null and the dialog stands alone.
    QDialog dialog(QApplication::activeWindow());
    dialog.setObjectName(QStringLiteral("dlgAdministratorPassword"));
    dialog.setWindowTitle(QStringLiteral("Administrator password"));
    auto* layout = new QFormLayout(&dialog);
    auto* text = new QLabel(QStringLiteral("Protection is switched on with the administrator "
                                           "<b>admin</b>. Choose the password admin logs in "
                                           "with."),
        &dialog);
    text->setWordWrap(true);
    layout->addRow(text);
    auto* password = new QLineEdit(&dialog);
    password->setEchoMode(QLineEdit::Password);
    auto* confirm = new QLineEdit(&dialog);
    confirm->setEchoMode(QLineEdit::Password);
    layout->addRow(QStringLiteral("Password:"), password);
    layout->addRow(QStringLiteral("Confirm password:"), confirm);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addRow(buttons);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    // textChanged has not fired yet at this point, so the state for two empty fields must be set
    // by hand.
    ok->setEnabled(false);
    // Captures copies of the widget pointers, which stay valid as long as the dialog. Trimming
    // serves only the check for blanks: three spaces typed twice keep OK disabled, while " ab"
    // typed twice enables it and is returned with its leading space.
    const auto update = [=] {
        ok->setEnabled(
            !password->text().trimmed().isEmpty() && password->text() == confirm->text());
    };
    QObject::connect(password, &QLineEdit::textChanged, &dialog, update);
    QObject::connect(confirm, &QLineEdit::textChanged, &dialog, update);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // An empty result stands for a cancelled dialog. It cannot be mistaken for a password, because
    // OK stays disabled while the text is empty.
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return password->text();
}

// Built at first use, so dialogs can be registered at any point of the start-up. A member that
// nobody has registered is empty and must be tested before it is called.
TQuestionDialogs& QuestionDialogs()
{
    static TQuestionDialogs dialogs;
    return dialogs;
}

void LogMissingDialog(const QString& AQuestion)
{
    WriteLog(QStringLiteral("The dialog of this question is not available"), AQuestion);
}

// Asks the user on the screen, and each question blocks until it is answered. The class has no
// fields of its own: the plugged-in dialogs sit in the record shared through QuestionDialogs(), so
// all instances use the same ones.
class TDialogQuestions final : public IUiQuestions {
public:
    TUnpostedChoice AskUnpostedBeforeRefresh(const QString& AEditor) override
    {
        // The qualifier is needed: inside the class the bare name finds this method, which would
        // then call itself without end. The same holds for the two methods that follow.
        return tb::AskUnpostedBeforeRefresh(AEditor);
    }

    TUnpostedChoice AskUnpostedBeforeReconnect(const QStringList& AEditors) override
    {
        return tb::AskUnpostedBeforeReconnect(AEditors);
    }

    TUnpostedChoice AskUnpostedBeforeClose(const QStringList& AEditors) override
    {
        return tb::AskUnpostedBeforeClose(AEditors);
    }

    bool ConfirmMultiEdit(int ARecords) override
    {
        // The number goes in by plain text replacement, so a looked-up text without %d still works
        // and merely shows no count. With 12 records the fallback reads "Apply the changes to 12
        // selected records?".
        const QString question = GetStringConstant(QStringLiteral("cvMultiEditConfirmDialogText"),
            QStringLiteral("Apply the changes to %d selected records?"))
                                     .replace(QStringLiteral("%d"), QString::number(ARecords));
        // Only a Yes is remembered: a remembered No would drop every later multi-edit.
        return AskYesNo(1101, question, QStringLiteral("cvMultiEditingConfirmation"), mrYes);
    }

    // An empty result means that the picker was cancelled; PickShopImageName relies on this.
    QString PickOpenFile(QWidget* AParent, const QString& ATitle, const QString& AFolder,
        const QString& AFilter) override
    {
        return QFileDialog::getOpenFileName(AParent, ATitle, AFolder, AFilter);
    }
    QString PickSaveFile(QWidget* AParent, const QString& ATitle, const QString& AFileName,
        const QString& AFilter) override
    {
        // No option is passed, so Qt's picker itself asks before it accepts the name of an
        // existing file.
        return QFileDialog::getSaveFileName(AParent, ATitle, AFileName, AFilter);
    }

    bool ConfirmEmptyFormats() override
    {
        return ShowConfirmation(QStringLiteral(
            "Some of Base Formats fields are empty. Input necessary characters or continue the "
            "process to set default system configuration. \nDo you wish to continue? "));
    }

    bool ConfirmDeleteConfig() override
    {
        return ShowConfirmation(QStringLiteral("Do you really want to delete selected config?"));
    }

    bool ConfirmClearConfigList() override
    {
        return ShowConfirmation(QStringLiteral("Do you really want to clear config list?"));
    }

    void TellSettingsSaved() override
    {
        ShowMessageInformation(QStringLiteral("Settings are successfully saved"));
    }

    bool ConfirmOverwriteExportFile(const QString& AFileName) override
    {
        return AskYesNo(1004,
            QStringLiteral("File \"%1\" already exists. Rewrite ?").arg(AFileName),
            QStringLiteral("Export to .csv file"), -1);
    }

    bool AskRetryDeleteFile(const QString& AFileName) override
    {
        // True asks the caller to try the deletion again; any other result reads as a cancel.
        return ShowMessageDlgEx(QStringLiteral("Could not destroy the file %1").arg(AFileName),
                   TMsgDlgType::mtWarning,
                   {MsgDlgBtnExCaption(TMsgDlgBtn::mbRetry, QStringLiteral("Retry")),
                       MsgDlgBtnExCaption(TMsgDlgBtn::mbCancel, QStringLiteral("Cancel"))})
            == mrRetry;
    }

    bool AskReplaceExistingSheet(const QString& ATitle) override
    {
        // The captions give Yes and No another meaning: Yes replaces the values of the sheet, No
        // asks for a new name. False therefore means "rename" and not "leave everything as it is".
        return ShowMessageDlgEx(
                   QStringLiteral("A sheet with the name \"%1\" already exists.").arg(ATitle),
                   TMsgDlgType::mtConfirmation,
                   {MsgDlgBtnExCaption(TMsgDlgBtn::mbYes, QStringLiteral("Replace sheet values")),
                       MsgDlgBtnExCaption(TMsgDlgBtn::mbNo, QStringLiteral("Rename sheet"))})
            == mrYes;
    }

    bool ConfirmLogout() override { return ShowConfirmation(QStringLiteral("Confirm logout")); }

    bool ConfirmRemoveProtection() override
    {
        return ShowConfirmation(msgConfirmDisableAccessManagement);
    }

    void TellLoginRefused(const QString& AText) override { ShowMessageInformation(AText); }

    bool ConfirmEnableAccessManagement() override
    {
        return ShowConfirmation(questionEnableAccessManagement);
    }

    QString AskAdministratorPassword() override { return AskNewAdministratorPassword(); }

    bool ConfirmDeleteSelectedUsers() override { return ShowConfirmation(cvDeleteSelectedUsers); }

    bool ConfirmDeleteSelectedRole() override { return ShowConfirmation(cvDeleteSelectedRole); }

    bool ConfirmClearAccessLog() override
    {
        return ShowConfirmation(
            QStringLiteral("Are you sure you want to delete all events of the user access log?"));
    }

    void TellUserAccessWarning(const QString& AText) override { ShowMessageInformation(AText); }

    bool ConfirmExitPointOfSale() override
    {
        // The buttons are passed as a bit set in which the enum value of a button is its bit
        // position, so the two shifted bits together ask for OK and Cancel. The empty list
        // supplies no captions.
        return MessageDlgExButtons(GetStringConstant(QStringLiteral("cvPOS_DoYouWantClose"),
                                       QStringLiteral("Do you really want to exit POS?")),
                   TMsgDlgType::mtConfirmation,
                   (1u << unsigned(TMsgDlgBtn::mbOK)) | (1u << unsigned(TMsgDlgBtn::mbCancel)), {})
            == mrOk;
    }

    void TellQueryNotResolved(const QString& AText) override { ShowMessageError(AText); }
    void TellQueryNotRun(const QString& AText) override { ShowMessageWarning(AText); }
    // Called without a text, ShowConfirmation falls back on its default argument.
    bool ConfirmCloseQueryBuilder() override { return ShowConfirmation(); }

    TOrderDeleteChoice AskDeleteOrders(int AOrders) override
    {
        // One looked-up string carries five lines: the question for one order, the question for
        // several, and the captions of three buttons. A replacement text must keep this order and
        // number of lines, as the code below picks them by position.
        QString text =
            GetStringConstant(QStringLiteral("AreYouSureYouWantToDeleteSelectedOrderDialog"),
                QStringLiteral("Are you sure you want to delete selected order ?\nAre you sure you "
                               "want to delete %d selected orders ?\nYes and return quantity to "
                               "stock\nYes and do not change product stock\nCancel"));
        // Without this, a text with Windows line ends would leave a carriage return at the end of
        // the question and the captions.
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        const QStringList lines = text.split(u'\n');
        const QString question = AOrders == 1
            ? lines.value(0)
            : QString(lines.value(1)).replace(QStringLiteral("%d"), QString::number(AOrders));
        const int answer = MessageDlgExButtons(question, TMsgDlgType::mtConfirmation,
            (1u << unsigned(TMsgDlgBtn::mbYes)) | (1u << unsigned(TMsgDlgBtn::mbNo))
                | (1u << unsigned(TMsgDlgBtn::mbCancel)),
            {lines.value(2), lines.value(3), lines.value(4)});
        if (answer == mrYes)
            return TOrderDeleteChoice::ReturnStock;
        if (answer == mrNo)
            return TOrderDeleteChoice::KeepStock;
        // Only an explicit Yes or No leads to a deletion choice; every other result ends here.
        return TOrderDeleteChoice::Cancel;
    }

    bool ConfirmDeleteRawRows(int ARows) override
    {
        return ShowConfirmation(QStringLiteral("Delete %1 record(s)?").arg(ARows), true);
    }
    bool ConfirmDeleteFields(const QString& AText) override
    {
        return ShowConfirmation(AText, true);
    }
    bool ConfirmCloneRow() override { return ShowConfirmation(); }

    bool ConfirmDeleteCustomSql() override
    {
        return ShowConfirmation(QStringLiteral("Are you sure to delete current SQL?"));
    }
    TBigSqlFileChoice AskLoadBigSqlFile() override
    {
        // The captions decide what the answers mean here: Yes runs the file without loading it, No
        // loads it. Reordering the captions without the branches below would swap the two actions.
        const int answer = MessageDlgExButtons(
            QStringLiteral("The file you are going to load is too big. Do you want to continue?"),
            TMsgDlgType::mtWarning,
            (1u << unsigned(TMsgDlgBtn::mbYes)) | (1u << unsigned(TMsgDlgBtn::mbNo))
                | (1u << unsigned(TMsgDlgBtn::mbCancel)),
            {QStringLiteral("Do not load but run"), QStringLiteral("Load File"),
                QStringLiteral("Cancel")});
        if (answer == mrYes)
            return TBigSqlFileChoice::Run;
        if (answer == mrNo)
            return TBigSqlFileChoice::Load;
        return TBigSqlFileChoice::Cancel;
    }
    bool ConfirmMovePrimaryKey(const QString& AText) override { return ShowConfirmation(AText); }

    bool ConfirmCloseWithUploads(int AUploads) override
    {
        return ShowConfirmation(kImagesStillWaitingToBeUploaded.arg(AUploads));
    }

    bool ConfirmCloseProgram() override
    {
        // Only a Yes is remembered: a remembered No would refuse every later attempt to close the
        // program.
        return AskYesNo(1001, kAreYouSureToClose, kOnExitApplicationConfirmation, mrYes);
    }

    bool ConfirmBridgePostBeforeClose() override
    {
        // Only a No is remembered: the changes may wait for a later post.
        return AskYesNo(1002, kBridgeConnectionUsedPostChanges,
            kOnExitApplicationPostChangesToWebConfirmation, mrNo);
    }

    bool ConfirmQuickConnectionSwitch() override
    {
        // Only a Yes is remembered: a remembered No would make every later
        // click on a profile do nothing, with no way to see why.
        return AskYesNo(1000, kAreYouSureQuickConnectionSwitch, kQuickConnectionSwitch, mrYes);
    }

    bool AcceptConnectionHelp() override
    {
        // Only a No is remembered: a user who said yes once may want help again.
        return AskYesNo(1005, kHelpConfiguringStoreConnection,
            kHelpConfiguringStoreConnectionPreferences, mrNo);
    }

    bool ConfirmFavorites(bool AAdd) override
    {
        // Only an OK is remembered.
        return MessageDlgCheckedState(16,
                   AAdd ? QStringLiteral("Add to favorites?")
                        : QStringLiteral("Remove from favorites?"),
                   QStringLiteral("Add/Remove favorites confirmation"),
                   MsgDlgButton(TMsgDlgBtn::mbOK) | MsgDlgButton(TMsgDlgBtn::mbCancel),
                   TMsgDlgBtn::mbOK, TMsgDlgType::mtConfirmation, mrOk)
            == mrOk;
    }

    bool ConfirmClearXmlMapping() override
    {
        return ShowConfirmation(QStringLiteral(
            "Selecting new Base Product Node will clear current mapping.\nContinue? "));
    }

    bool ConfirmQuickImport(const QString& AConfigName) override
    {
        // The looked-up text marks the place of the name with %s, which QString::arg does not
        // know, hence the text replacement. A configuration named "Daily" gives, with the fallback
        // text, a question ending in "using config "Daily" ?".
        const QString question = GetStringConstant(QStringLiteral("cvConfirmQuickImport"),
            QStringLiteral("Are you sure you want to execute import using config \"%s\" ?"))
                                     .replace(QStringLiteral("%s"), AConfigName);
        // Only a Yes is remembered: a remembered No would make the menu's
        // configurations do nothing.
        return AskYesNo(2, question,
            GetStringConstant(QStringLiteral("cvQuickImport"), QStringLiteral("Quick Import")),
            mrYes);
    }

    bool ConfirmClearImagesCache() override
    {
        return ShowConfirmation(QStringLiteral("Are you sure you want to clear images cache?"));
    }

    bool ConfirmRemoveFromCategory() override
    {
        return ShowConfirmation(
            QStringLiteral("Are you sure you want to remove product from selected category ?"));
    }

    TDnDoption AskDropOption(QWidget* AParent) override
    {
        // Until a dialog is registered, the question is logged and answered with doNone, so the
        // caller gets a defined value and no empty function is called.
        if (!QuestionDialogs().DropOption) {
            LogMissingDialog(QStringLiteral("AskDropOption"));
            return doNone;
        }
        return QuestionDialogs().DropOption(AParent);
    }

    QStringList PickPictureFiles(QWidget* AParent) override
    {
        // The empty folder makes Qt start in the working directory. A cancelled picker gives an
        // empty list.
        return QFileDialog::getOpenFileNames(
            AParent, QStringLiteral("Add from local drive"), QString(), kPictureFileFilter);
    }

    QString PickShopImage(QWidget* AParent) override
    {
        // Passes itself along, so that the fallback to a file picker comes back through
        // PickOpenFile of this same object.
        return PickShopImageName(AParent, *this, QStringLiteral("Add from FTP"));
    }

    QList<int> PickProducts(QWidget* AParent, const QList<int>& AIgnore) override
    {
        // A missing dialog yields an empty list, the same as a choice of no products; the log
        // entry is what tells the two apart.
        if (!QuestionDialogs().SearchProducts) {
            LogMissingDialog(QStringLiteral("PickProducts"));
            return {};
        }
        return QuestionDialogs().SearchProducts(AParent, AIgnore);
    }

    bool ConfirmDeleteReport() override { return ShowConfirmation(); }
    bool ConfirmDeleteReportSql() override { return ShowConfirmation(); }
    bool ConfirmSaveSqlChanges() override
    {
        return ShowConfirmation(QStringLiteral("Save SQL changes?"));
    }

    // Gives back the dialog's result code once it is closed. Since the call goes through the
    // interface, another implementation of IUiQuestions can answer a dialog without showing it.
    int RunDialog(QDialog& ADialog) override { return ADialog.exec(); }
};

}  // namespace

// The class sits in an unnamed namespace, so other source files can obtain it only here and know
// it only by its interface.
std::unique_ptr<IUiQuestions> MakeDialogQuestions()
{
    return std::make_unique<TDialogQuestions>();
}

// Replaces the whole set: a member left empty in ADialogs also withdraws a dialog registered
// before. Question objects that already exist see the change, because they read the shared record
// at every call.
void RegisterQuestionDialogs(TQuestionDialogs ADialogs)
{
    QuestionDialogs() = std::move(ADialogs);
}

// A null AQuestions selects the dialog-based questions, so FQuestions is set in either case.
TUiServices::TUiServices(std::unique_ptr<IUiQuestions> AQuestions)
    : FQuestions(AQuestions ? std::move(AQuestions) : MakeDialogQuestions()),
      FShortCuts(std::make_unique<TControllerShortCut>())
{
}

// Defined where TControllerShortCut is a complete type, which a unique_ptr needs in order to
// delete its object.
TUiServices::~TUiServices() = default;

// Walks up the meta-objects and stops before QWidget itself. A window of class B, derived from A
// and QDialog, is entered as "B", "A" and "QDialog", so a lookup by any of these names can find
// it. A null window is ignored.
void TUiServices::WindowOpened(QWidget* AWindow)
{
    if (!AWindow)
        return;
    // Under its base classes too: a window of a subclass is the open one of its base.
    for (const QMetaObject* meta = AWindow->metaObject();
         meta && meta != &QWidget::staticMetaObject; meta = meta->superClass())
        FOpenWindows.insert(meta->className(), AWindow);
}

// Works in two stages. SelectShopImage gets the first try, and any outcome but pcNotOffered is
// final, even if the chosen name is empty. Otherwise the user picks a file below the shop's image
// folder, and the result is its path relative to that folder. An empty result means that nothing
// was chosen or that a warning has been shown.
QString PickShopImageName(QWidget* AParent, IUiQuestions& AQuestions, const QString& ATitle)
{
    QString chosen;
    QString folder;
    if (SelectShopImage(AParent, chosen, folder)
        != IImageTransferService::TPictureChoice::pcNotOffered)
        return chosen;
    // Without a folder there is no place to open the picker in and no base for a relative name.
    if (folder.isEmpty()) {
        ShowHintWarning(AParent, QStringLiteral("Image"),
            QStringLiteral(
                "The shop's pictures cannot be listed: its profile names no image folder "
                "and the shop's file transfer is not set up."));
        return {};
    }
    // The folder and "catalog" are joined without a separator, so the folder has to end with a
    // slash: "C:/shop/image/" opens "C:/shop/image/catalog".
    const QString file = AQuestions.PickOpenFile(
        AParent, ATitle, folder + QStringLiteral("catalog"), kPictureFileFilter);
    if (file.isEmpty())
        return {};
    // Brings the choice into the absolute form with forward slashes that the comparison with the
    // folder needs.
    const QString clean = QFileInfo(file).absoluteFilePath();
    // The user can leave the start folder inside the picker, so the result has to be checked. The
    // comparison is by text and respects case, so the folder must be spelled the way the picker
    // returns it.
    if (!clean.startsWith(folder)) {
        ShowHintWarning(AParent, QStringLiteral("Image"),
            QStringLiteral("Choose a picture inside the shop's image folder."));
        return {};
    }
    // For the folder "C:/shop/image/" and the file "C:/shop/image/catalog/a.png" this gives
    // "catalog/a.png".
    return clean.mid(folder.size());
}

// Starts with the object itself and goes up through its parents; the nearest holder that has
// services wins. A holder whose HeldUiServices() is null is passed over and the search goes on
// above it. The object must therefore already have its parent when this is called, which may not
// yet be so inside a constructor.
TUiServices& UiServicesOf(const QObject* AObject)
{
    for (const QObject* object = AObject; object; object = object->parent()) {
        // dynamic_cast is needed to get from QObject to the holder interface, as the two types are
        // related only through the object's own class.
        if (const auto* holder = dynamic_cast<const IUiServicesHolder*>(object))
            if (TUiServices* ui = holder->HeldUiServices())
                return *ui;
    }
    // The result is a reference, so a failed search cannot be reported as null and throws. A null
    // AObject skips the loop and arrives here too, with a text of its own because it has no class
    // to name.
    throw EProgrammingError(
        QStringLiteral("%1 is in no window that holds the UI context")
            .arg(AObject ? MetaClassName(AObject) : QStringLiteral("A null object")));
}

}  // namespace tb
