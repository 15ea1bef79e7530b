#pragma once
// The wizard's file frame over a local file, as the wizard hands it to the
// converter of import files to CSV. GUI thread, or a test's thread.

#include "importexport/ConverterToCSV.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>

namespace tb::test {

class TConverterTestFileFrame : public IConverterFileFrame {
public:
    explicit TConverterTestFileFrame(const QString& AFile) : FFile(AFile), FCached(AFile) { }
    bool DownloadFileIfNeed() override
    {
        FCached = FFile;
        return QFile::exists(FFile);
    }
    QString CachedFilePath() const override { return FCached; }
    void SetCachedFilePath(const QString& AValue) override { FCached = AValue; }
    TFileCharset FileCharset() const override { return FCharset; }
    void SetFileCharset(TFileCharset AValue) override { FCharset = AValue; }
    QString LastMessage() const override { return {}; }
    QString FileExtension() const override { return u'.' + QFileInfo(FFile).suffix(); }
    void RememberCurrentFile(const QString& AFile, TSourceType AType) override
    {
        FSaved = AFile;
        FType = AType;
    }
    QString SavedFileName() const override { return FSaved; }
    TSourceType SavedSourceType() const override { return FType; }

    QString FFile;
    QString FCached;
    QString FSaved;
    TSourceType FType = stCSV;
    TFileCharset FCharset = fcsAuto;
};

}  // namespace tb::test
