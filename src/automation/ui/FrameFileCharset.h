#pragma once
// The chooser of the charset a script file is read in ("Auto detect",
// "ANSI", "UTF-7", "UTF-8", "UTF-16"), with its share of a saved
// configuration (the entry's text) and of the form storage (its index).
// GUI thread.

#include "app/CustomBaseFrame.h"
#include "foundation/FileCharset.h"
#include "ui/FormStorage.h"

class QComboBox;

namespace tb {

class TFrameUseConfigShared;

class TFrameFileCharset : public TCustomBaseFrame, public IFormStorageClient {
    Q_OBJECT

public:
    explicit TFrameFileCharset(QWidget* AParent = nullptr);

    // "Auto detect" or no selection give fcsUtf8 (a byte-order mark still decides).
    TFileCharset Charset() const;
    // The selected entry's text; "Auto detect" when none is selected.
    QString CharsetAsString() const;
    // Selects the entry of that text (letter case ignored); nothing when none matches.
    void SetCharsetAsString(const QString& AText);
    void CharsetValitade();
    TFileCharset CorrectCharsetIfAutoDetect(TFileCharset ACharset) const;
    // Registers "<frame>_CharsetAsString" with a saved-configuration list.
    void AddToConfigList(TFrameUseConfigShared& AFrame);
    // "File Charset - [<entry>]".
    QString GetPreviewSettings() const;

    void SaveFormStorage(TFormStorage& AStorage) override;
    void RestoreFormStorage(TFormStorage& AStorage) override;

    QComboBox* cbCharset() const { return FCombo; }

private:
    QComboBox* FCombo;
    int FLastSavedCharsetItemIndex = -1;
};

}  // namespace tb
