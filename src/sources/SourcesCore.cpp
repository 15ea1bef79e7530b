/*
 * Connects the import sources to the engines' registration points at program start.
 * RegisterSourcesCore hands over the fetch service, the CSV converter, the expression evaluator's
 * factory, a factory for the XML mapping without a window and the Google sheet services. A fetch
 * builds its own settings and logic objects, so the service itself keeps no state between
 * requests, and a standard exception comes back as a failed result instead of reaching the engine.
 */
#include "sources/SourcesCore.h"

#include "foundation/KeyValueDictionary.h"
#include "importexport/ExpressionEvaluator.h"
#include "importexport/SharedImporterBase.h"
#include "importexport/SourceFetchService.h"
#include "sources/ConverterToCSVLogic.h"
#include "sources/ExpressionEngine.h"
#include "sources/FileSourceLogic.h"
#include "sources/GSheetsServices.h"

namespace tb {

namespace {

// Fetches as an unattended run does: silent, the stored settings only.
class TSourceFetchService : public ISourceFetchService {
public:
    TSourceFetchResult FetchSource(const TSourceFetchRequest& ARequest) override
    {
        TSourceFetchResult result;
        try {
            TFileSourceSettings settings(ARequest.ComponentName.isEmpty()
                    ? QStringLiteral("FrameSelectFileSource")
                    : ARequest.ComponentName);
            // Key values win over text: ConfigLines is read only when the pointer is null.
            if (ARequest.KeyValues != nullptr)
                settings.LoadFromKeyValue(*ARequest.KeyValues);
            else
                settings.LoadFromStrings(ARequest.ConfigLines);
            TFileSourceLogic logic(&settings);
            logic.SetSilentMode(true);
            if (!ARequest.Extensions.isEmpty()) {
                TDialogFileTypes types;
                // An extension that GetFileTypeByExtension does not know adds nothing to the set;
                // ".xlsm" is matched by hand, in either case and with blanks around it ignored.
                for (const QString& extension : ARequest.Extensions)
                    if (const TDialogFileType type = GetFileTypeByExtension(extension.trimmed());
                        type != dftNull)
                        types.Include(type);
                    else if (extension.trimmed().compare(
                                 QLatin1String(".xlsm"), Qt::CaseInsensitive)
                        == 0)
                        types.Include(dftXLSM);
                logic.SetFileTypes(types);
            }
            result.Ok = logic.DownloadFileIfNeed();
            result.Message = StripUrlCredentialsInText(logic.LastMessage());
            if (result.Ok) {
                result.LocalFile = logic.CachedFilePath();
                TDialogFileType type = logic.CachedFileType();
                // The cached file's own type comes first; the type from the settings' logic stands
                // in when the cache gives none.
                if (type == dftNull)
                    type = logic.FileType();
                result.Extension = FileTypeExtension(type);
                result.Charset = settings.Charset;
            }
        } catch (const std::exception& e) {
            result.Ok = false;
            // Both message paths strip credentials from URLs, since the text goes on to the
            // caller.
            result.Message = StripUrlCredentialsInText(ExceptionText(e));
        }
        return result;
    }
};

class TExpressionEngineFactory : public IExpressionEvaluatorFactory {
public:
    std::unique_ptr<IExpressionEvaluator> CreateExpressionEvaluator() override
    {
        return std::make_unique<TExpressionEngine>();
    }
};

}  // namespace

void RegisterSourcesCore()
{
    SetSourceFetchService(std::make_shared<TSourceFetchService>());
    RegisterConverterToCSV();
    SetExpressionEvaluatorFactory(std::make_shared<TExpressionEngineFactory>());
    // The per-entity import's XML sources: the mapping without a window.
    SetSharedImportXmlConverterFactory([]() -> std::unique_ptr<IXMLtoCSVConverter> {
        return std::make_unique<TXMLtoCSVHeadless>();
    });
    RegisterGSheetsServices();
}

}  // namespace tb
