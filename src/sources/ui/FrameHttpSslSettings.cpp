/*
 * Puts two controls, a version list and a check box, in a small grid and treats the widgets
 * themselves as the state: getters read them, setters write them, and no second copy is kept.
 * AssignTo hands both values to an HTTP client settings structure. A settings object reaches the
 * same values as text by name, through the callbacks that AddControlsToConfigList registers. A
 * place in the list is also the number that gets stored, so reordering the items would change the
 * meaning of saved profiles.
 */
#include "sources/ui/FrameHttpSslSettings.h"

#include "foundation/FormatConverter.h"
#include "foundation/ServiceInterfaces.h"
#include "settings/ConnectionConversions.h"
#include "settings/CustomManagerSettings.h"
#include "settings/SettingsText.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>

namespace tb {

namespace {

// The getter, the setter and GetSettingNames share these two names, so a renamed key would no
// longer find the values saved under the old one.
const QString kHttpSslVersionKey = QStringLiteral("HTTPSslVersion");
const QString kHttpSniKey = QStringLiteral("HttpServerNameIndication");

// The frame's own left margin, which the caption column gives up to it.
constexpr int kHttpSslFrameLeftOffset = 8;
constexpr int kHttpSslFrameSpacing = 6;

// Only AName is trimmed and case is ignored, so " httpsslversion " still matches; AKey must come
// without spaces around it.
bool isHttpSslKey(const QString& AName, const QString& AKey)
{
    return TrimText(AName).compare(AKey, Qt::CaseInsensitive) == 0;
}

}  // namespace

TFrameHttpSslSettings::TFrameHttpSslSettings(QWidget* AParent) : TCustomBaseFrame(AParent)
{
    setObjectName(QStringLiteral("FrameHttpSslSettings"));
    FLayout = new QGridLayout(this);
    FLayout->setContentsMargins(kHttpSslFrameLeftOffset, 4, 8, 4);
    FLayout->setHorizontalSpacing(kHttpSslFrameSpacing);
    FLayout->setVerticalSpacing(kHttpSslFrameSpacing);

    FlbSSLVersion = new QLabel(QStringLiteral("SSL Version"), this);
    FlbSSLVersion->setObjectName(QStringLiteral("lbSSLVersion"));
    FcbSSLVersion = new QComboBox(this);
    FcbSSLVersion->setObjectName(QStringLiteral("cbSSLVersion"));
    // In the order of the stored numbers.
    FcbSSLVersion->addItems(
        {QStringLiteral("Auto"), QStringLiteral("SSL 2.0"), QStringLiteral("SSL 3.0"),
            QStringLiteral("TLS 1.0"), QStringLiteral("TLS 1.1"), QStringLiteral("TLS 1.2")});
    FcbSSLVersion->setCurrentIndex(0);
    FcbSSLVersion->setMinimumWidth(140);
    FlbSSLVersion->setBuddy(FcbSSLVersion);

    FcbServerNameIndication = new QCheckBox(QStringLiteral("Use Server Name Indication"), this);
    FcbServerNameIndication->setObjectName(QStringLiteral("cbServerNameIndication"));
    FcbServerNameIndication->setChecked(true);
    FcbServerNameIndication->setToolTip(
        QStringLiteral("In most cases, checking this box is not required. However, if you "
                       "receive errors related to SSL certificate when trying to configure the "
                       "connection to store, you should check this option"));

    FLayout->addWidget(FlbSSLVersion, 0, 0);
    FLayout->addWidget(FcbSSLVersion, 0, 1);
    FLayout->addWidget(FcbServerNameIndication, 1, 1, 1, 2);
    // The empty third column and third row take all spare space, which keeps the controls together
    // at the top left when the host is larger.
    FLayout->setColumnStretch(2, 1);
    FLayout->setRowStretch(2, 1);
}

// The offset is applied before CalculateParentSize, so the size is worked out with the final
// caption width. If CreateBaseFrame throws, the result is null; if a later step throws, the frame
// already made is still returned.
TFrameHttpSslSettings* TFrameHttpSslSettings::CreateFrame(QWidget* AParent, int ALeftControlOffset)
{
    TFrameHttpSslSettings* frame = nullptr;
    try {
        frame = CreateBaseFrame<TFrameHttpSslSettings>(AParent);
        frame->SetLeftControlOffset(ALeftControlOffset);
        frame->CalculateParentSize();
    } catch (const std::exception& E) {
        if (const auto services = CommonUtilsMethods())
            services->ExceptionLog(E, QStringLiteral("TFrameHttpSslSettings.CreateFrame"));
    }
    return frame;
}

// The width leaves out the layout's left margin: an offset of 120 with a margin of 8 gives a
// caption 112 wide, ending 120 from the frame's edge. An offset from 1 to 8 gives width 0. Zero or
// less returns at once and so does not undo an earlier offset.
void TFrameHttpSslSettings::SetLeftControlOffset(int ALeftControlOffset)
{
    if (ALeftControlOffset <= 0)
        return;
    const int width = std::max(0, ALeftControlOffset - FLayout->contentsMargins().left());
    FlbSSLVersion->setFixedWidth(width);
    FLayout->setColumnMinimumWidth(0, width);
}

TSSLVersion TFrameHttpSslSettings::SslVersion() const
{
    return SSLVersionFromInteger(FcbSSLVersion->currentIndex());
}

void TFrameHttpSslSettings::SetSslVersion(TSSLVersion AValue)
{
    FcbSSLVersion->setCurrentIndex(SSLVersionToInteger(AValue));
}

bool TFrameHttpSslSettings::SNI() const
{
    return FcbServerNameIndication->isChecked();
}

void TFrameHttpSslSettings::SetSNI(bool AValue)
{
    FcbServerNameIndication->setChecked(AValue);
}

// Only these two fields are written; whatever else ATarget holds stays as it was.
void TFrameHttpSslSettings::AssignTo(THTTPClientSettings& ATarget) const
{
    ATarget.SSLVersion = SslVersion();
    ATarget.UseSNI = SNI();
}

QStringList TFrameHttpSslSettings::GetSettingNames()
{
    return {kHttpSslVersionKey, kHttpSniKey};
}

// The callbacks capture this without owning it, so the settings object must not call them after
// the frame is destroyed.
void TFrameHttpSslSettings::AddControlsToConfigList(TCustomManagerSettings& AManagerSettings)
{
    AManagerSettings.AddControlsProperty(
        TGetStringItemProperties([this](const QString& AName) { return GetValueByName(AName); }),
        TSetStringItemProperties(
            [this](const QString& AName, const QString& AValue) { SetValueByName(AName, AValue); }),
        GetSettingNames());
}

QString TFrameHttpSslSettings::GetValueByName(const QString& AName) const
{
    if (isHttpSslKey(AName, kHttpSslVersionKey))
        return QString::number(SSLVersionToInteger(SslVersion()));
    if (isHttpSslKey(AName, kHttpSniKey))
        return SNI() ? QStringLiteral("-1") : QStringLiteral("0");
    // An unknown name throws instead of giving an empty text, which a caller could take for a
    // stored value.
    throw EConvertError(QStringLiteral("not found item ") + AName);
}

void TFrameHttpSslSettings::SetValueByName(const QString& AName, const QString& AValue)
{
    if (isHttpSslKey(AName, kHttpSslVersionKey)) {
        SetSslVersion(SSLVersionFromInteger(TextToIntDef(TrimText(AValue), 0)));
    } else if (isHttpSslKey(AName, kHttpSniKey)) {
        bool on = false;
        // The flag is set back after a failed parse, so the result does not depend on what the
        // parser left in it. An unreadable text therefore unticks the box, although a new frame
        // starts with it ticked.
        if (!TryTextToBool(TrimText(AValue), on))
            on = false;
        SetSNI(on);
    } else {
        throw EConvertError(QStringLiteral("not supported item ") + AName);
    }
}

}  // namespace tb
