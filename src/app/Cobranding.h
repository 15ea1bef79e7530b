#pragma once
// Optional co-branding: "Cobranding/Cobranding.xml" next to the program adds a
// partner's company name, logo and link to the program's name, splash and
// windows. Read once; main thread (SetLogo, CompanyUrlClick) and read-only
// properties from any thread after creation.

#include <QtCore/QString>

class QLabel;

namespace tb {

class TCobranding {
public:
    // Reads <AFolder>/Cobranding.xml; AFolder ends with "/".
    explicit TCobranding(const QString& AFolder);

    bool Enabled() const { return FEnabled; }
    QString CompanyName() const { return FCompanyName; }
    QString CompanyNamePrefix() const;
    QString CompanyUrl() const { return FCompanyUrl; }
    bool LogoExists() const { return FLogoExists; }
    QString FullLogoPath() const { return FFullLogoPath; }
    int LogoLeft() const { return FLogoLeft; }
    int LogoTop() const { return FLogoTop; }
    int LogoWidth() const { return FLogoWidth; }
    int LogoHeight() const { return FLogoHeight; }
    bool DisableBanner() const { return FDisableBanner; }
    bool HideManagerSiteUrlOnSplash() const { return FHideManagerSiteUrlOnSplash; }

    // Shows the partner logo on the label (hidden without one or on an error).
    void SetLogo(QLabel* AImage) const;
    void CompanyUrlClick() const;

private:
    void Load(const QString& AFileName);

    QString FFolder;
    bool FEnabled = false;
    QString FCompanyName;
    QString FCompanyUrl;
    bool FLogoExists = false;
    QString FFullLogoPath;
    int FLogoLeft = -1;
    int FLogoTop = -1;
    int FLogoWidth = -1;
    int FLogoHeight = -1;
    bool FDisableBanner = false;
    bool FHideManagerSiteUrlOnSplash = false;
};

// The process-wide object for the program's folder, read on first use.
const TCobranding& Cobranding();

// Boolean text as the co-branding file writes it: "true"/"false" in any
// case or a number (0 false); anything else gives ADefault.
bool CobrandingBoolean(const QString& AText, bool ADefault);

}  // namespace tb
