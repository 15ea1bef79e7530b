/*
 * Writes rows of values to a CSV file through a TCSVWriter that exists only between Initialize and
 * Finalize; outside that span NewRow and WriteValue throw. Initialize zeroes both counters, and
 * their values outlast Finalize.
 */
#include "importexport/WriterToCSV.h"

#include "foundation/FormatSettings.h"

namespace tb {

TWriterToCSV::TWriterToCSV()
    : FDelimeterSetting(TDelimeterSetting::Create(
        QString(GetUserFormatSettings().ListSeparator), QStringLiteral("\"")))
{
}

TWriterToCSV::~TWriterToCSV() = default;

void TWriterToCSV::Initialize()
{
    FCountRows = 0;
    FBrokenValueCount = 0;
    // A writer left from a run that was never finalised drops its file.
    FCSVWriter.reset();
    FDelimiterChar = FDelimeterSetting.GetDelimiterChar(QLatin1Char(';'));
    FCSVWriter = std::make_unique<TCSVWriter>(FFileName, FDelimeterSetting, FFileCharset);
}

void TWriterToCSV::Finalize(bool AKeep)
{
    if (!FCSVWriter)
        return;
    // Moved out first, so the member is empty even if Commit throws.
    std::unique_ptr<TCSVWriter> writer = std::move(FCSVWriter);
    if (AKeep)
        writer->Commit();
}

void TWriterToCSV::NewRow()
{
    if (!FCSVWriter)
        throw EProgrammingError(QStringLiteral("The CSV writer is not initialised."));
    ++FCountRows;
    FCSVWriter->NewRow();
}

void TWriterToCSV::WriteValue(const QString& AValue)
{
    if (!FCSVWriter)
        throw EProgrammingError(QStringLiteral("The CSV writer is not initialised."));
    // Without quotes such a value breaks into more cells or lines when read back: with ";" as
    // delimiter "a;b" counts once. It is still written.
    if (!FDelimeterSetting.UseQuoteCharacter
        && (AValue.contains(FDelimiterChar) || AValue.contains(QLatin1Char('\n'))
            || AValue.contains(QLatin1Char('\r'))))
        ++FBrokenValueCount;
    FCSVWriter->WriteValue(AValue);
}

}  // namespace tb
