#pragma once
// A connection settings frame that serves its keys through a
// TSettingsFrameItems: the key list, the binding to the settings and the
// text, Boolean and integer forms of each key. The frame declares its keys
// into FItems when it builds its controls. GUI thread.

#include "app/CustomBaseFrame.h"
#include "connsetup/ui/SettingsFrameItems.h"

#include <QtCore/QStringList>

namespace tb {

class TCustomManagerSettings;

class TSettingsKeysFrame : public TCustomBaseFrame {
    Q_OBJECT

public:
    explicit TSettingsKeysFrame(QWidget* AParent = nullptr) : TCustomBaseFrame(AParent) { }

    QStringList GetConstArray() const { return FItems.Keys(); }
    // Binds the frame to the settings for the keys of GetConstArray.
    void AddControlsToConfigList(TCustomManagerSettings& AManagerSettings)
    {
        FItems.AddControlsToConfigList(AManagerSettings);
    }
    QString GetItems(const QString& index) const { return FItems.GetItems(index); }
    void SetItems(const QString& index, const QString& Value) { FItems.SetItems(index, Value); }
    bool GetBooleanItems(const QString& index) const { return FItems.GetBooleanItems(index); }
    void SetBooleanItems(const QString& index, bool Value) { FItems.SetBooleanItems(index, Value); }
    int GetIntegerItems(const QString& index) const { return FItems.GetIntegerItems(index); }
    void SetIntegerItems(const QString& index, int Value) { FItems.SetIntegerItems(index, Value); }

protected:
    TSettingsFrameItems FItems;
};

}  // namespace tb
