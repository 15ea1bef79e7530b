#include "orders/OrderEdit.h"

#include "shopmodel/DataOperatorCustomers.h"
#include "shopmodel/OrderModel.h"
#include "shopmodel/ProductOptionsInfo.h"

#include <QtCore/QAbstractItemModel>

namespace tb {

class TFrameOrderEdit::TLinesModel { };

TFrameOrderEdit::TFrameOrderEdit(QWidget* AParent) : TFrameBaseModelEditor(AParent) { }

TFrameOrderEdit::~TFrameOrderEdit() = default;

bool TFrameOrderEdit::ConnectToModel(TBaseModel* AModel)
{
    return TFrameBaseModelEditor::ConnectToModel(AModel);
}

TModelOrderEntity* TFrameOrderEdit::OrderModel() const
{
    return static_cast<TModelOrderEntity*>(Model());
}

bool TFrameOrderEdit::GetCanSave()
{
    return TFrameBaseModelEditor::GetCanSave();
}
void TFrameOrderEdit::Refresh() { }
void TFrameOrderEdit::SetPageToMain(bool) { }
void TFrameOrderEdit::AddProduct() { }
bool TFrameOrderEdit::AddProductLine(const TProductRecord&, const TOcProductOptionsInfo*)
{
    return false;
}
void TFrameOrderEdit::DeleteProductLine(int) { }
void TFrameOrderEdit::SetLineQuantity(int, int) { }
void TFrameOrderEdit::SetLineUnitPrice(int, double) { }
int TFrameOrderEdit::CurrentLine() const
{
    return -1;
}
void TFrameOrderEdit::DeleteVoucher(int) { }
void TFrameOrderEdit::ChooseCustomer(int) { }
void TFrameOrderEdit::EditCustomer() { }
void TFrameOrderEdit::SetAddress(const QString&, int) { }
void TFrameOrderEdit::SetCountryAndZone(const QString&) { }
QString TFrameOrderEdit::NoBridgeText()
{
    return QStringLiteral(
        "To select shipping and payment you need to upload bridge.php file via FTP");
}
bool TFrameOrderEdit::ShowsNoBridgeText() const
{
    return false;
}
bool TFrameOrderEdit::CheckRequiredValues()
{
    return TFrameBaseModelEditor::CheckRequiredValues();
}
void TFrameOrderEdit::PageChanged(QWidget*) { }
void TFrameOrderEdit::BuildTabs() { }
void TFrameOrderEdit::RecalculateUnlessMulti() { }
void TFrameOrderEdit::FocusedRowChanged(const QString&) { }
void TFrameOrderEdit::DataFieldChanged(const QString&) { }
void TFrameOrderEdit::FillTabAddressFromOther(const QString&) { }

}  // namespace tb
