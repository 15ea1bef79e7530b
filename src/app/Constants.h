#pragma once
// The product's constants: names, registry keys, the single-instance name,
// links to the makers' site and service, keys of outside services, required
// columns of the shop's main tables and shop URL templates. Shared code sees
// TConstantsBase; the process services own the shop product's TConstants.
//
// Any thread may read the constants; the slots are made and ended by the
// main thread.

#include <QtCore/QString>

#include <functional>
#include <memory>

namespace tb {

class TConstantsBase {
public:
    virtual ~TConstantsBase() = default;

    virtual QString GetCartName() const = 0;
    virtual QString GetDisplayProjectName() const;
    virtual QString GetInternalProjectName() const;
    virtual QString GetSitePathPrefix() const { return {}; }
    virtual QString GetProjectModuleName() const;
    virtual QString GetUrlFAQ() const;
    virtual QString GetUrlForum() const;
    virtual QString GetShortManagerName() const = 0;
    virtual QString GetProductCode() const = 0;
    virtual QString GetParentProductCode() const { return {}; }
    virtual QString GetUrlFacebook() const = 0;
    virtual QString GetUrlTwitter() const = 0;
    virtual QString GetAutoImportVersionURLSign() const = 0;
    virtual QString GetBetaEasyApiKey() const = 0;
    virtual QString GetCrowdinProjectApiKey() const = 0;
    virtual QString GetCrowdinProjectName() const = 0;
    virtual QString GetGoogleAnalyticsTrackID() const = 0;
    virtual QString GetMutexName() const = 0;
    virtual QString GetBaseManagerSiteUrl() const = 0;
    virtual QString GetCloudModuleSuffix() const { return {}; }
    virtual QString GetConnectorModuleName() const { return {}; }

    QString GetCompanyName() const { return QStringLiteral("Vantrope"); }
    QString GetCompanyURL() const;
    QString GetManagerSiteUrl() const;
    // Host of the makers' service (update check, error reports, logs).
    QString GetServiceHost() const;

    QString GetRegistryMainKey() const;
    QString GetRegistrySettingsKey() const;
    QString GetRegistrySettingsListKey() const;
    QString GetRegistryPluginSettings() const;

    // A redirector link for an action (see the cpp for the two bases).
    QString BuildRedirectorUrl(const QString& AAction, const QString& AProductCode = {},
        const QString& AParentProductCode = {}) const;

    QString GetAddonsInfo() const;
    QString GetCheckForUpdate() const;
    QString GetDownloadUrl() const;
    QString GetUrlConnectorModule() const;
    QString GetUrlContactSupport() const;
    QString GetUrlContactUs() const;
    QString GetUrlDocuments() const;
    QString GetUrlVantrope() const;
    QString GetUrlFaqTag(const QString& ATag) const;
    QString GetUrlFastreportHelp() const;
    QString GetUrlFormDoc(const QString& ATag) const;
    QString GetUrlGetBridge() const;
    QString GetUrlGetHomePageInfo() const;
    QString GetUrlGetLastNews() const;
    QString GetUrlHelpDirectPage() const;
    QString GetUrlHelpBridgePage() const;
    QString GetUrlHelpConnectorPage() const;
    QString GetUrlHowTo() const;
    QString GetUrlOrderReportDevelopment() const;
    QString GetUrlRssSubscribe() const;
    QString GetUrlSendErrorReport() const;
    QString GetUrlSupportCenter() const;
    QString GetUrlTroubleshooter() const;
    QString GetUrlVoteForFeature() const;
    QString GetUrlAddonPage(const QString& AAddonCode) const;

protected:
    // "https://<site host>/redirect/main_redirector.php?product_code=<code>&action=<action>".
    QString FixedLink(const QString& AAction) const;
};

class TConstants : public TConstantsBase {
public:
    QString GetCartName() const override { return QStringLiteral("OpenCart"); }
    QString GetUrlFAQ() const override { return FixedLink(QStringLiteral("get_faq")); }
    QString GetUrlForum() const override { return FixedLink(QStringLiteral("get_forum")); }
    QString GetShortManagerName() const override { return QStringLiteral("Tillbay for OpenCart"); }
    QString GetProductCode() const override { return QStringLiteral("opencart_tillbay"); }
    QString GetUrlFacebook() const override { return FixedLink(QStringLiteral("get_facebook")); }
    QString GetUrlTwitter() const override { return FixedLink(QStringLiteral("get_twitter")); }
    QString GetAutoImportVersionURLSign() const override
    {
        return QStringLiteral("plugin_autoimport_opencart");
    }
    // The service keys and hosts are deployment values kept in the settings
    // (ServiceSettings.h), with the shipped values as their defaults.
    QString GetBetaEasyApiKey() const override;
    QString GetCrowdinProjectApiKey() const override;
    QString GetCrowdinProjectName() const override;
    QString GetGoogleAnalyticsTrackID() const override;
    QString GetMutexName() const override { return QStringLiteral("TILLBAYAPP_APPMUTEX"); }
    QString GetBaseManagerSiteUrl() const override;

    QString GetFTPSuffix() const { return {}; }
    QString GetEditProductURLTemplate() const
    {
        return QStringLiteral("%s/admin/index.php?route=catalog/product/edit&product_id=%d");
    }
    QString GetViewProductURLTemplate() const
    {
        return QStringLiteral("%s/index.php?route=product/product&product_id=%d");
    }
    QString GetViewCategoryURLTemplate() const
    {
        return QStringLiteral("%s/index.php?route=product/category&path=%s");
    }

    QString GetEmbeddedMySQLDB() const { return QStringLiteral("Tillbay_sample_database"); }
    int GetTimerRefreshInterval() const { return 300; }
    QString GetVedUdoGetVantropeURL() const
    {
        return FixedLink(QStringLiteral("get_store_vantrope"));
    }
    QString GetVedUdoDocumentationURL() const
    {
        return FixedLink(QStringLiteral("get_help_tag")) + QStringLiteral("&tag=fmProducts");
    }

    // Required columns, one per line joined by CR LF, for a store version
    // (30000 = 3.0.0.0 ...).
    static QString GetEtalonCategoriesTableFieldsList();
    static QString GetEtalonCustomerGroupTableFieldsList(int AStoreVersion);
    static QString GetEtalonCustomersTableFieldsList(int AStoreVersion);
    static QString GetEtalonManufacturersTableFieldsList();
    static QString GetEtalonOptionsTableFieldsList();
    static QString GetEtalonOrdersTableFieldsList(int AStoreVersion);
    static QString GetEtalonProductsTableFieldsList(int AStoreVersion);
    static QString GetEtalonValuesTableFieldsList();
};

// Owns the process's constants (the process services hold one).
class TConstantsSlot {
public:
    explicit TConstantsSlot(std::unique_ptr<TConstantsBase> AConstants);
    ~TConstantsSlot();
    TConstantsSlot(const TConstantsSlot&) = delete;
    TConstantsSlot& operator=(const TConstantsSlot&) = delete;

    TConstantsBase& Get() const { return *constants_; }

private:
    std::unique_ptr<TConstantsBase> constants_;
};

// The constants of the latest slot still alive. A process that made none (a
// test program) gets a slot of TConstants on first use, kept to the end.
TConstantsBase& Constants();
TConstants& GetConstants();

// The clipboard format of copied products.
QString ProductsClipboardFormat();

}  // namespace tb
