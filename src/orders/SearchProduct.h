#pragma once
// "Product Search": a modal dialog that finds shop products by a text in
// the ticked fields (none ticked: all of them), with the filters "Special
// product" (grey: either) and "Show disabled" and a row limit, and gives
// the chosen product: its id and name, or the whole row as name/value
// pairs. Enter in the search text finds; the arrow and page keys there move
// in the results. The search text, "Exact match search" and the limit come
// back at the next open. The SQL is the shop model's (shopmodel/
// ProductSearch.h), so the point of sale that runs it without the dialog
// (GetSQL) searches the same way.
// Thread: main thread.

#include "shopmodel/ProductSearch.h"
#include "ui/ConnectionInfoDialog.h"

#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QVBoxLayout;

namespace tb {

class TDataOperator;
class TDataSetRowSource;
class TSharedHelperGridThumbPreview;
class TTbGridDBTableView;

class TfmSearchProduct : public TOCDialog {
    Q_OBJECT

public:
    explicit TfmSearchProduct(QWidget* AOwner = nullptr);
    ~TfmSearchProduct() override;

    // Shows the dialog with the customer group (-1: none, no reward points
    // read); true with the chosen row after OK on a product. An exception
    // is logged and gives false.
    static bool GetProducts(
        TProductRecord& AProducts, int ACustomerGroupID, QWidget* AOwner = nullptr);
    // The same, giving the chosen product's id.
    static bool FindProduct(int& AProductID, QWidget* AOwner = nullptr);
    // The search SQL of the parameters, as the dialog would build it, not run.
    static QString GetSQL(const TSearchParameters& ASearchParameters);

    // A comma list of product ids to leave out.
    void SetIgnoreProdId(const QString& AIds) { fIgnoreProdId = AIds; }
    void SetCustomerGroupID(int AId) { FCustomerGroupID = AId; }
    int CustomerGroupID() const { return FCustomerGroupID; }

    // "&Find Product": nothing for a blank text.
    void Find();
    TProductSearchCriteria Criteria() const;
    // False after a search that failed.
    bool Success() const { return fSuccess; }
    int SelectedProdID() const { return fSelectedProdID; }
    const QString& SelectedProdName() const { return fSelectedProdName; }
    const TProductRecord& SelectedRecords() const { return FSelectedRecords; }
    // The product id of the focused result; -1 when none.
    int FocusedProductID() const;

    QLineEdit* edSearch() const { return FSearch; }
    QPushButton* btnFind() const { return FFind; }
    QSpinBox* seLimit() const { return FLimit; }
    QCheckBox* cbExactMatch() const { return FExactMatch; }
    QListWidget* clbFields() const { return FFields; }
    QCheckBox* cbSpecial() const { return FSpecial; }
    QCheckBox* cbShowDisabled() const { return FShowDisabled; }
    TTbGridDBTableView* gtvProducts() const { return FGrid; }
    QLabel* lbFooter() const { return FFooter; }
    TDataOperator& Products() const { return *FProducts; }

protected:
    bool CanClose(int AResult) override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;
    // The column layout under the results, for the options of a subclass.
    QVBoxLayout* ContentLayout() const { return FLayout; }

private:
    void TakeCurrentRow();
    void UpdateFooter();
    void MoveInResults(int AKey);
    void StoreSearch();

    QString fIgnoreProdId;
    int fSelectedProdID = -1;
    QString fSelectedProdName;
    bool fSuccess = true;
    TProductRecord FSelectedRecords;
    int FCustomerGroupID = -1;

    std::unique_ptr<TDataOperator> FProducts;
    std::unique_ptr<TDataSetRowSource> FRows;
    QVBoxLayout* FLayout;
    QLineEdit* FSearch;
    QPushButton* FFind;
    QSpinBox* FLimit;
    QCheckBox* FExactMatch;
    QListWidget* FFields;
    QCheckBox* FSpecial;
    QCheckBox* FShowDisabled;
    TTbGridDBTableView* FGrid;
    QLabel* FFooter;
    TSharedHelperGridThumbPreview* FThumbPreview = nullptr;  // a child
};

}  // namespace tb
