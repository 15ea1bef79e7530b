/*
 * Defines the main window's wording as shared QString constants, one object per name for all files
 * that include the header. Some are complete sentences, some are templates whose %1 the caller
 * fills with arg(), and some are fragments that code joins with its own punctuation. Since arg()
 * returns a new string, the constants stay unchanged. A change of wording must therefore keep the
 * placeholders and fit the code that puts the fragments together.
 */
#pragma once
// The main window's own texts: questions, status texts and the sample-shop
// hint. Any thread.

#include <QtCore/QString>

namespace tb {

inline const QString kFavoritesLabel = QStringLiteral(
    "To add an item to favorites right click on it and select \"Add to Favorites\" feature");
// Adjacent literals are joined without a separator, so each piece carries its own trailing space
// or line break. The names after <link=# identify what a click asks for and are not display text,
// so they must stay the same when the wording changes.
inline const QString kYouAreConnectedToSampleDatabase = QStringLiteral(
    "You are connected to the sample database. Changes you make here do not touch your store.\n"
    "You may easily restore sample database to initial state by "
    "<link=#RESTORE_SAMPLE_DATA>clicking here</link>. To setup connection to your live database "
    "<link=#RUN_CONNECTION_WIZARD>click here</link>.");
// %1 takes the number of images: arg(3) gives "There are 3 image(s) still waiting to be uploaded."
inline const QString kImagesStillWaitingToBeUploaded = QStringLiteral(
    "There are %1 image(s) still waiting to be uploaded.\n"
    "If you close the program right now upload will be terminated\n"
    "and these images will be uploaded automatically next time you log on to the program.\n"
    "Are you sure to exit?");
inline const QString kAreYouSureToClose = QStringLiteral("Are you sure you want to close Tillbay?");
inline const QString kOnExitApplicationConfirmation =
    QStringLiteral("On exit application confirmation");
inline const QString kBridgeConnectionUsedPostChanges =
    QStringLiteral("Bridge connection used. Post changes to remote database?");
inline const QString kOnExitApplicationPostChangesToWebConfirmation =
    QStringLiteral("On exit application post changes to web confirmation");
inline const QString kErrorPostingData = QStringLiteral("Error posting data");
inline const QString kBridgeDisabled = QStringLiteral("Bridge disabled.");
// Ends with a full stop and no space; BridgeIndicatorText adds the space before each date part.
inline const QString kBridgeEnabledChunkCount = QStringLiteral("Bridge enabled. Chunk count: %1.");
// Has no colon, as BridgeIndicatorText appends ": " and the date. The same holds for kLastGet.
inline const QString kLastPost = QStringLiteral("Last post");
inline const QString kLastGet = QStringLiteral("Last get");
inline const QString kUploadQueueIsEmpty = QStringLiteral("Upload queue is empty");
// RefreshUploadIndicator compares the filled-in text with the last one shown, so the count must
// remain part of it for a change from 3 to 2 to reach the button.
inline const QString kUploadingFiles = QStringLiteral("Uploading file(s). %1 remaining");
inline const QString kAreYouSureQuickConnectionSwitch =
    QStringLiteral("Are you sure you want to switch connection?");
inline const QString kQuickConnectionSwitch = QStringLiteral("Quick connection switch");
inline const QString kAreYouSureClearPendingUpdates =
    QStringLiteral("Are you sure you want to clear pending updates?");
inline const QString kGetDataFromWebQuestion = QStringLiteral(
    "There are changes that were not posted to your web store yet. Getting data from web "
    "replaces your local data. Continue?");
inline const QString kHelpConfiguringStoreConnection =
    QStringLiteral("It seems you are not connected to your store yet. Would you like some help "
                   "configuring store connection?");
inline const QString kHelpConfiguringStoreConnectionPreferences =
    QStringLiteral("Do not offer help configuring store connection");
inline const QString kGetDataFromWebError = QStringLiteral("Error getting data from web");
inline const QString kTheresNothingToPost = QStringLiteral("There's nothing to post.");
inline const QString kPostBridgeDataConfirmation =
    QStringLiteral("Post all changes from your local machine to your web store?");
inline const QString kChangesSuccessfullyPosted = QStringLiteral("Changes successfully posted.");
inline const QString kClose = QStringLiteral("Close");
inline const QString kHelp = QStringLiteral("Help");
// OpeningText adds the space, the quoted caption and the dots, so none of them belong here.
inline const QString kOpening = QStringLiteral("Opening");
// Stands in for the "Opening" text when the sender is not an action and so has no caption.
inline const QString kPleaseWait = QStringLiteral("Please Wait...");

}  // namespace tb
