/*
 * Ties an HTML editor frame to one field of an edit model and takes part in the checks before a
 * post. The check writes the pending text to the field and keeps the error, which the focus call
 * then hands out.
 */
#include "products/FrameHtmlEditorBrantle.h"

#include "model/SharedModelEditDataBase.h"
#include "platform/dataset/DataSet.h"

namespace tb {

TFrameHtmlEditorBrantle* TFrameHtmlEditorBrantle::CreateFrame(
    QWidget* AParent, const QString& ADataField, TSharedModelEditDataBase& AModel)
{
    AModel.StartEditing(false);
    auto* frame = TFrameHtmlEditorSimple::CreateFrameDB<TFrameHtmlEditorBrantle>(
        AParent, ADataField, &AModel.DataSet().Data());
    frame->setObjectName(QStringLiteral("FrameHtmlEditor"));
    frame->FModel = &AModel;
    // OnUserChange is looked up at each change, so it may be set after the frame is created.
    frame->OnDataChangedByUser = [frame] {
        if (frame->OnUserChange)
            frame->OnUserChange(*frame);
    };
    return frame;
}

void TFrameHtmlEditorBrantle::BeginEdit()
{
    if (FModel)
        FModel->StartEditing(false);
}

bool TFrameHtmlEditorBrantle::FieldsAreFilledCorrectly()
{
    // Cleared first, so an earlier failure's message does not outlast a later success.
    FError.clear();
    return WritePendingChanges(false, &FError);
}

void TFrameHtmlEditorBrantle::SetFocusForFieldWithError(QString& AMessage)
{
    AMessage = FError;
    if (!FError.isEmpty())
        SetFocusToEditor();
}

}  // namespace tb
