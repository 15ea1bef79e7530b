#pragma once
// TWriterToCSV: the export target of a CSV file in any charset and dialect.
// The rows go to a file beside the target that takes the target's place
// only when the run is finalised to be kept: a failed or cancelled export
// leaves an earlier file of that name byte for byte. With quoting off, the
// values that hold the delimiter or a line break (and so break the rows)
// are written as they are but counted.
// Thread: the thread that runs the export.

#include "importexport/SharedExportTypes.h"

#include "foundation/CSVWriter.h"
#include "foundation/FileCharset.h"

#include <QtCore/QString>

#include <memory>

namespace tb {

class TWriterToCSV : public IExportWriter {
public:
    // The system list separator, the double quote, quoting on, UTF-8.
    TWriterToCSV();
    ~TWriterToCSV() override;

    const QString& FileName() const { return FFileName; }
    void SetFileName(const QString& AValue) { FFileName = AValue; }
    TDelimeterSetting& DelimeterSetting() { return FDelimeterSetting; }
    const TDelimeterSetting& DelimeterSetting() const { return FDelimeterSetting; }
    void SetDelimeterSetting(const TDelimeterSetting& AValue) { FDelimeterSetting = AValue; }
    TFileCharset FileCharset() const { return FFileCharset; }
    void SetFileCharset(TFileCharset AValue) { FFileCharset = AValue; }

    // Throws ECSVWriterError when the file cannot be created beside the target.
    void Initialize() override;
    // Throws ECSVWriterError when a kept file cannot be put in place.
    void Finalize(bool AKeep) override;
    void NewRow() override;
    void WriteValue(const QString& AValue) override;
    int CountRows() const override { return FCountRows; }
    // Values written unquoted that hold the delimiter or a line break.
    int BrokenValueCount() const { return FBrokenValueCount; }

private:
    int FCountRows = 0;
    int FBrokenValueCount = 0;
    std::unique_ptr<TCSVWriter> FCSVWriter;
    QString FFileName;
    TDelimeterSetting FDelimeterSetting;
    TFileCharset FFileCharset = fcsUtf8;
    QChar FDelimiterChar;
};

}  // namespace tb
