/*
 * Holds the connection wizard's fixed English wording as ready-made strings, grouped by the step
 * that needs them. They are inline variables, so the files that include the header share one
 * object for each text. None goes through tr(), so installing a Qt translator does not change
 * them. Many are fragments or log prefixes rather than sentences, which makes their blanks, full
 * stops and letter case part of how they fit together. The log lines of one test share a prefix
 * and mark its start, its result and its end.
 */
#pragma once
// The connection wizard's own texts: page captions, buttons, balloons, the
// messages of its tests and the lines it logs. Constants: any thread.
//
// Texts that end or begin with a blank are joined to a name or a path by
// the code that shows them.

#include <QtCore/QString>

namespace tb {

// Pages, buttons and questions.
inline const QString kcvWelcome = QStringLiteral("Welcome");
inline const QString kcvCreateNewConnection = QStringLiteral("Create New Store Connection");
inline const QString kcvChangeCurrentConnection =
    QStringLiteral("Change Current Connection Settings");
// Forms one sentence with the next text around the connection's name. It has no blank at its end,
// so the joining code has to add one, while the next text starts with the full stop that closes
// the name: "Your current store connection is Shop. Click here if you want to modify it".
inline const QString kcvCurrentConnectionIs = QStringLiteral("Your current store connection is");
inline const QString kcvClickToModify = QStringLiteral(". Click here if you want to modify it");
inline const QString kcvStoreURLPage = QStringLiteral("Store URL");
inline const QString kcvTestStoreURL = QStringLiteral("Test Store URL");
inline const QString kcvShowAdvancedSettings = QStringLiteral("Show Advanced Settings >>");
inline const QString kcvHideAdvancedSettings = QStringLiteral("<< Hide Advanced Settings");
inline const QString kcvStoreConnectionPage = QStringLiteral("Store Connection");
// The blank at the end belongs to the text: comparing a caption with this wording has to include
// it.
inline const QString kcvDirectConnection = QStringLiteral("Direct connection to remote database ");
inline const QString kcvBridgeConnection = QStringLiteral("PHP Bridge Connection");
inline const QString kcvFTPSettingsPage = QStringLiteral("FTP Settings");
inline const QString kcvTestFTPConnection = QStringLiteral("Test FTP Connection");
inline const QString kcvAuthPassword = QStringLiteral("Password");
inline const QString kcvAuthPrivateKey = QStringLiteral("Private key");
inline const QString kcvForNewFolders = QStringLiteral("for new folders:");
// Ends in a blank after the colon, unlike kcvForNewFolders above, so the two cannot be joined to a
// value in the same way without a difference in spacing.
inline const QString kcvForUploadedFiles = QStringLiteral("for uploaded files: ");
inline const QString kcvDatabaseHostPage = QStringLiteral("Database Host and Port");
inline const QString kcvTestHostAddress = QStringLiteral("Test Host Address");
inline const QString kcvAutodetect = QStringLiteral("Autodetect");
inline const QString kcvDatabaseLoginPage = QStringLiteral("Database Login");
inline const QString kcvTestDatabaseLogin = QStringLiteral("Test Database Login");
inline const QString kcvDatabaseNamePage = QStringLiteral("Database Name");
inline const QString kcvGetDatabases = QStringLiteral("Get Databases");
inline const QString kcvTestDatabase = QStringLiteral("Test Database");
inline const QString kcvBridgeLoginPage = QStringLiteral("Bridge Login and Password");
inline const QString kcvGenerate = QStringLiteral("Generate");
inline const QString kcvBridgeCompletePage = QStringLiteral("Bridge Configuration Complete");
// The ampersand makes T the button's accelerator key in Qt and is not displayed there. Where the
// caption is used as plain text, CaptionWithoutAccelerators has to remove it first. No other text
// here carries one.
inline const QString kcvTestBridgeConnection = QStringLiteral("&Test PHP Bridge connection");
inline const QString kcvRetrieveData =
    QStringLiteral("Retrieve data from the store when it's finished");
inline const QString kcvConfigNamePage = QStringLiteral("Configuration Name");
inline const QString kcvCheckConfigName = QStringLiteral("Check Configuration Name");
inline const QString kcvFinishPage = QStringLiteral("Finish");
inline const QString kcvClickFinish = QStringLiteral("Click Finish to save entries.");
inline const QString kcvShowPassword = QStringLiteral("Show password");
inline const QString kcvCloseWizardQuestion =
    QStringLiteral("Do you really want to close this wizard?");
// Adjacent literals are joined with nothing between them, so the blank at the end of the first
// piece is what separates "you" from "like". Keep it when the text is wrapped differently.
inline const QString kcvLoadSavedQuestion =
    QStringLiteral("You have already made some changes to the current configuration. Would you "
                   "like to load saved configuration or proceed with those changes?");
// This and the next text are the two answers to the question above and repeat its words "load
// saved" and "proceed with"; reword the three together.
inline const QString kcvLoadSaved = QStringLiteral("Load Saved");
inline const QString kcvProceedWithChanges = QStringLiteral("Proceed with Changes");

// Balloons.
inline const QString kcvIsNotSpecified = QStringLiteral(" is not specified");
inline const QString kcvPleaseSpecifyIt = QStringLiteral("Please specify it");
// Has to explain the balloon by itself, because RequiredFieldHintText supplies nothing but the
// indented caption.
inline const QString kcvRequiredField = QStringLiteral("Required field");

// Profile names.
inline const QString kcvSpecifyConfigName = QStringLiteral("Please specify configuration name");
// The number is written out and does not follow kMaxConfigNameLength, so a new limit has to be
// entered in both places. The wording puts a name of exactly 250 characters within the limit.
inline const QString kcvConfigNameTooLong =
    QStringLiteral("Configuration name length can't be more than 250 symbols");
// The first letter is U+0421, a Cyrillic capital that looks like the Latin C. A search or
// comparison typed with a Latin C does not match this text.
inline const QString kcvConfigNameExists = QStringLiteral("\u0421onfiguration name exists");
inline const QString kcvIncorrectConfigName = QStringLiteral("Incorrect configuration name");
// CheckConfigName reports a usable name by an empty result, so this text is not one of its
// reasons; it is there for telling the user that the check succeeded.
inline const QString kcvConfigNameAvailable =
    QStringLiteral("Current configuration name is available for use");
// Introduces the character list that ConfigNameForbiddenCharsHint builds. The characters are not
// repeated here, so a change to kConfigNameForbiddenChars leaves this text valid.
inline const QString kcvConfigNameForbiddenChars =
    QStringLiteral("A configuration name cannot contain any of the following characters");

// Splash texts.
inline const QString kcvVerifyingURL = QStringLiteral("Verifying URL...");
inline const QString kcvVerifyingConnection = QStringLiteral("Verifying connection...");
inline const QString kcvConfiguringStoreConnection =
    QStringLiteral("Configuring store connection...");
inline const QString kcvRetrievingStoreConfiguration =
    QStringLiteral("Retrieving store configuration...");
inline const QString kcvRetrievingDatabases =
    QStringLiteral("Retrieving databases. Please wait...");
// Left without an ending so that kcvPleaseWait can complete it: "Uploading service file. Please
// wait...". The splash texts above are complete already and would get doubled punctuation from it.
inline const QString kcvUploadingServiceFile = QStringLiteral("Uploading service file");
inline const QString kcvPleaseWait = QStringLiteral(". Please wait...");

// The store address test.
inline const QString kcvStoreURLIsValid = QStringLiteral("Store URL is valid!");
// This text and the next two say what the HTTP status codes 401, 402 and 403 mean: the server
// answered, but refused the request. That is a different result from an address that is not valid.
inline const QString kcvAuthorizationRequired = QStringLiteral("Authorization is required");
inline const QString kcvPaymentRequired = QStringLiteral("Payment is required");
inline const QString kcvNoPermission =
    QStringLiteral("You don't have permission to access this server.");
inline const QString kcvStoreURLIsNotValid = QStringLiteral("Store URL is not valid");
inline const QString kcvCheckStoreURL = QStringLiteral("Please, check store URL");

// The FTP test.
inline const QString kcvFTPConnected = QStringLiteral("FTP was connected successfully!");
inline const QString kcvFTPLogStart = QStringLiteral("Test FTP connection: start");
inline const QString kcvFTPLogSuccessful = QStringLiteral("Test FTP connection: successful");
// The reason goes straight after the blank, for example "Test FTP connection: Error timeout". The
// successful and finished lines are complete and take nothing more.
inline const QString kcvFTPLogError = QStringLiteral("Test FTP connection: Error ");
inline const QString kcvFTPLogFinished = QStringLiteral("Test FTP connection: finished");
// From here to kcvFTPPrivateKeyNotLoaded each text names one missing input. They repeat the prefix
// of the log lines above, so that a search for "Test FTP connection:" finds the cause together
// with the start and the end of the test. There is no text for an empty password.
inline const QString kcvFTPServerEmpty =
    QStringLiteral("Test FTP connection: Server address is empty");
inline const QString kcvFTPPortEmpty = QStringLiteral("Test FTP connection: Port is empty");
inline const QString kcvFTPTimeoutEmpty = QStringLiteral("Test FTP connection: Timeout is empty");
inline const QString kcvFTPFolderPermissionsEmpty =
    QStringLiteral("Test FTP connection: Folder permissions is empty");
inline const QString kcvFTPFilePermissionsEmpty =
    QStringLiteral("Test FTP connection: File permissions is empty");
inline const QString kcvFTPLoginEmpty = QStringLiteral("Test FTP connection: Login is empty");
inline const QString kcvFTPPrivateKeyNotLoaded =
    QStringLiteral("Test FTP connection: Private key not loaded");
// Goes before a path, with kcvNotRootDirectory after it. Neither has a blank at the joint, so the
// joining code adds both: "Directory /shop/ is not root directory of your store".
inline const QString kcvDirectory = QStringLiteral("Directory");
inline const QString kcvNotRootDirectory = QStringLiteral("is not root directory of your store");
// Encloses a name together with kcvDirectoryDot, which brings the full stop: "Cannot create tmp
// directory.". Blanks are needed on both sides of the name.
inline const QString kcvCannotCreate = QStringLiteral("Cannot create");
inline const QString kcvDirectoryDot = QStringLiteral("directory.");
inline const QString kcvCannotConnectFTP = QStringLiteral("Cannot connect to FTP server");
// Has two gaps to fill: the %s in front and the path after the closing blank. QString::arg()
// replaces numbered markers such as %1 and leaves %s as it is, so the marker needs another kind of
// replacement.
inline const QString kcvNoSuchDirectory =
    QStringLiteral("%s server error occurred: No such directory ");

// The store configuration request.
inline const QString kcvGetConfigLogStart = QStringLiteral("Get store configuration: start");
inline const QString kcvGetConfigLogSuccessful =
    QStringLiteral("Get store configuration: successful");
inline const QString kcvGetConfigLogError = QStringLiteral("Get store configuration: Error ");
inline const QString kcvGetConfigLogFinished = QStringLiteral("Get store configuration: finished");
inline const QString kcvRetrieveConfigLogStart = QStringLiteral("Retrieve Store Config: start");
inline const QString kcvRetrieveConfigLogSuccessful =
    QStringLiteral("Retrieve Store Config: successful");
inline const QString kcvRetrieveConfigLogFailed = QStringLiteral("Retrieve Store Config: failed");
inline const QString kcvRetrieveConfigLogFinished =
    QStringLiteral("Retrieve Store Config: finished");
inline const QString kcvCannotRetrieveConfig = QStringLiteral("Cannot retrieve config data.");
inline const QString kcvContactHostingProvider = QStringLiteral(
    "Please check with your hosting provider or contact our support to get assistance on it");
inline const QString kcvSupport = QStringLiteral("Support");
// A question that needs a yes or no, not just a notice: over plain HTTP the database password can
// be read on the way, so the user decides before the request is sent.
inline const QString kcvPlainHttpWarning =
    QStringLiteral("The store address does not use HTTPS. The store's configuration, including its "
                   "database password, would travel unencrypted. Detect the settings anyway?");

// The database tests.
inline const QString kcvPortCheckingOK = QStringLiteral("Port checking OK");
inline const QString kcvLoginCheckingOK = QStringLiteral("Login and password checking is OK");
inline const QString kcvDatabaseCheckingOK = QStringLiteral("Database checking OK");
inline const QString kcvDatabaseListRetrieved =
    QStringLiteral("List of databases was successfully retrieved");
inline const QString kcvCannotConnectHost = QStringLiteral("Cannot connect to host");
inline const QString kcvCheckHostAndPort = QStringLiteral("Please, check host and port settings");
inline const QString kcvCannotConnectDatabase = QStringLiteral("Cannot connect to database");
inline const QString kcvCheckLoginAndPassword = QStringLiteral("Please check login and password");
inline const QString kcvCheckDatabaseName = QStringLiteral("Please check database name");
// Holds two lines in one string, the failure and the way on: without a list the database name can
// still be typed in.
inline const QString kcvCannotRetrieveDatabaseList =
    QStringLiteral("Can't retrieve database list.\nPlease specify database name.");
inline const QString kcvCheckDatabaseLogStart = QStringLiteral("Check database: start");
inline const QString kcvCheckDatabaseLogSuccessful = QStringLiteral("Check database: successful");
// Ends in a blank for the reason that follows, like the other "Error " lines of the header.
inline const QString kcvCheckDatabaseLogError = QStringLiteral("Check database: Error ");
inline const QString kcvCheckDatabaseLogFinished = QStringLiteral("Check database: finished");

// The bridge file, its upload and its test.
inline const QString kcvFile = QStringLiteral("File");
inline const QString kcvDoesNotExist = QStringLiteral("does not exist");
inline const QString kcvFileNotExist = QStringLiteral("File not exist ");
// The three texts after it start in lower case because they continue this prefix: "Uploading
// service file: using existing bridge file".
inline const QString kcvUploadLogPrefix = QStringLiteral("Uploading service file: ");
inline const QString kcvFileExistsOnFTP = QStringLiteral("file exists on FTP");
inline const QString kcvDeletingExistingFile = QStringLiteral("deleting existing file on FTP");
inline const QString kcvUsingExistingFile = QStringLiteral("using existing bridge file");
inline const QString kcvFieldCannotContainQuote = QStringLiteral("Field cannot contain char (')");
inline const QString kcvBridgeTestSuccessful =
    QStringLiteral("Bridge test is successful. Current PHP Bridge version: ");
// The line break puts the inserted text on a line of its own, which keeps a long or multi-line
// answer readable. As with kcvNoSuchDirectory, the %s is not a marker that QString::arg() fills.
inline const QString kcvBridgeTestFailedError = QStringLiteral("Bridge test failed. Error:\n%s");
inline const QString kcvBridgeTestFailedResponse =
    QStringLiteral("Bridge test failed. Server response:\n%s");
inline const QString kcvBridgeLogStart = QStringLiteral("Test bridge connection: start");
// The bare prefix is for lines whose ending is known only at run time; the fixed lines around it
// spell out the same words, so change them together.
inline const QString kcvBridgeLogPrefix = QStringLiteral("Test bridge connection: ");
inline const QString kcvBridgeLogSuccessful = QStringLiteral("Test bridge connection: successful");
inline const QString kcvBridgeLogError = QStringLiteral("Test bridge connection: Error ");
inline const QString kcvBridgeLogFinished = QStringLiteral("Test bridge connection: finished");
// Does not say which address is meant, unlike kcvStoreURLIsNotValid; the next text makes clear
// that it is the bridge's.
inline const QString kcvURLIsNotValid = QStringLiteral("URL is not valid");
inline const QString kcvSpecifyCorrectBridgeURL =
    QStringLiteral("Please, specify correct bridge URL");

}  // namespace tb
