#pragma once
// The button of the SSH settings that loads a private key: the user picks a
// key file, gives its passphrase when it has one, and the profile's key text
// becomes the key without passphrase plus the file's name (the settings
// keep it enciphered). Neither the key nor the passphrase is logged or shown.
// GUI thread.

#include <QtCore/QString>

#include <functional>

class QWidget;

namespace tb {

// Shows the file-open dialog in AStartFolder; the chosen path, or empty.
using TKeyFileChooser = std::function<QString(const QString& AStartFolder)>;

enum class TKeyFileChoice {
    Unchanged,  // no file chosen, or the passphrase question cancelled
    Loaded,  // AText holds the new key
    Refused,  // the file holds no usable key; the reason was shown
};

// AText is replaced only when a key was loaded. The chosen file's folder
// becomes "LastOpenDialogPath", where the next choice starts. Without
// AChooser the system's file dialog asks.
TKeyFileChoice SelectAndLoadPrivateKeyFromFile(
    QString& AText, const TKeyFileChooser& AChooser = {}, QWidget* AParent = nullptr);

}  // namespace tb
