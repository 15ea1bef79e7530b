#pragma once
// The source and delimiter pages of the import wizard.
// TFrameImportSelectSource: where the rows come from (local file, web
// address, FTP path, or a sheet source where one is registered), through
// the import sources' file-source frame, with the load-configuration frame
// under it. Its file type is read from the extension: of the path typed
// when it is not the job's last source, else of the job's local (downloaded,
// extracted) file. TFrameSharedImportDelimiter: the CSV dialect and a live
// preview of the first 50 rows; every edit of the dialect is written into
// the job's CSV reader and the preview is read again, except while the
// frame loads. GUI thread.

#include "importexport/ImportSourceDownload.h"
#include "importexport/SharedImportTypes.h"
#include "ui/SharedEditorBase.h"

#include "foundation/CSVWriter.h"

class QLineEdit;

namespace tb {

class IImportDelimiterFrame;
class IImportSourceFrame;
class TFrameCsvFilePreview;
class TFrameLoadConfig;
class TSharedImporterBase;

class TFrameImportSelectSource : public TConnectionInfoFrame {
    Q_OBJECT

public:
    TFrameImportSelectSource(QWidget* AParent, TSharedImporterBase* AImporter);

    sharedimport::TImportFileKind GetFileType() const;
    sharedimport::TFileSource SourceKind() const;
    QString FilePath() const;
    void Load();
    void Post();
    void SetFileName(const QString& AFileName);
    void ShowError();

    IImportSourceFrame* FileSourceFrame() const { return FFrameSelectFileSource; }
    TFrameLoadConfig* LoadConfigFrame() const { return FLoadConfigFrame; }
    // The widget the error balloons point at.
    QWidget* HintTarget() const;

private:
    // The sheet source's settings text in the frame's settings lines.
    QString SourceGSheetSettings() const;

    TSharedImporterBase* FImporter;
    IImportSourceFrame* FFrameSelectFileSource = nullptr;
    QLineEdit* FPathEdit = nullptr;  // without the import sources' frames
    QString FShownGSheetSettings;  // the sheet settings text last loaded or posted
    TFrameLoadConfig* FLoadConfigFrame = nullptr;
};

class TFrameSharedImportDelimiter : public TConnectionInfoFrame {
    Q_OBJECT

public:
    TFrameSharedImportDelimiter(QWidget* AParent, TSharedImporterBase* AImporter);

    TDelimeterSetting DelimeterSetting() const;
    bool NamesInFirstRow() const;
    bool IsValideSettings(bool AShowHints);
    void Load();
    void Post();
    void RefreshCsvPreview();
    void DelimitersChanged();

    IImportDelimiterFrame* DelimiterFrame() const { return FFrameDelimiter; }
    TFrameCsvFilePreview* Preview() const { return FFrameCsvFilePreview; }

private:
    TSharedImporterBase* FImporter;
    IImportDelimiterFrame* FFrameDelimiter = nullptr;
    TFrameCsvFilePreview* FFrameCsvFilePreview = nullptr;
    bool FDisableDelimetersChangeMonitor = false;
};

}  // namespace tb
