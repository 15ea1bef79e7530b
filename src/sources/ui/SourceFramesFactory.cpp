/*
 * Builds the frames the import and export wizards ask for and hands them out through interfaces,
 * so the wizards need not know the concrete classes. Each Create method turns a std::exception
 * into a log entry and a null result, which callers have to check for. The general import frame
 * also gets a Google sheet source, owned by a keeper object that is the frame's child.
 * RegisterSourceFramesFactory installs the factory and the wizard's options page for sheets.
 */
#include "sources/ui/SourceFramesFactory.h"

#include "foundation/LogFacade.h"
#include "sources/ui/FileSourceGSheets.h"
#include "sources/ui/FrameDelimiter.h"
#include "sources/ui/FrameGSheetsOptions.h"
#include "sources/ui/FramePreviewImport.h"
#include "sources/ui/FrameSelectFile.h"
#include "sources/ui/FrameSelectFileSource.h"

#include <QtCore/QObject>

namespace tb {

namespace {

// Keeps the import page's sheet source for as long as its frame lives; the
// frame detaches it first.
class TSheetSourceKeeper : public QObject {
public:
    // The frame receives a bare pointer, while the keeper owns the source. As a child object the
    // keeper is deleted by the frame's base class, after the frame's own destructor has run, so
    // the source is still there during that destructor.
    explicit TSheetSourceKeeper(TFrameSelectFileSource* AFrame)
        : QObject(AFrame), source_(std::make_unique<TFileSourceGSheets>())
    {
        AFrame->SetFileSourceGSheets(source_.get());
    }

private:
    std::unique_ptr<TFileSourceGSheets> source_;
};

}  // namespace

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
        // Leaves the switch instead of returning, because this frame may still need a sheet source
        // attached below.
        case TImportFrameFileKinds::ImportPage:
            break;
        }
        TFrameSelectFileSource* frame = TFrameSelectFileSource::CreateFrame(AParent, type);
        // An import reads a Google sheet too: the fourth source. The export
        // target frame offers no sheet.
        if (!ASaveMode)
            new TSheetSourceKeeper(frame);
        return frame;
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
    // Static because its address is handed over for use after this function returns.
    static TSourceFramesFactory factory;
    SetImportFrameFactory(&factory);
    // The import wizard's page for a Google-sheet source.
    RegisterGSheetsOptionsFrame();
}

}  // namespace tb
