/*
 * Connects two wizard pages to the job: where the file comes from, and how its CSV text is split.
 * Both pages ask the registered factory for their main controls and manage without them: the
 * source page falls back to a plain path edit, the delimiter page to the settings already in the
 * job's CSV reader. Load copies the job into the controls and Post copies them back. The delimiter
 * page also posts on a change of its controls, because its preview is read with the reader's
 * settings.
 */
#include "importexport/ui/FrameImportSelectSource.h"

#include "importexport/ReaderFromCSV.h"
#include "importexport/SharedImporterBase.h"
#include "importexport/ui/FrameCsvFilePreview.h"
#include "importexport/ui/FrameSaveLoadConfig.h"
#include "importexport/ui/ImportFrameFactory.h"

#include "app/MessageDialogs.h"
#include "foundation/LogFacade.h"
#include "foundation/SharedTexts.h"

#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>

namespace tb {

namespace si = sharedimport;

namespace {

// The file-source frame's settings lines keep the source and the path
// under its component name: the line of that key ending.
void setSourceLine(QStringList& ALines, const QString& AEnding, const QString& AValue)
{
    // Only the first line whose key has the ending is changed; a list without one is left as it
    // is. With the ending _FileSource and the value 2, the line X_FileSource=0 becomes
    // X_FileSource=2.
    for (QString& line : ALines) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0 && line.left(eq).endsWith(AEnding)) {
            line = line.left(eq + 1) + AValue;
            return;
        }
    }
}

}  // namespace

// --- The source page ----------------------------------------------------------------

TFrameImportSelectSource::TFrameImportSelectSource(QWidget* AParent, TSharedImporterBase* AImporter)
    : TConnectionInfoFrame(AParent), FImporter(AImporter)
{
    setObjectName(QStringLiteral("FrameImportSelectSource"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (IImportFrameFactory* factory = ImportFrameFactory())
        FFrameSelectFileSource =
            factory->CreateSourceFrame(this, false, TImportFrameFileKinds::ImportPage);
    // Either the factory's frame or FPathEdit exists, never both. The other methods test the frame
    // first and touch the edit only when the frame is null.
    if (FFrameSelectFileSource != nullptr) {
        layout->addWidget(FFrameSelectFileSource->FrameWidget(), 1);
    } else {
        auto* group = new QGroupBox(QStringLiteral("File"), this);
        auto* inner = new QVBoxLayout(group);
        FPathEdit = new QLineEdit(group);
        FPathEdit->setObjectName(QStringLiteral("SourceFilePath"));
        inner->addWidget(FPathEdit);
        inner->addStretch(1);
        layout->addWidget(group, 1);
    }
    FLoadConfigFrame = new TFrameLoadConfig(this, AImporter);
    FLoadConfigFrame->setFixedHeight(90);
    layout->addWidget(FLoadConfigFrame);
}

QWidget* TFrameImportSelectSource::HintTarget() const
{
    return FFrameSelectFileSource ? FFrameSelectFileSource->FrameWidget()
                                  : static_cast<QWidget*>(FPathEdit);
}

QString TFrameImportSelectSource::FilePath() const
{
    return FFrameSelectFileSource ? FFrameSelectFileSource->FilePath() : FPathEdit->text();
}

si::TFileSource TFrameImportSelectSource::SourceKind() const
{
    return FFrameSelectFileSource ? si::TFileSource(FFrameSelectFileSource->FileSourceOrdinal())
                                  : si::fsLocal;
}

si::TImportFileKind TFrameImportSelectSource::GetFileType() const
{
    const QString path = FilePath();
    // The local file's extension counts only for the path the job already knows. If prices.zip was
    // extracted to prices.csv, the kind is that of csv; once another path is typed, the kind comes
    // from that path again.
    if (path != FImporter->SourceFileName() || FImporter->SourceLocalFileName().isEmpty())
        return si::ImportFileKindByExtension(path);
    return si::ImportFileKindByExtension(FImporter->SourceLocalFileName());
}

void TFrameImportSelectSource::Load()
{
    if (FFrameSelectFileSource == nullptr) {
        FPathEdit->setText(FImporter->SourceFileName());
        return;
    }
    QStringList lines;
    // The frame's present lines are taken, the job's source and sheet are put in, and all are
    // handed back, so the other settings survive the round trip.
    FFrameSelectFileSource->AddFrameSettingsToStringList(lines);
    setSourceLine(
        lines, QStringLiteral("_FileSource"), QString::number(int(FImporter->ImportSource())));
    setSourceLine(lines, QStringLiteral("_GSheets"), FImporter->LastGSheetSettings());
    FFrameSelectFileSource->RestoreFrameSettingsFromStringList(lines);
    // Comes after the restore, because the restored lines carry a path too and the job's file name
    // has to win.
    FFrameSelectFileSource->SetFilePath(FImporter->SourceFileName());
    // What the frame shows now stands for the job's text: posting it
    // unchanged would only make the job open the spreadsheet again.
    FShownGSheetSettings = SourceGSheetSettings();
}

void TFrameImportSelectSource::Post()
{
    FImporter->SetSourceFileName(FilePath());
    FImporter->SetImportSource(SourceKind());
    if (FFrameSelectFileSource != nullptr)
        FImporter->SetSourceFileCharset(FFrameSelectFileSource->FileCharset());
    // The sheet the job reads: the sheet source's settings text, when it
    // changed here (the sheet page may have chosen another sheet since).
    if (FFrameSelectFileSource != nullptr && SourceKind() == si::fsGSheets) {
        const QString text = SourceGSheetSettings();
        if (text != FShownGSheetSettings) {
            // Remembering the posted text makes a second Post without a change leave the job's
            // sheet alone.
            FShownGSheetSettings = text;
            FImporter->SetLastGSheetSettings(text);
        }
    }
}

// Needs the file-source frame; both callers check for it first. Only the first = ends the key, so
// a value containing = comes back whole: X_GSheets=a=b gives a=b. Without such a line the result
// is empty.
QString TFrameImportSelectSource::SourceGSheetSettings() const
{
    QStringList lines;
    FFrameSelectFileSource->AddFrameSettingsToStringList(lines);
    for (const QString& line : std::as_const(lines))
        if (const qsizetype eq = line.indexOf(u'=');
            eq > 0 && line.left(eq).endsWith(QLatin1String("_GSheets")))
            return line.mid(eq + 1);
    return {};
}

void TFrameImportSelectSource::SetFileName(const QString& AFileName)
{
    if (FFrameSelectFileSource != nullptr)
        FFrameSelectFileSource->SetFilePath(AFileName);
    else
        FPathEdit->setText(AFileName);
}

void TFrameImportSelectSource::ShowError()
{
    ShowHintError(HintTarget(), SharedCV(QStringLiteral("cvError"), QStringLiteral("Error")),
        FImporter->LastMessage());
}

// --- The delimiter page -------------------------------------------------------------

TFrameSharedImportDelimiter::TFrameSharedImportDelimiter(
    QWidget* AParent, TSharedImporterBase* AImporter)
    : TConnectionInfoFrame(AParent), FImporter(AImporter)
{
    setObjectName(QStringLiteral("FrameSharedImportDelimiter"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* settings = new QGroupBox(
        SharedCV(QStringLiteral("cvCsvFileSettings"), QStringLiteral("CSV File Settings")), this);
    auto* settingsLayout = new QVBoxLayout(settings);
    if (IImportFrameFactory* factory = ImportFrameFactory())
        FFrameDelimiter = factory->CreateDelimiterFrame(settings, false);
    if (FFrameDelimiter != nullptr) {
        settingsLayout->addWidget(FFrameDelimiter->FrameWidget());
        FFrameDelimiter->SetOnDelimetersChange([this] { DelimitersChanged(); });
    }
    layout->addWidget(settings);
    auto* preview = new QGroupBox(
        SharedCV(QStringLiteral("cvCsvFilePreview"), QStringLiteral("CSV File Preview")), this);
    auto* previewLayout = new QVBoxLayout(preview);
    FFrameCsvFilePreview = TFrameCsvFilePreview::CreateFrame(preview);
    FFrameCsvFilePreview->SetIsFillEmptyColumnNames(true);
    previewLayout->addWidget(FFrameCsvFilePreview);
    layout->addWidget(preview, 1);
}

// Without the delimiter frame this returns what the reader already has, so Post then writes the
// reader's own values back and changes nothing.
TDelimeterSetting TFrameSharedImportDelimiter::DelimeterSetting() const
{
    return FFrameDelimiter ? FFrameDelimiter->DelimeterSetting()
                           : FImporter->ReaderFromCSV().DelimeterSetting;
}

bool TFrameSharedImportDelimiter::NamesInFirstRow() const
{
    return FFrameDelimiter ? FFrameDelimiter->IsFirstRowAsColumnNames()
                           : FImporter->ReaderFromCSV().FieldNamesInFirstRow;
}

bool TFrameSharedImportDelimiter::IsValideSettings(bool AShowHints)
{
    return FFrameDelimiter == nullptr || FFrameDelimiter->IsValideSettings(AShowHints);
}

void TFrameSharedImportDelimiter::Load()
{
    if (FFrameDelimiter == nullptr)
        return;
    // The setters may report a change. Unguarded, the first one would run Post, which copies the
    // frame's old first-row choice into the reader, and the second setter would then read that old
    // choice back instead of the job's.
    FDisableDelimetersChangeMonitor = true;
    FFrameDelimiter->SetDelimeterSetting(FImporter->ReaderFromCSV().DelimeterSetting);
    FFrameDelimiter->SetIsFirstRowAsColumnNames(FImporter->ReaderFromCSV().FieldNamesInFirstRow);
    FDisableDelimetersChangeMonitor = false;
}

void TFrameSharedImportDelimiter::Post()
{
    FImporter->ReaderFromCSV().DelimeterSetting = DelimeterSetting();
    FImporter->ReaderFromCSV().FieldNamesInFirstRow = NamesInFirstRow();
}

void TFrameSharedImportDelimiter::RefreshCsvPreview()
{
    // Works from the reader and not from the controls, so changed controls have to be posted
    // before this call.
    const TReaderFromCSV& reader = FImporter->ReaderFromCSV();
    FFrameCsvFilePreview->FillPreviewData(
        reader.FileName, reader.FileCharset, reader.FieldNamesInFirstRow, reader.DelimeterSetting);
}

void TFrameSharedImportDelimiter::DelimitersChanged()
{
    if (FDisableDelimetersChangeMonitor)
        return;
    // Called from the frame's change callback, so a failure ends in the log here. If only the
    // preview fails, the new settings are already posted and stay so.
    try {
        Post();
        RefreshCsvPreview();
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFrameSharedImportDelimiter.DelimitersChanged"));
    }
}

}  // namespace tb
