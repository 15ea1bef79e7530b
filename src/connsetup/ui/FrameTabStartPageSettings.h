#pragma once
// The "Startup Page" page of the preferences (TFrameTabStartPageSettings):
// which window the program opens once the main window is up, either the
// last one open or the one chosen from the start pages the main window
// registered (StartPageManager.h). The choice is disabled, and keeps its
// value, while "On startup show last opened page" is checked. Its two keys go
// through the key-value protocol of SettingsFrameItems.h. GUI thread.

#include "app/CustomBaseFrame.h"
#include "connsetup/ui/SettingsFrameItems.h"

class QCheckBox;
class QComboBox;

namespace tb {

class TCustomManagerSettings;
class TTbStartPageManager;

class TFrameTabStartPageSettings : public TCustomBaseFrame {
    Q_OBJECT

public:
    explicit TFrameTabStartPageSettings(QWidget* AParent = nullptr);

    // Made through the frame base, owned by AOwner, in AParent, listing the
    // visible pages of AManager (the run's manager when null) with their
    // commands' pictures; null when it could not be made (logged).
    static TFrameTabStartPageSettings* CreateFrame(
        QObject* AOwner, QWidget* AParent, TTbStartPageManager* AManager = nullptr);
    // Binds both keys. Throws the control list's error for a key bound
    // already.
    void AddControlsToConfigList(TCustomManagerSettings& AManagerSettings);

    QStringList GetConstArray() const { return FItems.Keys(); }
    // Throw EConvertError "not found item <key>" for another key. Setting
    // the page name chooses the manager's default page when the name is
    // none of the list's.
    QString GetItems(const QString& index) const { return FItems.GetItems(index); }
    void SetItems(const QString& index, const QString& Value);

    QCheckBox* cbShowLastOpenedPage() const { return FcbShowLastOpenedPage; }
    QComboBox* icbStarupPage() const { return FicbStarupPage; }

private:
    void FillPages();
    void ChooseDefaultWhenNone();
    void UpdateEnabled();

    TTbStartPageManager* FManager = nullptr;
    TSettingsFrameItems FItems;
    QCheckBox* FcbShowLastOpenedPage;
    QComboBox* FicbStarupPage;
};

}  // namespace tb
