#pragma once
// TFrameSSHPrivateKey: an SSH private key held as text (the key, then a
// line "#KEYNAME:" with the name of the file it came from). The label says
// "Loaded" in green or "Not Loaded" in red, its hint names the key file;
// "Load Key From File" (or a click on the label) lets the user pick a key
// file, the clear button drops the key after a confirmation. The key text
// itself is never shown or logged. It sits in the SSH frame, the database
// tab, the FTP page and the connection wizard. GUI thread.

#include "app/CustomBaseFrame.h"
#include "app/PrivateKeyFile.h"

#include <functional>

class QLabel;
class QPushButton;
class QToolButton;

namespace tb {

class TConstantStorage;

class TFrameSSHPrivateKey : public TCustomBaseFrame {
    Q_OBJECT

public:
    explicit TFrameSSHPrivateKey(QWidget* AParent = nullptr);

    // Made through the frame base, owned by AOwner, in AParent; the parent
    // is only enlarged to at least 280 x 25 pixels.
    static TFrameSSHPrivateKey* CreateFrame(QObject* AOwner, QWidget* AParent);

    const QString& PrivateKey() const { return FPrivateKey; }
    void SetPrivateKey(const QString& AValue);
    // Runs after every change of the key.
    std::function<void(TFrameSSHPrivateKey* ASender)> OnChange;
    // Picks the key file; empty: the system's file dialog.
    TKeyFileChooser KeyFileChooser;

    // "Load Key From File" and "Clear" as the buttons run them.
    void LoadKeyFromFile();
    void ClearKey();

    QLabel* lPrivateKey() const { return FlPrivateKey; }
    QPushButton* bLoadPrivateKey() const { return FbLoadPrivateKey; }
    QToolButton* bClearKey() const { return FbClearKey; }
    TConstantStorage* csFrameSSHPrivateKey() const { return FTexts; }

    bool AutoSizeParentHeight() override { return false; }
    bool AutoSizeParentWidth() override { return false; }

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void ShowState();

    QString FPrivateKey;
    TConstantStorage* FTexts;
    QLabel* FlPrivateKey;
    QPushButton* FbLoadPrivateKey;
    QToolButton* FbClearKey;
};

}  // namespace tb
