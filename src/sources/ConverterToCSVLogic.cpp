/*
 * Turns an XML or spreadsheet import file into a temporary CSV file and points the file frame at
 * the result. PrepeareConverting comes first: it fetches the source, has the file frame remember
 * its type and opens it in the matching converter; Convert then branches on the remembered type
 * and writes the CSV. A CSV source needs no converter and succeeds in both steps. Converters are
 * made on first need and kept, and a destroyed callback gives up ownership when something else
 * frees one. Settings travel as one text with two parts, the mapping configuration and the sheet
 * name.
 */
#include "sources/ConverterToCSVLogic.h"

#include "foundation/DataFolder.h"
#include "foundation/LogFacade.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

namespace tb {

TDelimeterSetting TXMLtoCSVHeadless::XMLtoCSVDialect()
{
    // This has to agree with what the mapping model writes, because it is reported as the dialect
    // of the finished CSV.
    return TDelimeterSetting::Create(QStringLiteral(";"), QStringLiteral("\""));
}

TConverterToCSV::TConverterToCSV(const TConverterToCSVInfo& AInfo) : FInfo(AInfo)
{
    // These values describe a plain CSV source and stand until a conversion replaces them.
    FLastConvertInfo.DelimiterSettings.UseQuoteCharacter = false;
    FLastConvertInfo.SourceType = stCSV;
}

TConverterToCSV::~TConverterToCSV()
{
    // The frames outlive us when their page still holds them.
    if (FXML)
        FXML->SetOnDestroyed({});
    // The callbacks capture this object, so both are cleared before its members are destroyed.
    if (FExcel)
        FExcel->SetOnDestroyed({});
    // The temporary file lives no longer than the converter, so the path given to the file frame
    // ends with it. Errors are only logged, since an exception leaving a destructor would end the
    // program.
    try {
        if (!FLastConvertInfo.TempFile.isEmpty() && QFile::exists(FLastConvertInfo.TempFile))
            QFile::remove(FLastConvertInfo.TempFile);
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TConverterToCSV.Destroy"));
    }
}

QString TConverterToCSV::SettingsSeparator()
{
    return QStringLiteral("||||||||||");
}

QString TConverterToCSV::TempFolder()
{
    const QString data = GetUserDataDir(true);
    // The name is joined on directly, so the data folder has to end in a slash, as this folder
    // does for TempFileName.
    const QString folder = data + QStringLiteral("ImportTemporaryFiles/");
    return QDir().mkpath(folder) ? folder : data;
}

QString TConverterToCSV::TempFileName(const QString& AFolder, const QDateTime& AMoment)
{
    const QString stamp = AMoment.toString(QStringLiteral("dd_MM_yyyy__hh_mm_ss"));
    QString name = AFolder + QStringLiteral("Import_%1_CSV_TempFile%2.csv").arg(stamp, QString());
    // The stamp counts whole seconds, so a second call within the same second arrives at the same
    // name. The old file is then deleted, and the name changes only when that fails.
    if (QFile::exists(name) && !QFile::remove(name))
        name = AFolder
            + QStringLiteral("Import_%1_CSV_TempFile%2.csv").arg(stamp, QStringLiteral("_1"));
    return name;
}

QString TConverterToCSV::NewTempFile()
{
    // The file of the previous conversion goes first, so repeated conversions do not pile up
    // files.
    if (!FLastConvertInfo.TempFile.isEmpty() && QFile::exists(FLastConvertInfo.TempFile))
        QFile::remove(FLastConvertInfo.TempFile);
    try {
        FLastConvertInfo.TempFile = TempFileName(TempFolder(), QDateTime::currentDateTime());
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TConverterToCSV.GetTempFileName"));
        // SaveToTempFile catches this and turns it into LastError.
        throw;
    }
    return FLastConvertInfo.TempFile;
}

// Makes the XML converter on the first call and returns the same one afterwards. A missing parent,
// a missing factory or a factory that returns null all lead to the windowless converter, so the
// result is never null.
IXMLtoCSVConverter* TConverterToCSV::XMLFrame()
{
    if (!FXML) {
        IXMLtoCSVConverter* frame = nullptr;
        if (FInfo.XMLParent != nullptr && XMLMappingFrameFactory())
            frame = XMLMappingFrameFactory()(FInfo.XMLParent);
        if (frame != nullptr) {
            FXML.reset(frame);
            // Its page may take it along: then it is no longer ours to free.
            FXML->SetOnDestroyed([this] { (void)FXML.release(); });
        } else {
            FXML = std::make_unique<TXMLtoCSVHeadless>();
        }
        // SetSettings reaches only a converter that exists, so a configuration stored earlier is
        // handed over here.
        if (!FSettings.at(0).isEmpty())
            FXML->SetConfig(FSettings.at(0));
    }
    return FXML.get();
}

ISpreadsheetToCSVConverter* TConverterToCSV::ExcelFrame()
{
    // Unlike XML there is no windowless substitute: without a factory, or when it yields nothing,
    // the result is null and callers must check it. The next call tries again.
    if (!FExcel && SpreadsheetFrameFactory()) {
        FExcel.reset(SpreadsheetFrameFactory()(FInfo.ExcelParent));
        if (FExcel)
            FExcel->SetOnDestroyed([this] { (void)FExcel.release(); });
    }
    return FExcel.get();
}

bool TConverterToCSV::PrepeareConverting()
{
    IConverterFileFrame* file = FInfo.FileFrame;
    if (file == nullptr || !file->DownloadFileIfNeed()) {
        FLastConvertInfo.LastError = QStringLiteral("Cannot prepare import file");
        return false;
    }
    // The path is read after the download step, which may have changed it.
    const QString cached = file->CachedFilePath();
    const TSourceType type = SourceTypeOfExtension(file->FileExtension());
    // Convert chooses its branch by this remembered type and does not look at the extension again.
    file->RememberCurrentFile(cached, type);
    switch (type) {
    case stXML:
        try {
            IXMLtoCSVConverter* xml = XMLFrame();
            // Empty parts are dropped, so "name,,price" adds two fields.
            xml->AddFields(FInfo.FieldList.split(u',', Qt::SkipEmptyParts));
            // A converter kept from an earlier run needs the current configuration too, so it is
            // set here even when XMLFrame has just done so.
            xml->SetConfig(FSettings.at(0));
            if (!xml->OpenFile(file->SavedFileName())) {
                FLastConvertInfo.LastError = xml->LastError();
                return false;
            }
            return true;
        } catch (const std::exception& e) {
            LogException(e, QStringLiteral("TConverterToCSV.PrepeareConverting->XML"));
            FLastConvertInfo.LastError = ExceptionText(e);
            return false;
        }
    case stExcel:
        try {
            ISpreadsheetToCSVConverter* excel = ExcelFrame();
            if (excel == nullptr) {
                FLastConvertInfo.LastError =
                    QStringLiteral("Spreadsheet files cannot be converted");
                return false;
            }
            if (!excel->OpenFile(file->SavedFileName())) {
                FLastConvertInfo.LastError = excel->LastError();
                return false;
            }
            excel->SetTabSheetName(FSettings.at(1));
            return true;
        } catch (const std::exception& e) {
            LogException(e, QStringLiteral("TConverterToCSV.PrepeareConverting->Excel"));
            FLastConvertInfo.LastError = ExceptionText(e);
            return false;
        }
    case stCSV:
        break;
    }
    return true;
}

// Either converter frame writes the temporary file the same way.
template <class TFrame>
bool TConverterToCSV::SaveToTempFile(TFrame* AFrame, TSourceType AType, const QString& AContext)
{
    try {
        // Only the spreadsheet branch can arrive here with null, which is why the message speaks
        // of spreadsheets.
        if (AFrame == nullptr) {
            FLastConvertInfo.LastError = QStringLiteral("Spreadsheet files cannot be converted");
            return false;
        }
        const QString temp = NewTempFile();
        const bool ok = AFrame->SaveFile(temp);
        if (ok) {
            // The file frame is switched to the CSV only after a successful save; on failure it
            // keeps its former path and charset.
            FInfo.FileFrame->SetCachedFilePath(temp);
            FInfo.FileFrame->SetFileCharset(AFrame->FileCharset());
        }
        FLastConvertInfo.SourceType = AType;
        FLastConvertInfo.LastError = ok ? QString() : AFrame->LastError();
        // Whoever reads the CSV needs the separator and quote character actually written, so the
        // converter that wrote it is asked.
        FLastConvertInfo.DelimiterSettings = AFrame->WrittenDialect();
        return ok;
    } catch (const std::exception& e) {
        LogException(e, AContext);
        FLastConvertInfo.LastError = ExceptionText(e);
        return false;
    }
}

bool TConverterToCSV::XMLToCSV()
{
    return SaveToTempFile(XMLFrame(), stXML, QStringLiteral("TConverterToCSV.XMLToCSV"));
}

bool TConverterToCSV::ExcelToCSV()
{
    return SaveToTempFile(ExcelFrame(), stExcel, QStringLiteral("TConverterToCSV.ConvertExcel"));
}

bool TConverterToCSV::Convert()
{
    bool ok = true;
    // Without a file frame there is nothing to convert, and the call succeeds as for CSV.
    switch (FInfo.FileFrame ? FInfo.FileFrame->SavedSourceType() : stCSV) {
    case stXML:
        ok = XMLToCSV();
        break;
    case stExcel:
        ok = ExcelToCSV();
        break;
    case stCSV:
        break;
    }
    // The settings of this run become the base for SettingsWasChanged, whether or not the
    // conversion succeeded.
    FSavedSettings = GetSettings();
    return ok;
}

QString TConverterToCSV::GetSettings()
{
    FSettings[0] = FXML ? FXML->GetConfig() : QString();
    FSettings[1] = FExcel ? FExcel->TabSheetName() : QString();
    return FSettings.join(SettingsSeparator());
}

void TConverterToCSV::SetSettings(const QString& AValue)
{
    // Exactly two parts are accepted: "cfg||||||||||Sheet1" gives the configuration "cfg" and the
    // sheet "Sheet1". An empty text splits into one part and blanks both.
    const QStringList parts = AValue.split(SettingsSeparator());
    if (parts.size() == 2) {
        FSettings = parts;
        if (FXML)
            FXML->SetConfig(parts.at(0));
        if (FExcel)
            FExcel->SetTabSheetName(parts.at(1));
    } else {
        FSettings = QStringList{QString(), QString()};
    }
    FSavedSettings = AValue;
}

bool TConverterToCSV::SettingsWasChanged()
{
    // The comparison is with the text of the last SetSettings or Convert, whichever came later.
    return GetSettings() != FSavedSettings;
}

void TConverterToCSV::OnGoBackToConverterFrameActions()
{
    if (FInfo.FileFrame && FInfo.FileFrame->SavedSourceType() == stXML && FXML)
        FXML->SaveSettignsStateForCompare();
}

void TConverterToCSV::ClearFramesParents()
{
    // Only converters already made are detached; none is created or freed here.
    if (FXML)
        FXML->DetachFromParent();
    if (FExcel)
        FExcel->DetachFromParent();
}

void RegisterConverterToCSV()
{
    // Each call of the factory makes a separate converter, owned by the caller.
    SetConverterToCSVFactory(
        [](const TConverterToCSVInfo& AInfo) -> std::unique_ptr<IConverterToCSV> {
            return std::make_unique<TConverterToCSV>(AInfo);
        });
}

}  // namespace tb
