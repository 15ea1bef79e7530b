#pragma once
// TBarItems: the standard items most grids carry on a toolbar: "Adjust
// columns width" (best fit), "Auto Width", "Filter Row", "Group Box" and the
// "Export Grid" sub-menu (HTML, XML, text, CSV, XLS, XLSX). The three view
// options are kept per grid view in "settings.ini" (TTbIniSettings) under
// the view's name + "TBarItems" + the option, read when the items are made
// and written when the grid's form closes.
//
// The .xls item is offered only when LibreOffice is installed (it converts
// the .xlsx); without it the sub-menu has the five other formats.
// Every view of our grids is a table view: the items stay shown (there is
// no card or chart level on which they would have nothing to act on).
// Thread: main thread.

#include "ui/GridExport.h"
#include "ui/TbFormObservable.h"

#include <QtCore/QObject>
#include <QtCore/QString>

#include <functional>

class QAction;
class QMenu;
class QToolBar;

namespace tb {

class TTbGrid;
class TTbGridDBTableView;

enum TBarItemType {
    biBestFit,
    biAutoWidth,
    biFilterRow,
    biGroupBox,
    biHTMLExport,
    biXMLExport,
    biTextExport,
    biCsvExport,
    biXLSExport,
    biXLSXExport,
};
// A set of item types as bits (1 << type); empty means all ten.
using TBarItemsList = unsigned;
constexpr TBarItemsList BarItems(std::initializer_list<TBarItemType> AItems)
{
    TBarItemsList set = 0;
    for (const TBarItemType item : AItems)
        set |= 1u << item;
    return set;
}

class TBarItems : public QObject, public IFormCloseSubscriber {
public:
    // Asks for the export's file name: the Qt filter and the proposed name;
    // empty means cancelled. The default shows the save dialog.
    using TAskFileName = std::function<QString(const QString& AFilter, const QString& AFileName)>;

    TBarItems(TTbGrid* AGrid, QToolBar* ABar, TBarItemsList AItems, int APosition,
        TTbGridDBTableView* AMasterView, bool AManipulateChildViews);
    ~TBarItems() override;

    QAction* BestFitButton() const { return FBestFitButton; }
    QAction* AutoWidthButton() const { return FAutoWidthButton; }
    QAction* FilterRowButton() const { return FFilterRowButton; }
    QAction* GroupBoxButton() const { return FGroupBoxButton; }
    QMenu* ExportMenu() const { return FSubItem; }
    QAction* ExportButton(TBarItemType AType) const;

    const QString& ExportFileName() const { return FExportFileName; }
    void SetExportFileName(const QString& AName) { FExportFileName = AName; }
    // ExportFileName, else the form's caption as a component name unique on
    // that form, else "VantropeTillbayExportFile".
    QString DefaultExportName() const;
    void SetAskFileName(TAskFileName AAsk) { FAskFileName = std::move(AAsk); }
    // The export of one item: asks for the file, writes the grid.
    void ExportClick(TGridExportFormat AFormat);

    void LoadViewOptions();
    void SaveViewOptions() const;
    void OnFormClose(QWidget* AForm, TCloseAction& AAction) override;
    // The view's name + "TBarItems" + the option.
    QString OptionName(const QString& AOption) const;

private:
    QAction* addButton(TBarItemType AType, const QString& ACaption, const QString& ASuffix,
        const QString& AIcon, bool ACheckable);
    QAction* addViewSwitch(TBarItemType AType, const QString& ACaption, const QString& ASuffix,
        const QString& AIcon, bool AFilterRow);
    void place(QAction* AAction, bool AMove);
    void addExport(TBarItemType AType, TGridExportFormat AFormat, const QString& ACaption,
        const QString& ASuffix, const QString& AIcon);
    TTbGridDBTableView* actedView() const;
    void setAutoWidth(bool AOn);
    bool autoWidth() const;

    TTbGrid* FGrid;
    TTbGridDBTableView* FGridMasterView;
    QToolBar* FBar;
    QMenu* FSubItem = nullptr;
    QAction* FAutoWidthButton = nullptr;
    QAction* FFilterRowButton = nullptr;
    QAction* FGroupBoxButton = nullptr;
    QAction* FBestFitButton = nullptr;
    QList<QPair<TBarItemType, QAction*>> exportButtons_;
    int FPosition;
    bool FIsStart = true;
    bool FManipulateChildViews;
    QString FExportFileName;
    TAskFileName FAskFileName;
};

TBarItems* CreateGridBarItems(QToolBar* ABar, TTbGrid* AGrid, int APosition,
    bool AManipulateChildViews, TTbGridDBTableView* AView, TBarItemsList AItems);
TBarItems* AddGridBarItemsForView(
    QToolBar* ABar, TTbGrid* AGrid, TTbGridDBTableView* AView, int APosition, TBarItemsList AItems);
TBarItems* AddGridBarItemsLocked(QToolBar* ABar, TTbGrid* AGrid, TTbGridDBTableView* AView);
TBarItems* AddGridBarItemsForGrid(QToolBar* ABar, TTbGrid* AGrid);
// The bar cannot be moved, floated or closed.
void LockGridBar(QToolBar* ABar);

}  // namespace tb
