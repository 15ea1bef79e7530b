#pragma once
// The frames that pick, save, delete and exchange the named configurations
// of an import, export or bulk-change operation: a box of names beside a
// drop-down button, talking to their owner only through IConfigListUser.
// TFrameLoadConfig (the import source page) loads the chosen name or a
// configuration file; TFrameSaveConfig (the results page) saves under the
// typed name, made a valid file name first ("a/b" is stored as "a_b"), or
// to a file; TFrameSaveLoadConfig does both. The last folder of a file is
// kept in the profile's setting named by the operation. GUI thread.

#include "ui/SharedEditorBase.h"

class QAction;
class QComboBox;
class QGroupBox;
class QMenu;
class QToolButton;

namespace tb {

class IConfigListUser;

class TFrameSaveLoadConfigBase : public TConnectionInfoFrame {
    Q_OBJECT

public:
    TFrameSaveLoadConfigBase(QWidget* AParent, IConfigListUser* AConfigListUser);

    // Every configuration name but "Default", in the list's order.
    void ReloadConfigList();
    QComboBox* ComboBox() const { return FComboBox; }
    QToolButton* MainButton() const { return FMainButton; }
    QMenu* PopupMenu() const { return FPopupMenu; }
    QAction* DeleteMenuItem() const { return FDeleteMenuItem; }
    QAction* ClearMenuItem() const { return FClearMenuItem; }
    // What opening the menu shows: delete and clear only with two or more entries.
    void UpdateMenuItems();
    void DeleteConfiguration();
    void ClearList();

protected:
    virtual QString GetGroupCaption() const = 0;
    // Builds the controls (the subclass's constructor calls it).
    void Build();
    // Loads a configuration file as a named configuration; ALogContext
    // names the caller in the log.
    void LoadConfigFromFile(const QString& ALogContext);
    QString LastFolder() const;
    void RememberFolder(const QString& AFile);

    IConfigListUser* FConfigListUser;
    QGroupBox* FGroup = nullptr;
    QComboBox* FComboBox = nullptr;
    QToolButton* FMainButton = nullptr;
    QMenu* FPopupMenu = nullptr;
    QAction* FDeleteMenuItem = nullptr;
    QAction* FClearMenuItem = nullptr;
    bool FLoadingSelection = false;
};

class TFrameLoadConfig : public TFrameSaveLoadConfigBase {
    Q_OBJECT

public:
    TFrameLoadConfig(QWidget* AParent, IConfigListUser* AConfigListUser);
    void OnMainButtonClick();

protected:
    QString GetGroupCaption() const override;

private:
    void SelectionChanged();
};

class TFrameSaveConfig : public TFrameSaveLoadConfigBase {
    Q_OBJECT

public:
    TFrameSaveConfig(QWidget* AParent, IConfigListUser* AConfigListUser);
    // Saves under the typed name (asking before overwriting unless
    // ASilent); false when nothing was saved.
    bool TrySaveConfig(bool ASilent);
    void SaveConfigToFile();

protected:
    QString GetGroupCaption() const override;
};

class TFrameSaveLoadConfig : public TFrameSaveConfig {
    Q_OBJECT

public:
    TFrameSaveLoadConfig(QWidget* AParent, IConfigListUser* AConfigListUser);

protected:
    QString GetGroupCaption() const override;
};

}  // namespace tb
