/*
 * Builds the HTML option page and ties each of its controls to a settings key through FItems,
 * which does the reading and writing of texts. The constructor creates the controls, binds the
 * keys and starts with the older set of options visible; CreateFrame then switches to the newer
 * set. Switching changes visibility only, so hidden controls still take part in loading and
 * saving. The cut check box also drives whether its two tag fields can be edited.
 */
#include "connsetup/ui/FrameHTMLSettings.h"

#include "foundation/FormatConverter.h"
#include "foundation/ServiceInterfaces.h"
#include "settings/SettingsText.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>

namespace tb {

TFrameHTMLSettings::TFrameHTMLSettings(QWidget* AParent) : TCustomBaseFrame(AParent)
{
    setObjectName(QStringLiteral("FrameHTMLSettings"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(6);

    FcbDisableWYSIWYG = new QCheckBox(QStringLiteral("Disable WYSIWYG HTML editor"), this);
    FcbDisableWYSIWYG->setObjectName(QStringLiteral("cbDisableWYSIWYG"));
    FcbDisableWYSIWYG->setToolTip(
        QStringLiteral("You may disable the WYSIWYG HTML editor to see the HTML code only.\n"
                       "It is required to restart Tillbay for the changes to take effect."));
    column->addWidget(FcbDisableWYSIWYG);
    FcbFullHtmlDocument =
        new QCheckBox(QStringLiteral("Edit HTML as full document (include HTML headers)"), this);
    FcbFullHtmlDocument->setObjectName(QStringLiteral("cbFullHtmlDocument"));
    column->addWidget(FcbFullHtmlDocument);
    FteCssUrl = new QLineEdit(this);
    FteCssUrl->setObjectName(QStringLiteral("teCssUrl"));
    AddFrameRow(column, QStringLiteral("liCssUrl"), QStringLiteral("URL to CSS file"), FteCssUrl);

    FlcgCutHtml = new QGroupBox(this);
    FlcgCutHtml->setObjectName(QStringLiteral("lcgCutHtml"));
    auto* cutRow = new QHBoxLayout(FlcgCutHtml);
    FeditCutHTML = new QCheckBox(QStringLiteral("Cut HTML before tag:"), FlcgCutHtml);
    FeditCutHTML->setObjectName(QStringLiteral("editCutHTML"));
    // The initial state here and the default given to AddBooleanItem for the same box are separate
    // values; keep them equal, or an unset page and an unreadable text would give different
    // results. The same goes for the validation box below.
    FeditCutHTML->setChecked(true);
    FeditTagBefore = new QLineEdit(QStringLiteral("<BODY"), FlcgCutHtml);
    FeditTagBefore->setObjectName(QStringLiteral("editTagBefore"));
    auto* after = new QLabel(QStringLiteral("after tag:"), FlcgCutHtml);
    FeditTagAfter = new QLineEdit(QStringLiteral("</BODY>"), FlcgCutHtml);
    FeditTagAfter->setObjectName(QStringLiteral("editTagAfter"));
    after->setBuddy(FeditTagAfter);
    cutRow->addWidget(FeditCutHTML);
    cutRow->addWidget(FeditTagBefore);
    cutRow->addWidget(after);
    cutRow->addWidget(FeditTagAfter);
    column->addWidget(FlcgCutHtml);

    FlcgValidation = new QGroupBox(QStringLiteral("Validation Settings (HTML Tidy)"), this);
    FlcgValidation->setObjectName(QStringLiteral("lcgValidation"));
    auto* validation = new QVBoxLayout(FlcgValidation);
    FcbAutoValidateHtml = new QCheckBox(QStringLiteral("Auto Validate HTML"), FlcgValidation);
    FcbAutoValidateHtml->setObjectName(QStringLiteral("cbAutoValidateHtml"));
    FcbAutoValidateHtml->setChecked(true);
    FcbOutputXHTML = new QCheckBox(QStringLiteral("Output as XHTML"), FlcgValidation);
    FcbOutputXHTML->setObjectName(QStringLiteral("cbOutputXHTML"));
    validation->addWidget(FcbAutoValidateHtml);
    validation->addWidget(FcbOutputXHTML);
    column->addWidget(FlcgValidation);
    column->addStretch(1);

    // The last argument is the value used when the stored text cannot be read as a Boolean. The
    // line edits need none, as any text suits them.
    AddBooleanItem(QStringLiteral("g_s_RAW_HTML_EditMode"), FcbDisableWYSIWYG, false);
    AddBooleanItem(QStringLiteral("DHTML_CutHtml"), FeditCutHTML, true);
    FItems.AddLineEdit(QStringLiteral("DHTML_CutHtmlStartTag"), FeditTagBefore);
    FItems.AddLineEdit(QStringLiteral("DHTML_CutHtmlEndTag"), FeditTagAfter);
    AddBooleanItem(QStringLiteral("DHTML_AutoValidateHtml"), FcbAutoValidateHtml, true);
    AddBooleanItem(QStringLiteral("DHTML_OutputXHTML"), FcbOutputXHTML, false);
    AddBooleanItem(QStringLiteral("DHTML_FullHTMLDocument"), FcbFullHtmlDocument, false);
    FItems.AddLineEdit(QStringLiteral("DHTML_CssPath"), FteCssUrl);

    connect(FeditCutHTML, &QCheckBox::toggled, this, [this] { UpdateCutTags(); });
    // The box was checked before the signal was connected, so the tag fields have to be set once
    // by hand.
    UpdateCutTags();
    SetNewEditorSettings(false);
}

// The frame is assigned before the switch to the new options, so an error after that point is
// logged and the frame is still returned.
TFrameHTMLSettings* TFrameHTMLSettings::CreateFrame(QWidget* AParent)
{
    TFrameHTMLSettings* frame = nullptr;
    try {
        frame = CreateBaseFrame<TFrameHTMLSettings>(AParent);
        frame->UpdateCutTags();
        frame->SetNewEditorSettings(true);
    } catch (const std::exception& E) {
        if (const auto services = CommonUtilsMethods())
            services->ExceptionLog(E, QStringLiteral("TFrameHTMLSettings.CreateFrame"));
    }
    return frame;
}

void TFrameHTMLSettings::AddControlsToConfigList(TCustomManagerSettings& AManagerSettings)
{
    FItems.AddControlsToConfigList(AManagerSettings);
}

// Shows either the cut and validation groups or the full-document box, never both. The values of
// the controls are not touched, so a hidden cut tag is written back as it was loaded.
void TFrameHTMLSettings::SetNewEditorSettings(bool AValue)
{
    FNewEditorSettings = AValue;
    FlcgCutHtml->setVisible(!AValue);
    FlcgValidation->setVisible(!AValue);
    FcbFullHtmlDocument->setVisible(AValue);
}

// Throws for every key, including the eight bound ones: those are reached as texts through
// GetItems.
int TFrameHTMLSettings::GetIntegerItems(const QString& index) const
{
    throw EConvertError(QStringLiteral("not found item ") + index);
}

// The value is ignored and nothing changes on the page; the message differs from the one for
// reading, so a log tells the two apart.
void TFrameHTMLSettings::SetIntegerItems(const QString& index, int Value)
{
    Q_UNUSED(Value);
    throw EConvertError(QStringLiteral("not supported item ") + index);
}

// Binds a check box as a pair of text callbacks. They keep the bare box pointer, so they must not
// be called after the frame has deleted its controls.
void TFrameHTMLSettings::AddBooleanItem(const QString& AKey, QCheckBox* ABox, bool ADefault)
{
    // Older files hold texts that are no Boolean: the key's default then.
    FItems.AddText(
        AKey, [ABox] { return TSettingsFrameItems::BoolText(ABox->isChecked()); },
        [ABox, ADefault](const QString& AValue) {
            bool value = ADefault;
            // The default is set again on failure, so the result does not depend on what the
            // conversion left in value. A refused text thus checks the DHTML_CutHtml box and
            // unchecks the DHTML_OutputXHTML one.
            if (!TryTextToBool(AValue.trimmed(), value))
                value = ADefault;
            ABox->setChecked(value);
        });
}

// Disabled fields keep their text, so turning the cut option off and on again brings back the same
// tags.
void TFrameHTMLSettings::UpdateCutTags()
{
    FeditTagBefore->setEnabled(FeditCutHTML->isChecked());
    FeditTagAfter->setEnabled(FeditCutHTML->isChecked());
}

}  // namespace tb
