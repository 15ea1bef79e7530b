#pragma once
// The host side of the add-on contract: the host object an add-on gets at
// initialisation and the classes it creates through it by identifier (the
// support-utilities object of every ITillbaySupportUtils version up to 6;
// other classes answer "class not registered"). The host object itself needs
// no window: what it tells of the windows (their handles, the records selected
// in them, disabling them while a task runs) comes from the window side the
// windowed program registers; without one (the scheduled-task program) those
// calls answer 0 or do nothing, and a confirmation is refused.
//
// Main thread.

#include "plugins/sdk/TbPluginsBase.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>

namespace tb {

struct TAddonWindowSide {
    std::function<int32_t()> FocusedModalFormHandle;
    std::function<int32_t()> MainFormHandle;
    std::function<void()> DisableTaskWindows;
    std::function<void()> EnableTaskWindows;
    std::function<void()> BringAppToFront;
    std::function<bool(const QString& AText)> Confirm;
    std::function<int32_t(addon::TillbayDataType AType)> SelectedRecordCount;
    // The e-mail manager and the web browser: the Preferences dialog at its
    // e-mail page (returns when it closes; throws when the user lacks the
    // right), the sign-in window shown modally at AUrl (AOnRedirect sees each
    // address it reaches and answers whether to close), and the HTML editor
    // in visual mode (true and the edited text on OK).
    std::function<void()> ShowEmailSettings;
    std::function<void(const QString& ACaption, const QString& AUrl,
        const std::function<bool(const QString& AUrl)>& AOnRedirect)>
        ShowOAuthLogin;
    std::function<bool(QString& AHtml, const QStringList& AMacros)> RunHtmlEditor;
    // Product insert/update and the marketplace product feed:
    // the ids selected in the products window's editor, joined by ","; empty
    // when that window is not open or nothing is selected.
    std::function<QString()> SelectedProductsIDList;
    // Export data: the identifiers selected in the open window of the type
    // (the products' and customers' editors, the rows of the orders' grid);
    // empty without the window or a selection.
    std::function<QList<qint32>(addon::TillbayDataType AType)> SelectedRecordIds;
    // The catalogue bridge and the scheduler support:
    // the ids selected in the products window (empty when it is closed);
    std::function<QList<int>()> CatalogSelectedProductIds;
    // the write-back's progress window over AMax products with the text
    // template ATemplate ("%d of %d"): the function returned moves the bar
    // and answers false once Cancel was pressed; the window closes when the
    // last copy of it goes;
    std::function<std::function<bool(int APosition)>(int AMax, const QString& ATemplate)>
        CatalogWriteBackProgress;
    // the add-task dialog preset with an add-on's task and configuration:
    // true when a task was created.
    std::function<bool(const QString& AMethod, const QString& AConfiguration)> CatalogAddTask;
};
void SetAddonWindowSide(TAddonWindowSide ASide);
// The window side registered; its members are empty in a windowless run.
const TAddonWindowSide& AddonWindowSide();

// The host object handed to InitializePluginWS.
addon::TComPtr<addon::ITbPluginHost> MakePluginHostObject();

// Creates the served class AClsid as its interface AIid; REGDB_E_CLASSNOTREG
// for a class the host does not serve, E_NOINTERFACE for an interface it lacks.
addon::HRESULT CreateAddonInstance(
    const addon::TGUID& AClsid, const addon::TGUID& AIid, void** AObject);

// Registers a further served class (a later subsystem's host object).
using TAddonClassFactory = std::function<addon::IUnknown*()>;
void RegisterAddonClass(const addon::TGUID& AClsid, TAddonClassFactory AFactory);

// Drops the reconnect notifications add-ons left registered (logged), before
// their libraries go.
void ClearReconnectNotifications();

// The .ico bytes of a PNG file; empty when there is none or it is no picture.
QByteArray IconFileOfPng(const QString& AFileName);

}  // namespace tb
