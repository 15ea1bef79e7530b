#pragma once
// TfmImportExportPopUps: the two lists the older wizard's options summary
// drops down from its "Fields to Export" and "Import Relations" rows: the
// chosen export fields, and the fields with the column or expression linked
// to them. The form itself is never shown; its panels are. GUI thread.

#include "importexport/ImpExpAgentOfSetting.h"

#include <QtWidgets/QWidget>

#include <vector>

class QTableWidget;

namespace tb {

enum TWizardPopUp { wpExportFields = 0, wpImportRelations = 1 };

class TfmImportExportPopUps : public QWidget {
    Q_OBJECT

public:
    explicit TfmImportExportPopUps(QWidget* AOwner);
    static TfmImportExportPopUps* CreatePopUpForm(QWidget* AOwner);

    void SetExportFieldRows(const std::vector<TImpExpFieldListRow>& ARows);
    void SetImportRelationRows(const std::vector<TImpExpFieldListRow>& ARows);
    // The panel of that list, shown as a drop-down under AAnchor: at least
    // as wide as the anchor, as high as its rows (at most 360 pixels).
    QWidget* Panel(TWizardPopUp APopUp) const;
    void DropDown(TWizardPopUp APopUp, QWidget* AAnchor);
    QTableWidget* Grid(TWizardPopUp APopUp) const;

private:
    QWidget* FPanels[2] = {};
    QTableWidget* FGrids[2] = {};
};

}  // namespace tb
