#pragma once
// Export data, custom identifiers, languages, the category tree and the
// data-container controller's address, as served to add-ons
// (AddExportDataClasses in ServedClasses.h).
//
// The data come back as XML data packets of the shop's main connection. The
// texts of the exports are the templates of PluginSqlTemplates.h (one per
// data type, with "/*FILTER*/" where the selection goes and "%d" for the
// language). Every column name an add-on passes is checked against the
// shop's table and back-quoted; an identifier list enters a statement only
// as the integers read from it.
// Main thread.

#include <QtCore/QString>

#include <functional>

namespace tb {

// The names of the export templates, by data type (0 to 5); empty for
// another value.
QString ExportTemplateName(int ADataType);

// The process's data-container controller (a TControllerDataContainerBase*),
// for TillbayGetDataContainer. Both programs set it at start
// (RegisterDataContainerController); without it the call fails with its
// reason.
void SetDataContainerControllerSource(std::function<void*()> ASource);

}  // namespace tb
