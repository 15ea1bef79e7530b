#include "sources/ui/SourceFramesFactory.h"

#include "foundation/LogFacade.h"
#include "sources/ui/FrameDelimiter.h"
#include "sources/ui/FramePreviewImport.h"
#include "sources/ui/FrameSelectFile.h"
#include "sources/ui/FrameSelectFileSource.h"

namespace tb {

IImportSourceFrame* TSourceFramesFactory::CreateSourceFrame(
    QWidget* AParent, bool ASaveMode, TImportFrameFileKinds AKinds)
{
    try {
        const TDialogType type = ASaveMode ? stSave : stOpen;
        switch (AKinds) {
        case TImportFrameFileKinds::CSV:
            return TFrameSelectFileSource::CreateFrameCSV(AParent, type);
        case TImportFrameFileKinds::SQL:
            return TFrameSelectFileSource::CreateFrameSQL(AParent, type);
        case TImportFrameFileKinds::ImportPage:
            break;
        }
        return TFrameSelectFileSource::CreateFrame(AParent, type);
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TSourceFramesFactory.CreateSourceFrame"));
        return nullptr;
    }
}

IImportDelimiterFrame* TSourceFramesFactory::CreateDelimiterFrame(
    QWidget* AParent, bool AItIsExport)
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
