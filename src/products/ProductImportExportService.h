#pragma once
// The product import/export as the product window reaches it: the wizard,
// the saved import configurations and the unattended "Quick Import". The
// import/export library registers the real service at start (over its
// product controller); without one the window's Export/Import button and
// its drop-down stay disabled. Main thread.

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>

namespace tb {

class IProductImportExportService {
public:
    virtual ~IProductImportExportService() = default;
    // The wizard over the ids selected in the window (comma separated,
    // empty: none). True when it closed with OK.
    virtual bool RunWizard(const QString& AIDList) = 0;
    // The wizard in its configuration mode over the import configuration
    // AConfigName (empty: a new one); AConfigName becomes the name saved
    // there. True when a configuration was saved.
    virtual bool AddOrModifyConfiguration(QString& AConfigName) = 0;
    // Runs the saved import configuration without the wizard, at most
    // ALimit rows (-1: all). ALog is the operation log in every case.
    virtual bool ExecuteImport(const QString& AConfigName, QString& ALog, int ALimit) = 0;
    // The names of the saved product import configurations, as stored.
    virtual QStringList ImportConfigurationNames() = 0;
    // Whether imports can run in this program (the import model is
    // present); false leaves the drop-down's items disabled.
    virtual bool ImportAvailable() const = 0;
};

// The registered service; a later registration replaces the earlier one.
void SetProductImportExportService(std::shared_ptr<IProductImportExportService> AService);
IProductImportExportService* ProductImportExportService();

}  // namespace tb
