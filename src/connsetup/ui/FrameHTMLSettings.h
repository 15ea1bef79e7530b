#pragma once
// The "HTML Settings" page of the preferences (TFrameHTMLSettings): the
// HTML editor's options. The editor of this program edits the description
// as a whole document or as its body, so the page shows the WYSIWYG switch,
// the full-document option and the CSS address; the older cut-tag and
// validation options stay bound but hidden (NewEditorSettings). Its keys go
// through the key-value protocol of SettingsFrameItems.h. GUI thread.

#include "app/CustomBaseFrame.h"
#include "connsetup/ui/SettingsFrameItems.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;

namespace tb {

class TCustomManagerSettings;

class TFrameHTMLSettings : public TCustomBaseFrame {
    Q_OBJECT

public:
    explicit TFrameHTMLSettings(QWidget* AParent = nullptr);

    // Made through the frame base in AParent, with the new editor's
    // options; null when it could not be made (logged).
    static TFrameHTMLSettings* CreateFrame(QWidget* AParent);
    // Binds the eight keys. Throws the control list's error for a key bound
    // already.
    void AddControlsToConfigList(TCustomManagerSettings& AManagerSettings);

    bool NewEditorSettings() const { return FNewEditorSettings; }
    void SetNewEditorSettings(bool AValue);

    QStringList GetConstArray() const { return FItems.Keys(); }
    // Booleans as "-1"/"0"; a text that is no Boolean reads as the key's
    // default. Throws EConvertError "not found item <key>" for another key.
    QString GetItems(const QString& index) const { return FItems.GetItems(index); }
    void SetItems(const QString& index, const QString& Value) { FItems.SetItems(index, Value); }
    // Integer access has no key here: "not found item" / "not supported item".
    int GetIntegerItems(const QString& index) const;
    void SetIntegerItems(const QString& index, int Value);

    QCheckBox* cbDisableWYSIWYG() const { return FcbDisableWYSIWYG; }
    QCheckBox* cbFullHtmlDocument() const { return FcbFullHtmlDocument; }
    QLineEdit* teCssUrl() const { return FteCssUrl; }
    QCheckBox* editCutHTML() const { return FeditCutHTML; }
    QLineEdit* editTagBefore() const { return FeditTagBefore; }
    QLineEdit* editTagAfter() const { return FeditTagAfter; }
    QCheckBox* cbAutoValidateHtml() const { return FcbAutoValidateHtml; }
    QCheckBox* cbOutputXHTML() const { return FcbOutputXHTML; }
    QGroupBox* lcgCutHtml() const { return FlcgCutHtml; }
    QGroupBox* lcgValidation() const { return FlcgValidation; }

private:
    void AddBooleanItem(const QString& AKey, QCheckBox* ABox, bool ADefault);
    void UpdateCutTags();

    TSettingsFrameItems FItems;
    bool FNewEditorSettings = false;
    QCheckBox* FcbDisableWYSIWYG;
    QCheckBox* FcbFullHtmlDocument;
    QLineEdit* FteCssUrl;
    QGroupBox* FlcgCutHtml;
    QCheckBox* FeditCutHTML;
    QLineEdit* FeditTagBefore;
    QLineEdit* FeditTagAfter;
    QGroupBox* FlcgValidation;
    QCheckBox* FcbAutoValidateHtml;
    QCheckBox* FcbOutputXHTML;
};

}  // namespace tb
