/*
 * Holds a private key as text and shows only whether there is one and the name belonging to it.
 * Loading from a file and clearing both end in SetPrivateKey, which stores the text, redraws the
 * state and tells the listener. ShowState derives the label, colour, hint and clear button from
 * the stored text, so it has to run after each change.
 */
#include "connsetup/ui/FrameSSHPrivateKey.h"

#include "app/MessageDialogs.h"
#include "foundation/ConstantStorage.h"
#include "foundation/Log.h"
#include "foundation/ServiceInterfaces.h"
#include "platform/ssh/SshKey.h"

#include <QtCore/QEvent>
#include <QtGui/QIcon>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

namespace tb {

namespace {

constexpr int kKeyFrameMinWidth = 280;
constexpr int kKeyFrameMinHeight = 25;

}  // namespace

TFrameSSHPrivateKey::TFrameSSHPrivateKey(QWidget* AParent) : TCustomBaseFrame(AParent)
{
    setObjectName(QStringLiteral("FrameSSHPrivateKey"));
    // The state texts must exist before ShowState runs at the end of the constructor, because it
    // looks them up here.
    FTexts = new TConstantStorage(this);
    FTexts->setObjectName(QStringLiteral("csFrameSSHPrivateKey"));
    FTexts->SetConstantList(
        {QStringLiteral("cvNotLoaded=Not Loaded"), QStringLiteral("cvLoaded=Loaded")});

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    FlPrivateKey = new QLabel(this);
    FlPrivateKey->setObjectName(QStringLiteral("lPrivateKey"));
    FlPrivateKey->setAlignment(Qt::AlignCenter);
    FlPrivateKey->setMinimumWidth(90);
    FlPrivateKey->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal, so eventFilter watches its mouse events instead.
    FlPrivateKey->installEventFilter(this);
    FbLoadPrivateKey = new QPushButton(QStringLiteral("Load Key From File"), this);
    FbLoadPrivateKey->setObjectName(QStringLiteral("bLoadPrivateKey"));
    FbLoadPrivateKey->setToolTip(QStringLiteral("Private key file for authentication"));
    FbClearKey = new QToolButton(this);
    FbClearKey->setObjectName(QStringLiteral("bClearKey"));
    FbClearKey->setIcon(QIcon::fromTheme(QStringLiteral("edit-clear")));
    FbClearKey->setText(QStringLiteral("Clear"));
    FbClearKey->setToolTip(QStringLiteral("Clear loaded key from settings"));
    row->addWidget(FlPrivateKey, 1);
    row->addWidget(FbLoadPrivateKey);
    row->addWidget(FbClearKey);
    connect(FbLoadPrivateKey, &QPushButton::clicked, this, [this] { LoadKeyFromFile(); });
    connect(FbClearKey, &QToolButton::clicked, this, [this] { ClearKey(); });
    ShowState();
}

TFrameSSHPrivateKey* TFrameSSHPrivateKey::CreateFrame(QObject* AOwner, QWidget* AParent)
{
    TFrameSSHPrivateKey* frame = nullptr;
    try {
        frame = CreateBaseFrame<TFrameSSHPrivateKey>(AOwner, AParent);
        if (AParent) {
            // Minimum sizes only grow: a parent with a minimum of 300 x 20 ends up with 300 x 25.
            AParent->setMinimumHeight(qMax(AParent->minimumHeight(), kKeyFrameMinHeight));
            AParent->setMinimumWidth(qMax(AParent->minimumWidth(), kKeyFrameMinWidth));
        }
    } catch (const std::exception& E) {
        if (const auto services = CommonUtilsMethods())
            services->ExceptionLog(E, QStringLiteral("TFrameSSHPrivateKey.CreateFrame()"));
    }
    return frame;
}

void TFrameSSHPrivateKey::SetPrivateKey(const QString& AValue)
{
    // Setting the same text again refreshes the display but does not run OnChange.
    if (AValue == FPrivateKey) {
        ShowState();
        return;
    }
    // The key is stored and shown before OnChange runs, so the listener already sees the new
    // value.
    FPrivateKey = AValue;
    ShowState();
    if (OnChange)
        OnChange(this);
}

void TFrameSSHPrivateKey::ShowState()
{
    FlPrivateKey->setToolTip(QString());
    // Text made of blanks alone counts as not loaded, although PrivateKey() still returns it
    // unchanged.
    const bool loaded = !FPrivateKey.trimmed().isEmpty();
    FlPrivateKey->setText(
        FTexts->CV(loaded ? QStringLiteral("cvLoaded") : QStringLiteral("cvNotLoaded")));
    // One thin border around the state, in the state's colour.
    FlPrivateKey->setStyleSheet(
        QStringLiteral("QLabel { color: %1; border: 1px solid palette(mid); "
                       "padding: 2px 6px; }")
            .arg(loaded ? QStringLiteral("#1a7f1a") : QStringLiteral("#c00000")));
    FbClearKey->setEnabled(loaded);
    if (loaded)
        FlPrivateKey->setToolTip(TSshKey::keyNameOf(FPrivateKey));
}

void TFrameSSHPrivateKey::LoadKeyFromFile()
{
    try {
        // The chooser works on a copy. The stored key is replaced only when the result is Loaded
        // and the text is not empty, so a cancelled choice changes nothing.
        QString key = FPrivateKey;
        if (SelectAndLoadPrivateKeyFromFile(key, KeyFileChooser, window()) == TKeyFileChoice::Loaded
            && !key.isEmpty())
            SetPrivateKey(key);
    } catch (const std::exception& E) {
        if (const auto services = CommonUtilsMethods())
            services->ExceptionLog(E, QStringLiteral("TFrameSSHPrivateKey.LoadKeyFromFile"));
    }
}

void TFrameSSHPrivateKey::ClearKey()
{
    // OnChange runs as well, provided a key was held before.
    if (ShowConfirmation())
        SetPrivateKey(QString());
}

bool TFrameSSHPrivateKey::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    // Returning true ends the handling of this release, so the label does not process it itself.
    // Other events go on to the base class.
    if (AWatched == FlPrivateKey && AEvent->type() == QEvent::MouseButtonRelease && isEnabled()) {
        LoadKeyFromFile();
        return true;
    }
    return TCustomBaseFrame::eventFilter(AWatched, AEvent);
}

}  // namespace tb
