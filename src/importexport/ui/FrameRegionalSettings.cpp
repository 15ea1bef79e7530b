#include "importexport/ui/FrameRegionalSettings.h"

#include "app/UiServices.h"
#include "foundation/LogFacade.h"
#include "importexport/RegionalDataConverter.h"
#include "settings/IniFile.h"

#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace tb {

namespace {

// The edits in member order; their names are also their storage keys.
const std::array<const char*, 8> kRegionalEditNames = {"DateShortTE", "DateLongTE", "TimeShortTE",
    "TimeLongTE", "DecimalSepTE", "ThousandSepTE", "DateSepTE", "TimeSepTE"};
const std::array<const char*, 8> kRegionalEditCaptions = {
    "Short date", "Long date", "Short time", "Long time", "Decimal", "Thousand", "Date", "Time"};
constexpr int kFirstSeparator = 4;
constexpr int kThousandEdit = 5;

QString regionalKey(int AIndex)
{
    return QLatin1String(kRegionalEditNames[size_t(AIndex)]);
}

QChar& separatorMember(TFormatSettings& AFormatSettings, int AIndex)
{
    switch (AIndex) {
    case 4:
        return AFormatSettings.DecimalSeparator;
    case 5:
        return AFormatSettings.ThousandSeparator;
    case 6:
        return AFormatSettings.DateSeparator;
    default:
        return AFormatSettings.TimeSeparator;
    }
}

QString& formatMember(TFormatSettings& AFormatSettings, int AIndex)
{
    switch (AIndex) {
    case 0:
        return AFormatSettings.ShortDateFormat;
    case 1:
        return AFormatSettings.LongDateFormat;
    case 2:
        return AFormatSettings.ShortTimeFormat;
    default:
        return AFormatSettings.LongTimeFormat;
    }
}

// Ini files lose blanks around a value when they are read again; a value
// with such blanks (a thousand separator of one blank) is kept in double
// quotes, which a read takes off again.
QString quotedIniValue(const QString& AValue)
{
    return !AValue.isEmpty() && (AValue.front().isSpace() || AValue.back().isSpace())
        ? QLatin1Char('"') + AValue + QLatin1Char('"')
        : AValue;
}

QString unquotedIniValue(const QString& AValue)
{
    return AValue.size() >= 2 && AValue.front() == u'"' && AValue.back() == u'"'
        ? AValue.mid(1, AValue.size() - 2)
        : AValue;
}

QString listValue(const QStringList& AList, const QString& AName)
{
    const QString prefix = AName + QLatin1Char('=');
    for (const QString& line : AList)
        if (line.startsWith(prefix, Qt::CaseInsensitive))
            return line.mid(prefix.size());
    return QString();
}

void setListValue(QStringList& AList, const QString& AName, const QString& AValue)
{
    const QString prefix = AName + QLatin1Char('=');
    for (QString& line : AList)
        if (line.startsWith(prefix, Qt::CaseInsensitive)) {
            line = prefix + AValue;
            return;
        }
    AList.append(prefix + AValue);
}

}  // namespace

TFrameRegionalSettings::TFrameRegionalSettings(QWidget* AParent) : TCustomBaseFrame(AParent)
{
    setObjectName(QStringLiteral("FrameRegionalSettings"));
    auto* root = new QVBoxLayout(this);
    auto* note = new QLabel(
        QStringLiteral("These formats affect import and export of date values and numbers. In most "
                       "cases you can just leave these settings as they are. If you see errors on "
                       "Import Preview step - return here and try to change settings."),
        this);
    note->setWordWrap(true);
    root->addWidget(note);
    auto* groups = new QHBoxLayout;
    root->addLayout(groups);
    auto* dates = new QGroupBox(QStringLiteral("Date && Time Formats"), this);
    auto* separators = new QGroupBox(QStringLiteral("Separators"), this);
    auto* datesForm = new QFormLayout(dates);
    auto* separatorsForm = new QFormLayout(separators);
    groups->addWidget(dates, 2);
    groups->addWidget(separators, 1);
    for (int i = 0; i < 8; ++i) {
        auto* edit = new QLineEdit(i < kFirstSeparator ? dates : separators);
        edit->setObjectName(regionalKey(i));
        FEdits[size_t(i)] = edit;
        (i < kFirstSeparator ? datesForm : separatorsForm)
            ->addRow(QLatin1String(kRegionalEditCaptions[size_t(i)]), edit);
        connect(edit, &QLineEdit::textChanged, this, [this] { FillUserFormatSettings(); });
    }
    FDefault = new QPushButton(QStringLiteral("Set Default"), this);
    FDefault->setObjectName(QStringLiteral("bbDefault"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(FDefault);
    root->addLayout(buttons);
    root->addStretch();
    connect(FDefault, &QPushButton::clicked, this, [this] { SetDefaultFormats(true); });

    StoreSystemFormats();
    SetDefaultFormats(true);
    // The user record is filled from the start, not first when a caller
    // remembers to: an empty record reads "1234,50" as 123450.
    FillUserFormatSettings();
}

TFrameRegionalSettings::~TFrameRegionalSettings()
{
    RestoreSystemFormats();
}

TFrameRegionalSettings* TFrameRegionalSettings::CreateFrame(QWidget* AParent)
{
    return CreateBaseFrame<TFrameRegionalSettings>(AParent);
}

std::array<QString, 8> TFrameRegionalSettings::MemberTexts(const TFormatSettings& AFormatSettings)
{
    TFormatSettings fs = AFormatSettings;
    std::array<QString, 8> texts;
    for (int i = 0; i < kFirstSeparator; ++i)
        texts[size_t(i)] = formatMember(fs, i);
    for (int i = kFirstSeparator; i < 8; ++i) {
        const QChar c = separatorMember(fs, i);
        texts[size_t(i)] = c.isNull() ? QString() : QString(c);
    }
    return texts;
}

TFormatSettings TFrameRegionalSettings::FormatSettings() const
{
    TFormatSettings fs = GetUserFormatSettings();
    for (int i = 0; i < 8; ++i) {
        const QString text = FEdits[size_t(i)]->text();
        if (text.isEmpty())
            continue;
        if (i < kFirstSeparator)
            formatMember(fs, i) = text;
        else
            separatorMember(fs, i) = text.at(0);
    }
    return fs;
}

void TFrameRegionalSettings::SetFormatSettings(const TFormatSettings& AValue)
{
    const auto texts = MemberTexts(AValue);
    for (int i = 0; i < 8; ++i)
        SetEditText(i, texts[size_t(i)]);
}

void TFrameRegionalSettings::SetEditText(int AIndex, const QString& AText)
{
    FEdits[size_t(AIndex)]->setText(AText);
}

void TFrameRegionalSettings::SetDefaultFormats(bool AForced)
{
    const auto texts = MemberTexts(RegionalDefaultFormatSettings());
    for (int i = 0; i < 8; ++i) {
        const QString current = FEdits[size_t(i)]->text();
        const bool empty = i == kThousandEdit ? current.isEmpty() : current.trimmed().isEmpty();
        if (AForced || empty)
            SetEditText(i, texts[size_t(i)]);
    }
}

bool TFrameRegionalSettings::CheckFrameSettings()
{
    // Separators first, then the formats, as the user reads the question.
    static constexpr std::array<int, 8> order = {4, 5, 6, 7, 0, 1, 2, 3};
    for (int i : order)
        if (FEdits[size_t(i)]->text().isEmpty()) {
            if (!UiServicesOf(this).Questions().ConfirmEmptyFormats())
                return false;
            SetFormatSettings(FormatSettings());
            return true;
        }
    return true;
}

void TFrameRegionalSettings::SetUserFormats()
{
    TFormatSettings& process = ProcessFormatSettings();
    for (int i = kFirstSeparator; i < 8; ++i) {
        const QString text = FEdits[size_t(i)]->text();
        if (!text.isEmpty())
            separatorMember(process, i) = text.at(0);
    }
    for (int i = 0; i < kFirstSeparator; ++i)
        formatMember(process, i) = FEdits[size_t(i)]->text();
}

void TFrameRegionalSettings::FillUserFormatSettings()
{
    RegionalUserFormatSettings() = FormatSettings();
}

void TFrameRegionalSettings::StoreSystemFormats()
{
    const TFormatSettings snapshot = FormatSettings();
    TFormatSettings& defaults = RegionalDefaultFormatSettings();
    TFormatSettings source = snapshot;
    for (int i = 0; i < kFirstSeparator; ++i)
        formatMember(defaults, i) = formatMember(source, i);
    for (int i = kFirstSeparator; i < 8; ++i)
        separatorMember(defaults, i) = separatorMember(source, i);
}

void TFrameRegionalSettings::RestoreSystemFormats()
{
    TFormatSettings defaults = RegionalDefaultFormatSettings();
    TFormatSettings& process = ProcessFormatSettings();
    for (int i = 0; i < kFirstSeparator; ++i)
        formatMember(process, i) = formatMember(defaults, i);
    for (int i = kFirstSeparator; i < 8; ++i)
        separatorMember(process, i) = separatorMember(defaults, i);
}

void TFrameRegionalSettings::SaveSettingsToIni(TTbIniFile* AIniFile)
{
    if (AIniFile == nullptr)
        return;
    try {
        for (int i = 0; i < 8; ++i)
            AIniFile->WriteString(QStringLiteral("FormatsSeparators"), regionalKey(i),
                quotedIniValue(FEdits[size_t(i)]->text()));
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFrameRegionalSettings.SaveSettingsToIni"));
    }
}

void TFrameRegionalSettings::LoadSettingsFromIni(TTbIniFile* AIniFile)
{
    if (AIniFile == nullptr)
        return;
    try {
        const auto defaults = MemberTexts(FormatSettings());
        for (int i = 0; i < 8; ++i)
            SetEditText(i,
                unquotedIniValue(AIniFile->ReadString(QStringLiteral("FormatsSeparators"),
                    regionalKey(i), quotedIniValue(defaults[size_t(i)]))));
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFrameRegionalSettings.LoadSettingsFromIni"));
    }
}

void TFrameRegionalSettings::AddFrameSettingsToStringList(TTbIniFile* AIniFile)
{
    if (AIniFile == nullptr)
        return;
    try {
        for (int i = 0; i < 8; ++i)
            AIniFile->WriteString(
                objectName(), regionalKey(i), quotedIniValue(FEdits[size_t(i)]->text()));
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFrameRegionalSettings.AddFrameSettingsToStringList_Ini"));
    }
}

void TFrameRegionalSettings::RestoreFrameSettingsFromStringList(TTbIniFile* AIniFile)
{
    if (AIniFile == nullptr)
        return;
    try {
        const auto defaults = MemberTexts(ProcessFormatSettings());
        for (int i = 0; i < 8; ++i)
            SetEditText(i,
                unquotedIniValue(AIniFile->ReadString(
                    objectName(), regionalKey(i), quotedIniValue(defaults[size_t(i)]))));
    } catch (const std::exception& e) {
        LogException(
            e, QStringLiteral("TFrameRegionalSettings.RestoreFrameSettingsFromStringList_Ini"));
    }
}

void TFrameRegionalSettings::AddFrameSettingsToStringList(QStringList* AStringList)
{
    if (AStringList == nullptr)
        return;
    try {
        for (int i = 0; i < 8; ++i)
            setListValue(*AStringList, objectName() + QLatin1Char('_') + regionalKey(i),
                FEdits[size_t(i)]->text());
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFrameRegionalSettings.AddFrameSettingsToStringList"));
    }
}

void TFrameRegionalSettings::RestoreFrameSettingsFromStringList(QStringList* AStringList)
{
    if (AStringList == nullptr)
        return;
    try {
        for (int i = 0; i < 8; ++i)
            SetEditText(
                i, listValue(*AStringList, objectName() + QLatin1Char('_') + regionalKey(i)));
    } catch (const std::exception& e) {
        LogException(
            e, QStringLiteral("TFrameRegionalSettings.RestoreFrameSettingsFromStringList"));
    }
}

void TFrameRegionalSettings::SaveFormStorage(TFormStorage& AStorage)
{
    try {
        for (int i = 0; i < 8; ++i)
            AStorage.WriteValue(
                objectName() + QLatin1Char('_') + regionalKey(i), FEdits[size_t(i)]->text());
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFrameRegionalSettings.SaveFormStorage"));
    }
}

void TFrameRegionalSettings::RestoreFormStorage(TFormStorage& AStorage)
{
    try {
        for (int i = 0; i < 8; ++i)
            SetEditText(i,
                AStorage.ReadValue(objectName() + QLatin1Char('_') + regionalKey(i), QString())
                    .toString());
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFrameRegionalSettings.RestoreFormStorage"));
    }
}

void TFrameRegionalSettings::AddToConfigList(QHash<QWidget*, QVariant>& AComponentList)
{
    const auto texts = MemberTexts(FormatSettings());
    for (int i = 0; i < 8; ++i)
        AComponentList.insert(FEdits[size_t(i)], texts[size_t(i)]);
}

}  // namespace tb
