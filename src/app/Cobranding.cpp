/*
 * Reads a partner's branding from an XML file into plain fields that stay fixed afterwards. The
 * file's presence turns the feature on; a file that cannot be opened, has no root element or
 * contains an XML error turns it off again. Cobranding() builds the shared object on first use, so
 * later edits to the file show only after a restart.
 */
#include "app/Cobranding.h"

#include "foundation/DataFolder.h"
#include "foundation/TextUtils.h"
#include "platform/curl/InternetUtils.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QXmlStreamReader>

#include <memory>
#include <mutex>

namespace tb {

TCobranding::TCobranding(const QString& AFolder) : FFolder(AFolder)
{
    const QString fileName = FFolder + QStringLiteral("Cobranding.xml");
    FEnabled = QFileInfo::exists(fileName);
    if (FEnabled)
        Load(fileName);
}

// "Acme" gives "Acme & ". Trimming serves the blank test only; the name keeps its own spaces.
QString TCobranding::CompanyNamePrefix() const
{
    return FCompanyName.trimmed().isEmpty() ? QString() : FCompanyName + QStringLiteral(" & ");
}

bool CobrandingBoolean(const QString& AText, bool ADefault)
{
    return TextToBoolDef(AText, ADefault);
}

// The reader moves forward only, so each branch must consume its element to the end tag, by
// reading its text, looping over its children or skipping it. Otherwise the loops lose their
// level.
void TCobranding::Load(const QString& AFileName)
{
    QFile file(AFileName);
    if (!file.open(QIODevice::ReadOnly)) {
        FEnabled = false;
        return;
    }
    QXmlStreamReader xml(&file);
    // " 12 " gives 12; "12px" or an empty element gives -1, the same as a missing one.
    auto readInt = [&xml](int& ATarget) {
        bool ok = false;
        const int value = xml.readElementText().trimmed().toInt(&ok);
        ATarget = ok ? value : -1;
    };
    if (!xml.readNextStartElement()) {
        FEnabled = false;
        return;
    }
    if (xml.name() != QLatin1String("cobranding"))
        return;  // a different document: nothing is read, the file still counts
    while (xml.readNextStartElement()) {
        const QStringView name = xml.name();
        if (name == QLatin1String("company_name")) {
            FCompanyName = xml.readElementText();
        } else if (name == QLatin1String("company_logo")) {
            // Ends at the closing tag of company_logo, which leaves the outer loop at the next
            // sibling.
            while (xml.readNextStartElement()) {
                const QStringView child = xml.name();
                if (child == QLatin1String("file_name"))
                    FFullLogoPath = FFolder + xml.readElementText().trimmed();
                else if (child == QLatin1String("position_x"))
                    readInt(FLogoLeft);
                else if (child == QLatin1String("position_y"))
                    readInt(FLogoTop);
                else if (child == QLatin1String("size_width"))
                    readInt(FLogoWidth);
                else if (child == QLatin1String("size_height"))
                    readInt(FLogoHeight);
                else
                    xml.skipCurrentElement();
            }
        } else if (name == QLatin1String("company_url")) {
            const QString url = xml.readElementText();
            // A blank address leaves FCompanyUrl empty, and CompanyUrlClick then does nothing.
            if (!url.trimmed().isEmpty())
                FCompanyUrl = tb::NormalizeUrl(url.trimmed());
        } else if (name == QLatin1String("disable_banner")) {
            FDisableBanner = CobrandingBoolean(xml.readElementText(), false);
        } else if (name == QLatin1String("hide_manager_url")) {
            FHideManagerSiteUrlOnSplash = CobrandingBoolean(xml.readElementText(), false);
        } else {
            xml.skipCurrentElement();
        }
    }
    // readElementText also raises an error when it meets a child element, so markup inside
    // company_name disables the branding too.
    if (xml.hasError())
        FEnabled = false;  // what was read before the error stays
    // An empty file_name leaves the bare folder path, which exists but is no file; isFile rejects
    // it.
    FLogoExists = !FFullLogoPath.isEmpty() && QFileInfo(FFullLogoPath).isFile();
}

void TCobranding::CompanyUrlClick() const
{
    if (!FCompanyUrl.trimmed().isEmpty())
        tb::OpenURL(FCompanyUrl);
}

const TCobranding& Cobranding()
{
    static std::once_flag once;
    static std::unique_ptr<TCobranding> instance;
    // Threads arriving together wait for one load. If it throws, the flag stays unset and the next
    // call tries again.
    std::call_once(once, [] {
        instance = std::make_unique<TCobranding>(GetAppExeDir() + QStringLiteral("Cobranding/"));
    });
    return *instance;
}

}  // namespace tb
