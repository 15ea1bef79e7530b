// The connection work of the database connection page, on a store
// connection of the page's own.
#include "app/BackupRestoreHook.h"
#include "app/MessageDialogs.h"
#include "app/ScreenshotTour.h"
#include "connsetup/ui/FrameDatabaseConnection.h"
#include "db/BridgeController.h"
#include "db/ConnectionController.h"
#include "db/LocalCopyHooks.h"
#include "db/TbConnection.h"
#include "foundation/Exception.h"
#include "foundation/LogFacade.h"
#include "settings/ConfigItem.h"
#include "settings/ManagerSettings.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QRadioButton>

namespace tb {

// No connection exists after construction: FTbConnection stays null until InitConnection makes it.
// The overrides that reach for it through Connection() therefore need InitConnection to have run
// first.
TFrameDatabaseConnectionSharedManager::TFrameDatabaseConnectionSharedManager(QWidget* AParent)
    : TFrameDatabaseConnectionBase(AParent)
{
}

// Defined here because the header only forward-declares TTbConnection, and unique_ptr needs the
// complete type to delete it.
TFrameDatabaseConnectionSharedManager::~TFrameDatabaseConnectionSharedManager() = default;

TFrameDatabaseConnectionSharedManager* TFrameDatabaseConnectionSharedManager::CreateFrame(
    QWidget* AParent)
{
    try {
        auto* frame = CreateBaseFrame<TFrameDatabaseConnectionSharedManager>(AParent);
        // The frame is handed out with this counter at zero, whatever value construction left in
        // it.
        frame->FConfigChangeEventBlocker = 0;
        return frame;
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TFrameDatabaseConnection.CreateFrame()"));
    }
    return nullptr;
}

IPreferencesDatabasePage* CreateFrameDatabaseConnection(QWidget* AParent)
{
    // A null from CreateFrame stays null through the conversion to the interface, so callers have
    // to check for it.
    return TFrameDatabaseConnectionSharedManager::CreateFrame(AParent);
}

TTbConnection& TFrameDatabaseConnectionSharedManager::Connection()
{
    // Nothing can be created on demand here, since no profile is known at this point; throwing
    // turns a wrong call order into an error instead of a null dereference.
    if (!FTbConnection)
        throw EProgrammingError(QStringLiteral("The page's connection is not prepared"));
    return *FTbConnection;
}

void TFrameDatabaseConnectionSharedManager::InitConnection(TConfigItem* AItem, bool AConnect)
{
    if (!AItem)
        throw EProgrammingError(QStringLiteral("No connection profile to connect with"));
    // The first call creates the connection against the page's own settings; later calls rebind
    // the same object, so a pointer taken from PageConnection() is not replaced when the profile
    // changes. Only the item's name is passed on in either case.
    if (!FTbConnection)
        FTbConnection = ConnectionController().CreateStoreDBConnection(AItem->Name(), &Settings());
    else
        FTbConnection->ReinitFromConfigItem(AItem->Name());
    if (AConnect)
        FTbConnection->Connect();
}

// Takes one of three paths: bridge, embedded, or plain server. Without AFull each path returns
// early, so ACheckPrefix has an effect only together with AFull. Exceptions do not leave the
// method: they become false with their text in AMessage.
bool TFrameDatabaseConnectionSharedManager::TestConnection(
    bool AFull, bool ACheckPrefix, QString& AMessage)
{
    try {
        TTbConnection& connection = Connection();
        TConfigItem* item = connection.ConfigItem();
        if (!item)
            throw EProgrammingError(QStringLiteral("The page's connection has no profile"));
        // Whether the local database is there; a server that cannot be asked
        // is a failed test, not a database to create.
        auto databaseExists = [&connection] {
            switch (connection.FindDatabase()) {
            case TTbConnection::TDatabasePresence::Present:
                return true;
            case TTbConnection::TDatabasePresence::Missing:
                return false;
            case TTbConnection::TDatabasePresence::Unknown:
                break;
            }
            // Caught at the end of this same method, so an unanswered lookup yields false and the
            // connection's last error, and the offer to create a database is never reached.
            throw ETbConnectionError(connection.LastConnectionError());
        };
        TBridgeController* bridge = BridgeControllerOf(connection);
        bool result = false;
        if (bridge) {
            result = bridge->TestBridgeConnection(false, false);
            AMessage = bridge->LastResultStr();
            // A bridge failure ends the test with the bridge's own text; a short test ends here
            // too, before the local database is looked at.
            if (!result || !AFull)
                return result;
            // With the database missing, the result depends on the user's choice: success takes
            // the bridge's latest text, while a refusal skips the connect and the prefix check
            // below.
            if (!databaseExists()) {
                result = AskCreateLocalDatabase(*item, AMessage);
                if (result)
                    AMessage = bridge->LastResultStr();
            }
            if (result)
                connection.Connect();
        } else if (item->IsEmbedded()) {
            if (!AFull) {
                AMessage = Text(QStringLiteral("cvConnectionTestIsSuccessful"));
                return true;
            }
            // The short circuit matters: the question appears only when the database is missing.
            result = databaseExists() || AskCreateLocalDatabase(*item, AMessage);
        } else if (!AFull) {
            // The name is cleared before connecting so that the short test does not depend on the
            // profile's database. It is not put back here.
            connection.SetDatabaseName(QString());
            connection.Connect();
            AMessage = Text(QStringLiteral("cvConnectionTestIsSuccessful"));
            return true;
        } else {
            connection.Connect();
            result = true;
        }
        if (result && ACheckPrefix) {
            // For an embedded profile this is the first Connect in this method; the other paths
            // have already connected by now.
            connection.Connect();
            if (!connection.CorrectPrefixIfNeed()) {
                AMessage = Text(QStringLiteral("cvDBNotValidShoppingCartData"));
                result = false;
            }
        }
        // With a bridge, AMessage keeps the text the bridge reported instead of the general
        // success text.
        if (result && !bridge)
            AMessage = Text(QStringLiteral("cvConnectionTestIsSuccessful"));
        return result;
    } catch (const std::exception& E) {
        AMessage = ExceptionText(E);
        return false;
    }
}

void TFrameDatabaseConnectionSharedManager::BackupRestore()
{
    TTbConnection& connection = Connection();
    // A failed connect throws to the caller before any wizard is made.
    connection.Connect();
    const TBackupRestoreFactory factory = BackupRestoreFactory();
    if (!factory) {
        ShowMessageInformation(Text(QStringLiteral("cvNotAvailableYet")));
        return;
    }
    std::unique_ptr<IBackupRestoreWizard> wizard = factory(connection);
    if (!wizard)
        return;
    wizard->Execute(this);
    // Runs whatever the wizard's outcome, because a restore may have changed the database under
    // the connection.
    connection.RefreshDatabaseInfo(false);
}

bool TFrameDatabaseConnectionSharedManager::RestoreSampleData(QString& AMessage)
{
    TTbConnection& connection = Connection();
    if (connection.RestoreSampleData())
        return true;
    AMessage = connection.LastConnectionError();
    return false;
}

bool TFrameDatabaseConnectionSharedManager::GetBridgeData(QString& AMessage)
{
    TTbConnection& connection = Connection();
    TBridgeController* bridge = BridgeControllerOf(connection);
    if (!bridge)
        throw EProgrammingError(QStringLiteral("The profile has no bridge"));
    // Unlike PostBridgeData, this does not call Connect first: fetching is also one of the offers
    // made when the local database is still missing.
    const bool done = bridge->GetBridgeData(true, true);
    if (!done)
        AMessage = bridge->LastResultStr();
    try {
        // Refreshed even after a failed transfer. An exception here is swallowed so that it cannot
        // replace the transfer's own result.
        connection.RefreshDatabaseInfo(false);
    } catch (const std::exception&) {
        // the schema is read again on the next connect
    }
    // Set on success only; a failed call leaves an earlier true in place.
    if (done)
        FTempGetBridgeDataCalledOk = true;
    return done;
}

bool TFrameDatabaseConnectionSharedManager::PostBridgeData(QString& AMessage)
{
    TTbConnection& connection = Connection();
    // Posting needs the local database open, so a failed connect throws before the bridge is used.
    connection.Connect();
    TBridgeController* bridge = BridgeControllerOf(connection);
    if (!bridge)
        throw EProgrammingError(QStringLiteral("The profile has no bridge"));
    if (bridge->PostBridgeData())
        return true;
    AMessage = bridge->LastResultStr();
    return false;
}

bool TFrameDatabaseConnectionSharedManager::BridgeSelfTest(QString& AMessage)
{
    TBridgeController* bridge = BridgeControllerOf(Connection());
    if (!bridge)
        throw EProgrammingError(QStringLiteral("The profile has no bridge"));
    const bool done = bridge->BridgeSelfTest();
    // Filled on success as well as on failure, while GetBridgeData and PostBridgeData write their
    // message only on failure.
    AMessage = bridge->LastResultStr();
    return done;
}

void TFrameDatabaseConnectionSharedManager::RetrieveDatabaseList(QStringList& AList)
{
    Connection().RetrieveDatabaseList(AList);
}

bool TFrameDatabaseConnectionSharedManager::DoDetectStorePrefix(QString& APrefix)
{
    return Connection().DetectStorePrefix(APrefix);
}

void RegisterDatabaseConnectionTour()
{
    AddScreenshotPageStep(QStringLiteral("database-connection"),
        QStringLiteral("Database Connection"), [](QWidget& APage) {
            auto* frame = TFrameDatabaseConnectionSharedManager::CreateFrame(&APage);
            if (!frame)
                return;
            // As a shop reached over SSH, without touching the stored profiles.
            frame->cbConfigurations()->addItems(
                {QStringLiteral("My Shop"), QStringLiteral("My Shop - clone")});
            frame->SetConnectionTypeText(QStringLiteral("ssh"));
            frame->cbSshHost()->setEditText(QStringLiteral("shop.example.com"));
            frame->cbSshPort()->setEditText(QStringLiteral("22"));
            frame->cbSshUser()->setEditText(QStringLiteral("shopowner"));
            frame->meSshPassword()->setText(QStringLiteral("secret"));
            frame->cbHost()->setEditText(QStringLiteral("127.0.0.1"));
            frame->cbPort()->setEditText(QStringLiteral("3306"));
            frame->cbUserNameDirect()->setEditText(QStringLiteral("shop"));
            frame->cbPasswordDirect()->setText(QStringLiteral("secret"));
            frame->beDatabaseNameDirect()->setText(QStringLiteral("opencart"));
            // Enabled by hand, as the two names above were put straight into the list with no
            // profile selected through SetCurrentConfigName.
            frame->acDeleteConfig()->setEnabled(true);
            // Comes after SetConnectionTypeText, because the layout follows the kind that is
            // checked.
            frame->SwitchConnectionsType();
        });
}

}  // namespace tb
