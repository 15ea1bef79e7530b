/*
 * Fills two registries at start: the page registry with a maker for each small settings page, and
 * the screenshot tour with a step for each picture. When a maker runs, it creates the frame inside
 * the panel it is given, adjusts what the frame shows and passes it to boundSmallPage, which ties
 * the controls to the settings. The receipt page differs: it takes the settings when it is created
 * and writes them back through a save callback. The tour steps create the frames directly and fill
 * in sample values, so neither registry needs the other.
 */
#include "connsetup/ui/PreferencesSmallPages.h"

#include "app/PreferencesPages.h"
#include "app/ScreenshotTour.h"
#include "connsetup/ui/FrameDialogSettings.h"
#include "connsetup/ui/FrameHTMLSettings.h"
#include "connsetup/ui/FrameNotifications.h"
#include "connsetup/ui/FrameReceiptOptions.h"
#include "connsetup/ui/FrameTabAdditionalDatabaseSettings.h"
#include "connsetup/ui/FrameTabProxySettings.h"
#include "connsetup/ui/FrameTabStartPageSettings.h"
#include "settings/ManagerSettings.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>

namespace tb {

namespace {

// The settings passed by the caller win; a null pointer falls back to the shared
// ManagerSettings().
TCustomManagerSettings& smallPageSettings(const TPreferencesPageArgs& AArgs)
{
    return AArgs.Settings ? *AArgs.Settings : ManagerSettings();
}

// Binds a made page; a page that could not be made (logged) gives null.
template <class TPage> QWidget* boundSmallPage(TPage* APage, const TPreferencesPageArgs& AArgs)
{
    if (APage)
        APage->AddControlsToConfigList(smallPageSettings(AArgs));
    return APage;
}

void registerSmallPageClasses()
{
    // An entry's second callback saves the page. It stays empty for pages bound by boundSmallPage,
    // whose controls are tied to the settings already.
    RegisterPreferencesPageClass(TPrefTabType::pttDatabaseAdvanced,
        {[](const TPreferencesPageArgs& AArgs) -> QWidget* {
             auto* page =
                 TFrameTabAdditionalDatabaseSettings::CreateFrame(AArgs.Parent, AArgs.Preferences);
             if (page)
                 page->SetShowDBCharsetOptions(false);
             return boundSmallPage(page, AArgs);
         },
            {}, {}});
    RegisterPreferencesPageClass(TPrefTabType::pttProxy,
        {[](const TPreferencesPageArgs& AArgs) -> QWidget* {
             auto* page = TFrameTabProxySettings::CreateFrame(AArgs.Parent);
             // Tested here as well as in boundSmallPage, because the setters below use the frame
             // before that test.
             if (page) {
                 // The file-transfer proxy is edited with the FTP settings;
                 // the HTTP proxy on the full dialog or on its own.
                 page->SetFtpProxySettingsVisible(false);
                 // An empty filter or exactly {pttProxy} shows the HTTP proxy; a filter such as
                 // {pttProxy, pttHtml} hides it.
                 page->SetHttpProxySettingsVisible(AArgs.VisibleTabs.IsEmpty()
                     || AArgs.VisibleTabs == TPrefTabTypes{TPrefTabType::pttProxy});
             }
             return boundSmallPage(page, AArgs);
         },
            {}, {}});
    RegisterPreferencesPageClass(TPrefTabType::pttHtml,
        {[](const TPreferencesPageArgs& AArgs) -> QWidget* {
             return boundSmallPage(TFrameHTMLSettings::CreateFrame(AArgs.Parent), AArgs);
         },
            {}, {}});
    RegisterPreferencesPageClass(TPrefTabType::pttDialogs,
        {[](const TPreferencesPageArgs& AArgs) -> QWidget* {
             return boundSmallPage(TFrameDialogSettings::CreateFrame(AArgs.Parent), AArgs);
         },
            {}, {}});
    RegisterPreferencesPageClass(TPrefTabType::pttNotifications,
        {[](const TPreferencesPageArgs& AArgs) -> QWidget* {
             return boundSmallPage(TFrameNotifications::CreateFrame(AArgs.Parent), AArgs);
         },
            {}, {}});
    RegisterPreferencesPageClass(TPrefTabType::pttStartPage,
        {[](const TPreferencesPageArgs& AArgs) -> QWidget* {
             // Owned by the dialog, as the dialog's other pages are.
             QObject* owner =
                 AArgs.Parent ? static_cast<QObject*>(AArgs.Parent->window()) : nullptr;
             // window() gives the panel itself when it has no window above it, so the owner is
             // null only when Parent is null.
             return boundSmallPage(
                 TFrameTabStartPageSettings::CreateFrame(owner, AArgs.Parent), AArgs);
         },
            {}, {}});
    RegisterPreferencesPageClass(TPrefTabType::pttReceiptOptions,
        {[](const TPreferencesPageArgs& AArgs) -> QWidget* {
             // AArgs.Settings is passed on as it is, without the fallback of smallPageSettings,
             // and the page is returned without boundSmallPage: its values go back through the
             // callback below.
             auto* page = TFrameReceiptOptions::CreateFrame(AArgs.Parent, AArgs.Settings);
             if (page)
                 page->RefreshPrinters(true);
             return page;
         },
            [](QWidget* APage) {
                // The callback gets a plain QWidget; the cast gives null for a null pointer or a
                // page of another class, and nothing is saved then.
                if (auto* page = qobject_cast<TFrameReceiptOptions*>(APage))
                    page->SaveSettings();
            },
            {}});
}

void registerSmallPagesTour()
{
    AddScreenshotPageStep(QStringLiteral("settings-page-advanced-database"),
        QStringLiteral("Advanced Database Settings"), [](QWidget& APage) {
            auto* page = TFrameTabAdditionalDatabaseSettings::CreateFrame(&APage, nullptr);
            if (!page)
                return;
            // The same choice as in the registered maker, so that the picture matches the page in
            // the dialog.
            page->SetShowDBCharsetOptions(false);
            page->cbTablesPrefix()->setEditText(QStringLiteral("oc_"));
            page->cbPingMysqlServer()->setChecked(true);
            page->cbUseMysqlCompression()->setChecked(true);
        });
    AddScreenshotPageStep(
        QStringLiteral("settings-page-proxy"), QStringLiteral("Proxy"), [](QWidget& APage) {
            auto* page = TFrameTabProxySettings::CreateFrame(&APage);
            if (page)
                page->SetFtpProxySettingsVisible(false);
        });
    AddScreenshotPageStep(
        QStringLiteral("settings-page-html"), QStringLiteral("HTML Settings"), [](QWidget& APage) {
            if (auto* page = TFrameHTMLSettings::CreateFrame(&APage))
                page->teCssUrl()->setText(
                    QStringLiteral("https://shop.example.com/catalog/view/theme/default/"
                                   "stylesheet/stylesheet.css"));
        });
    AddScreenshotPageStep(
        QStringLiteral("settings-page-dialogs"), QStringLiteral("Dialogs"), [](QWidget& APage) {
            // The doubled backslashes put the characters \r\n into the text as an escape, not as a
            // real line break, between the two entries.
            if (auto* page = TFrameDialogSettings::CreateFrame(&APage))
                page->SetDialogsStatesAsStr(
                    QStringLiteral("3=6|Confirm deleting of products\\r\\n"
                                   "11=7|Save changes before closing the editor"));
        });
    // With no dialog around it, the test page is both owner and parent.
    AddScreenshotPageStep(QStringLiteral("settings-page-startup"), QStringLiteral("Startup Page"),
        [](QWidget& APage) { TFrameTabStartPageSettings::CreateFrame(&APage, &APage); });
    AddScreenshotPageStep(QStringLiteral("settings-page-receipt"),
        QStringLiteral("Receipt Options"), [](QWidget& APage) {
            auto* page = TFrameReceiptOptions::CreateFrame(&APage);
            if (!page)
                return;
            // The build machine has no printers: the tour shows a till's.
            page->InstalledPrinters = [] {
                return QStringList{QStringLiteral("Receipt printer (USB)"),
                    QStringLiteral("Office laser printer")};
            };
            // Comes after InstalledPrinters is replaced, so that the list can be filled from the
            // sample names, and before the indexes are set, since an empty combo box cannot select
            // entry 0.
            page->RefreshPrinters(false);
            page->PrintReceiptCB()->setChecked(true);
            page->ReceiptPrinterCB()->setCurrentIndex(0);
            page->ReceiptFormatCB()->setCurrentIndex(1);
        });
}

}  // namespace

void RegisterPreferencesSmallPages()
{
    registerSmallPageClasses();
    registerSmallPagesTour();
}

}  // namespace tb
