/*
 * Lets the user pick a private key file, imports it, asks for a passphrase if the plain import
 * fails, and hands back the key as text to store. AText is written only at the end, so leaving
 * earlier keeps the caller's old key.
 */
#include "app/PrivateKeyFile.h"

#include "app/MessageDialogs.h"
#include "app/StringDialog.h"
#include "foundation/Log.h"
#include "foundation/SharedTexts.h"
#include "platform/ssh/SshKey.h"
#include "settings/ManagerSettings.h"

#include <QtCore/QFileInfo>
#include <QtWidgets/QFileDialog>

namespace tb {

namespace {

const QString kLastFolder = QStringLiteral("LastOpenDialogPath");

QString AskForFile(const QString& AStartFolder, QWidget* AParent)
{
    return QFileDialog::getOpenFileName(AParent, QStringLiteral("Select Private Key File"),
        AStartFolder, QStringLiteral("All files (*)"));
}

}  // namespace

TKeyFileChoice SelectAndLoadPrivateKeyFromFile(
    QString& AText, const TKeyFileChooser& AChooser, QWidget* AParent)
{
    const QString startFolder = ManagerSettings().GetSettings(kLastFolder);
    // A supplied chooser replaces the file dialog and gets the same start folder.
    const QString path = AChooser ? AChooser(startFolder) : AskForFile(startFolder, AParent);
    if (path.isEmpty() || !QFileInfo::exists(path))
        return TKeyFileChoice::Unchanged;
    // Remembered before the file is examined, so the next dialog starts here even if this key is
    // refused.
    ManagerSettings().SetSettings(kLastFolder, QFileInfo(path).absolutePath());

    const TSshKeyFile file(path);
    if (file.state() != TSshKeyFile::TState::Ready) {
        // Only the file's name and the kind of problem reach the log.
        WriteLog(QStringLiteral("Private key not loaded: ") + file.problem(),
            QStringLiteral("SelectAndLoadPrivateKeyFromFile"));
        ShowMessageError(file.problem());
        return TKeyFileChoice::Refused;
    }
    // Tried without a passphrase first, so that a key which needs none loads without a question.
    TSshKey key = file.import();
    if (!key.isValid()) {
        const TValueValidation tryPassphrase = [&](const QString& AValue, bool& AValid,
                                                   QString& AErrorCaption, QString& AErrorText) {
            // Writes to the outer key, so the attempt that the dialog accepts leaves the imported
            // key behind for the code below. On success AValid is left as it came.
            key = file.import(AValue);
            if (!key.isValid()) {
                AValid = false;
                AErrorCaption = SharedCV(QStringLiteral("cvInvalidPassphraseOrKeyIsBroken"));
                AErrorText = SharedCV(QStringLiteral("cvLoadKeyError"));
            }
        };
        QString passphrase;
        const bool confirmed =
            ExecuteStringDialog(passphrase, SharedCV(QStringLiteral("cvKeyPassphrase")), {}, true,
                0, SharedCV(QStringLiteral("cvEnterPassphraseOrKeyIsBroken")), {}, tryPassphrase);
        // Stands before the check so that both outcomes pass through it; an accepted key is
        // already imported and no longer needs the passphrase.
        passphrase.fill(QChar(u'\0'));
        // Cancelling counts as no change, not as a refusal, even after failed attempts.
        if (!confirmed || !key.isValid())
            return TKeyFileChoice::Unchanged;
    }
    try {
        AText = key.storedText(path);
    } catch (const TSshError& e) {
        ShowMessageError(e.message());
        // Unlike the exits above, this one empties the caller's text, so a key that cannot be
        // converted also removes the earlier one from AText.
        AText.clear();
        return TKeyFileChoice::Refused;
    }
    WriteLog(QStringLiteral("Private key loaded from ") + QFileInfo(path).fileName(),
        QStringLiteral("SelectAndLoadPrivateKeyFromFile"));
    return TKeyFileChoice::Loaded;
}

}  // namespace tb
