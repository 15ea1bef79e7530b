/*
 * Shows a long message as HTML or as plain text, and hands web addresses to the desktop's browser.
 * The constructor builds one view according to the kind and leaves the other pointer null;
 * SetString picks the view by which pointer is set. ShowHTMLMessage and ShowTextMessage both
 * create the dialog, call Prepare and SetString, then run it, while ShowURLDialog uses no dialog.
 */
#include "app/HTMLMessageDialog.h"

#include "platform/widgets/GradientPanel.h"

#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTextBrowser>
#include <QtWidgets/QVBoxLayout>

namespace tb {

namespace {

// Renders what it is given and nothing more: no images, style sheets or
// pages are fetched (not even local files), and links are not followed.
class TOfflineBrowser : public QTextBrowser {
public:
    using QTextBrowser::QTextBrowser;
    // QTextBrowser would read local files here; the empty result leaves images and style sheets
    // named in the HTML unloaded.
    QVariant loadResource(int, const QUrl&) override { return {}; }
};

}  // namespace

TfmHTMLMessageDialog::TfmHTMLMessageDialog(QWidget* AOwner, TKind AKind)
    : TfmDialogBase(AOwner, QStringLiteral("Message"))
{
    setObjectName(QStringLiteral("fmHTMLMessageDialog"));
    resize(783, 576);
    SetFormDescription(QStringLiteral("Message"));
    auto* layout = new QVBoxLayout(ContentPanel());
    layout->setContentsMargins(8, 8, 8, 8);
    if (AKind == TKind::Html) {
        FBrowser = new TOfflineBrowser(ContentPanel());
        FBrowser->setObjectName(QStringLiteral("EmbeddedWB"));
        // With both settings off, a clicked link neither replaces the message nor opens outside.
        FBrowser->setOpenLinks(false);
        FBrowser->setOpenExternalLinks(false);
        FBrowser->setUndoRedoEnabled(false);
        layout->addWidget(FBrowser);
    } else {
        FTextMemo = new QPlainTextEdit(ContentPanel());
        FTextMemo->setObjectName(QStringLiteral("TextMemo"));
        FTextMemo->setReadOnly(true);
        FTextMemo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        FTextMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        layout->addWidget(FTextMemo);
    }
    // OK takes the place of Cancel, which is hidden.
    BitBtn2()->hide();
}

TfmHTMLMessageDialog* TfmHTMLMessageDialog::CreateTextDialog(QWidget* AOwner)
{
    return new TfmHTMLMessageDialog(AOwner, TKind::Text);
}

void TfmHTMLMessageDialog::SetString(const QString& AString)
{
    if (FBrowser)
        FBrowser->setHtml(AString);
    else if (FTextMemo)
        FTextMemo->setPlainText(AString);
}

void TfmHTMLMessageDialog::Prepare(const QString& ACaption, const QString& AHeaderDetails)
{
    if (!ACaption.trimmed().isEmpty())
        setWindowTitle(ACaption);
    // Comes after the title is set, because blank details fall back on it. With both arguments
    // blank, the header repeats the title the dialog already had.
    SetFormDescription(AHeaderDetails.trimmed().isEmpty() ? windowTitle() : AHeaderDetails);
}

void ShowHTMLMessage(const QString& AHtml, const QString& ACaption, const QString&,
    const QString& AHeaderLabelDetails, QWidget* AOwner)
{
    TfmHTMLMessageDialog dialog(AOwner);
    dialog.Prepare(ACaption, AHeaderLabelDetails);
    dialog.SetString(AHtml);
    dialog.ExecuteMod();
}

void ShowTextMessage(
    const QString& AText, const QString& ACaption, const QString& AHeader, QWidget* AOwner)
{
    // CreateTextDialog hands over a heap object; the pointer frees it on return, even if
    // ExecuteMod throws, instead of leaving it to the owner.
    std::unique_ptr<TfmHTMLMessageDialog> dialog(TfmHTMLMessageDialog::CreateTextDialog(AOwner));
    dialog->Prepare(ACaption, AHeader);
    dialog->SetString(AText);
    dialog->ExecuteMod();
}

bool ShowURLDialog(const QString& AUrl, const QString&, const QString&, QWidget*)
{
    const QUrl url(AUrl.trimmed());
    const QString scheme = url.scheme().toLower();
    if (AUrl.trimmed().isEmpty() || !url.isValid()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || url.host().isEmpty())
        return false;
    return QDesktopServices::openUrl(url);
}

}  // namespace tb
