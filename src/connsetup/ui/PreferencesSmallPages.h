#pragma once
// Registers the small pages of the preferences in the page registry
// (app/PreferencesPages.h): Advanced Database Settings, Proxy, HTML
// Settings, Dialogs, Notifications (which the shop's dialog does not show),
// Startup Page and Receipt Options, each made and bound as the dialog asks,
// and their pictures in the screenshot tour on test pages of their own.
// Main thread, at start.

namespace tb {

void RegisterPreferencesSmallPages();

}  // namespace tb
