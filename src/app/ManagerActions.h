#pragma once
// The shop's entity commands of the main window: products, filters,
// attributes, manufacturers, options, languages, customers, orders, point of
// sale and pages, and the older options, customers and manufacturers
// windows. The module creates the actions, places their buttons on the main
// window's groups (and adds the group "Info" to the tab "Store" and "Older
// Windows" to the tab "Tools"),
// ties each to its access right, and opens the entity windows through the
// openers their subsystems register (MainCommands.h). Main thread.

#include <QtCore/QObject>

class QAction;

namespace tb {

class TfmMain;
class TRibbonGroup;

class TdmManagerActions : public QObject {
    Q_OBJECT

public:
    // AOwner must be the main window; the buttons are placed at once.
    explicit TdmManagerActions(TfmMain* AOwner);

    QList<QAction*> Actions() const { return FActions; }
    QAction* Action(const QString& AName) const;
    TRibbonGroup* InfoGroup() const { return gtInfo; }

    // The wait text while an entity window opens: "Opening "<caption>"...".
    static QString OpeningText(const QObject* ASender);

private:
    void AddButtons(TfmMain* AMain);

    QList<QAction*> FActions;
    TRibbonGroup* gtInfo = nullptr;
    TRibbonGroup* gtOlderWindows = nullptr;
};

}  // namespace tb
