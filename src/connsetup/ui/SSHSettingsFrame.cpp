/*
 * Builds the form for the SSH tunnel settings, ties its controls to named setting items and tests
 * the login with the values on the form. DeclareItems gives each value its key; SSHClientSettings
 * and SetSSHClientSettings read and write the form as one record, mostly through those keys.
 * Changes to the controls lead to RefreshEnable and ShowAuthType, which work out what is enabled
 * and visible from the controls' present state. The test button triggers an action that calls the
 * handler set by SetOnSSHVerificationEvent. SSHConnectionCheckEvent makes such a handler around
 * RunSSHConnectionCheck, which logs in on a worker thread while the GUI thread runs a local event
 * loop.
 */
#include "connsetup/ui/SSHSettingsFrame.h"

#include "app/MessageDialogs.h"
#include "connsetup/ui/FrameSSHPrivateKey.h"
#include "foundation/DataFolder.h"
#include "foundation/ScopeGuard.h"
#include "foundation/ServiceInterfaces.h"
#include "platform/ssh/SshSession.h"
#include "settings/ConnectionConversions.h"

#include <QtCore/QEventLoop>
#include <QtCore/QPointer>
#include <QtGui/QAction>
#include <QtGui/QIntValidator>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QVBoxLayout>

#include <thread>

namespace tb {

namespace {

constexpr int kSSHFrameHeight = 290;
// Ten seconds, used both as the text first shown and as the default of the SSHTimeOut item, so the
// two agree.
constexpr int kSSHDefaultWaitMs = 10000;

// Makes a field for whole numbers from 0 to ATop. The validator limits typing only: setText goes
// past it, and the field can be left empty, so whoever reads the text must allow for that.
QLineEdit* newNumberEdit(QWidget* AParent, const QString& AName, int ATop)
{
    auto* edit = new QLineEdit(AParent);
    edit->setObjectName(AName);
    edit->setValidator(new QIntValidator(0, ATop, edit));
    edit->setMaximumWidth(110);
    return edit;
}

QString changedHostKeyText(const TSSHCheckResult& AResult, const TSSHCheckTarget& ATarget)
{
    // An empty folder in the target means the user's data folder, and the message has to name the
    // known-hosts file there.
    const QString folder =
        ATarget.knownHostsFolder.isEmpty() ? GetUserDataDir(true) : ATarget.knownHostsFolder;
    // One arg call with four values fills all places in a single pass, so a percent sign inside a
    // host name or fingerprint is not taken for another place. %1, the host, appears twice.
    return QStringLiteral(
        "The host key of %1 has changed since the last connection, so the server's identity "
        "could not be verified, and the connection was refused.\n\n"
        "Stored key: %2\nKey offered now: %3\n\n"
        "If the server's key was changed on purpose, compare the new fingerprint with the one "
        "its administrator gives you, then remove the line of %1 from %4.")
        .arg(AResult.changedKeyHost, AResult.storedFingerprint, AResult.offeredFingerprint,
            TSshSession::knownHostsFile(folder));
}

}  // namespace

TSSHSettingsFrame::TSSHSettingsFrame(QWidget* AParent) : TSettingsKeysFrame(AParent)
{
    setObjectName(QStringLiteral("SSHSettingsFrame"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 4);
    root->setSpacing(4);
    FUseSSHcb = new QCheckBox(QStringLiteral("Use SSH"), this);
    FUseSSHcb->setObjectName(QStringLiteral("UseSSHcb"));
    root->addWidget(FUseSSHcb);

    // Every row except the Use SSH box lives in this widget, so that disabling it disables them
    // all at once.
    FlcgSSH = new QWidget(this);
    FlcgSSH->setObjectName(QStringLiteral("lcgSSH"));
    auto* column = new QVBoxLayout(FlcgSSH);
    column->setContentsMargins(18, 0, 0, 0);
    column->setSpacing(4);
    root->addWidget(FlcgSSH);

    FHostSameAsDBHostcb = new QCheckBox(QStringLiteral("Same as database host"), FlcgSSH);
    FHostSameAsDBHostcb->setObjectName(QStringLiteral("HostSameAsDBHostcb"));
    FHostSameAsDBHostcb->setChecked(true);
    column->addWidget(FHostSameAsDBHostcb);
    FSSHHostCB = NewHistoryCombo(FlcgSSH, QStringLiteral("SSHHostCB"));
    FliSSHHost =
        AddFrameRow(column, QStringLiteral("liSSHHost"), QStringLiteral("SSH Host"), FSSHHostCB);
    FSSHUserNameCB = NewHistoryCombo(FlcgSSH, QStringLiteral("SSHUserNameCB"));
    AddFrameRow(column, QStringLiteral("liSSHUser"), QStringLiteral("SSH user"), FSSHUserNameCB);

    // The common parent makes the two radio buttons exclusive: checking one unchecks the other.
    FrgAuthType = new QWidget(FlcgSSH);
    FrgAuthType->setObjectName(QStringLiteral("rgAuthType"));
    auto* choices = new QHBoxLayout(FrgAuthType);
    choices->setContentsMargins(0, 0, 0, 0);
    FrbPassword = new QRadioButton(QStringLiteral("Password"), FrgAuthType);
    FrbPassword->setObjectName(QStringLiteral("rbPassword"));
    FrbPrivateKey = new QRadioButton(QStringLiteral("Private key"), FrgAuthType);
    FrbPrivateKey->setObjectName(QStringLiteral("rbPrivateKey"));
    FrbPassword->setChecked(true);
    choices->addWidget(FrbPassword);
    choices->addWidget(FrbPrivateKey);
    choices->addStretch(1);
    FliAuthType = AddFrameRow(
        column, QStringLiteral("liAuthType"), QStringLiteral("Authentication by"), FrgAuthType);

    FSSHPasswordEdt = NewPasswordEdit(FlcgSSH, QStringLiteral("SSHPasswordEdt"));
    FPasswordReveal = new TPasswordRevealGesture(FSSHPasswordEdt);
    FliSSHPassword = AddFrameRow(
        column, QStringLiteral("liSSHPassword"), QStringLiteral("SSH password"), FSSHPasswordEdt);
    FpPrivateKeyFrame = new QWidget(FlcgSSH);
    FpPrivateKeyFrame->setObjectName(QStringLiteral("pPrivateKeyFrame"));
    FliPrivateKey = AddFrameRow(
        column, QStringLiteral("liPrivateKey"), QStringLiteral("Private key"), FpPrivateKeyFrame);
    FPrivateKeyFrame = TFrameSSHPrivateKey::CreateFrame(this, FpPrivateKeyFrame);

    FLocalTunnelPortEdt = newNumberEdit(FlcgSSH, QStringLiteral("LocalTunnelPortEdt"), 65535);
    FLocalTunnelPortEdt->setText(QString::number(SSHLocalTunnelDefaultPort));
    AddFrameRow(column, QStringLiteral("liLocalTunnelPort"), QStringLiteral("Local port"),
        FLocalTunnelPortEdt);
    FRemoteTunnelPortEdt = newNumberEdit(FlcgSSH, QStringLiteral("RemoteTunnelPortEdt"), 65535);
    FRemoteTunnelPortEdt->setText(QString::number(SSHDefaultPort));
    AddFrameRow(column, QStringLiteral("liRemoteTunnelPort"), QStringLiteral("Remote port"),
        FRemoteTunnelPortEdt);
    // The upper limit, 999999999, still fits the int that the validator works with.
    FSSHTimeoutEdt = newNumberEdit(FlcgSSH, QStringLiteral("SSHTimeoutEdt"), 999999999);
    FSSHTimeoutEdt->setText(QString::number(kSSHDefaultWaitMs));
    AddFrameRow(column, QStringLiteral("liSSHTimeout"), QStringLiteral("SSH wait time (ms)"),
        FSSHTimeoutEdt);

    FacTestConnection = new QAction(QStringLiteral("Test SSH Connection"), this);
    FacTestConnection->setObjectName(QStringLiteral("acTestConnection"));
    FliTestConnection = new QWidget(FlcgSSH);
    FliTestConnection->setObjectName(QStringLiteral("liTestConnection"));
    auto* testRow = new QHBoxLayout(FliTestConnection);
    testRow->setContentsMargins(0, 0, 0, 0);
    FbTestConnection = new QPushButton(FacTestConnection->text(), FliTestConnection);
    FbTestConnection->setObjectName(QStringLiteral("bTestConnection"));
    testRow->addStretch(1);
    testRow->addWidget(FbTestConnection);
    column->addWidget(FliTestConnection);
    root->addStretch(1);

    // The button is the action's face: it follows its text, state and visibility.
    connect(FacTestConnection, &QAction::changed, this, [this] {
        FbTestConnection->setText(FacTestConnection->text());
        FbTestConnection->setEnabled(FacTestConnection->isEnabled());
        FliTestConnection->setVisible(FacTestConnection->isVisible());
    });
    connect(FbTestConnection, &QPushButton::clicked, FacTestConnection, &QAction::trigger);
    // Qt does not expect exceptions to leave a slot, so a failing handler is caught here and
    // logged when the common services are there.
    connect(FacTestConnection, &QAction::triggered, this, [this] {
        try {
            if (FOnSSHVerification)
                FOnSSHVerification(this);
        } catch (const std::exception& E) {
            if (const auto services = CommonUtilsMethods())
                services->ExceptionLog(
                    E, QStringLiteral("TSSHSettingsFrame.acTestConnectionExecute"));
        }
    });
    connect(FUseSSHcb, &QCheckBox::toggled, this, [this] { RefreshEnable(); });
    connect(FHostSameAsDBHostcb, &QCheckBox::toggled, this, [this] { RefreshEnable(); });
    connect(FSSHHostCB, &QComboBox::editTextChanged, this, [this] { RefreshEnable(); });
    connect(FSSHUserNameCB, &QComboBox::editTextChanged, this, [this] { RefreshEnable(); });
    // Watching one button is enough: as the two are exclusive, each change of the choice toggles
    // this one too.
    connect(FrbPassword, &QRadioButton::toggled, this, [this] { ShowAuthType(); });

    // Needs the controls and the private key frame made above, since the items refer to them.
    DeclareItems();
    FacTestConnection->setVisible(false);
    FliTestConnection->setVisible(false);
    // Only the row is hidden. The radio buttons still hold the choice: SetAuthType checks one of
    // them, and the signal swaps the password and key rows.
    FliAuthType->setVisible(false);
    // Called by hand, as are the enabled states below, because the boxes and buttons got their
    // first values before the signals were connected.
    ShowAuthType();
    RefreshEnable();
}

// Gives null when the frame itself could not be made. The error is logged rather than thrown, so
// callers have to test the result.
TSSHSettingsFrame* TSSHSettingsFrame::CreateFrame(QWidget* AParent, TSSHFrameMode AMode)
{
    TSSHSettingsFrame* frame = nullptr;
    try {
        frame = CreateBaseFrame<TSSHSettingsFrame>(AParent);
        frame->FFrameMode = AMode;
        frame->resize(frame->width(), kSSHFrameHeight);
        frame->FrbPassword->setChecked(true);
        // The test shows once a window hands the frame its check.
        frame->SetOnSSHVerificationEvent({});
        frame->FliAuthType->setVisible(false);
    } catch (const std::exception& E) {
        if (const auto services = CommonUtilsMethods())
            services->ExceptionLog(E, QStringLiteral("TSSHSettingsFrame.CreateFrame()"));
    }
    return frame;
}

void TSSHSettingsFrame::DeclareItems()
{
    // Two keys share this combo box: one for the list of earlier entries, one for the current
    // text. The host combo box below is declared the same way.
    FItems.AddHistory(QStringLiteral("SSHUserList"), FSSHUserNameCB);
    FItems.AddCombo(QStringLiteral("SSHUser"), FSSHUserNameCB);
    FItems.AddLineEdit(QStringLiteral("SSHPassword"), FSSHPasswordEdt, true);
    // The defaults of the three number items are the values the constructor puts into the fields.
    FItems.AddIntegerEdit(
        QStringLiteral("LocalTunnelPort"), FLocalTunnelPortEdt, SSHLocalTunnelDefaultPort);
    FItems.AddIntegerEdit(QStringLiteral("RemoteTunnelPort"), FRemoteTunnelPortEdt, SSHDefaultPort);
    FItems.AddIntegerEdit(QStringLiteral("SSHTimeOut"), FSSHTimeoutEdt, kSSHDefaultWaitMs);
    FItems.AddCheckBox(QStringLiteral("UseSSH"), FUseSSHcb);
    FItems.AddCombo(QStringLiteral("SSHHost"), FSSHHostCB);
    FItems.AddHistory(QStringLiteral("SSHHostList"), FSSHHostCB);
    FItems.AddCheckBox(QStringLiteral("SSHHostSameAsDBHost"), FHostSameAsDBHostcb);
    FItems.AddText(
        QStringLiteral("SSHAuthType"), [this] { return AuthTypeText(); },
        [this](const QString& AValue) { SetAuthType(AValue); });
    FItems.AddText(
        QStringLiteral("SSHPrivateKey"), [this] { return FPrivateKeyFrame->PrivateKey(); },
        [this](const QString& AValue) { FPrivateKeyFrame->SetPrivateKey(AValue); }, true);
    // The older key of the SSH port: only a port other than the usual one
    // replaces what the remote-port field holds.
    FItems.AddInteger(
        QStringLiteral("SSHPort"), [this] { return FRemoteTunnelPortEdt->text(); },
        [this](const QString& AValue) {
            // A stored SSHPort of 2222 overwrites the field, while the usual port leaves it alone,
            // so a port already set from RemoteTunnelPort survives. The getter above reads that
            // same field, so both keys give the same number.
            if (TSettingsFrameItems::NumberOr(AValue, SSHDefaultPort) != SSHDefaultPort)
                FRemoteTunnelPortEdt->setText(AValue);
        },
        SSHDefaultPort);
    // Has no control behind it: the key reads as false and a value set to it is dropped.
    FItems.AddHiddenBoolean(
        QStringLiteral("UseSSHForFTP"), [] { return false; }, [](bool) {});
}

QString TSSHSettingsFrame::AuthTypeText() const
{
    return AuthTypeToStr(
        FrbPrivateKey->isChecked() ? TAuthType::atByKeyFile : TAuthType::atByPassword);
}

// Text that StrToAuthType does not turn into atByKeyFile selects the password.
void TSSHSettingsFrame::SetAuthType(const QString& AText)
{
    if (StrToAuthType(AText) == TAuthType::atByKeyFile)
        FrbPrivateKey->setChecked(true);
    else
        FrbPassword->setChecked(true);
}

// Shows exactly one of the two rows. The hidden one keeps its content, so switching back and forth
// loses nothing, and SSHClientSettings returns both the password and the key whichever is in use.
void TSSHSettingsFrame::ShowAuthType()
{
    // One layout pass for both rows, so that the frame does not jump.
    setUpdatesEnabled(false);
    const bool byPassword = FrbPassword->isChecked();
    FliSSHPassword->setVisible(byPassword);
    FliPrivateKey->setVisible(!byPassword);
    setUpdatesEnabled(true);
}

// Works everything out anew from the controls, so it can be called after any change and in any
// order. For example, with Use SSH on, a user name typed and the host blank, the test is disabled;
// ticking "Same as database host" enables it. Names made of spaces count as blank.
void TSSHSettingsFrame::RefreshEnable()
{
    FlcgSSH->setEnabled(FUseSSHcb->isChecked());
    // While Use SSH is off the host row stays unusable whatever is set here, because Qt keeps the
    // children of a disabled widget disabled.
    FliSSHHost->setEnabled(!FHostSameAsDBHostcb->isChecked());
    FacTestConnection->setEnabled(FUseSSHcb->isChecked()
        && !ComboText(FSSHUserNameCB).trimmed().isEmpty()
        && (FHostSameAsDBHostcb->isChecked() || !ComboText(FSSHHostCB).trimmed().isEmpty()));
}

// An empty AEvent takes the handler away and hides the test; any other shows it.
void TSSHSettingsFrame::SetOnSSHVerificationEvent(TSSHVerificationEvent AEvent)
{
    FOnSSHVerification = std::move(AEvent);
    // Asks the member, because AEvent has been moved from.
    const bool shown = static_cast<bool>(FOnSSHVerification);
    FacTestConnection->setVisible(shown);
    FliTestConnection->setVisible(shown);
    RefreshEnable();
}

TSSHClientSettings TSSHSettingsFrame::SSHClientSettings() const
{
    TSSHClientSettings s;
    // Comes first, so that a field not filled below keeps its default.
    s.SetDefaultValue();
    s.Using = GetBooleanItems(QStringLiteral("UseSSH"));
    s.HostSameAsDBHost = GetBooleanItems(QStringLiteral("SSHHostSameAsDBHost"));
    s.Host = GetItems(QStringLiteral("SSHHost"));
    s.Port = GetIntegerItems(QStringLiteral("RemoteTunnelPort"));
    s.Username = GetItems(QStringLiteral("SSHUser"));
    s.AuthType = StrToAuthType(GetItems(QStringLiteral("SSHAuthType")));
    s.Password = GetItems(QStringLiteral("SSHPassword"));
    s.PrivateKey = FPrivateKeyFrame->PrivateKey();
    s.LocalPort = GetIntegerItems(QStringLiteral("LocalTunnelPort"));
    s.RemovePort = GetIntegerItems(QStringLiteral("RemoteTunnelPort"));
    s.WaitTime = GetIntegerItems(QStringLiteral("SSHTimeOut"));
    return s;
}

// The form has one remote-port field for both Port and RemovePort, so a record in which they
// differ does not survive a round trip: Port 22 with RemovePort 2222 reads back as 2222 in both.
void TSSHSettingsFrame::SetSSHClientSettings(const TSSHClientSettings& AValue)
{
    SetBooleanItems(QStringLiteral("UseSSH"), AValue.Using);
    SetBooleanItems(QStringLiteral("SSHHostSameAsDBHost"), AValue.HostSameAsDBHost);
    SetItems(QStringLiteral("SSHHost"), AValue.Host);
    SetIntegerItems(QStringLiteral("RemoteTunnelPort"), AValue.Port);
    SetItems(QStringLiteral("SSHUser"), AValue.Username);
    SetItems(QStringLiteral("SSHAuthType"), AuthTypeToStr(AValue.AuthType));
    SetItems(QStringLiteral("SSHPassword"), AValue.Password);
    FPrivateKeyFrame->SetPrivateKey(AValue.PrivateKey);
    SetIntegerItems(QStringLiteral("LocalTunnelPort"), AValue.LocalPort);
    // The remote end of the tunnel is the SSH port: the later value wins.
    SetIntegerItems(QStringLiteral("RemoteTunnelPort"), AValue.RemovePort);
    SetIntegerItems(QStringLiteral("SSHTimeOut"), AValue.WaitTime);
}

// --------------------------------------------------------------- the check

TSSHCheckResult RunSSHConnectionCheck(TSSHSettingsFrame& AFrame, const TSSHCheckTarget& ATarget)
{
    // Read before the worker starts, because widgets may be used on the GUI thread only; the
    // worker gets this copy.
    const TSSHClientSettings settings = AFrame.SSHClientSettings();
    // The event loop below can run code that destroys the frame. The pointer turns null then, so
    // after the loop the frame is reached through it and not through AFrame.
    QPointer<TSSHSettingsFrame> frame = &AFrame;
    TSSHCheckResult result;
    {
        // Keeps a second check from being started while this one runs.
        AFrame.acTestConnection()->setEnabled(false);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Declared before the loop and the worker, so it runs after them at the end of the block,
        // also when starting the thread throws. The block ends before the messages, so they appear
        // with the normal cursor.
        const TScopeExit restore([&] {
            QApplication::restoreOverrideCursor();
            if (frame)
                frame->RefreshEnable();
        });
        // The login may wait for the server for seconds: a worker does it,
        // and the window keeps painting meanwhile, taking no input.
        QEventLoop loop;
        // Capturing by reference works because join keeps this block, and with it the loop, the
        // settings and the result, alive until the worker has ended.
        std::thread worker([&] {
            result = CheckSSHConnection(settings, ATarget);
            // Queued, so that quit runs on the GUI thread. If the login ends before exec has
            // started, the call waits in the queue and ends the loop then; a direct quit would be
            // lost and the loop would keep running.
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        // Nearly immediate, as the worker has nothing left to do after posting quit. It makes the
        // result ready to read here, and a std::thread destroyed without being joined would end
        // the program.
        worker.join();
    }
    // A changed host key is also a failed connection, so it is told apart before the general error
    // and gets the text with both fingerprints.
    if (result.connected)
        ShowMessageInformation(result.message);
    else if (!result.changedKeyHost.isEmpty())
        ShowMessageError(changedHostKeyText(result, ATarget));
    else
        ShowMessageError(result.message);
    return result;
}

TSSHSettingsFrame::TSSHVerificationEvent SSHConnectionCheckEvent(
    std::function<TSSHCheckTarget()> ATarget)
{
    // ATarget is called at each test, not when the handler is made, so it can give the values of
    // that moment. Without it a default TSSHCheckTarget is used. The result is dropped, since the
    // check has already shown it to the user.
    return [ATarget = std::move(ATarget)](TSSHSettingsFrame* ASender) {
        if (ASender)
            RunSSHConnectionCheck(*ASender, ATarget ? ATarget() : TSSHCheckTarget{});
    };
}

}  // namespace tb
