/*
 * Shows and stores the user's choice on usage statistics. TFrameFeedback holds a single check box
 * and exposes it under one settings key, as text for a settings object and as a Boolean for code.
 * TfmUsageStatistics wraps that page, loads the stored consent in Initialize and writes it back in
 * Finalize. AskUsageStatisticsConsent puts the same question in a message box and stores the
 * answer when the box finishes.
 */
#include "app/FrameFeedback.h"

#include "app/AnalyticTracker.h"
#include "app/KqHintPanel.h"
#include "app/MessageDialogEx.h"
#include "foundation/FormatConverter.h"
#include "foundation/Log.h"
#include "foundation/ServiceInterfaces.h"
#include "platform/widgets/GradientPanel.h"
#include "settings/ManagerSettings.h"
#include "settings/SettingsText.h"

#include <QtCore/QTimer>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QVBoxLayout>

namespace tb {

namespace {

const QString kStatisticEnabled = QStringLiteral("Statistic_Enabled");

const QString kUsageStatisticsQuestion = QStringLiteral(
    "May the program send anonymous usage statistics, to help us make this software better?\n\n"
    "We collect and analyze this information to better understand the usage of the software, "
    "so that we can continue to develop a better product that meets your needs. Nothing is "
    "sent unless you agree. You can change your choice at any time under Help, "
    "\"Anonymous Usage Statistics...\".");

}  // namespace

TFrameFeedback::TFrameFeedback(QWidget* AParent) : TCustomBaseFrame(AParent)
{
    setObjectName(QStringLiteral("FrameFeedback"));
    resize(539, 387);
    setMinimumSize(400, 190);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    auto* group = new QGroupBox(QStringLiteral("Anonymous Usage Statistics"), this);
    group->setObjectName(QStringLiteral("lcgAnonymousUsageStatistics"));
    auto* rows = new QVBoxLayout(group);
    FcbS3Service = new QCheckBox(
        QStringLiteral(
            "Help us make this software better by collecting anonymous usage statistics"),
        group);
    FcbS3Service->setObjectName(QStringLiteral("cbS3Service"));
    // Only the state of a fresh page; the dialog replaces it with the stored consent in
    // Initialize.
    FcbS3Service->setChecked(true);
    FHint = new TKqHintPanel(group);
    FHint->setObjectName(QStringLiteral("KqHintPanel1"));
    FHint->setFixedHeight(80);
    FHint->SetLabelText(
        QStringLiteral("We collect and analyze this information to better understand the usage of "
                       "the software, so that we can continue to develop a better product that "
                       "meets your needs.")
        + QStringLiteral("<br>"));
    rows->addWidget(FcbS3Service);
    rows->addWidget(FHint);
    rows->addStretch(1);
    layout->addWidget(group);
}

// Returns null when the frame can't be made. If only the size calculation throws, the frame
// already exists and is still returned, with the error logged.
TFrameFeedback* TFrameFeedback::CreateFrame(QWidget* AParent)
{
    TFrameFeedback* frame = nullptr;
    try {
        frame = CreateBaseFrame<TFrameFeedback>(AParent);
        frame->CalculateParentSize();
        // The switch stays usable: the page is where the user says no.
    } catch (const std::exception& E) {
        if (const auto services = CommonUtilsMethods())
            services->ExceptionLog(E, QStringLiteral("TFrameFeedback.CreateFrame()"));
    }
    return frame;
}

QStringList TFrameFeedback::GetConstArray()
{
    return {kStatisticEnabled};
}

// The accessors capture this frame, so it must live as long as the settings object may call them.
void TFrameFeedback::AddControlsToConfigList(TCustomManagerSettings& AManagerSettings)
{
    AManagerSettings.AddControlsProperty([this](const QString& AIndex) { return GetItems(AIndex); },
        [this](const QString& AIndex, const QString& AValue) { SetItems(AIndex, AValue); },
        GetConstArray());
}

// Surrounding blanks and case are ignored: " statistic_enabled " passes, while another key throws.
// Both the text and the Boolean accessors come through here, so a wrong key can't silently read or
// change the box.
void TFrameFeedback::CheckKey(const QString& index) const
{
    if (index.trimmed().compare(kStatisticEnabled, Qt::CaseInsensitive) != 0)
        throw EConvertError(QStringLiteral("not found boolean item ") + index);
}

QString TFrameFeedback::GetItems(const QString& index) const
{
    return GetBooleanItems(index) ? QStringLiteral("-1") : QStringLiteral("0");
}

// The key is checked before the value, and the box is changed only after the text has been
// converted, so a throw leaves the tick as it was.
void TFrameFeedback::SetItems(const QString& index, const QString& Value)
{
    CheckKey(index);
    bool value = false;
    if (!TryTextToBool(Value.trimmed(), value))
        throw EConvertError(QStringLiteral("'%1' is not a valid boolean value").arg(Value));
    SetBooleanItems(index, value);
}

bool TFrameFeedback::GetBooleanItems(const QString& index) const
{
    CheckKey(index);
    return FcbS3Service->isChecked();
}

void TFrameFeedback::SetBooleanItems(const QString& index, bool Value)
{
    CheckKey(index);
    FcbS3Service->setChecked(Value);
}

// ---------------------------------------------------------------- dialog

TfmUsageStatistics::TfmUsageStatistics(QWidget* AOwner)
    : TfmDialogBase(AOwner, QStringLiteral("Anonymous Usage Statistics"))
{
    setObjectName(QStringLiteral("fmUsageStatistics"));
    SetFormDescription(QStringLiteral("Choose whether the program may send anonymous usage "
                                      "statistics"));
    auto* layout = new QVBoxLayout(ContentPanel());
    layout->setContentsMargins(4, 4, 4, 4);
    // Parented to the content panel, which deletes it along with the dialog; FFrame is a plain
    // pointer without ownership.
    FFrame = new TFrameFeedback(ContentPanel());
    layout->addWidget(FFrame);
    resize(560, 300);
}

bool TfmUsageStatistics::Initialize()
{
    // What is in force: ticked only when the user has said yes.
    FFrame->SetBooleanItems(kStatisticEnabled, UsageStatisticsConsent());
    return true;
}

bool TfmUsageStatistics::Finalize()
{
    // Confirming the dialog is an answer, either way.
    SetUsageStatisticsConsent(FFrame->GetBooleanItems(kStatisticEnabled));
    return true;
}

// ---------------------------------------------------------------- question

TKqMessageDialog* AskUsageStatisticsConsent(QWidget* AParent, int AAnswerAfterMs)
{
    // A stored answer, Yes or No, ends it here, so callers must expect null.
    if (UsageStatisticsAsked())
        return nullptr;
    WriteLog(QStringLiteral("Asking whether to send anonymous usage statistics"),
        QStringLiteral("Usage statistics"));
    // Not modal to the program: the start goes on, and closing the main
    // window takes the question with it (no answer: asked again next time).
    auto* box = CreateMessageDialogEx(kUsageStatisticsQuestion, TMsgDlgType::mtConfirmation,
        {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, TMsgDlgBtn::mbNo)
                    .release();
    box->setObjectName(QStringLiteral("UsageStatisticsQuestion"));
    // The flags are passed along because setParent with a parent alone would clear the window
    // flags and embed the box in AParent as a plain child widget.
    box->setParent(AParent, box->windowFlags());
    box->setWindowTitle(QStringLiteral("Anonymous Usage Statistics"));
    // Escape counts as a real No, which is stored, so the question does not come back.
    box->EscapeResult = mrNo;
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Stores only a Yes or a No; with any other result the question stays open for the next call.
    QObject::connect(box, &QDialog::finished, box, [](int AResult) {
        if (AResult == mrYes || AResult == mrNo)
            SetUsageStatisticsConsent(AResult == mrYes);
    });
    // The box is the timer's context object, so nothing fires once it has been deleted. done()
    // emits finished, so the timed No is stored in the same way as a click.
    if (AAnswerAfterMs > 0)
        QTimer::singleShot(AAnswerAfterMs, box, [box] { box->done(mrNo); });
    // open() returns at once, so the caller gets a box that is still waiting. The pointer is valid
    // only until the box closes and deletes itself.
    box->open();
    return box;
}

}  // namespace tb
