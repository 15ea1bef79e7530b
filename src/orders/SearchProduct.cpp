/*
 * Collects search criteria from the controls, runs them into the dataset of FProducts and shows
 * that dataset in the grid through FRows. Find is the one place that runs the search; the button
 * and Enter in the search text both lead to it. The chosen product is copied out of the dataset in
 * CanClose, so the Selected getters have a value after an accepted OK and start out empty or -1.
 * The static functions wrap the whole round trip for callers, while GetSQL needs no dialog. Search
 * text, exact match and limit travel from one opening to the next through the form storage.
 */
#include "orders/SearchProduct.h"

#include "app/MsgDlgBtnEx.h"
#include "db/DataOperator.h"
#include "foundation/Exception.h"
#include "foundation/LogFacade.h"
#include "foundation/OwnedObject.h"
#include "model/ShopText.h"
#include "platform/grid/GridColumn.h"
#include "platform/grid/GridRowSource.h"
#include "platform/grid/GridView.h"
#include "platform/widgets/GradientPanel.h"
#include "ui/EditPropertyClasses.h"
#include "ui/FormStorage.h"
#include "ui/GridThumbPreview.h"

#include <QtCore/QLocale>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace tb {

namespace {

// Both dialogs remember the same search.
const QString kSearchProductStorage = QStringLiteral("TfmSearchProduct");
const QString kSearchProductTextKey = QStringLiteral("SearchText");
const QString kSearchProductExactKey = QStringLiteral("ExactMatch");
const QString kSearchProductLimitKey = QStringLiteral("Limit");

}  // namespace

TfmSearchProduct::TfmSearchProduct(QWidget* AOwner)
    : TOCDialog(AOwner, QStringLiteral("Product Search")),
      FProducts(std::make_unique<TDataOperator>())
{
    setObjectName(QStringLiteral("fmSearchProduct"));
    setWindowTitle(QStringLiteral("Product Search"));
    SetFormDescription(QStringLiteral("Find a product by its name, model, codes or ID"));
    resize(860, 600);

    FLayout = new QVBoxLayout(ContentPanel());
    FLayout->setContentsMargins(10, 8, 10, 8);
    auto* criteria = new QGridLayout;
    FLayout->addLayout(criteria);

    auto* searchLabel = new QLabel(QStringLiteral("Text to search (* - all): "), ContentPanel());
    FSearch = new QLineEdit(ContentPanel());
    FSearch->setObjectName(QStringLiteral("edSearch"));
    FSearch->setToolTip(QStringLiteral("Type product name, model or product ID here"));
    searchLabel->setBuddy(FSearch);
    FFind = new QPushButton(QStringLiteral("&Find Product"), ContentPanel());
    FFind->setObjectName(QStringLiteral("btnFind"));
    // A push button in a dialog is auto-default in Qt, so Enter pressed in another control could
    // start a search; this switches that off.
    FFind->setAutoDefault(false);
    criteria->addWidget(searchLabel, 0, 0);
    criteria->addWidget(FSearch, 0, 1);
    criteria->addWidget(FFind, 0, 2);

    auto* limitLabel = new QLabel(QStringLiteral("Number of products to display"), ContentPanel());
    FLimit = new QSpinBox(ContentPanel());
    FLimit->setObjectName(QStringLiteral("seLimit"));
    FLimit->setRange(kProductSearchMinLimit, kProductSearchMaxLimit);
    FLimit->setValue(kProductSearchDefaultLimit);
    FLimit->setToolTip(QStringLiteral("Specify lower value to speed up search"));
    limitLabel->setBuddy(FLimit);
    auto* limitRow = new QHBoxLayout;
    limitRow->addWidget(FLimit);
    limitRow->addWidget(limitLabel, 1);
    criteria->addLayout(limitRow, 1, 1);

    FExactMatch = new QCheckBox(QStringLiteral("Exact match search"), ContentPanel());
    FExactMatch->setObjectName(QStringLiteral("cbExactMatch"));
    FSpecial = new QCheckBox(QStringLiteral("Special product"), ContentPanel());
    FSpecial->setObjectName(QStringLiteral("cbSpecial"));
    FSpecial->setTristate(true);
    // Grey is the starting state and means no filter: Criteria then leaves Special unset.
    FSpecial->setCheckState(Qt::PartiallyChecked);
    FShowDisabled = new QCheckBox(QStringLiteral("Show disabled"), ContentPanel());
    FShowDisabled->setObjectName(QStringLiteral("cbShowDisabled"));
    FShowDisabled->setChecked(true);
    auto* flags = new QHBoxLayout;
    flags->addWidget(FExactMatch);
    flags->addWidget(FSpecial);
    flags->addWidget(FShowDisabled);
    flags->addStretch(1);
    criteria->addLayout(flags, 2, 1);

    FFields = new QListWidget(ContentPanel());
    FFields->setObjectName(QStringLiteral("clbFields"));
    FFields->setToolTip(
        QStringLiteral("Set fields to search in. Select none to to search in all fields "));
    // The row number of a caption is what Criteria puts into Fields, so the list has to keep the
    // order of ProductSearchFieldCaptions and must not be sorted.
    for (const QString& caption : ProductSearchFieldCaptions(ci().StoreVersion())) {
        auto* item = new QListWidgetItem(caption, FFields);
        // Without the selectable flag a row can be ticked but not selected, which leaves the check
        // mark as the one state that counts.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    FFields->setFixedWidth(110);
    FFields->setMaximumHeight(4 * 24);
    criteria->addWidget(FFields, 0, 3, 3, 1);
    criteria->setColumnStretch(1, 1);

    FGrid = new TTbGridDBTableView(ContentPanel());
    FGrid->setObjectName(QStringLiteral("gtvProducts"));
    FGrid->SetStoreToIni(false);
    FGrid->SetEditable(false);
    FGrid->SetEmptyText(QStringLiteral("No products matching current search criteria"));
    const TOCConnectionInfo& c = ci();
    const struct {
        QString Field;
        QString Caption;
        int Width;
    } columns[] = {{c.fnProduct_Image(), QStringLiteral("Image"), 60},
        {c.fnProduct_ProductId(), QStringLiteral("ID"), 50},
        {c.fnProductDescription_Name(), QStringLiteral("Product name"), 230},
        {c.fnProduct_Model(), QStringLiteral("Model"), 100},
        {c.fnProduct_Sku(), QStringLiteral("SKU"), 80},
        {c.fnProduct_Upc(), QStringLiteral("UPC"), 80},
        {c.fnProduct_Price(), QStringLiteral("Price"), 80},
        {c.fnProduct_Status(), QStringLiteral("Status"), 50},
        {c.dfProduct_HaveSpecials(), QStringLiteral("Special"), 55}};
    for (const auto& column : columns) {
        TTbGridColumn* added = FGrid->AddColumn(column.Field);
        added->setCaption(column.Caption);
        FGrid->SetColumnWidth(added, column.Width);
    }
    // The shop's escaped texts shown as typed.
    for (const QString& field : {c.fnProductDescription_Name(), c.fnProduct_Model(),
             c.fnProduct_Sku(), c.fnProduct_Upc()}) {
        auto text = std::make_unique<TTbDisplayTextProperties>();
        text->SetDisplayText(
            [](const QVariant& AValue) { return DecodeShopText(AValue.toString()); });
        FGrid->Column(FGrid->GetColIdx(field))->setProperties(std::move(text));
    }
    FGrid->Column(FGrid->GetColIdx(c.fnProduct_Price()))
        ->setProperties(std::make_unique<TTbPriceEditProperties>());
    for (const QString& mark : {c.fnProduct_Status(), c.dfProduct_HaveSpecials()})
        FGrid->Column(FGrid->GetColIdx(mark))
            ->setProperties(std::make_unique<TTbCheckBoxPropertiesNumeric>());
    // FRows reads the dataset inside FProducts. FProducts is declared before FRows in the class,
    // so it is destroyed after it; keep that order.
    FRows = std::make_unique<TDataSetRowSource>(&FProducts->DataSet());
    FGrid->setDataSource(FRows.get());
    FThumbPreview = new TGridThumbPreview(
        this, FGrid, FGrid->Column(FGrid->GetColIdx(c.fnProduct_Image())), nullptr, 30);
    FLayout->addWidget(FGrid, 1);
    FFooter = new QLabel(ContentPanel());
    FFooter->setObjectName(QStringLiteral("lbFooter"));
    FLayout->addWidget(FFooter);
    UpdateFooter();

    // Restored after the controls have their ranges and defaults: the spin box clamps a stored
    // limit that lies outside the allowed range.
    const TFormStorage storage(kSearchProductStorage);
    FSearch->setText(storage.ReadValue(kSearchProductTextKey).toString());
    FExactMatch->setChecked(storage.ReadValue(kSearchProductExactKey, false).toBool());
    FLimit->setValue(storage.ReadInteger(kSearchProductLimitKey, kProductSearchDefaultLimit));

    // The filter sees the keys before the line edit does, which lets Enter search and the arrow
    // keys move in the grid while the focus stays in the text.
    FSearch->installEventFilter(this);
    connect(FFind, &QPushButton::clicked, this, [this] { Find(); });
    connect(FGrid, &QAbstractItemView::doubleClicked, this, [this] { SetModalResult(mrOk); });
    FSearch->setFocus();
}

TfmSearchProduct::~TfmSearchProduct()
{
    // The grid is a child widget and is deleted by the QWidget destructor, after the members are
    // gone. Detaching it here keeps it from reaching into a destroyed FRows.
    FGrid->setDataSource(nullptr);
}

bool TfmSearchProduct::GetProducts(TProductRecord& AProducts, int ACustomerGroupID, QWidget* AOwner)
{
    try {
        const TOwnedObject<TfmSearchProduct> dialog(new TfmSearchProduct(AOwner));
        dialog->SetCustomerGroupID(ACustomerGroupID);
        // OK with no row to take leaves the id at -1, which counts as no choice. AProducts is
        // written after this test, so a caller's record is untouched when nothing was chosen.
        if (!dialog->ShowModalOK() || dialog->SelectedProdID() < 0)
            return false;
        AProducts = dialog->SelectedRecords();
        return true;
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TfmSearchProduct.FindProduct"));
        return false;
    }
}

bool TfmSearchProduct::FindProduct(int& AProductID, QWidget* AOwner)
{
    try {
        const TOwnedObject<TfmSearchProduct> dialog(new TfmSearchProduct(AOwner));
        // Same rule as in GetProducts: an OK without a product gives false and AProductID keeps
        // the caller's value.
        if (!dialog->ShowModalOK() || dialog->SelectedProdID() < 0)
            return false;
        AProductID = dialog->SelectedProdID();
        return true;
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TfmSearchProduct.FindProduct"));
        return false;
    }
}

QString TfmSearchProduct::GetSQL(const TSearchParameters& ASearchParameters)
{
    // An unshown dialog would add nothing: its other controls stand at
    // their defaults (no ids left out, specials either way, no group).
    auto* shop = dynamic_cast<TOCConnectionInfo*>(GetConnectionInfo(nullptr));
    // The cast gives null for a missing connection as well as for one of another kind. Both throw,
    // so a caller never receives an empty string to run as SQL.
    if (!shop)
        throw EProgrammingError(QStringLiteral("the product search needs the shop connection"));
    return ProductSearchSql(*shop, ProductSearchCriteria(ASearchParameters));
}

TProductSearchCriteria TfmSearchProduct::Criteria() const
{
    TProductSearchCriteria criteria;
    criteria.Text = FSearch->text();
    // With rows 0 and 2 ticked Fields becomes {0, 2}; with none ticked it stays empty.
    for (int i = 0; i < FFields->count(); ++i)
        if (FFields->item(i)->checkState() == Qt::Checked)
            criteria.Fields.append(i);
    criteria.ExactMatch = FExactMatch->isChecked();
    criteria.Limit = FLimit->value();
    // Three states map to an optional filter: grey leaves it unset, ticked asks for special
    // products, and unticked sets it to false, which is not the same as unset.
    if (FSpecial->checkState() != Qt::PartiallyChecked)
        criteria.Special = FSpecial->checkState() == Qt::Checked;
    criteria.ShowDisabled = FShowDisabled->isChecked();
    criteria.IgnoreProdId = fIgnoreProdId;
    criteria.CustomerGroupID = FCustomerGroupID;
    return criteria;
}

void TfmSearchProduct::Find()
{
    // The former results and the success flag stay as they are. Trimming is for this test alone;
    // Criteria passes the text on as typed.
    if (FSearch->text().trimmed().isEmpty())
        return;
    try {
        fSuccess = OpenProductSearch(*FProducts, ci(), Criteria());
        if (fSuccess && FGrid->gridModel().rowCount() > 0) {
            // Focusing the first hit lets OK directly after a search take it, since TakeCurrentRow
            // works from the focused row.
            FGrid->SetFocusedRow(0);
            FGrid->SelectFocusedRow();
        }
    } catch (const std::exception& e) {
        fSuccess = false;
        LogException(e, QStringLiteral("TfmSearchProduct.FindProduct"));
    }
    // Reached after a failed search too, so the footer shows the number of rows the grid holds at
    // that moment.
    UpdateFooter();
}

int TfmSearchProduct::FocusedProductID() const
{
    const int row = FGrid->FocusedRow();
    if (row < 0)
        return -1;
    // toInt gives 0 for a value that is not a number, which would look like an id; the flag turns
    // that case into -1.
    bool ok = false;
    const int id = FGrid->gridModel().value(row, ci().fnProduct_ProductId()).toInt(&ok);
    return ok ? id : -1;
}

void TfmSearchProduct::UpdateFooter()
{
    const int count = FGrid->gridModel().rowCount();
    FFooter->setText(QLocale().toString(count) + QStringLiteral(" product(s)"));
}

void TfmSearchProduct::TakeCurrentRow()
{
    // By its id: the view may show the rows in another order than the result.
    const int id = FocusedProductID();
    // A successful locate makes the wanted row the dataset's current one, and ProductSearchRecord
    // then reads its values from there. The copy lets the selection outlive the dataset.
    TTbQuery& rows = FProducts->DataSet();
    if (id < 0 || !rows.isOpen() || !rows.locate(ci().fnProduct_ProductId(), id))
        return;
    FSelectedRecords = ProductSearchRecord(ci(), rows);
    fSelectedProdID = id;
    fSelectedProdName = ProductRecordValue(FSelectedRecords, ci().fnProductDescription_Name());
}

bool TfmSearchProduct::CanClose(int AResult)
{
    // The base class may refuse to close; in that case no row is taken and nothing is stored.
    if (!TOCDialog::CanClose(AResult))
        return false;
    if (AResult == mrOk)
        TakeCurrentRow();
    // Runs for Cancel as well, so the search is remembered however the dialog is closed.
    StoreSearch();
    return true;
}

void TfmSearchProduct::StoreSearch()
{
    // These are the three keys the constructor reads back. The ticked fields, the special filter
    // and the disabled filter are not kept, so they open at their defaults.
    TFormStorage storage(kSearchProductStorage);
    storage.WriteValue(kSearchProductTextKey, FSearch->text());
    storage.WriteValue(kSearchProductExactKey, FExactMatch->isChecked());
    storage.WriteValue(kSearchProductLimitKey, FLimit->value());
}

void TfmSearchProduct::MoveInResults(int AKey)
{
    const int count = FGrid->gridModel().rowCount();
    if (count == 0)
        return;
    // At least 1, because the next line divides by it and a row can report a height of 0.
    const int rowHeight = std::max(1, FGrid->rowHeight(0));
    // One row less than fits, so a row of the old page stays in sight: a viewport of 400 with rows
    // of 24 holds 16 and moves by 15. A very low grid still moves by 1.
    const int page = std::max(1, FGrid->viewport()->height() / rowHeight - 1);
    const int step = AKey == Qt::Key_Up ? -1
        : AKey == Qt::Key_Down          ? 1
        : AKey == Qt::Key_PageUp        ? -page
                                        : page;
    const int from = FGrid->FocusedRow();
    // With no focused row every key goes to row 0. Otherwise the target is held inside the
    // results: from row 15 of 20, a page of 10 aims at 25 and lands on 19.
    const int to = std::clamp(from < 0 ? 0 : from + step, 0, count - 1);
    FGrid->SetFocusedRow(to);
    // Moving the focus does not by itself drop the old selection, so it is cleared before the new
    // row is selected.
    FGrid->clearSelection();
    FGrid->SelectFocusedRow();
}

bool TfmSearchProduct::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    // Returning true ends the key here, so neither the line edit nor the dialog acts on it. Keys
    // that break out of the switch go on to the base class.
    if (AWatched == FSearch && AEvent->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(AEvent);
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (key->modifiers() & Qt::ControlModifier)
                break;  // the dialog's OK
            // Goes through the button rather than calling Find, so a disabled button also blocks
            // Enter.
            FFind->click();
            return true;
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            MoveInResults(key->key());
            return true;
        default:
            break;
        }
    }
    return TOCDialog::eventFilter(AWatched, AEvent);
}

}  // namespace tb
