/*
 * Hosts one customer editor that does the real work, so the dialog keeps no customer data of its
 * own. The constructor creates the editor, StartInsert or StartEdit puts it into its mode, and
 * closing passes through CanClose, which applies or cancels its changes. CustomerId then reads the
 * id back from the same editor.
 */
#include "orders/PosCustomerEditor.h"

#include "app/MsgDlgBtnEx.h"
#include "catalog/EditorCustomer.h"
#include "platform/widgets/GradientPanel.h"

#include <QtWidgets/QVBoxLayout>

namespace tb {

TfmPosCustomerEditor::TfmPosCustomerEditor(QWidget* AOwner, const QString& ACaption)
    : TfmDialogBase(AOwner, ACaption)
{
    setObjectName(QStringLiteral("fmPosCustomerEditor"));
    setWindowTitle(ACaption);
    SetFormDescription(ACaption);
    setSizeGripEnabled(true);
    MinTrackSizeX = 695;
    MinTrackSizeY = 375;
    setMinimumSize(695, 375);
    resize(720, 1024);
    auto* layout = new QVBoxLayout(ContentPanel());
    layout->setContentsMargins(4, 4, 4, 4);
    FEditor = TSharedEditorBase::CreateEditor<TEditorCustomer>(this, ContentPanel(), true);
    FEditor->InitializeEditor();
    FEditor->ShortCutCancelCallback = [this] { reject(); };
    layout->addWidget(FEditor);
}

void TfmPosCustomerEditor::StartInsert(const QList<QPair<QString, QVariant>>& AValues)
{
    FEditor->Insert();
    // Insert has to come first, so that these values land in the new record.
    for (const auto& value : AValues)
        FEditor->Model().SetFieldValue(value.first, value.second);
    FEditor->SetFocusInEditor(true);
}

void TfmPosCustomerEditor::StartEdit(int ACustomerId)
{
    FEditor->Edit({ACustomerId});
    FEditor->FocusTab(QStringLiteral("TabAddress"));
}

int TfmPosCustomerEditor::CustomerId() const
{
    const QList<int> ids = FEditor->IdList();
    // An empty list and a first id of 0 both give -1; 42 gives 42.
    return ids.isEmpty() || ids.first() < 1 ? -1 : ids.first();
}

bool TfmPosCustomerEditor::CanClose(int AResult)
{
    if (AResult == mrOk) {
        if (FEditor->Modified() && !FEditor->ApplyChanges())
            return false;
    } else {
        FEditor->CancelChanges();
    }
    return TfmDialogBase::CanClose(AResult);
}

}  // namespace tb
