#pragma once
// The import wizards' frames as the import/export library asks for them
// (IImportFrameFactory), made by this library; registered at start by
// RegisterSourcesWindows. GUI thread.

#include "importexport/ui/ImportFrameFactory.h"

namespace tb {

class TSourceFramesFactory : public IImportFrameFactory {
public:
    IImportSourceFrame* CreateSourceFrame(
        QWidget* AParent, bool ASaveMode, TImportFrameFileKinds AKinds) override;
    IImportDelimiterFrame* CreateDelimiterFrame(QWidget* AParent, bool AItIsExport) override;
    IImportPreviewFrame* CreatePreviewFrame(QWidget* AParent) override;
    IImportSimpleFileFrame* CreateSimpleFileFrame(
        QWidget* AParent, bool ASaveMode, bool ASqlFiles) override;
};

// The process's one factory, registered with SetImportFrameFactory.
void RegisterSourceFramesFactory();

}  // namespace tb
