/*
 * Builds the order editor's tabs and keeps them in step with the order model. ConnectToModel
 * stores the model, makes the tabs and then fills them; from then on a change of line, voucher,
 * customer or address goes to the model first, and the widgets are read again from it. ReloadRows
 * refreshes the field rows, choosers and lines together, while ReloadLines refreshes the product
 * lines alone. The product tree shows a copy of the datasets, so it has to be reloaded after each
 * change, whereas the voucher and history grids read their datasets through row sources. Detail
 * data is loaded when its tab is opened.
 */
#include "orders/OrderEdit.h"

#include "app/MessageDialogs.h"
#include "app/SharedIcons.h"
#include "app/StringConstants.h"
#include "catalog/CountryAndZone.h"
#include "db/DataOperator.h"
#include "db/TbMemData.h"
#include "foundation/LogFacade.h"
#include "foundation/OwnedObject.h"
#include "foundation/ScopeGuard.h"
#include "foundation/UserAccess.h"
#include "model/ShopText.h"
#include "orders/EditOrderCustomers.h"
#include "orders/OrderWindows.h"
#include "platform/grid/GridColumn.h"
#include "platform/grid/GridRowSource.h"
#include "platform/grid/GridView.h"
#include "products/ProductPages.h"
#include "shopmodel/DataOperatorCustomers.h"
#include "shopmodel/OrderModel.h"
#include "shopmodel/ProductOptionsInfo.h"
#include "shopmodel/ShippingPayment.h"
#include "ui/EditorFieldsFrame.h"

#include <QtCore/QAbstractItemModel>
#include <QtCore/QEvent>
#include <QtGui/QAction>
#include <QtGui/QFocusEvent>
#include <QtGui/QFont>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QTreeView>
#include <QtWidgets/QVBoxLayout>

namespace tb {

namespace {

// The rights of the lines' actions and of going to a product.
constexpr int kOrderEditLinesRight = 14;
constexpr int kOrderEditGoToProductRight = 9;

// Each prefix names one address of the order and also starts the names of its fields: kPayment
// with "country" gives "payment_country". Code that takes an APrefix expects one of these two
// values.
const QString kPayment = QStringLiteral("payment_");
const QString kShipping = QStringLiteral("shipping_");

// Makes an empty page owned by the tab widget. Its layout is a QVBoxLayout, which BuildTabs and
// AddAddressTab rely on when they cast the layout back to add a stretch at the bottom.
QWidget* OrderEditTab(QTabWidget* AOwner, const QString& AName, const QString& ACaption)
{
    auto* tab = new QWidget(AOwner);
    tab->setObjectName(AName);
    auto* layout = new QVBoxLayout(tab);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    AOwner->addTab(tab, ACaption);
    return tab;
}

}  // namespace

// --- the product lines ---------------------------------------------------------------------

// The lines of the order as top rows, their option rows as children; only a
// line with options can be expanded. A copy of the datasets, made again
// after every change.
class TFrameOrderEdit::TLinesModel final : public QAbstractItemModel {
public:
    // The order here must match the captions in headerData, which are looked up by these values.
    // cCount is the number of columns and not a column itself. The three id columns are hidden in
    // the view.
    enum TColumn {
        cProduct,
        cModel,
        cUnitPrice,
        cQuantity,
        cTotal,
        cTax,
        cProductId,
        cOrderProductId,
        cOrderId,
        cCount
    };

    explicit TLinesModel(TFrameOrderEdit& AFrame) : FFrame(AFrame) { }

    // Copies the lines and their options out of the model's datasets, so that painting the tree
    // never moves a dataset's cursor. Without a model or its products the list is left empty.
    void Reload(TModelOrderEntity* AModel)
    {
        beginResetModel();
        FLines.clear();
        // The guard ends the reset on each way out, the early return and an exception included. A
        // begun reset that is never ended would leave the view out of step with the model.
        const TScopeExit done([this] { endResetModel(); });
        if (!AModel || !AModel->Products())
            return;
        const int count = AModel->LineCount();
        TTbQuery& rows = AModel->Products()->DataSet();
        const QString code = AModel->GetValueAsString(QStringLiteral("currency_code"));
        for (int i = 0; i < count; ++i) {
            rows.setRecNo(i + 1);
            TLine line;
            line.Id = rows.fieldByName(u"order_product_id").value();
            line.OrderId = rows.fieldByName(u"order_id").value();
            line.ProductId = static_cast<int>(rows.fieldByName(u"product_id").asInteger(0));
            line.Name = DecodeShopText(rows.fieldByName(u"name").asString());
            line.Model = DecodeShopText(rows.fieldByName(u"model").asString());
            line.Price = rows.fieldByName(u"PriceWithCurrency").asFloat();
            // The amount is kept twice: Price as the number the cell editor starts from, PriceText
            // for display. A price of 12.5 with the code USD is shown as "12.50 USD".
            line.PriceText = QString::number(line.Price, 'f', 2) + u' ' + code;
            line.Quantity = static_cast<int>(rows.fieldByName(u"quantity").asInteger(0));
            line.TotalText = rows.fieldByName(u"TotalWithCurrency").asString();
            line.Tax = rows.fieldByName(u"tax").asFloat();
            FLines.append(line);
        }
        TTbQuery& options = AModel->Options()->DataSet();
        // The options are matched to a line by its order_product_id, not by its place in the list.
        // LineOptionRows gives record numbers that go to setRecNo as they are, with no shift by
        // one.
        for (TLine& line : FLines)
            for (qsizetype recNo : AModel->LineOptionRows(line.Id)) {
                options.setRecNo(recNo);
                line.Options.append({DecodeShopText(options.fieldByName(u"name").asString()),
                    DecodeShopText(options.fieldByName(u"value").asString())});
            }
    }

    int LineOf(const QModelIndex& AIndex) const
    {
        if (!AIndex.isValid())
            return -1;
        return AIndex.internalId() == 0 ? AIndex.row() : static_cast<int>(AIndex.internalId()) - 1;
    }
    // Returns 0 for a line out of range, the -1 of "no current line" included, so callers need
    // just one test for a product above 0.
    int ProductOf(int ALine) const
    {
        return ALine >= 0 && ALine < FLines.size() ? FLines.at(ALine).ProductId : 0;
    }

    QModelIndex index(int ARow, int AColumn, const QModelIndex& AParent = {}) const override
    {
        if (AColumn < 0 || AColumn >= cCount || ARow < 0)
            return {};
        if (!AParent.isValid())
            return ARow < FLines.size() ? createIndex(ARow, AColumn, quintptr(0)) : QModelIndex();
        // An option row can't be a parent, and a row past the line's last option gives an invalid
        // index.
        if (AParent.internalId() != 0 || AParent.row() >= FLines.size()
            || ARow >= FLines.at(AParent.row()).Options.size())
            return {};
        return createIndex(ARow, AColumn, quintptr(AParent.row() + 1));
    }
    QModelIndex parent(const QModelIndex& AChild) const override
    {
        if (!AChild.isValid() || AChild.internalId() == 0)
            return {};
        // The parent is given in column 0, by Qt's convention for trees, whichever column the
        // child is in. rowCount keeps to the same rule and reports children for column 0 only.
        return createIndex(static_cast<int>(AChild.internalId()) - 1, 0, quintptr(0));
    }
    int rowCount(const QModelIndex& AParent = {}) const override
    {
        if (!AParent.isValid())
            return static_cast<int>(FLines.size());
        if (AParent.internalId() != 0 || AParent.column() != 0)
            return 0;
        return static_cast<int>(FLines.at(AParent.row()).Options.size());
    }
    int columnCount(const QModelIndex& = {}) const override { return cCount; }
    // Answers by the actual count of options, so the view draws an expand mark only beside lines
    // that have some.
    bool hasChildren(const QModelIndex& AParent = {}) const override
    {
        return rowCount(AParent) > 0;
    }

    QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole) const override
    {
        if (AOrientation != Qt::Horizontal || ARole != Qt::DisplayRole)
            return {};
        static const char* const captions[cCount] = {"Product", "Model", "Unit Price", "Quantity",
            "Total", "Tax", "Product ID", "Order Product ID", "Order ID"};
        return ASection >= 0 && ASection < cCount ? QString::fromLatin1(captions[ASection])
                                                  : QVariant();
    }

    QVariant data(const QModelIndex& AIndex, int ARole) const override
    {
        if (!AIndex.isValid())
            return {};
        if (AIndex.internalId() != 0) {
            // An option row: "name: value" under the product's name.
            const TLine& line = FLines.at(static_cast<int>(AIndex.internalId()) - 1);
            const auto& [name, value] = line.Options.at(AIndex.row());
            if (AIndex.column() != cProduct)
                return {};
            if (ARole == Qt::DisplayRole)
                return name + QStringLiteral(": ") + value;
            if (ARole == Qt::FontRole) {
                QFont font;
                font.setItalic(true);
                return font;
            }
            return {};
        }
        const TLine& line = FLines.at(AIndex.row());
        if (ARole == Qt::FontRole) {
            QFont font;
            font.setBold(true);
            return font;
        }
        // The editor has to start from the bare number: with the display text it would open on
        // "12.50 USD", which setData could not read back as a price. The other columns give the
        // same value for both roles.
        if (ARole == Qt::EditRole) {
            if (AIndex.column() == cUnitPrice)
                return line.Price;
            if (AIndex.column() == cQuantity)
                return line.Quantity;
        }
        if (ARole != Qt::DisplayRole && ARole != Qt::EditRole)
            return {};
        switch (AIndex.column()) {
        case cProduct:
            return line.Name;
        case cModel:
            return line.Model;
        case cUnitPrice:
            return line.PriceText;
        case cQuantity:
            return line.Quantity;
        case cTotal:
            return line.TotalText;
        case cTax:
            return QString::number(line.Tax, 'f', 2);
        case cProductId:
            return line.ProductId;
        case cOrderProductId:
            // A line not saved yet has no number of the shop's.
            return line.Id.toInt() > 0 ? line.Id : QVariant();
        case cOrderId:
            return line.OrderId;
        default:
            return {};
        }
    }

    // Only the unit price and quantity of a line can be edited, never an option row, and only
    // while FEditable is set. ReloadLines sets it from the multi-edit mode and the user's right.
    Qt::ItemFlags flags(const QModelIndex& AIndex) const override
    {
        Qt::ItemFlags result = QAbstractItemModel::flags(AIndex);
        if (AIndex.isValid() && AIndex.internalId() == 0
            && (AIndex.column() == cUnitPrice || AIndex.column() == cQuantity) && FEditable)
            result |= Qt::ItemIsEditable;
        return result;
    }

    // Accepts the edit without storing it here: the value goes to the frame, which changes the
    // order model and then reloads this copy. True therefore means that the edit was taken over,
    // not that the copy already shows it.
    bool setData(const QModelIndex& AIndex, const QVariant& AValue, int ARole) override
    {
        if (ARole != Qt::EditRole || !AIndex.isValid() || AIndex.internalId() != 0)
            return false;
        const int line = AIndex.row();
        bool ok = false;
        // The view's editor is still closing: the lines are shown again after.
        if (AIndex.column() == cQuantity) {
            // Text that is not a whole number becomes 1: "3" gives 3, while an empty cell or "2.5"
            // gives 1.
            const int quantity = AValue.toString().trimmed().toInt(&ok);
            // The call is queued because SetLineQuantity ends in a reset of this model, which must
            // not happen while the view is still committing its editor. The line goes along as a
            // row number, as an index would not survive a reset. With the frame as context object,
            // Qt drops the call if the frame is destroyed first.
            QMetaObject::invokeMethod(
                &FFrame,
                [frame = &FFrame, line, quantity, ok] {
                    frame->SetLineQuantity(line, ok ? quantity : 1);
                },
                Qt::QueuedConnection);
            return true;
        }
        if (AIndex.column() == cUnitPrice) {
            // QString reads numbers in the C locale here, with a point as the decimal mark. Text
            // that is not a number becomes a price of 0. The call is queued for the same reason as
            // for the quantity.
            const double price = AValue.toString().trimmed().toDouble(&ok);
            QMetaObject::invokeMethod(
                &FFrame,
                [frame = &FFrame, line, price, ok] {
                    frame->SetLineUnitPrice(line, ok ? price : 0);
                },
                Qt::QueuedConnection);
            return true;
        }
        return false;
    }

    // Sends no signal: the new value counts from the next time the view asks for flags().
    void SetEditable(bool A) { FEditable = A; }

private:
    // One line as last read from the datasets. Id stays a QVariant because it is also the key for
    // LineOptionRows; an id that is not above 0 belongs to a line not saved yet and is shown as
    // blank.
    struct TLine {
        QVariant Id;
        QVariant OrderId;
        int ProductId = 0;
        QString Name;
        QString Model;
        double Price = 0;
        QString PriceText;
        int Quantity = 0;
        QString TotalText;
        double Tax = 0;
        QList<std::pair<QString, QString>> Options;
    };
    // The frame owns this model and so outlives it; it is needed as the receiver of edits in
    // setData.
    TFrameOrderEdit& FFrame;
    QList<TLine> FLines;
    bool FEditable = true;
};

// --- the shipping and payment choosers -----------------------------------------------------

// The methods the bridge named for one kind; the row's choices.
class TFrameOrderEdit::TMethodChooser final : public IShippingPaymentChooser {
public:
    explicit TMethodChooser(std::function<void()> AOnFilled) : FOnFilled(std::move(AOnFilled)) { }
    // Replaces the whole list and then tells the frame. The items must be stored before the
    // callback runs, because the callback refreshes the order rows, whose choices come from
    // Choices().
    void SetMethodItems(const QList<TShippingPaymentItem>& AItems) override
    {
        FItems = AItems;
        if (FOnFilled)
            FOnFilled();
    }
    // The stored key is the method's code, while the text is made for reading: the code
    // "flat.flat" described as "Flat Rate" is shown as "Flat Rate (flat.flat)". A method without a
    // description shows its code alone.
    QList<TFieldChoice> Choices() const
    {
        QList<TFieldChoice> result;
        for (const TShippingPaymentItem& item : FItems)
            result.append({item.Value,
                item.Description.isEmpty()
                    ? item.Value
                    : item.Description + QStringLiteral(" (") + item.Value + u')'});
        return result;
    }

private:
    std::function<void()> FOnFilled;
    QList<TShippingPaymentItem> FItems;
};

// --- construction --------------------------------------------------------------------------

TFrameOrderEdit::TFrameOrderEdit(QWidget* AParent) : TFrameBaseModelEditor(AParent)
{
    setObjectName(QStringLiteral("FrameOrderEdit"));
    // The product search is held as a function, so AddProduct works with whatever is set here and
    // does nothing if it is empty.
    FSearchProduct = SearchProductForOrderLine;
    // Single shot with one second: each start() begins the wait anew, so moving on to another
    // country or zone row within the second opens at most one dialog.
    FCountryTimer.setSingleShot(true);
    FCountryTimer.setInterval(1000);
    connect(&FCountryTimer, &QTimer::timeout, this, [this] {
        // Only while the row the user went to still has the focus.
        QWidget* focused = focusWidget();
        // FCZPrefix was set by eventFilter when the wait began and tells which tab's rows to
        // compare with. The frame pointer is tested as well, since the tabs exist only after
        // BuildTabs.
        TEditorFieldsFrame* fields = FCZPrefix == kPayment ? FPayment : FShipping;
        if (!FCZPrefix.isEmpty() && fields && focused
            && (focused == fields->Field(FCZPrefix + QStringLiteral("country"))
                || focused == fields->Field(FCZPrefix + QStringLiteral("zone"))))
            SetCountryAndZone(FCZPrefix);
    });
}

// Takes back the pointers that others hold to members of this frame. The members are destroyed
// before the QWidget base deletes the child views, so a view still tied to its row source or model
// would for a while point at a destroyed object.
TFrameOrderEdit::~TFrameOrderEdit()
{
    // Destructors are noexcept, so an exception leaving this one would end the program; it is
    // logged instead.
    try {
        if (TModelOrderEntity* model = OrderModel(); model && model->ShippingPayment()) {
            // These objects are reached through the model and are not the frame's own. Left set,
            // they could hand new methods to a chooser that no longer exists.
            model->ShippingPayment()->SetShippingEditor(nullptr);
            model->ShippingPayment()->SetPayMentEditor(nullptr);
        }
        if (FVouchersView)
            FVouchersView->setDataSource(nullptr);
        if (FHistoryView)
            FHistoryView->setDataSource(nullptr);
        if (FProductsView)
            FProductsView->setModel(nullptr);
        FCustomersList.reset();
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("OnDestroyActions"));
    }
}

TModelOrderEntity* TFrameOrderEdit::OrderModel() const
{
    // The cast is not checked at run time: the frame must only be connected to a
    // TModelOrderEntity. Without a model the result is null, which most callers test for.
    return static_cast<TModelOrderEntity*>(Model());
}

// The order of the steps matters. The base stores the model that OrderModel() returns, BuildTabs
// creates the choosers and combo boxes, and only then can the methods be handed over and the
// customers listed. Without a model it returns false and builds nothing.
bool TFrameOrderEdit::ConnectToModel(TBaseModel* AModel)
{
    TFrameBaseModelEditor::ConnectToModel(AModel);
    if (!OrderModel())
        return false;
    FCustomersList = std::make_unique<TDataOperatorCustomers>();
    BuildTabs();
    // The choosers are given over only now because BuildTabs makes them. The callback they carry
    // works on FOrder, which exists by then too.
    if (TShippingPayment* methods = OrderModel()->ShippingPayment()) {
        methods->SetShippingEditor(FShippingMethods.get());
        methods->SetPayMentEditor(FPaymentMethods.get());
    }
    ReloadCustomers();
    Refresh();
    return true;
}

// Creates the widgets of all tabs and connects them; the values come later. It doesn't look for
// tabs built before, so it must run once for a frame, with the model already connected.
void TFrameOrderEdit::BuildTabs()
{
    TModelOrderEntity* model = OrderModel();
    IModel* fields = &model->EditorFields();
    const QStringList& known = model->EtalonFields();
    using TChoices = TEditorFieldsFrame::TChoices;
    // Returns a function that asks the model for the choices when it is called, so a row can pick
    // up a list that changed since. The field name is copied into it, but the model is held as a
    // plain pointer.
    const auto choices = [model](const char* AField) -> TChoices {
        const QString field = QString::fromLatin1(AField);
        return [model, field] { return model->Choices(field); };
    };
    // Adds a row only if the model knows the field and returns null otherwise, so a caller that
    // uses the returned edit has to test it first.
    const auto add = [&known](TEditorFieldsFrame* AFrame, const char* AField, const char* ACaption,
                         bool ARequired = false) -> QLineEdit* {
        const QString field = QString::fromLatin1(AField);
        if (!known.contains(field))
            return nullptr;
        return AFrame->AddField(field, QString::fromLatin1(ACaption), ARequired);
    };

    // "Customer Details"
    FCustomerTab = OrderEditTab(
        PageControl(), QStringLiteral("tsCustomer"), QStringLiteral("Customer Details"));
    // The customer chooser stands between the store and the personal details, which is why this
    // tab has two field frames, FCustomer above it and FCustomerMore below.
    FCustomer = AddFieldsFrame(FCustomerTab, fields);
    FCustomer->AddChoiceField(
        QStringLiteral("store_id"), QStringLiteral("Store"), choices("store_id"));
    auto* customerRow = new QWidget(FCustomerTab);
    auto* customerLayout = new QHBoxLayout(customerRow);
    customerLayout->setContentsMargins(9, 0, 9, 0);
    customerLayout->addWidget(new QLabel(QStringLiteral("Customer"), customerRow));
    FCustomerChooser = new QComboBox(customerRow);
    FCustomerChooser->setObjectName(QStringLiteral("cbCustomer"));
    customerLayout->addWidget(FCustomerChooser, 1);
    auto* refresh = new QPushButton(
        GetStringConstant(QStringLiteral("cvRefresh"), QStringLiteral("Refresh")), customerRow);
    refresh->setObjectName(QStringLiteral("btnRefreshCustomers"));
    auto* editCustomers = new QPushButton(
        GetStringConstant(QStringLiteral("cvEditOrderCustomers"), QStringLiteral("Edit Customers")),
        customerRow);
    editCustomers->setObjectName(QStringLiteral("btnEditCustomers"));
    customerLayout->addWidget(refresh);
    customerLayout->addWidget(editCustomers);
    FCustomerTab->layout()->addWidget(customerRow);
    connect(refresh, &QPushButton::clicked, this, [this] { ReloadCustomers(); });
    connect(editCustomers, &QPushButton::clicked, this, [this] { EditCustomer(); });
    // activated is sent only when the user picks an entry. ReloadRows and ReloadCustomers can thus
    // set the current entry without making the order take that customer again.
    connect(FCustomerChooser, &QComboBox::activated, this,
        [this](int AIndex) { ChooseCustomer(FCustomerChooser->itemData(AIndex).toInt()); });
    FCustomerMore = AddFieldsFrame(FCustomerTab, fields);
    FCustomerMore->AddChoiceField(QStringLiteral("customer_group_id"),
        QStringLiteral("Customer Group"), choices("customer_group_id"));
    add(FCustomerMore, "firstname", "First Name *", true);
    add(FCustomerMore, "lastname", "Last Name *", true);
    add(FCustomerMore, "email", "E-mail *");
    add(FCustomerMore, "telephone", "Telephone *");
    add(FCustomerMore, "fax", "Fax");
    // The check fails for an empty value as well, since it contains no '@'.
    FCustomerMore->SetFieldCheck(
        QStringLiteral("email"), [](const QString& AValue) { return AValue.contains(u'@'); });
    // Spaces at the ends do not count: " 12 " has two characters and fails, "123" passes.
    FCustomerMore->SetFieldCheck(QStringLiteral("telephone"),
        [](const QString& AValue) { return AValue.trimmed().size() >= 3; });
    // The stretch takes up the spare height, so the rows stay together at the top of the page.
    qobject_cast<QVBoxLayout*>(FCustomerTab->layout())->addStretch(1);

    // "Order Details": what the user edits, and what the shop recorded.
    auto* orderTab =
        OrderEditTab(PageControl(), QStringLiteral("tsOrder"), QStringLiteral("Order Details"));
    auto* editGroup = new QGroupBox(QStringLiteral("Edit Data"), orderTab);
    editGroup->setLayout(new QVBoxLayout);
    orderTab->layout()->addWidget(editGroup);
    FOrder = AddFieldsFrame(editGroup, fields);
    // The bridge's titles come later: only their rows are shown again.
    const auto methodsFilled = [this] {
        FOrder->Edit({});
        ShowNoBridge();
    };
    // Both choosers share one callback, which refreshes the order rows and then applies the
    // no-bridge look, so it doesn't matter which list arrives first. The rows below read the
    // choosers through functions, at the time the choices are wanted.
    FShippingMethods = std::make_unique<TMethodChooser>(methodsFilled);
    FPaymentMethods = std::make_unique<TMethodChooser>(methodsFilled);
    FOrder->AddChoiceField(
        QStringLiteral("shipping_code"), QStringLiteral("Shipping Method  *"),
        [this] { return FShippingMethods->Choices(); }, true);
    FOrder->AddField(QStringLiteral("ShippingCostWithCurrency"), QStringLiteral("Shipping Cost"));
    FOrder->AddChoiceField(
        QStringLiteral("payment_code"), QStringLiteral("Payment Method *"),
        [this] { return FPaymentMethods->Choices(); }, true);
    FOrder->AddChoiceField(QStringLiteral("order_status_id"), QStringLiteral("Order Status *"),
        choices("order_status_id"));
    // An empty value reads as 0 and so fails just like a status of 0.
    FOrder->SetFieldCheck(QStringLiteral("order_status_id"),
        [](const QString& AValue) { return AValue.toInt() >= 1; });
    add(FOrder, "comment", "Comment");
    FOrder->AddChoiceField(
        QStringLiteral("currency_id"), QStringLiteral("Currency"), choices("currency_id"));
    add(FOrder, "affiliate_id", "Affiliate");
    auto* previewGroup = new QGroupBox(QStringLiteral("Preview Data"), orderTab);
    previewGroup->setLayout(new QVBoxLayout);
    orderTab->layout()->addWidget(previewGroup);
    FPreview = AddFieldsFrame(previewGroup, fields);
    for (const auto& [field, caption] : QList<std::pair<const char*, const char*>>{
             {"ip", "IP Address"}, {"invoice_no", "Invoice No."}, {"store_url", "Store URL"},
             {"currency_code", "Currency Code"}, {"currency_value", "Currency Value"}}) {
        if (QLineEdit* edit = add(FPreview, field, caption))
            edit->setReadOnly(true);
    }
    FPreview->AddChoiceField(
        QStringLiteral("language_id"), QStringLiteral("Language"), choices("language_id"));
    // A combo box has no read-only state like a line edit's, so it is disabled to keep the
    // language from being changed.
    FPreview->ChoiceField(QStringLiteral("language_id"))->setEnabled(false);
    for (const auto& [field, caption] : QList<std::pair<const char*, const char*>>{
             {"date_added", "Date Added"}, {"date_modified", "Date Modified"}}) {
        if (QLineEdit* edit = add(FPreview, field, caption))
            edit->setReadOnly(true);
    }
    qobject_cast<QVBoxLayout*>(orderTab->layout())->addStretch(1);

    FPaymentTab =
        AddAddressTab(QStringLiteral("Payment Details"), kPayment, FPaymentAddress, FPayment);
    FShippingTab =
        AddAddressTab(QStringLiteral("Shipping Details"), kShipping, FShippingAddress, FShipping);

    // "Products"
    FProductsTab =
        OrderEditTab(PageControl(), QStringLiteral("tsProducts"), QStringLiteral("Products"));
    auto* bar = new QToolBar(FProductsTab);
    bar->setObjectName(QStringLiteral("barProducts"));
    bar->setWindowTitle(QStringLiteral("Products"));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    FAddProduct = bar->addAction(QStringLiteral("Add Product"));
    FAddProduct->setObjectName(QStringLiteral("acAddProduct"));
    FDeleteProduct = bar->addAction(QStringLiteral("Delete Product"));
    FDeleteProduct->setObjectName(QStringLiteral("acDeleteProduct"));
    FViewProductPage = bar->addAction(QStringLiteral("View Product Page"));
    FViewProductPage->setObjectName(QStringLiteral("acViewProductPage"));
    FViewProductOnAdmin = bar->addAction(QStringLiteral("View Product On Admin Panel"));
    FViewProductOnAdmin->setObjectName(QStringLiteral("acViewProductOnAdmin"));
    FGoToProduct = bar->addAction(QStringLiteral("Go To Product"));
    FGoToProduct->setObjectName(QStringLiteral("acGoToProduct"));
    for (const auto& [action, icon] :
        QList<std::pair<QAction*, const char*>>{{FAddProduct, "si_plus_green_16_png"},
            {FDeleteProduct, "si_cross_red_16_png"}, {FViewProductPage, "si_view_page_16_png"},
            {FViewProductOnAdmin, "si_view_adminpanel_16_png"},
            {FGoToProduct, "si_product_entity_16_png"}})
        action->setIcon(SharedIcon(QString::fromLatin1(icon)));
    FProductsTab->layout()->addWidget(bar);
    FProductsView = new QTreeView(FProductsTab);
    FProductsView->setObjectName(QStringLiteral("gtvProducts"));
    FLines = std::make_unique<TLinesModel>(*this);
    FProductsView->setModel(FLines.get());
    FProductsView->setUniformRowHeights(true);
    FProductsView->setAlternatingRowColors(true);
    FProductsView->setEditTriggers(QAbstractItemView::DoubleClicked
        | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    for (int column :
        {TLinesModel::cProductId, TLinesModel::cOrderProductId, TLinesModel::cOrderId})
        FProductsView->setColumnHidden(column, true);
    FProductsView->header()->resizeSection(TLinesModel::cProduct, 260);
    FProductsView->setContextMenuPolicy(Qt::ActionsContextMenu);
    // The context menu uses the same action objects as the toolbar, so enabling or disabling one
    // in UpdateActions counts in both places.
    FProductsView->addActions(
        {FAddProduct, FDeleteProduct, FViewProductPage, FViewProductOnAdmin, FGoToProduct});
    FProductsTab->layout()->addWidget(FProductsView);
    connect(FAddProduct, &QAction::triggered, this, [this] { AddProduct(); });
    connect(
        FDeleteProduct, &QAction::triggered, this, [this] { DeleteProductLine(CurrentLine()); });
    // Without a current line the product is 0 and nothing opens. On an option row the page of its
    // line's product is opened.
    const auto openPage = [this](bool AAdmin) {
        if (const int product = FLines->ProductOf(CurrentLine()); product > 0 && OrderModel())
            OpenProductPage(OrderModel()->ci().StoreUrl(), product, AAdmin);
    };
    connect(FViewProductPage, &QAction::triggered, this, [openPage] { openPage(false); });
    connect(FViewProductOnAdmin, &QAction::triggered, this, [openPage] { openPage(true); });
    connect(FGoToProduct, &QAction::triggered, this, [this] {
        if (const int product = FLines->ProductOf(CurrentLine()); product > 0 && FOnGoToProduct)
            FOnGoToProduct(product);
    });
    // Must come after setModel, which gives the view a new selection model; a connection made
    // earlier would watch the old one.
    connect(FProductsView->selectionModel(), &QItemSelectionModel::currentChanged, this,
        [this] { UpdateActions(); });
    // A reset clears the current index without sending currentChanged, so the actions have to be
    // brought up to date from here as well.
    connect(FLines.get(), &QAbstractItemModel::modelReset, this, [this] { UpdateActions(); });

    // "Vouchers"
    FVouchersTab =
        OrderEditTab(PageControl(), QStringLiteral("tsVouchers"), QStringLiteral("Vouchers"));
    auto* voucherBar = new QToolBar(FVouchersTab);
    voucherBar->setObjectName(QStringLiteral("barVouchers"));
    voucherBar->setWindowTitle(QStringLiteral("Vouchers"));
    FDeleteVoucher = voucherBar->addAction(QStringLiteral("Delete Voucher"));
    FDeleteVoucher->setObjectName(QStringLiteral("acDeleteVoucher"));
    FDeleteVoucher->setIcon(SharedIcon(QStringLiteral("si_cross_red_16_png")));
    FVouchersTab->layout()->addWidget(voucherBar);
    FVouchersView = new TTbGridDBTableView(FVouchersTab);
    FVouchersView->setObjectName(QStringLiteral("gtvVouchers"));
    FVouchersView->SetStoreToIni(false);
    for (const auto& [field, caption] : QList<std::pair<QString, QString>>{
             {QStringLiteral("description"), QStringLiteral("Product")},
             {QStringLiteral("quantity"), QStringLiteral("Quantity")},
             {QStringLiteral("PriceWithCurrency"), QStringLiteral("Unit Price")},
             {QStringLiteral("PriceWithCurrency"), QStringLiteral("Total")}}) {
        TTbGridColumn* column = FVouchersView->AddColumn(field);
        column->setCaption(caption);
        column->setReadOnly(true);
    }
    // The frame owns the row source and the view holds a pointer to it, hence the
    // setDataSource(nullptr) in the destructor. The dataset itself belongs to the order model.
    FVoucherRows = std::make_unique<TDataSetRowSource>(&model->Voucher()->DataSet());
    FVouchersView->setDataSource(FVoucherRows.get());
    FVouchersTab->layout()->addWidget(FVouchersView);
    connect(FDeleteVoucher, &QAction::triggered, this,
        [this] { DeleteVoucher(FVouchersView->FocusedRow()); });

    // "Order History"
    FHistoryTab =
        OrderEditTab(PageControl(), QStringLiteral("tsHistory"), QStringLiteral("Order History"));
    FHistoryView = new TTbGridDBTableView(FHistoryTab);
    FHistoryView->setObjectName(QStringLiteral("gtvHistory"));
    FHistoryView->SetStoreToIni(false);
    for (const auto& [field, caption] : QList<std::pair<QString, QString>>{
             {QStringLiteral("order_history_id"), QStringLiteral("History ID")},
             {QStringLiteral("order_id"), QStringLiteral("Order ID")},
             {QStringLiteral("date_added"), QStringLiteral("Date Added ")},
             {QStringLiteral("comment"), QStringLiteral("Comment")},
             {QStringLiteral("StatusName"), QStringLiteral("Status")},
             {QStringLiteral("notify"), QStringLiteral("Customer Notified")}}) {
        TTbGridColumn* column = FHistoryView->AddColumn(field);
        column->setCaption(caption);
        column->setReadOnly(true);
        // The tests run from the special to the general: "comment" gets 260 and "date_added" 150,
        // then names ending in "_id", such as "order_history_id", get 80, and the rest 120.
        FHistoryView->SetColumnWidth(column,
            field == QStringLiteral("comment")          ? 260
                : field == QStringLiteral("date_added") ? 150
                : field.endsWith(QStringLiteral("_id")) ? 80
                                                        : 120);
    }
    FHistoryRows = std::make_unique<TDataSetRowSource>(&model->History()->DataSet());
    FHistoryView->setDataSource(FHistoryRows.get());
    FHistoryTab->layout()->addWidget(FHistoryView);

    FillAdditionalFieldsGrid();
}

// Builds the page for one address and hands its chooser and field frame back through the reference
// parameters, so the same code serves payment and shipping. The prefix decides which order fields
// the rows edit.
QWidget* TFrameOrderEdit::AddAddressTab(const QString& ACaption, const QString& APrefix,
    QComboBox*& AChooser, TEditorFieldsFrame*& AFields)
{
    TModelOrderEntity* model = OrderModel();
    const QStringList& known = model->EtalonFields();
    // Object names are made from the caption without its spaces: "Payment Details" gives
    // "tsPaymentDetails", "cbAddressPaymentDetails" and "btnUsePaymentDetails".
    const QString name = QString(ACaption).remove(u' ');
    QWidget* tab = OrderEditTab(PageControl(), QStringLiteral("ts") + name, ACaption);
    auto* chooserRow = new QWidget(tab);
    auto* chooserLayout = new QHBoxLayout(chooserRow);
    chooserLayout->setContentsMargins(9, 4, 9, 0);
    chooserLayout->addWidget(new QLabel(QStringLiteral("Choose Address :"), chooserRow));
    AChooser = new QComboBox(chooserRow);
    AChooser->setObjectName(QStringLiteral("cbAddress") + name);
    chooserLayout->addWidget(AChooser, 1);
    auto* use = new QPushButton(QStringLiteral("Use"), chooserRow);
    use->setObjectName(QStringLiteral("btnUse") + name);
    chooserLayout->addWidget(use);
    tab->layout()->addWidget(chooserRow);
    QComboBox* chooser = AChooser;
    const auto useAddress = [this, APrefix, chooser] {
        // With no entry chosen currentData() is invalid, and -1 is passed on so that the model can
        // tell this from an id of 0.
        const QVariant id = chooser->currentData();
        SetAddress(APrefix, id.isValid() ? id.toInt() : -1);
    };
    connect(use, &QPushButton::clicked, this, useAddress);
    // Choosing an address uses it, as closing the chooser does.
    connect(AChooser, &QComboBox::activated, this, useAddress);

    AFields = AddFieldsFrame(tab, &model->EditorFields());
    struct TRow {
        const char* Field;
        const char* Caption;
        bool Required;
    };
    QList<TRow> rows{{"firstname", "First Name *", true}, {"lastname", "Last Name *", true},
        {"company", "Company", false}, {"address_1", "Address 1 *", true},
        {"address_2", "Address 2", false}, {"city", "City *", true},
        {"postcode", "Postcode", false}, {"country", "Country *", true},
        {"zone", "Region / State *", true}};
    // Company ID and Tax ID exist for the payment address only.
    if (APrefix == kPayment)
        rows << TRow{"company_id", "Company ID", false} << TRow{"tax_id", "Tax ID", false};
    rows << TRow{"zone_id", "Region / State Code", false};
    rows << TRow{"method", APrefix == kPayment ? "Payment Method" : "Shipping Method", false};
    for (const TRow& row : rows) {
        // The table holds names without the prefix: "city" becomes "shipping_city" on the shipping
        // tab. Fields the model doesn't know get no row.
        const QString field = APrefix + QString::fromLatin1(row.Field);
        if (!known.contains(field))
            continue;
        QLineEdit* edit = AFields->AddField(field, QString::fromLatin1(row.Caption), row.Required);
        const QString kind = QString::fromLatin1(row.Field);
        if (kind == QStringLiteral("country") || kind == QStringLiteral("zone")) {
            // Picked in the country and zone dialog, never typed.
            edit->setReadOnly(true);
            QAction* pick =
                edit->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView),
                    QLineEdit::TrailingPosition);
            pick->setObjectName(QStringLiteral("acPick") + field);
            pick->setToolTip(QStringLiteral("Country & Zone"));
            connect(
                pick, &QAction::triggered, this, [this, APrefix] { SetCountryAndZone(APrefix); });
            // Lets eventFilter see the focus arriving in this row and start the wait that opens
            // the dialog.
            edit->installEventFilter(this);
        } else if (kind == QStringLiteral("zone_id") || kind == QStringLiteral("method")) {
            edit->setReadOnly(true);
        }
    }
    qobject_cast<QVBoxLayout*>(tab->layout())->addStretch(1);
    return tab;
}

// --- loading -------------------------------------------------------------------------------

void TFrameOrderEdit::Refresh()
{
    // Returns to the first tab without taking the focus. The field rows are not read here; that is
    // done by ReloadRows, for example from ExecuteOnScrollActions.
    SetPageToMain(false);
    FillAdditionalFieldsGrid();
}

// Does nothing before BuildTabs has made the customer tab. The focus goes to the store, the first
// row of that tab, and only if asked for.
void TFrameOrderEdit::SetPageToMain(bool ANeedFocus)
{
    if (!FCustomerTab)
        return;
    PageControl()->setCurrentWidget(FCustomerTab);
    if (ANeedFocus && FCustomer)
        if (QComboBox* store = FCustomer->ChoiceField(QStringLiteral("store_id")))
            store->setFocus();
}

void TFrameOrderEdit::ExecuteOnScrollActions()
{
    TFrameBaseModelEditor::ExecuteOnScrollActions();
    ReloadRows();
}

// Shows the model's current state in the field rows, choosers and lines. The field frames come
// first, because the timestamps and the no-bridge look are then put over what the frames have
// shown.
void TFrameOrderEdit::ReloadRows()
{
    TModelOrderEntity* model = OrderModel();
    if (!model)
        return;
    for (TEditorFieldsFrame* frame : FieldFrames())
        frame->Edit({});
    // An order without a customer has 0 here, the key of the blank first entry. A customer missing
    // from the list gives index -1, so no entry is shown as chosen.
    const int customer = model->GetValue(QStringLiteral("customer_id"), 0).toInt();
    FCustomerChooser->setCurrentIndex(FCustomerChooser->findData(customer));
    const QList<TFieldChoice> addresses = model->AddressChoices();
    for (QComboBox* chooser : {FPaymentAddress, FShippingAddress}) {
        // The chosen id is remembered before clear() drops it, so a reload doesn't move the user
        // to another address. Setting the index from code sends no activated signal, so no address
        // is written into the order.
        const QVariant kept = chooser->currentData();
        chooser->clear();
        for (const TFieldChoice& choice : addresses)
            chooser->addItem(choice.Text, choice.Key);
        // A chooser whose address is not in the book shows the book's first.
        const int at = chooser->findData(kept);
        chooser->setCurrentIndex(at >= 0 ? at : (chooser->count() > 0 ? 0 : -1));
    }
    // The shop's own form of its timestamps.
    for (const QString& field : {QStringLiteral("date_added"), QStringLiteral("date_modified")})
        if (QLineEdit* edit = FPreview->Field(field)) {
            const QVariant value = model->GetValue(field);
            edit->setText(value.typeId() == QMetaType::QDateTime
                    ? value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                    : value.toString());
        }
    ShowNoBridge();
    ReloadLines();
}

// The base must store the mode first, since ReloadLines asks MultiEditMode() to decide whether the
// lines can be edited.
void TFrameOrderEdit::SetMultiEditMode(bool AValue)
{
    TFrameBaseModelEditor::SetMultiEditMode(AValue);
    ReloadLines();
}

// Copies the lines again, then updates what depends on them: editing, the actions and the post
// panel. The reset loses the current line and the expanded rows, so a caller that wants a line
// selected must do it afterwards, as AddProductLine does. Before BuildTabs it does nothing.
void TFrameOrderEdit::ReloadLines()
{
    if (!FLines)
        return;
    FLines->Reload(OrderModel());
    FLines->SetEditable(!MultiEditMode() && AccessGranted(kOrderEditLinesRight));
    // The first line shows its options.
    if (FLines->rowCount() > 0)
        FProductsView->expand(FLines->index(0, 0));
    UpdateActions();
    UpdatePostPanel();
}

// Reads the customers anew and refills the chooser. Filling it moves the list's dataset to its
// end, so code that needs a certain customer's row must position the dataset again.
void TFrameOrderEdit::ReloadCustomers()
{
    if (!FCustomersList)
        return;
    FCustomersList->RefreshCustomers();
    FCustomerChooser->clear();
    // The blank entry with key 0 stands for an order without a customer. ChooseCustomer ignores
    // it, so picking it does not remove the customer.
    FCustomerChooser->addItem(QString(), 0);
    TTbQuery& rows = FCustomersList->DataSet();
    if (rows.isOpen())
        for (rows.first(); !rows.eof(); rows.next())
            FCustomerChooser->addItem(
                DecodeShopText(rows.fieldByName(TDataOperatorCustomers::FullNameField()).asString())
                    + QStringLiteral("  <") + rows.fieldByName(u"email").asString() + u'>',
                static_cast<int>(rows.fieldByName(u"customer_id").asInteger()));
    // clear() has dropped the choice, so the order's customer is selected again by id.
    if (TModelOrderEntity* model = OrderModel())
        FCustomerChooser->setCurrentIndex(
            FCustomerChooser->findData(model->GetValue(QStringLiteral("customer_id"), 0).toInt()));
}

QString TFrameOrderEdit::NoBridgeText()
{
    return QStringLiteral(
        "To select shipping and payment you need to upload bridge.php file via FTP");
}

bool TFrameOrderEdit::ShowsNoBridgeText() const
{
    const TModelOrderEntity* model = OrderModel();
    return model && model->ShippingPayment() && model->ShippingPayment()->DummyMode();
}

// Disables the shipping and payment methods in dummy mode and says why in their text. It never
// puts an entry's old text back, so both callers run Edit on the order rows first.
void TFrameOrderEdit::ShowNoBridge()
{
    const bool dummy = ShowsNoBridgeText();
    for (const QString& field : {QStringLiteral("shipping_code"), QStringLiteral("payment_code")}) {
        QComboBox* combo = FOrder->ChoiceField(field);
        if (!combo)
            continue;
        // The stored code stays in the row; only its text says why it cannot change.
        combo->setEnabled(!dummy);
        // Only the text of the current entry is replaced, and its code stays as it was. A combo
        // box without a current entry has no text to replace, so the message goes into the
        // placeholder.
        if (dummy && combo->currentIndex() >= 0)
            combo->setItemText(combo->currentIndex(), NoBridgeText());
        else if (dummy)
            combo->setPlaceholderText(NoBridgeText());
        // The text takes the palette's own muted colour. An empty style sheet gives the combo box
        // its normal look back.
        combo->setStyleSheet(dummy ? QStringLiteral("QComboBox { background: #FFFBF0; color: %1; }")
                                         .arg(palette().color(QPalette::Mid).name())
                                   : QString());
    }
}

// Sets the actions from the user's rights, the order and the selected rows. The test of
// FAddProduct covers calls made before the tabs are built.
void TFrameOrderEdit::UpdateActions()
{
    if (!FAddProduct)
        return;
    // Changing lines needs the right and an order record to change. Going to a product does not
    // use this value: it has a right of its own and only needs a selected line.
    const bool lines = AccessGranted(kOrderEditLinesRight) && OrderModel()
        && !OrderModel()->MainDataSet().isEmpty();
    const bool selected = CurrentLine() >= 0;
    FAddProduct->setEnabled(lines);
    FDeleteProduct->setEnabled(lines && selected);
    FViewProductPage->setEnabled(lines && selected);
    FViewProductOnAdmin->setEnabled(lines && selected);
    FGoToProduct->setEnabled(AccessGranted(kOrderEditGoToProductRight) && selected);
    FDeleteVoucher->setEnabled(lines && FVouchersView->FocusedRow() >= 0);
}

// Loads the data behind a tab when the user opens it. The lines are a copy and need ReloadLines
// afterwards; history and vouchers are read by their grids through the row sources.
void TFrameOrderEdit::PageChanged(QWidget* ATab)
{
    TModelOrderEntity* model = OrderModel();
    if (!model || !ATab)
        return;
    if (ATab == FProductsTab) {
        // Products and options must both be loaded before ReloadLines, which copies the options
        // along with the lines.
        model->LoadDetail(model->Products());
        model->LoadDetail(model->Options());
        ReloadLines();
    } else if (ATab == FHistoryTab) {
        model->LoadDetail(model->History());
    } else if (ATab == FVouchersTab) {
        model->LoadDetail(model->Voucher());
        UpdateActions();
    } else if (ATab == FPaymentTab || ATab == FShippingTab) {
        model->LoadDetail(model->Addresses());
        // An order being edited has the other address to start from.
        if (model->EditMode())
            model->FillEmptyAddressFields(ATab == FPaymentTab ? kPayment : kShipping);
        // The address choosers are filled only in ReloadRows, so the book just loaded, and any
        // fields filled from the other address, appear through this call.
        ReloadRows();
    }
}

// --- saving --------------------------------------------------------------------------------

bool TFrameOrderEdit::CheckRequiredValues()
{
    return TFrameBaseModelEditor::CheckRequiredValues();
}

// Adds one rule to the base's: an order needs at least one line. Multi-edit mode is exempt from
// it.
bool TFrameOrderEdit::GetCanSave()
{
    if (!TFrameBaseModelEditor::GetCanSave())
        return false;
    TModelOrderEntity* model = OrderModel();
    if (MultiEditMode() || !model || model->LineCount() > 0)
        return true;
    // The tab is brought forward first, so that the hint points at a view the user can see.
    PageControl()->setCurrentWidget(FProductsTab);
    ShowHintWarning(FProductsView, QString(),
        GetStringConstant(QStringLiteral("cvPOS_AddProductToOrder"),
            QStringLiteral("Add some products to order")));
    return false;
}

// --- lines ---------------------------------------------------------------------------------

int TFrameOrderEdit::CurrentLine() const
{
    // An option row counts as its line, so the line actions work from there too. The result is -1
    // with nothing selected or before the tabs exist.
    return FLines && FProductsView ? FLines->LineOf(FProductsView->currentIndex()) : -1;
}

void TFrameOrderEdit::AddProduct()
{
    TModelOrderEntity* model = OrderModel();
    if (!model || !FSearchProduct)
        return;
    try {
        TProductRecord product;
        std::unique_ptr<TOcProductOptionsInfo> options;
        // The search fills in the product and its options and returns false when there is nothing
        // to add. It gets the order's customer group, or -1 if the order has none.
        if (!FSearchProduct(this, model->GetValue(QStringLiteral("customer_group_id"), -1).toInt(),
                product, options))
            return;
        AddProductLine(product, options.get());
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFrameOrderEdit.acAddProductExecute"));
    }
}

// Adds a product to the order, tells the user the outcome and selects the line concerned. It
// returns true if a line was appended or an existing one raised, and false if the model refused
// the product or an exception was logged. Without options it passes no option values and a price
// of 0 to the model.
bool TFrameOrderEdit::AddProductLine(
    const TProductRecord& AProduct, const TOcProductOptionsInfo* AOptions)
{
    TModelOrderEntity* model = OrderModel();
    if (!model)
        return false;
    try {
        QList<TOrderOptionValue> values;
        double price = 0;
        if (AOptions) {
            // Both read the choices and move the info's position: a copy of ours.
            auto* options = const_cast<TOcProductOptionsInfo*>(AOptions);
            values = options->GetOrderOptionValues();
            price = options->GetPrice();
        }
        // Stays -1 unless the model names a line, and then no line is selected below.
        int line = -1;
        using R = TModelOrderEntity::TAddLineResult;
        const R result = model->AddProductLine(AProduct, values, price, &line);
        const QString name = ProductRecordValue(AProduct, QStringLiteral("name"));
        const QString unable = GetStringConstant(QStringLiteral("cvUnableAddProductToOrder"),
            QStringLiteral("Unable to add product \"%s\" to order."))
                                   .replace(QStringLiteral("%s"), name);
        // Raised shows no message, though it counts as success in the result.
        if (result == R::Disabled)
            ShowDesktopAlertWarning(unable + u'\n' + QStringLiteral("Status disabled"));
        else if (result == R::NoStock)
            ShowDesktopAlertWarning(unable + u'\n' + QStringLiteral("Skipped zero quantity"));
        else if (result == R::Appended)
            ShowDesktopAlertInformation(GetStringConstant(QStringLiteral("cvProductAddedToOrder"),
                QStringLiteral("Product \"%s\" was added to order"))
                                            .replace(QStringLiteral("%s"), name));
        // The reload comes before the selection because it resets the tree, which would drop an
        // index set earlier.
        ReloadLines();
        if (line >= 0) {
            FProductsView->setCurrentIndex(FLines->index(line, 0));
            FProductsView->expand(FLines->index(line, 0));
        }
        return result == R::Appended || result == R::Raised;
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFrameOrderEdit.acAddProductExecute"));
        return false;
    }
}

void TFrameOrderEdit::DeleteProductLine(int ALine)
{
    // A negative line, as CurrentLine() gives with nothing selected, is ignored.
    if (TModelOrderEntity* model = OrderModel(); model && ALine >= 0) {
        model->DeleteLine(ALine);
        ReloadLines();
    }
}

// Called from the tree's queued edit. The reload shows the quantity and total as the model now
// holds them, which need not be what was typed.
void TFrameOrderEdit::SetLineQuantity(int ALine, int AQuantity)
{
    if (TModelOrderEntity* model = OrderModel()) {
        model->SetLineQuantity(ALine, AQuantity);
        ReloadLines();
    }
}

// The price is in the order's currency, as the tree shows it, and not in the shop's base currency.
void TFrameOrderEdit::SetLineUnitPrice(int ALine, double APriceWithCurrency)
{
    if (TModelOrderEntity* model = OrderModel()) {
        model->SetLinePriceWithCurrency(ALine, APriceWithCurrency);
        ReloadLines();
    }
}

void TFrameOrderEdit::DeleteVoucher(int ARow)
{
    // The grid reads the voucher dataset itself, so no lines are reloaded; the two updates that
    // ReloadLines would otherwise make are therefore called here.
    if (TModelOrderEntity* model = OrderModel(); model && ARow >= 0) {
        model->DeleteVoucherRow(ARow);
        UpdateActions();
        UpdatePostPanel();
    }
}

// --- customer and addresses ----------------------------------------------------------------

void TFrameOrderEdit::ChooseCustomer(int ACustomerId)
{
    TModelOrderEntity* model = OrderModel();
    // Picking the customer the order already has changes nothing, so details the user edited in
    // the order are not taken from the customer again.
    if (!model || ACustomerId <= 0
        || ACustomerId == model->GetValue(QStringLiteral("customer_id"), 0).toInt())
        return;
    // TakeCustomer gets the whole dataset and reads its current row, so the list must stand on the
    // chosen customer first. If the customer isn't found the order is left alone.
    if (!FCustomersList->LocateCustomer(ACustomerId))
        return;
    model->TakeCustomer(FCustomersList->DataSet());
    ReloadRows();
}

void TFrameOrderEdit::EditCustomer()
{
    TModelOrderEntity* model = OrderModel();
    if (!model || !FCustomersList)
        return;
    // The dialog works on this frame's own customer list and leaves it on the focused customer
    // when OK is pressed. That is why the submit function can pass the dataset straight to
    // TakeCustomer.
    EditOrderCustomer(this, *FCustomersList,
        model->GetValue(QStringLiteral("customer_id"), 0).toInt(),
        [this, model](TfmEditOrderCustomers* ADialog) {
            try {
                // Without a focused row the id is -1, and 0 if it is not a number; in both cases
                // the order keeps its customer.
                if (!ADialog || ADialog->CustomerID() <= 0)
                    return;
                model->TakeCustomer(FCustomersList->DataSet());
                // Set after TakeCustomer so that the group shown in the dialog has the last word.
                // A group of 0 or -1 means there is none to take.
                if (ADialog->CustomerGroupID() > 0)
                    model->EditorFields().SetFieldValue(
                        QStringLiteral("customer_group_id"), ADialog->CustomerGroupID());
                ReloadRows();
            } catch (const std::exception& e) {
                LogException(e, QStringLiteral("TFrameOrderEdit.OnSubmitCustomer"));
            }
        });
}

void TFrameOrderEdit::SetAddress(const QString& APrefix, int AAddressId)
{
    // The rows are read again only if the model took the address.
    if (TModelOrderEntity* model = OrderModel(); model && model->SetAddress(APrefix, AAddressId))
        ReloadRows();
}

void TFrameOrderEdit::SetCountryAndZone(const QString& APrefix)
{
    TModelOrderEntity* model = OrderModel();
    if (!model)
        return;
    try {
        const int country = model->GetValue(APrefix + QStringLiteral("country_id"), 0).toInt();
        const int zone = model->GetValue(APrefix + QStringLiteral("zone_id"), 0).toInt();
        // The frame may go during the dialog's modal loop, and the dialog with it.
        const TOwnedObject<TfmCountryAndZone> dialog(new TfmCountryAndZone(this, country, zone));
        // The dialog pointer is tested again after the modal loop, before it is used, because the
        // dialog may have been destroyed meanwhile. Cancelling, or confirming the same country and
        // zone, leaves the order as it is.
        if (!dialog->ExecuteMod() || !dialog
            || (dialog->CountryID() == country && dialog->ZoneID() == zone))
            return;
        // Ids and names are passed in one call, so that country and zone cannot end up describing
        // different places.
        model->SetCountryZone(
            APrefix, dialog->CountryID(), dialog->ZoneID(), dialog->Country(), dialog->Zone());
        ReloadRows();
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFrameOrderEdit.SetCountryAndZone"));
    }
}

bool TFrameOrderEdit::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    // The user going to a country or zone row (by mouse or key, not a focus
    // the program moves) opens the dialog after a second there.
    if (AEvent->type() == QEvent::FocusIn) {
        // setFocus() without a reason gives OtherFocusReason, and a window becoming active again
        // gives ActiveWindowFocusReason. Neither is in the list, so the focus coming back when the
        // dialog closes does not open it again.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(AEvent)->reason();
        if (reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason
            || reason == Qt::BacktabFocusReason) {
            // The rows' object names are "ed" followed by the field name: "edpayment_zone" belongs
            // to the payment address, and a name that doesn't start so is taken as shipping.
            const QString name = AWatched->objectName();
            FCZPrefix = name.startsWith(QStringLiteral("ed") + kPayment) ? kPayment : kShipping;
            FCountryTimer.start();
        }
    }
    // The event is only watched and goes on to the base, so the row still takes the focus as
    // usual.
    return TFrameBaseModelEditor::eventFilter(AWatched, AEvent);
}

}  // namespace tb
