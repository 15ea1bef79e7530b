#include "sources/ui/SourceFramesFactory.h"

#include "foundation/LogFacade.h"
#include "sources/ui/FrameDelimiter.h"
#include "sources/ui/FramePreviewImport.h"
#include "sources/ui/FrameSelectFile.h"

namespace tb {

IImportSourceFrame* TSourceFramesFactory::CreateSourceFrame(
    QWidget* AParent, bool ASaveMode, TImportFrameFileKinds AKinds)
{
    (void)AParent;
    (void)ASaveMode;
    (void)AKinds;
    return nullptr;
}

IImportDelimiterFrame* TSourceFramesFactory::CreateDelimiterFrame(QWidget* AParent, bool AItIsExport)
{
    try {
        TFrameDelimiter* frame = TFrameDelimiter::CreateFrame(AParent);
        frame->SetItIsExport(AItIsExport);
        return frame;
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TSourceFramesFactory.CreateDelimiterFrame"));
        return nullptr;
    }
}

IImportPreviewFrame* TSourceFramesFactory::CreatePreviewFrame(QWidget* AParent)
{
    try {
        return TFramePreviewImport::CreateFrame(AParent);
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TSourceFramesFactory.CreatePreviewFrame"));
        return nullptr;
    }
}

IImportSimpleFileFrame* TSourceFramesFactory::CreateSimpleFileFrame(
    QWidget* AParent, bool ASaveMode, bool ASqlFiles)
{
    try {
        return ASqlFiles ? TFrameSelectFile::CreateFrameSQL(AParent, ASaveMode)
                         : TFrameSelectFile::CreateFrameCSV(AParent, ASaveMode);
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TSourceFramesFactory.CreateSimpleFileFrame"));
        return nullptr;
    }
}

void RegisterSourceFramesFactory()
{
    static TSourceFramesFactory factory;
    SetImportFrameFactory(&factory);
}

}  // namespace tb
