/*
 * Holds a sign-in in a modal dialog while the user works in the browser. Execute opens the browser
 * and then blocks in the dialog's event loop; Close, called meanwhile, sets closed_ and accepts
 * the dialog, so Execute gives true, while Cancel leaves closed_ false. RegisterAuthWaitDialog has
 * to run before the first sign-in that needs them, as it supplies both the dialog factory and the
 * browser opener.
 */
#include "sources/ui/AuthWaitDialog.h"

#include "platform/curl/InternetUtils.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace tb {

QString TAuthWaitDialog::MessageText()
{
    return QStringLiteral(
        "A browser window has just been opened by Tillbay. Switch to that window, login to your "
        "account if necessary and provide all required permissions.\n\nThis dialog will "
        "automatically close once authorization is complete.");
}

TAuthWaitDialog::TAuthWaitDialog(QWidget* AParent) : QDialog(AParent)
{
    setObjectName(QStringLiteral("AuthWaitDialog"));
    setWindowTitle(CaptionText());
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(CaptionText(), this);
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    title->setFont(bold);
    layout->addWidget(title);
    auto* text = new QLabel(MessageText(), this);
    text->setObjectName(QStringLiteral("Message"));
    text->setWordWrap(true);
    layout->addWidget(text);
    auto* bar = new QProgressBar(this);
    bar->setRange(0, 0);  // marquee
    bar->setTextVisible(false);
    layout->addWidget(bar);
    auto* buttons = new QDialogButtonBox(this);
    FOpenBrowser =
        buttons->addButton(QStringLiteral("Open browser window"), QDialogButtonBox::ActionRole);
    FOpenBrowser->setObjectName(QStringLiteral("OpenBrowser"));
    FCancel = buttons->addButton(QDialogButtonBox::Cancel);
    FCancel->setObjectName(QStringLiteral("Cancel"));
    connect(FCancel, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(buttons);
    setMinimumWidth(460);
}

bool TAuthWaitDialogRunner::Execute(const std::function<void()>& AOpenBrowser)
{
    TAuthWaitDialog dialog(QApplication::activeWindow());
    dialog_ = &dialog;
    QObject::connect(dialog.OpenBrowserButton(), &QPushButton::clicked, &dialog,
        [AOpenBrowser] { AOpenBrowser(); });
    AOpenBrowser();
    // Close may have come while the browser was being opened; exec would then wait for a call that
    // has already passed.
    if (!closed_)
        dialog.exec();
    // The dialog lives on this stack frame, so a later Close must not find its address. closed_ is
    // not reset: one runner serves one wait.
    dialog_ = nullptr;
    return closed_;
}

void TAuthWaitDialogRunner::Close()
{
    closed_ = true;
    if (dialog_ != nullptr)
        dialog_->accept();
}

void RegisterAuthWaitDialog()
{
    SetAuthWaitDialogFactory([] { return std::make_unique<TAuthWaitDialogRunner>(); });
    SetBrowserOpener(&OpenURL);
}

}  // namespace tb
