#pragma once
// The options of a product export the tests read back: the chosen labels as
// columns, ";" between cells, '"' around texts, "|" between values, a
// point as decimal separator and ISO dates. Header only.

#include "importexport/products/engine/ModelProductsExport.h"

namespace tb::test {

inline void SetPlainProductExportOptions(
    TExportProductsOptions& AOptions, const QString& AFile, const QStringList& ALabels)
{
    AOptions.FileName = AFile;
    AOptions.FieldList = ALabels;
    AOptions.FieldLabelList = ALabels;
    AOptions.DelimiterSettings =
        TDelimeterSetting::Create(QStringLiteral(";"), QStringLiteral("\""));
    AOptions.RegionalSettigs.DecimalSeparator = QLatin1Char('.');
    AOptions.RegionalSettigs.ThousandSeparator = QChar();
    AOptions.RegionalSettigs.DateSeparator = QLatin1Char('-');
    AOptions.RegionalSettigs.ShortDateFormat = QStringLiteral("yyyy-mm-dd");
    AOptions.RegionalSettigs.TimeSeparator = QLatin1Char(':');
    AOptions.RegionalSettigs.LongTimeFormat = QStringLiteral("hh:nn:ss");
    AOptions.MultiValueSeparator = QStringLiteral("|");
}

}  // namespace tb::test
