#include "products/FrameHtmlEditorBrantle.h"

#include "foundation/ScopeGuard.h"
#include "model/SharedModelEditDataBase.h"
#include "platform/dataset/DataSet.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QVBoxLayout>

namespace tb {

TFrameHtmlEditorBrantle::TFrameHtmlEditorBrantle(
    QWidget* AParent, const QString& ADataField, TSharedModelEditDataBase& AModel)
    : TConnectionInfoFrame(AParent), FModel(&AModel), FDataField(ADataField)
{
    setObjectName(QStringLiteral("FrameHtmlEditor"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* caption = new QLabel(QStringLiteral("Description (HTML)"), this);
    caption->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(caption);
    FEditor = new QPlainTextEdit(this);
    FEditor->setObjectName(QStringLiteral("HtmlEditor"));
    FEditor->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    layout->addWidget(FEditor, 1);
    connect(FEditor, &QPlainTextEdit::textChanged, this, [this] { TextChanged(); });
    BeginEdit();
}

void TFrameHtmlEditorBrantle::BeginEdit()
{
    ++FLoading;
    const TScopeExit loaded([this] { --FLoading; });
    FModel->StartEditing(false);
    TDataSet& data = FModel->DataSet().Data();
    const bool hasRow = data.isOpen() && !data.isEmpty();
    const QString text = hasRow ? FModel->FieldValueAsString(FDataField) : QString();
    if (FEditor->toPlainText() != text)
        FEditor->setPlainText(text);
    FEditor->setReadOnly(!hasRow);
}

void TFrameHtmlEditorBrantle::TextChanged()
{
    if (FLoading > 0)
        return;
    TDataSet& data = FModel->DataSet().Data();
    if (!data.isOpen() || data.isEmpty())
        return;
    const QString text = FEditor->toPlainText();
    if (FModel->FieldValueAsString(FDataField) == text)
        return;
    FModel->SetFieldValue(FDataField, text);
    if (OnDataChangedByUser)
        OnDataChangedByUser(*this);
}

void TFrameHtmlEditorBrantle::SetFocusInEditor(bool)
{
    FEditor->setFocus();
}

}  // namespace tb
