#pragma once
// "Save Configuration": stores the current values of the controls and text
// properties registered on its related use frame as a named configuration
// of that frame's collection, optionally also into a .cfg file (the FTP
// passwords go along only when the user ticks it), and deletes one.
// GUI thread.

#include "app/CustomBaseFrame.h"

#include <QtCore/QPointer>

#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QToolButton;

namespace tb {

class TFrameUseConfigShared;
class TStringList;

class TFrameSaveConfigShared : public TCustomBaseFrame {
    Q_OBJECT

public:
    using TConfigEvent = std::function<void(tb::TStringList& AList)>;

    explicit TFrameSaveConfigShared(QWidget* AParent = nullptr);
    static TFrameSaveConfigShared* CreateFrame(
        QWidget* AParent, TFrameUseConfigShared* AFrameUseConfigRelated);

    // The save combo's text as typed.
    QString GetConfigName() const;
    // Refills the combo from the related collection and selects AFocusTo
    // ("none": no text).
    void GetSettingList(const QString& AFocusTo);
    // False (nothing stored) for a name that is blank, "none" or no file
    // name.
    bool SaveConfigurationList();
    bool SaveConfigurationListSilent();
    // True when the file was written.
    bool SaveConfigurationToFile();
    void DeleteSettings();
    // A registered control's value; empty (and logged) for one of a kind
    // the configurations do not handle.
    static QString GetControlValue(const QObject* AControl);

    bool SavePredefinedListACShowMessage = true;
    TConfigEvent BeforeSaveConfiguration;
    TFrameUseConfigShared* FrameUseConfigRelated() const { return FRelated; }

    QComboBox* editListConfigSave() const { return FCombo; }
    QCheckBox* cbSavePasswordToFile() const { return FWithPassword; }
    QAction* acSaveSettingsToRegistry() const { return FSave; }
    QAction* acSaveSettingsToFile() const { return FSaveToFile; }
    QAction* acDeleteSettings() const { return FDeleteSettings; }

private:
    bool SaveNamed(const QString& AName);
    void UpdateActions();

    QPointer<TFrameUseConfigShared> FRelated;
    QString FLastFile;
    QComboBox* FCombo = nullptr;
    QCheckBox* FWithPassword = nullptr;
    QToolButton* FButton = nullptr;
    QAction* FSave = nullptr;
    QAction* FSaveToFile = nullptr;
    QAction* FDeleteSettings = nullptr;
};

}  // namespace tb
