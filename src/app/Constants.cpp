/*
 * Builds the product's names, registry paths, web links and required column lists, and keeps the
 * slots that decide which constants are current. Names and links are put together at call time
 * from virtual getters, so an override of the product code or the site host shows up in the links
 * made from it. Links go through BuildRedirectorUrl, which picks the service or the site by
 * action, or through FixedLink, which keeps to the site. TConstantsSlot objects register in a
 * shared list under one lock, and Constants() looks the current one up there, making a fallback
 * slot when there is none.
 */
#include "app/Constants.h"

#include "app/AppSettings.h"
#include "app/Cobranding.h"
#include "foundation/DataFolder.h"
#include "foundation/KqAssert.h"
#include "foundation/OwnerList.h"

#include <QtCore/QMutexLocker>
#include <QtCore/QRecursiveMutex>
#include <QtCore/QStringList>

namespace tb {

namespace {

// Recursive because Constants() holds it while it builds the fallback slot, whose constructor
// locks it again on the same thread; a plain mutex would deadlock there.
QRecursiveMutex gConstantsLock;  // guards the slots
TOwnerList<TConstantsSlot> gConstantsSlots;

// CR LF goes between the names only, with none after the last, so a list of one name is that bare
// name.
QString Lines(const QStringList& ANames)
{
    return ANames.join(QStringLiteral("\r\n"));
}

// The lists are written as adjacent literals that the compiler glues together, so a piece needs a
// blank at its end or two column names run into one. Extra blanks do no harm, as empty parts are
// skipped.
QStringList Words(const char* AList)
{
    return QString::fromLatin1(AList).split(u' ', Qt::SkipEmptyParts);
}

// Actions served by the makers' service rather than the web site.
bool IsServiceAction(const QString& AAction)
{
    // Built on the first call and shared afterwards. The match is exact and case-sensitive, so an
    // action missing here is sent to the web site instead.
    static const QStringList actions{QStringLiteral("get_logs"),
        QStringLiteral("send_error_report"), QStringLiteral("get_home_page"),
        QStringLiteral("check_new_version"), QStringLiteral("get_update"),
        QStringLiteral("get_addons_info")};
    return actions.contains(AAction);
}

}  // namespace

// With a cobranding company X the name reads "X & " plus the internal name. This is for display:
// the registry keys use the internal name and so stay put whatever the cobranding.
QString TConstantsBase::GetDisplayProjectName() const
{
    const QString company = Cobranding().CompanyName();
    if (!company.isEmpty())
        return company + QStringLiteral(" & ") + GetInternalProjectName();
    return GetInternalProjectName();
}

QString TConstantsBase::GetInternalProjectName() const
{
    return GetCompanyName() + u' ' + GetShortManagerName();
}

QString TConstantsBase::GetProjectModuleName() const
{
    return GetAppExePath();
}

// This base form includes the site path prefix. TConstants overrides it, and GetUrlForum too, with
// FixedLink, which leaves the prefix out.
QString TConstantsBase::GetUrlFAQ() const
{
    return BuildRedirectorUrl(QStringLiteral("get_faq"));
}

QString TConstantsBase::GetUrlForum() const
{
    return BuildRedirectorUrl(QStringLiteral("get_forum"));
}

QString TConstantsBase::GetCompanyURL() const
{
    return ServiceSetting(ServiceKeys::CompanyUrl);
}

QString TConstantsBase::GetManagerSiteUrl() const
{
    return QStringLiteral("https://") + GetBaseManagerSiteUrl();
}

QString TConstantsBase::GetServiceHost() const
{
    return ServiceSetting(ServiceKeys::ServiceHost);
}

// The root of the other registry paths: settings, settings list and plugins hang below it. A
// change to the company name or the short manager name therefore moves them all, and values stored
// under the old path are no longer found.
QString TConstantsBase::GetRegistryMainKey() const
{
    return QStringLiteral("\\Software\\") + GetInternalProjectName();
}

QString TConstantsBase::GetRegistrySettingsKey() const
{
    return GetRegistryMainKey() + QStringLiteral("\\Settings");
}

QString TConstantsBase::GetRegistrySettingsListKey() const
{
    return GetRegistryMainKey() + QStringLiteral("\\SettingsList");
}

QString TConstantsBase::GetRegistryPluginSettings() const
{
    return GetRegistryMainKey() + QStringLiteral("\\Plugins");
}

QString TConstantsBase::BuildRedirectorUrl(
    const QString& AAction, const QString& AProductCode, const QString& AParentProductCode) const
{
    QString url = IsServiceAction(AAction) ? QStringLiteral("https://") + GetServiceHost()
            + QStringLiteral("/tillbay/action_processor.php?product_code=")
                                           : GetManagerSiteUrl() + GetSitePathPrefix()
            + QStringLiteral("/redirect/main_redirector.php?product_code=");
    // An empty code stands for this product, so callers that link to the product itself can leave
    // the argument out.
    url += AProductCode.isEmpty() ? GetProductCode() : AProductCode;
    url += QStringLiteral("&action=") + AAction;
    if (!AParentProductCode.isEmpty())
        url += QStringLiteral("&parent_product_code=") + AParentProductCode;
    return url;
}

// Neither IsServiceAction nor GetSitePathPrefix is asked here, so the link stays on the site's
// root path even for an action that BuildRedirectorUrl would send to the service.
QString TConstantsBase::FixedLink(const QString& AAction) const
{
    return QStringLiteral("https://") + GetBaseManagerSiteUrl()
        + QStringLiteral("/redirect/main_redirector.php?product_code=") + GetProductCode()
        + QStringLiteral("&action=") + AAction;
}

// Each use defines one getter without parameters. The action must be a string literal, since
// QStringLiteral takes nothing else. Which host serves it is still settled by IsServiceAction:
// "get_home_page" goes to the service, "get_help" to the site.
#define TB_LINK(name, action)                                                                      \
    QString TConstantsBase::name() const                                                           \
    {                                                                                              \
        return BuildRedirectorUrl(QStringLiteral(action));                                         \
    }
TB_LINK(GetAddonsInfo, "get_addons_info")
TB_LINK(GetUrlConnectorModule, "get_bridge_connector_module")
TB_LINK(GetUrlContactSupport, "get_contact_support")
TB_LINK(GetUrlContactUs, "get_contact_us")
TB_LINK(GetUrlDocuments, "get_help")
TB_LINK(GetUrlVantrope, "get_vantrope")
TB_LINK(GetUrlFastreportHelp, "get_help_fastreport")
TB_LINK(GetUrlGetBridge, "get_bridge")
TB_LINK(GetUrlGetHomePageInfo, "get_home_page")
TB_LINK(GetUrlGetLastNews, "get_last_news")
TB_LINK(GetUrlHelpDirectPage, "get_help_direct")
TB_LINK(GetUrlHelpBridgePage, "get_help_bridge")
TB_LINK(GetUrlHelpConnectorPage, "get_help_connector")
TB_LINK(GetUrlHowTo, "get_how_to")
TB_LINK(GetUrlOrderReportDevelopment, "order_report")
TB_LINK(GetUrlRssSubscribe, "get_rss_subscribe")
TB_LINK(GetUrlSupportCenter, "get_support_center")
TB_LINK(GetUrlVoteForFeature, "send_feature")
#undef TB_LINK

QString TConstantsBase::GetCheckForUpdate() const
{
    // The %s stays in the returned text as a placeholder for the version, so the result is a
    // template and not yet a link to open. The download, error report and troubleshooter links
    // work the same way.
    return BuildRedirectorUrl(QStringLiteral("check_new_version")) + QStringLiteral("&version=%s");
}

QString TConstantsBase::GetDownloadUrl() const
{
    return BuildRedirectorUrl(QStringLiteral("get_update")) + QStringLiteral("&version=%s");
}

QString TConstantsBase::GetUrlSendErrorReport() const
{
    return BuildRedirectorUrl(QStringLiteral("send_error_report")) + QStringLiteral("&hash=%s");
}

QString TConstantsBase::GetUrlTroubleshooter() const
{
    return BuildRedirectorUrl(QStringLiteral("get_troubleshooter")) + QStringLiteral("&page=%s");
}

QString TConstantsBase::GetUrlFaqTag(const QString& ATag) const
{
    return BuildRedirectorUrl(QStringLiteral("get_faq_tag")) + QStringLiteral("&tag=") + ATag;
}

// The product code is passed explicitly only to reach the third argument. With an empty parent
// code, as in TConstants, the parent parameter drops out of the link.
QString TConstantsBase::GetUrlFormDoc(const QString& ATag) const
{
    return BuildRedirectorUrl(
               QStringLiteral("get_help_tag"), GetProductCode(), GetParentProductCode())
        + QStringLiteral("&tag=") + ATag;
}

// Here the add-on is the product and this program its parent: add-on "abc" gives
// product_code=abc&action=get_addon_page&parent_product_code=<own code>. An empty add-on code
// falls back to the own code in both places.
QString TConstantsBase::GetUrlAddonPage(const QString& AAddonCode) const
{
    return BuildRedirectorUrl(QStringLiteral("get_addon_page"), AAddonCode, GetProductCode());
}

QString TConstants::GetBetaEasyApiKey() const
{
    return ServiceSetting(ServiceKeys::BetaEasyApiKey);
}

QString TConstants::GetCrowdinProjectApiKey() const
{
    return ServiceSetting(ServiceKeys::CrowdinProjectApiKey);
}

QString TConstants::GetCrowdinProjectName() const
{
    return ServiceSetting(ServiceKeys::CrowdinProjectName);
}

QString TConstants::GetGoogleAnalyticsTrackID() const
{
    return ServiceSetting(ServiceKeys::GoogleAnalyticsTrackID);
}

QString TConstants::GetBaseManagerSiteUrl() const
{
    return ServiceSetting(ServiceKeys::ManagerSiteHost);
}

QString TConstants::GetEtalonCategoriesTableFieldsList()
{
    return Lines(Words("category_id image parent_id top column sort_order status date_added "
                       "date_modified"));
}

// Tested from the newest version down, because 20000 also passes the 15300 test. So 15400 gets the
// seven names with the company and tax columns, and 15200 only the id and the name.
QString TConstants::GetEtalonCustomerGroupTableFieldsList(int AStoreVersion)
{
    if (AStoreVersion >= 20000)
        return Lines(Words("customer_group_id approval sort_order"));
    if (AStoreVersion >= 15300)
        return Lines(Words("customer_group_id approval company_id_display company_id_required "
                           "tax_id_display tax_id_required sort_order"));
    return Lines(Words("customer_group_id name"));
}

// Starts from 18 common columns and adjusts them by version: 15400 keeps the 18, 20000 has 21 with
// salt, safe and custom_field, and 30000 has 20, since approved is taken out again.
QString TConstants::GetEtalonCustomersTableFieldsList(int AStoreVersion)
{
    QStringList names = Words("customer_id store_id firstname lastname email telephone fax "
                              "password cart wishlist newsletter address_id customer_group_id ip "
                              "status approved token date_added");
    if (AStoreVersion > 15400)
        names << QStringLiteral("salt");
    if (AStoreVersion >= 20000)
        names << QStringLiteral("safe") << QStringLiteral("custom_field");
    if (AStoreVersion >= 30000)
        names.removeAll(QStringLiteral("approved"));
    return Lines(names);
}

QString TConstants::GetEtalonManufacturersTableFieldsList()
{
    return Lines(Words("manufacturer_id name image sort_order"));
}

QString TConstants::GetEtalonOptionsTableFieldsList()
{
    return Lines(Words("option_id type sort_order"));
}

QString TConstants::GetEtalonOrdersTableFieldsList(int AStoreVersion)
{
    QStringList names = Words(
        "order_id invoice_no invoice_prefix store_id store_name store_url customer_id "
        "customer_group_id firstname lastname email telephone fax shipping_firstname "
        "shipping_lastname shipping_company shipping_address_1 shipping_address_2 shipping_city "
        "shipping_postcode shipping_country shipping_country_id shipping_zone shipping_zone_id "
        "shipping_address_format shipping_method shipping_code payment_code payment_firstname "
        "payment_lastname payment_company payment_address_1 payment_address_2 payment_city "
        "payment_postcode payment_country payment_country_id payment_zone payment_zone_id "
        "payment_address_format payment_method comment total order_status_id affiliate_id "
        "commission language_id currency_id currency_code currency_value forwarded_ip user_agent "
        "accept_language date_added date_modified ip");
    // The two ranges exclude each other: 15400 gets the company and tax ids, 20000 gets the custom
    // fields, marketing_id and tracking instead, and 15200 gets neither.
    if (AStoreVersion >= 15300 && AStoreVersion < 20000)
        names << QStringLiteral("payment_company_id") << QStringLiteral("payment_tax_id");
    if (AStoreVersion >= 20000)
        names << Words("custom_field payment_custom_field shipping_custom_field marketing_id "
                       "tracking");
    return Lines(names);
}

QString TConstants::GetEtalonProductsTableFieldsList(int AStoreVersion)
{
    QStringList names = Words("product_id model sku upc location quantity stock_status_id image "
                              "manufacturer_id shipping price points tax_class_id date_available "
                              "weight weight_class_id length width height length_class_id "
                              "subtract minimum sort_order status date_added date_modified viewed");
    // From 15400 on the four further product codes are required as well; 15300 gets the common
    // columns alone.
    if (AStoreVersion >= 15400)
        names << Words("ean jan isbn mpn");
    return Lines(names);
}

QString TConstants::GetEtalonValuesTableFieldsList()
{
    return Lines(Words("option_value_id option_id image sort_order"));
}

TConstantsSlot::TConstantsSlot(std::unique_ptr<TConstantsBase> AConstants)
    : constants_(std::move(AConstants))
{
    // Checked before the slot is registered, because Get() dereferences the pointer without a test
    // of its own.
    KqAssert(constants_ != nullptr, QStringLiteral("A constants slot needs its constants"));
    QMutexLocker lock(&gConstantsLock);
    gConstantsSlots.add(this);
}

TConstantsSlot::~TConstantsSlot()
{
    // The body runs before constants_ is freed, so the slot is out of the list while its constants
    // still exist.
    QMutexLocker lock(&gConstantsLock);
    gConstantsSlots.remove(this);
}

// The lock covers the lookup, not the use of the result: the reference is good only as long as its
// slot lives, so don't keep it beyond the slot's owner.
TConstantsBase& Constants()
{
    QMutexLocker lock(&gConstantsLock);
    if (const TConstantsSlot* slot = gConstantsSlots.current())
        return slot->Get();
    // Never freed: a test program's constants live to its end.
    static auto* unowned = new TConstantsSlot(std::make_unique<TConstants>());
    return unowned->Get();
}

// A reference cast, so it throws std::bad_cast when the current slot holds constants of another
// class. Code shared between products should call Constants() instead.
TConstants& GetConstants()
{
    return dynamic_cast<TConstants&>(Constants());
}

QString ProductsClipboardFormat()
{
    return QStringLiteral("TILLBAYAPP_PRODUCTS");
}

}  // namespace tb
