/*
 * Creates sheet writers and readers for exports and imports from a stored settings text, and
 * registers the factories that do so. Both factories first resolve the text to a spreadsheet and a
 * signed-in account through one shared helper. The failures they check for are reported as a null
 * result with the reason in AError, so callers must test the pointer before use. Each call builds
 * a new writer or reader, and the factories keep no state of a run.
 */
#include "sources/GSheetsServices.h"

#include "foundation/Exception.h"
#include "importexport/GSheetExportWriterFactory.h"
#include "importexport/SheetReaderFactory.h"
#include "sources/FileSourceGSheetsSettings.h"
#include "sources/GSheetImportReader.h"
#include "sources/WriterToGSheets.h"
#include "sources/cloud/CloudStorageManager.h"
#include "sources/cloud/GSpreadSheets.h"

namespace tb {

namespace {

// The settings and the account they name; false with the reason.
bool gsheetsResolve(const QString& AText, TFileSourceGSheetsSettings& ASettings,
    std::shared_ptr<TOAuth2>& AOAuth2, QString& AError)
{
    // Settings text that cannot be parsed is turned into a message here, so the exception does not
    // reach the code that asked for a writer or reader.
    try {
        ASettings.LoadSettings(AText);
    } catch (const std::exception& e) {
        AError = QStringLiteral("The sheet settings cannot be read: ") + ExceptionText(e);
        return false;
    }
    if (ASettings.FFileID.trimmed().isEmpty()) {
        AError = QStringLiteral("No spreadsheet is chosen");
        return false;
    }
    AOAuth2 = GetCloudStorageManager().GetServiceOAuth2(ASettings.ServiceName());
    if (!AOAuth2) {
        AError =
            QStringLiteral("The Google account \"%1\" is not known").arg(ASettings.ServiceName());
        return false;
    }
    return true;
}

class TGSheetWriterFactory : public IGSheetExportWriterFactory {
public:
    explicit TGSheetWriterFactory(std::function<QDate()> AToday) : today_(std::move(AToday)) { }

    std::unique_ptr<IExportWriter> CreateSheetWriter(
        const QString& ASettings, QString& AError) override
    {
        TFileSourceGSheetsSettings settings;
        std::shared_ptr<TOAuth2> oauth;
        if (!gsheetsResolve(ASettings, settings, oauth, AError))
            return nullptr;
        settings.FActionKind = akExport;
        // An empty today_ means the current date; a supplied function lets the caller fix the date
        // the title macros expand to.
        const QDate today = today_ ? today_() : QDate::currentDate();
        const QString title = ExpandSheetMacros(settings.OutSheetTitle(), today);
        // The check comes after expansion, since the expanded title is the one the writer
        // receives.
        if (title.trimmed().isEmpty()) {
            AError = QStringLiteral("No sheet is chosen");
            return nullptr;
        }
        // The two flags encode the action: replace gives true and false, insert gives true and
        // true, append gives false and false.
        return std::make_unique<TWriterToGSheets>(oauth, settings.FFileID, title,
            settings.FSheetAction != esaAppend, settings.FSheetAction == esaInsert);
    }

private:
    std::function<QDate()> today_;
};

class TGSheetReaderFactory : public ISheetReaderFactory {
public:
    std::unique_ptr<IReader> CreateSheetReader(
        const QString& ASettings, bool ANamesInFirstRow, QString& AError) override
    {
        TFileSourceGSheetsSettings settings;
        std::shared_ptr<TOAuth2> oauth;
        if (!gsheetsResolve(ASettings, settings, oauth, AError))
            return nullptr;
        auto client = std::make_unique<TGSpreadSheetsReader>();
        // The order matters: the client needs the account before it opens the file, and the file
        // before a sheet can be activated. On an early return the unique_ptr releases the client.
        client->SetOAuth2(oauth);
        if (!client->OpenFile(settings.FFileID)) {
            AError = QStringLiteral("Cannot open the spreadsheet: ") + client->LastError();
            return nullptr;
        }
        if (!client->ActivateSheet(settings.FActiveSheet)) {
            AError =
                QStringLiteral("The spreadsheet has no sheet \"%1\"").arg(settings.FActiveSheet);
            return nullptr;
        }
        // The reader takes over the client, so client is null from here on.
        auto reader = std::make_unique<TGSheetImportReader>(std::move(client));
        // Both options must be set before Initialize, which uses them to build the column names.
        reader->FieldNamesInFirstRow = ANamesInFirstRow;
        reader->IsFillEmptyColumnNames = true;
        return reader;
    }
};

}  // namespace

std::shared_ptr<IGSheetExportWriterFactory> MakeGSheetExportWriterFactory(
    std::function<QDate()> AToday)
{
    return std::make_shared<TGSheetWriterFactory>(std::move(AToday));
}

std::shared_ptr<ISheetReaderFactory> MakeGSheetReaderFactory()
{
    return std::make_shared<TGSheetReaderFactory>();
}

void RegisterGSheetsServices()
{
    // Run this before the first sheet export or import asks for a factory.
    SetGSheetExportWriterFactory(MakeGSheetExportWriterFactory());
    SetSheetReaderFactory(MakeGSheetReaderFactory());
}

}  // namespace tb
