/*
 * Lets the user pick a sheet of a Google spreadsheet, say whether its first row holds field names,
 * and see a preview. A reader arrives through SetSheetReader, RefreshView fills the sheet box from
 * it, and ApplyToProvider pushes both choices into the provider before it reloads the preview.
 * User edits take the same route through ViewChanged, which also tells the host. Changes made by
 * the code itself run under FViewChange, a counter that mutes ViewChanged, so one refresh does not
 * load the preview several times.
 */
#include "sources/ui/FrameGSheetsOptions.h"

#include "app/ComponentUtils.h"
#include "foundation/LogFacade.h"
#include "importexport/ui/FrameCsvFilePreview.h"
#include "settings/IniFile.h"
#include "sources/FileSourceGSheetsSettings.h"
#include "sources/GSheetImportReader.h"
#include "sources/cloud/GSpreadSheets.h"
#include "sources/ui/FrameSettingsForms.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QVBoxLayout>

namespace tb {

namespace {

// Holds the skip-change guard for the scope.
class TGSheetsOptionsGuard {
public:
    // Counts instead of setting a flag, so guards can nest: signals stay muted until the outermost
    // one ends, also when an exception leaves the scope.
    explicit TGSheetsOptionsGuard(int& ACount) : count_(ACount) { ++count_; }
    ~TGSheetsOptionsGuard() { --count_; }
    // A copy would lower the counter a second time without having raised it.
    TGSheetsOptionsGuard(const TGSheetsOptionsGuard&) = delete;
    TGSheetsOptionsGuard& operator=(const TGSheetsOptionsGuard&) = delete;

private:
    int& count_;
};

}  // namespace

TFrameGSheetsOptions::TFrameGSheetsOptions(QWidget* AParent) : TCustomBaseFrame(AParent)
{
    setObjectName(QStringLiteral("FrameGSheetsOptions"));
    auto* root = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    FcbGSheets = new QComboBox(this);
    FcbGSheets->setObjectName(QStringLiteral("cbGSheets"));
    FcbGSheets->setEditable(false);
    FcbGSheets->setMinimumWidth(260);
    form->addRow(QStringLiteral("Google sheet"), FcbGSheets);
    root->addLayout(form);
    FcbFirstRowIsColumnNames =
        new QCheckBox(QStringLiteral("First row contains field names but not values"), this);
    FcbFirstRowIsColumnNames->setObjectName(QStringLiteral("cbFirstRowIsColumnNames"));
    FcbFirstRowIsColumnNames->setChecked(true);
    root->addWidget(FcbFirstRowIsColumnNames);
    FgbPreview = new QGroupBox(QStringLiteral("Preview Sheet Data"), this);
    FgbPreview->setObjectName(QStringLiteral("gbPreview"));
    auto* previewLayout = new QVBoxLayout(FgbPreview);
    FPreviewGrid = TFrameCsvFilePreview::CreateFrame(FgbPreview);
    FPreviewGrid->SetIsFillEmptyColumnNames(true);
    previewLayout->addWidget(FPreviewGrid);
    // The stretch gives spare height to the preview rather than to the controls above.
    root->addWidget(FgbPreview, 1);

    connect(FcbGSheets, &QComboBox::currentIndexChanged, this, [this] { ViewChanged(); });
    connect(FcbFirstRowIsColumnNames, &QCheckBox::toggled, this, [this] { ViewChanged(); });
}

TFrameGSheetsOptions* TFrameGSheetsOptions::CreateFrame(QWidget* AParent)
{
    return CreateBaseFrame<TFrameGSheetsOptions>(AParent);
}

// Adds no separator of its own, so the suffixes start with an underscore: "_GSheets_Text" gives
// "FrameGSheetsOptions_GSheets_Text".
QString TFrameGSheetsOptions::Key(const char* ASuffix) const
{
    return objectName() + QLatin1String(ASuffix);
}

// The pointer is kept and used on each later edit, so the provider has to outlive its use here, or
// be replaced with null first.
void TFrameGSheetsOptions::SetDataProvider(TDataProviderGSheets* AValue)
{
    FDataProvider = AValue;
    FPreviewGrid->SetDataProvider(AValue);
    if (AValue == nullptr)
        FPreviewGrid->ClearPreviewData();
}

void TFrameGSheetsOptions::SetSheetReader(IReader* AReader)
{
    // A reader of another kind gives null, which detaches the old provider and clears the preview.
    auto* provider = dynamic_cast<TDataProviderGSheets*>(AReader);
    SetDataProvider(provider);
    if (provider == nullptr)
        return;
    // The sheet the reader was opened on is the one chosen.
    if (TGSpreadSheetsReader* client = provider->Reader())
        if (const TSheets* active = client->ActiveSheet()) {
            const TGSheetsOptionsGuard guard(FViewChange);
            // Puts the title into the box even before the list is filled; RefreshView then reads
            // it as the text to keep. The guard holds back a preview load that RefreshView does
            // anyway.
            SelectSheet(active->GetTitle(), true);
        }
    RefreshView();
}

void TFrameGSheetsOptions::RefreshView()
{
    // Has to be read before clear() empties the box.
    const QString remembered = FcbGSheets->currentText();
    {
        const TGSheetsOptionsGuard guard(FViewChange);
        FcbGSheets->clear();
        if (FDataProvider != nullptr && FDataProvider->Reader() != nullptr)
            FcbGSheets->addItems(FDataProvider->Reader()->SheetTitles());
        if (FcbGSheets->count() > 0) {
            // A title that is gone gives -1, which clears the selection, and the next test then
            // takes the first sheet. With "Jan" and "Feb" listed, a remembered "Feb" selects index
            // 1 and a remembered "Mar" ends at index 0.
            if (!remembered.isEmpty())
                FcbGSheets->setCurrentIndex(FcbGSheets->findText(remembered));
            if (FcbGSheets->currentIndex() < 0)
                FcbGSheets->setCurrentIndex(0);
        }
    }
    // Called directly once the guard has ended, so the provider is updated once and the host's
    // change handler is not run.
    if (FDataProvider != nullptr)
        ApplyToProvider();
}

QString TFrameGSheetsOptions::SheetTitle() const
{
    return FcbGSheets->currentText();
}

bool TFrameGSheetsOptions::FirstRowIsColumnNames() const
{
    return FcbFirstRowIsColumnNames->isChecked();
}

void TFrameGSheetsOptions::SetFirstRowIsColumnNames(bool AValue)
{
    // Muted, so the provider and the preview keep the former value until ApplyToProvider next
    // runs.
    const TGSheetsOptionsGuard guard(FViewChange);
    FcbFirstRowIsColumnNames->setChecked(AValue);
}

// Returns the settings text with the chosen sheet written into it. With no sheet chosen, or when
// the text cannot be loaded, the input comes back unchanged.
QString TFrameGSheetsOptions::SheetSettingsWithChoice(const QString& ASettings) const
{
    if (SheetTitle().isEmpty())
        return ASettings;
    TFileSourceGSheetsSettings settings;
    try {
        settings.LoadSettings(ASettings);
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFrameGSheetsOptions.SheetSettingsWithChoice"));
        return ASettings;
    }
    settings.FActiveSheet = SheetTitle();
    // The sheet list is replaced only while the reader is active; otherwise the list loaded from
    // the settings stays.
    if (FDataProvider != nullptr && FDataProvider->Reader() != nullptr
        && FDataProvider->Reader()->GetActive())
        settings.FSheets = FDataProvider->Reader()->SheetTitles();
    return settings.SaveSettings();
}

// Without AAddMissing an unknown title leaves the selection as it was, and an empty title is never
// added. Selecting raises the box's signal, so callers hold the guard.
void TFrameGSheetsOptions::SelectSheet(const QString& ATitle, bool AAddMissing)
{
    int index = FcbGSheets->findText(ATitle);
    if (index < 0 && AAddMissing && !ATitle.isEmpty()) {
        FcbGSheets->addItem(ATitle);
        index = FcbGSheets->count() - 1;
    }
    if (index >= 0)
        FcbGSheets->setCurrentIndex(index);
}

// Needs a provider; both callers test for null first. The first-row flag is set before the preview
// is filled, so that the rows are read with it.
void TFrameGSheetsOptions::ApplyToProvider()
{
    const bool names = FirstRowIsColumnNames();
    FDataProvider->SetIsFirstRowIsColumnNames(names);
    // The job's reader reads the sheet as the preview shows it.
    if (auto* reader = dynamic_cast<TGSheetImportReader*>(FDataProvider))
        reader->FieldNamesInFirstRow = names;
    // When the sheet cannot be activated, the preview is emptied so that it does not show another
    // sheet's rows.
    if (FDataProvider->ActivateSheet(SheetTitle()))
        FPreviewGrid->FillPreviewData();
    else
        FPreviewGrid->ClearPreviewData();
}

void TFrameGSheetsOptions::ViewChanged()
{
    // Without a provider the host is not told either. After a failed update it is, because the
    // exception is logged and the handler below still runs.
    if (FViewChange > 0 || FDataProvider == nullptr)
        return;
    try {
        ApplyToProvider();
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFrameGSheetsOptions.ViewChanged"));
    }
    if (FOnChange)
        FOnChange();
}

void TFrameGSheetsOptions::AddFrameSettingsToStringList(QStringList& AList) const
{
    SetListValue(AList, Key("_FirstRowIsColumnNames"), FrameBoolText(FirstRowIsColumnNames()));
    SetListValue(AList, Key("_GSheets_Text"), SheetTitle());
}

void TFrameGSheetsOptions::AddFrameSettingsToStringList(TTbIniFile* AIni) const
{
    if (AIni == nullptr)
        return;
    FrameWriteIniBool(*AIni, objectName(), Key("_FirstRowIsColumnNames"), FirstRowIsColumnNames());
    AIni->WriteString(objectName(), Key("_GSheets_Text"), SheetTitle());
}

void TFrameGSheetsOptions::RestoreFrameSettingsFromStringList(const QStringList& AList)
{
    // Restoring only sets the boxes. The title is added if it is not listed yet, so settings can
    // be restored before the sheets are known; a later RefreshView keeps it if the spreadsheet has
    // that sheet.
    const TGSheetsOptionsGuard guard(FViewChange);
    FcbFirstRowIsColumnNames->setChecked(
        FrameBoolFromText(FrameListValue(AList, Key("_FirstRowIsColumnNames")), true));
    SelectSheet(FrameListValue(AList, Key("_GSheets_Text")), true);
}

void TFrameGSheetsOptions::RestoreFrameSettingsFromStringList(const TTbIniFile* AIni)
{
    if (AIni == nullptr)
        return;
    const TGSheetsOptionsGuard guard(FViewChange);
    FcbFirstRowIsColumnNames->setChecked(
        FrameIniBool(*AIni, objectName(), Key("_FirstRowIsColumnNames"), true));
    const QString title = AIni->ReadString(objectName(), Key("_GSheets_Text"), QString());
    if (!title.isEmpty())
        SelectSheet(title, true);
}

void RegisterGSheetsOptionsFrame()
{
    // Callers of the factory get the frame as IGSheetOptionsFrame, so they need not know this
    // class.
    SetGSheetOptionsFrameFactory([](QWidget* AParent) -> IGSheetOptionsFrame* {
        return TFrameGSheetsOptions::CreateFrame(AParent);
    });
}

}  // namespace tb
