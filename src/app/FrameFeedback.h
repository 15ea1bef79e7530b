#pragma once
// The preferences page "Anonymous Usage Statistics" (TFrameFeedback): the
// switch of the usage statistics ("Statistic_Enabled") with a hint on what
// is collected. The user can turn the statistics off here. The Help menu's
// "Anonymous Usage Statistics..." shows the page in a dialog of its own
// (TfmUsageStatistics) that stores the choice when confirmed; the first
// start with a display asks (AskUsageStatisticsConsent). GUI thread.

#include "app/CustomBaseFrame.h"
#include "app/DialogBase.h"

#include <QtCore/QStringList>

class QCheckBox;

namespace tb {

class TCustomManagerSettings;
class TKqHintPanel;
class TKqMessageDialog;

class TFrameFeedback : public TCustomBaseFrame {
    Q_OBJECT

public:
    explicit TFrameFeedback(QWidget* AParent = nullptr);

    // Made through the frame base in AParent, which takes the frame's size.
    static TFrameFeedback* CreateFrame(QWidget* AParent);

    static QStringList GetConstArray();
    // Binds the page to the settings object for the keys of GetConstArray.
    void AddControlsToConfigList(TCustomManagerSettings& AManagerSettings);

    // "-1" ticked, "0" not; throws EConvertError for a key the page lacks.
    QString GetItems(const QString& index) const;
    // Throws EConvertError for another key or a text that is no Boolean.
    void SetItems(const QString& index, const QString& Value);
    bool GetBooleanItems(const QString& index) const;
    void SetBooleanItems(const QString& index, bool Value);

    QCheckBox* cbS3Service() const { return FcbS3Service; }

private:
    void CheckKey(const QString& index) const;

    QCheckBox* FcbS3Service;
    TKqHintPanel* FHint;
};

// The page in a dialog of its own, filled from the settings and storing the
// switch when confirmed.
class TfmUsageStatistics : public TfmDialogBase {
    Q_OBJECT

public:
    explicit TfmUsageStatistics(QWidget* AOwner = nullptr);
    bool Initialize() override;
    bool Finalize() override;
    TFrameFeedback* Frame() const { return FFrame; }

private:
    TFrameFeedback* FFrame;
};

// The question whether the program may send anonymous usage statistics
// (Yes / No, No the default and Escape), shown over AParent without
// waiting; the answer is stored. Null when the user has answered before.
// AAnswerAfterMs > 0 answers No by itself after that time (unattended runs).
TKqMessageDialog* AskUsageStatisticsConsent(QWidget* AParent, int AAnswerAfterMs = 0);

}  // namespace tb
