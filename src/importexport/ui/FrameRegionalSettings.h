#pragma once
// The regional settings frame of the import and export options: date and
// time formats and the four separators of the shop owner's data, kept in
// the shared user record whenever they change (so that no conversion ever
// reads an empty record), stored in ini files and name=value lists, and
// put back into the program's settings when the frame goes. GUI thread.

#include "app/CustomBaseFrame.h"
#include "foundation/FormatSettings.h"
#include "ui/FormStorage.h"

#include <QtCore/QHash>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <array>

class QLineEdit;
class QPushButton;

namespace tb {

class TTbIniFile;

class TFrameRegionalSettings : public TCustomBaseFrame, public IFormStorageClient {
    Q_OBJECT

public:
    explicit TFrameRegionalSettings(QWidget* AParent = nullptr);
    ~TFrameRegionalSettings() override;
    // Placed in AParent and owned by its window.
    static TFrameRegionalSettings* CreateFrame(QWidget* AParent);

    // The desktop locale's record with each non-empty edit in its member
    // (a separator takes the edit's first character).
    TFormatSettings FormatSettings() const;
    void SetFormatSettings(const TFormatSettings& AValue);
    // Forced: every edit from the snapshot; else only the empty ones (a
    // thousand separator of one blank is kept).
    void SetDefaultFormats(bool AForced);
    // True when every edit holds text; else asks whether to go on with the
    // desktop's values for the empty ones (false on No).
    bool CheckFrameSettings();
    // The non-empty separators and the four formats into the program's
    // settings.
    void SetUserFormats();
    void FillUserFormatSettings();

    // Never throw: failures are logged.
    void SaveSettingsToIni(TTbIniFile* AIniFile);
    void LoadSettingsFromIni(TTbIniFile* AIniFile);
    void AddFrameSettingsToStringList(TTbIniFile* AIniFile);
    void RestoreFrameSettingsFromStringList(TTbIniFile* AIniFile);
    void AddFrameSettingsToStringList(QStringList* AStringList);
    void RestoreFrameSettingsFromStringList(QStringList* AStringList);
    // The window's form placements, keyed as the name=value lines.
    void SaveFormStorage(TFormStorage& AStorage) override;
    void RestoreFormStorage(TFormStorage& AStorage) override;
    // Each edit with its member of FormatSettings() (the value an empty
    // edit stands for) as the default of a saved configuration.
    void AddToConfigList(QHash<QWidget*, QVariant>& AComponentList);

    QLineEdit* DateShortTE() const { return FEdits[0]; }
    QLineEdit* DateLongTE() const { return FEdits[1]; }
    QLineEdit* TimeShortTE() const { return FEdits[2]; }
    QLineEdit* TimeLongTE() const { return FEdits[3]; }
    QLineEdit* DecimalSepTE() const { return FEdits[4]; }
    QLineEdit* ThousandSepTE() const { return FEdits[5]; }
    QLineEdit* DateSepTE() const { return FEdits[6]; }
    QLineEdit* TimeSepTE() const { return FEdits[7]; }
    QPushButton* bbDefault() const { return FDefault; }

private:
    // The eight members as texts, in edit order.
    static std::array<QString, 8> MemberTexts(const TFormatSettings& AFormatSettings);
    void StoreSystemFormats();
    void RestoreSystemFormats();
    void SetEditText(int AIndex, const QString& AText);

    std::array<QLineEdit*, 8> FEdits{};
    QPushButton* FDefault = nullptr;
    int FFilling = 0;
};

}  // namespace tb
