/*
 * Runs one export job: a model supplies the rows, a writer for the chosen target receives them,
 * and the job's options are stored and loaded as a named configuration. The constructor makes the
 * model, adds the caller's ids and loads a configuration; ExecuteExport then checks the target,
 * runs the model against the writer and uploads a finished CSV file if asked. The CSV writer is
 * made on first use and also carries the file name, dialect and charset, so the configuration code
 * and the export share it. When a configuration is applied, expression fields come before captions
 * and the field list, because those accept only known names.
 */
#include "importexport/SharedExporterBase.h"

#include "importexport/GSheetExportWriterFactory.h"
#include "importexport/WriterToCSV.h"

#include "foundation/Base64.h"
#include "foundation/FileNames.h"
#include "foundation/FormatConverter.h"
#include "foundation/FormatSettings.h"
#include "foundation/LogFacade.h"
#include "foundation/PathUtils.h"
#include "foundation/ScopeGuard.h"
#include "settings/FileTransferService.h"
#include "settings/ManagerSettings.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>

namespace tb {

namespace {

const QString kExporterContext = QStringLiteral("TSharedExporterBase");
// The bar divides the parts of an entry, the semicolon the entries. Neither belongs to the Base64
// alphabet, so encoded captions and expressions can contain both characters.
const QChar kExportListBar = QLatin1Char('|');
const QChar kExportEntrySeparator = QLatin1Char(';');

// Null while no manager settings are assigned; the password code below is then given no store.
TSecretStore* exporterSecretStore()
{
    return ManagerSettingsAssigned() ? &ManagerSettings().SecretStore() : nullptr;
}

// The Base64 of a stored entry; false when it is not Base64 (a length that
// is not a multiple of four, or a character outside the alphabet).
bool exporterDecodeBase64(const QString& AText, QString& AValue)
{
    // "QQ==" gives "A", while "QQ=" fails on its length. An empty text is a valid empty value.
    const QString text = AText.trimmed();
    AValue.clear();
    if (text.isEmpty())
        return true;
    if (text.size() % 4 != 0)
        return false;
    AValue = DecodeBase64(text, QStringConverter::Utf8, true);
    // An empty result from a text that was not empty counts as failure, except for "====", which
    // is taken as an encoded empty value.
    return !AValue.isEmpty() || text == QLatin1String("====");
}

}  // namespace

TSharedExporterBase::TSharedExporterBase(QObject* AOwner, TExportModelClass AModelClass,
    bool AConfigCreation, const QString& AConfigName, const TIntList& AIdList,
    TConfigItem* AProfile)
    : TConnectionInfoComponent(AOwner), FConfigCreationMode(AConfigCreation)
{
    if (!AModelClass)
        throw EProgrammingError(QStringLiteral("an export job needs its model class"));
    // The model class is called like a function that makes the model for this job.
    FModelExportData = AModelClass(this);
    if (FModelExportData == nullptr)
        throw EProgrammingError(QStringLiteral("the export model class made no model"));
    // The ids go in before the configuration is loaded: LoadExportIds leaves a list that is not
    // empty alone, so the caller's selection wins over stored ids.
    for (const qint32 id : AIdList)
        FModelExportData->IdList().Add(id);
    // Needs the model's entity name, so the model has to exist by now.
    FConfigs = std::make_unique<TImportExportConfigList>(
        FModelExportData->EntityName(), QStringLiteral("ecf"), QStringLiteral("Export"), AProfile);
    // A blank name loads the default configuration. False says that it does not come from a file,
    // so its SQL fields are not reported as unapproved.
    LoadConfig(AConfigName, false);
}

TSharedExporterBase::~TSharedExporterBase()
{
    try {
        // Applying a configuration makes the CSV writer. Without a writer there is nothing to
        // save, and WriteConfig would only create one with default options.
        if (FWriterToCSV)
            SaveConfig({});
    } catch (...) {
        // No exception may leave a destructor, so a failed save is only logged.
        LogException(std::current_exception(), QStringLiteral("TSharedExporterBase.Destroy"));
    }
}

QString TSharedExporterBase::GetOperationName() const
{
    return FModelExportData->EntityName() + QStringLiteral("Export");
}

// The entity "Item" at 14:07 gives a name that starts with "ItemExport_", goes on with the user's
// short date and ends in "_14-07.csv".
QString TSharedExporterBase::DefaultFileName(const QString& AEntityName, const QDateTime& ANow)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // The home folder stands in when the desktop folder is unknown or does not exist.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    TFormatSettings format = GetUserFormatSettings();
    // Set on a local copy, so the user's own format settings keep their separator.
    format.DateSeparator = QLatin1Char('-');
    QString date = FormatDateTimeFS(format.ShortDateFormat, ANow, format);
    // A short format that writes its own separators keeps none of them: a
    // file name never holds one of those characters.
    date = MakeValidFileName(date.replace(u'/', u'-').replace(u'.', u'-'));
    return IncludeTrailingChar(folder, QLatin1Char('/')) + AEntityName + QStringLiteral("Export_")
        + date + ANow.toString(QStringLiteral("_hh-mm")) + QStringLiteral(".csv");
}

TWriterToCSV& TSharedExporterBase::WriterToCSV()
{
    if (!FWriterToCSV) {
        FWriterToCSV = std::make_unique<TWriterToCSV>();
        // Remembered so that WriteConfig can tell a generated name from a chosen one.
        FLastGeneratedFileName =
            DefaultFileName(FModelExportData->EntityName(), QDateTime::currentDateTime());
        FWriterToCSV->SetFileName(FLastGeneratedFileName);
    }
    return *FWriterToCSV;
}

int TSharedExporterBase::ValueErrorCount() const
{
    return FModelExportData->ValueErrorCount();
}

int TSharedExporterBase::BrokenValueCount() const
{
    // Looks at the member instead of calling WriterToCSV(), so asking for the count does not
    // create a writer.
    return FExportTarget == sharedexport::etCSV && FWriterToCSV ? FWriterToCSV->BrokenValueCount()
                                                                : 0;
}

bool TSharedExporterBase::FileNameIsValid()
{
    if (FExportTarget != sharedexport::etCSV)
        return false;
    const QString name = WriterToCSV().FileName();
    if (name.trimmed().isEmpty() || !IsValidFileName(name))
        return false;
    // A relative name is resolved against the current directory. The folder must exist; the file
    // itself need not.
    return QFileInfo(QFileInfo(name).absolutePath()).isDir();
}

bool TSharedExporterBase::DelimitersAreValid()
{
    if (FExportTarget != sharedexport::etCSV)
        return false;
    return !WriterToCSV().DelimeterSetting().Delimiter.trimmed().isEmpty();
}

// Reports the first reason that applies and returns true when there is none. ExecuteExport passes
// FLastMessage as AError, so the text becomes the message of the failed run.
bool TSharedExporterBase::CheckTargetFile(QString& AError)
{
    AError.clear();
    const QString name = WriterToCSV().FileName();
    const QFileInfo target(name);
    const QFileInfo folder(target.absolutePath());
    if (name.trimmed().isEmpty())
        AError = QStringLiteral("File name is Empty");
    else if (target.isDir())
        AError = QStringLiteral("\"%1\" is a folder").arg(name);
    else if (!folder.isDir())
        AError = QStringLiteral("The folder \"%1\" does not exist").arg(folder.filePath());
    else if (!folder.isWritable())
        AError = QStringLiteral("The folder \"%1\" cannot be written").arg(folder.filePath());
    return AError.isEmpty();
}

// Passes the model's progress on to FOnProgress. A report that is held back returns false, so the
// callback's own answer reaches the model only for reports that are passed on.
bool TSharedExporterBase::ModelProgress(int APos, int ATotal)
{
    if (!FOnProgress)
        return false;
    // The start and the end always; the rows between at most every 200 ms.
    const bool edge = ATotal >= 0 || APos == TSharedModelExportDataBase::kProgressDone;
    // With row reports at 0, 50 and 210 ms after the clock was invalidated, the first and third
    // pass and the second is held back. Each report that passes restarts the clock, start and end
    // reports included.
    if (!edge && FProgressClock.isValid() && FProgressClock.elapsed() < kProgressIntervalMs)
        return false;
    FProgressClock.start();
    return FOnProgress(APos, ATotal);
}

// Target problems end the run before the model is started. After it, failure is tested before
// cancellation, so a run that is both counts as failed.
sharedexport::TExportResult TSharedExporterBase::ExecuteExport(bool AIsNeedBuildLog)
{
    // Both texts belong to one run; left uncleared, those of an earlier run would show up after
    // this one.
    FLastMessage.clear();
    FUploadWarning.clear();
    IExportWriter* writer = nullptr;
    switch (FExportTarget) {
    case sharedexport::etXML:
        LogStr(QStringLiteral("Not supported export type sharedexport::etXML"),
            QStringLiteral("TSharedExporterBase.ExecuteExport"));
        FLastMessage = QStringLiteral("XML targets are not supported");
        return sharedexport::erFailure;
    case sharedexport::etGSheet: {
        // The factory is optional: without one, a sheet target fails with a message.
        const std::shared_ptr<IGSheetExportWriterFactory> factory = GSheetExportWriterFactory();
        if (!factory) {
            FLastMessage =
                QStringLiteral("Google-sheet targets are not available in this installation");
            LogStr(FLastMessage, QStringLiteral("TSharedExporterBase.ExecuteExport"));
            return sharedexport::erFailure;
        }
        QString error;
        FWriterToGSheets = factory->CreateSheetWriter(FLastGSheetSettings, error);
        if (!FWriterToGSheets) {
            FLastMessage = error.isEmpty() ? QStringLiteral("Cannot open the sheet") : error;
            LogStr(FLastMessage, QStringLiteral("TSharedExporterBase.ExecuteExport"));
            return sharedexport::erFailure;
        }
        writer = FWriterToGSheets.get();
        break;
    }
    case sharedexport::etCSV: {
        // On failure the reason is already in FLastMessage.
        if (!CheckTargetFile(FLastMessage))
            return sharedexport::erFailure;
        writer = &WriterToCSV();
        break;
    }
    default:
        LogStr(QStringLiteral("Unknown ExportTarget"),
            QStringLiteral("TSharedExporterBase.ExecuteExport"));
        FLastMessage = QStringLiteral("Unknown ExportTarget");
        return sharedexport::erFailure;
    }
    // Comes after the target checks, so a run refused there leaves the log of the previous run in
    // place.
    FProcessLog.Initialize();
    // Otherwise the clock of an earlier run could hold back the first row report of this one.
    FProgressClock.invalidate();
    FModelExportData->SetOnExportProgressChange(
        [this](int APos, int ATotal) { return ModelProgress(APos, ATotal); });
    // The hook holds a pointer to this object; the guard removes it on every way out, an exception
    // included.
    const TScopeExit unhook([this] { FModelExportData->SetOnExportProgressChange({}); });
    FModelExportData->ExecuteExport(writer, AIsNeedBuildLog);
    // Logged before the outcome is examined, so failed and canceled runs have a count too.
    FProcessLog.Log(
        QStringLiteral("exported_count"), QString::number(FModelExportData->ExportedRowCount()));
    FProcessLog.Finalize();
    if (FModelExportData->Failed()) {
        FLastMessage = FModelExportData->FailureMessage();
        return sharedexport::erFailure;
    }
    if (FModelExportData->Canceled())
        return sharedexport::erCancel;
    // An upload follows only a successful CSV run whose file exists. Its failure does not change
    // the result: the export still returns erSuccess and FUploadWarning tells about the upload.
    if (FUploadToFtp && FExportTarget == sharedexport::etCSV
        && QFileInfo::exists(WriterToCSV().FileName()))
        UploadFile();
    return sharedexport::erSuccess;
}

void TSharedExporterBase::UploadFile()
{
    const QString local = WriterToCSV().FileName();
    // The path "out" and the local file "/tmp/a.csv" give "out/a.csv".
    const QString remote = IncludeTrailingSlash(FFtpPath) + QFileInfo(local).fileName();
    // Used for messages only, where a slash is put before a relative path; the upload itself gets
    // the remote path as it is.
    const QString where = QStringLiteral("%1:%2%3")
                              .arg(FFtpSettings.Server)
                              .arg(FFtpSettings.Port)
                              .arg(remote.startsWith(u'/') ? remote : u'/' + remote);
    // Names the call in progress, so the log context of a failure shows which one threw, such as
    // "TSharedExporterBase.Connect".
    QString step = QStringLiteral("CreateClient");
    try {
        std::unique_ptr<IFTPClient> client = CreateFTPClient(FFtpSettings);
        step = QStringLiteral("Connect");
        client->Connect();
        // Set up after Connect, so a failed connection is not disconnected. Being declared after
        // the client, the guard also runs before the client is destroyed.
        const TScopeExit disconnect([&client] { client->Disconnect(); });
        step = QStringLiteral("UploadFile");
        client->UploadFile(local, remote, FFtpSettings.FilePermissions);
        LogStr(QStringLiteral("The export file was uploaded to ") + where,
            kExporterContext + QStringLiteral(".UploadFile"));
    } catch (const std::exception& e) {
        LogStr(
            QStringLiteral("Cannot upload the export file to %1: %2").arg(where, ExceptionText(e)),
            kExporterContext + u'.' + step);
        FUploadWarning =
            QStringLiteral("The file was not uploaded to %1: %2").arg(where, ExceptionText(e));
    }
}

// --- Configurations ------------------------------------------------------------------------

void TSharedExporterBase::WriteConfig(TStringList& AList)
{
    TSharedModelExportDataBase& model = *FModelExportData;
    TWriterToCSV& csv = WriterToCSV();
    // A generated name is not stored, so a later job makes a new one with its own date and time.
    if (csv.FileName() != FLastGeneratedFileName)
        AddConfigValue(AList, QStringLiteral("filename"), csv.FileName());
    QStringList expressions;
    QStringList captions;
    // Names() gives each name once, in the order of first addition. Loading adds the expression
    // fields in the written order, so that order survives.
    for (const QString& name : model.Fields().Names()) {
        const sharedexport::TExportFieldInfo& info = *model.Fields().Find(name);
        // Fields read from the row are stored with their caption only, the others with their full
        // definition. A simple expression "A+B" named and captioned "Total" is written as
        // "Total|VG90YWw=|2|QStC".
        if (sharedexport::IsExportFieldReadFromRow(info.FieldType))
            captions.append(info.FieldName + kExportListBar + EncodeBase64(info.Caption));
        else
            expressions.append(info.FieldName + kExportListBar + EncodeBase64(info.Caption)
                + kExportListBar + QString::number(int(info.FieldType)) + kExportListBar
                + EncodeBase64(info.Expression));
    }
    AddConfigValue(
        AList, QStringLiteral("expression_fields"), expressions.join(kExportEntrySeparator));
    AddConfigValue(AList, QStringLiteral("field_captions"), captions.join(kExportEntrySeparator));
    AddConfigValue(AList, QStringLiteral("fields"), model.FieldsForExport().join(kExportListBar));
    AddConfigValue(AList, QStringLiteral("delimiter"), csv.DelimeterSetting().Delimiter);
    AddConfigValue(AList, QStringLiteral("quote"), csv.DelimeterSetting().QuoteCharacter);
    AddConfigValue(
        AList, QStringLiteral("use_quote"), ConfigFlag(csv.DelimeterSetting().UseQuoteCharacter));
    AddConfigValue(AList, QStringLiteral("exportmethod"), ConfigFlag(model.ExportAll()));
    // Ids are stored only for an export of selected records; LoadExportIds ignores them in the
    // other case as well.
    if (!model.ExportAll()) {
        QStringList ids;
        for (const qint32 id : model.IdList().Ids())
            ids.append(QString::number(id));
        AddConfigValue(AList, QStringLiteral("exportids"), ids.join(QLatin1Char(',')));
    }
    AddConfigValue(
        AList, QStringLiteral("names_in_first_row"), ConfigFlag(model.FieldNamesInFirstRow()));
    AddConfigValue(
        AList, QStringLiteral("multiple_values_separator"), model.MultipleValuesSeparator());
    AddConfigValue(
        AList, QStringLiteral("multiple_records_separator"), model.MultipleRecordsSeparator());
    SaveFormatConfig(AList, model.FormatSettings());
    AddConfigValue(AList, QStringLiteral("target_type"), QString::number(int(FExportTarget)));
    AddConfigValue(AList, QStringLiteral("g_sheet_settings"), FLastGSheetSettings);
    AddConfigValue(AList, QStringLiteral("ftp_need_upload"), ConfigFlag(FUploadToFtp));
    AddConfigValue(AList, QStringLiteral("ftp_path"), FFtpPath);
    AddConfigValue(
        AList, QStringLiteral("ftp_protocol"), QString::number(int(FFtpSettings.FileProtocol)));
    AddConfigValue(AList, QStringLiteral("ftp_server"), FFtpSettings.Server);
    AddConfigValue(AList, QStringLiteral("ftp_port"), QString::number(FFtpSettings.Port));
    AddConfigValue(AList, QStringLiteral("ftp_username"), FFtpSettings.Username);
    // Save works on this temporary object. Its reference and unread mark are copied back
    // afterwards, so the next save starts from the state this one left.
    TConfigPassword password{FFtpSettings.Password, FFtpPasswordReference, FFtpPasswordUnread};
    password.Save(AList, QStringLiteral("ftp_password"), exporterSecretStore());
    FFtpPasswordReference = password.Reference;
    FFtpPasswordUnread = password.Unread;
    AddConfigValue(AList, QStringLiteral("ftp_passive_mode"), ConfigFlag(FFtpSettings.PassiveMode));
    AddConfigValue(AList, QStringLiteral("ftp_connect_time_out"),
        QString::number(FFtpSettings.ConnectTimeout));
    // The charset of the file, after the keys of the dialect's first form.
    AddConfigValue(AList, QStringLiteral("file_charset"), QString::number(int(csv.FileCharset())));
}

bool TSharedExporterBase::SaveConfig(const QString& AName)
{
    // The callback fills the list with the job's own keys first and the model's options after
    // them.
    return FConfigs->StoreCurrentConfig(
        AName,
        [this](TStringList& list) {
            WriteConfig(list);
            FModelExportData->SaveOptions(list);
        },
        QStringLiteral("TSharedExporterBase.SaveConfig"));
}

bool TSharedExporterBase::LoadConfig(const QString& AName, bool AFromFile)
{
    // The guard on the next line undoes this on every way out, so a configuration that is missing
    // or fails to load does not leave posting disabled.
    DisablePostSettings();
    const TScopeExit unlock([this] { EnablePostSettings(); });
    try {
        // A blank name stands for the default configuration, the one the destructor saves.
        const bool found =
            AName.trimmed().isEmpty() ? FConfigs->LoadDefaultConfig() : FConfigs->LoadConfig(AName);
        // Nothing has been applied yet, so the options and the current name stay as they were.
        if (!found)
            return false;
        ApplyConfig(FConfigs->CurrentConfig(), AFromFile);
        FModelExportData->LoadOptions(FConfigs->CurrentConfig(), AFromFile);
        FCurrentConfig = AName;
        if (FOnLoadConfig)
            FOnLoadConfig();
        return true;
    } catch (const std::exception& e) {
        // A throw may come after some options were applied. The name is cleared because the job
        // then matches no stored configuration for certain.
        FCurrentConfig.clear();
        LogException(e, QStringLiteral("TSharedExporterBase.LoadConfig"));
        return false;
    }
}

// Replaces the expression fields of the dictionary with those of the text. An entry that cannot be
// used is logged and skipped, and the rest are still read.
void TSharedExporterBase::LoadExpressionFields(const QString& AText, bool AFromFile)
{
    sharedexport::TExportFields& fields = FModelExportData->Fields();
    // Names() returns a list of its own, so removing fields inside the loop is allowed.
    for (const QString& name : fields.Names())
        if (!sharedexport::IsExportFieldReadFromRow(fields.Find(name)->FieldType))
            fields.Remove(name);
    QList<sharedexport::TExportFieldInfo> carried;
    for (const QString& entry : AText.split(kExportEntrySeparator, Qt::SkipEmptyParts)) {
        const QStringList parts = entry.split(kExportListBar);
        sharedexport::TExportFieldInfo info;
        bool kindOk = false;
        // An entry needs exactly four parts. If the kind is not a number, kindOk stays false and
        // the field becomes a simple expression further down.
        const int kind = parts.size() == 4 ? parts.at(2).trimmed().toInt(&kindOk) : -1;
        const bool decoded = parts.size() == 4 && exporterDecodeBase64(parts.at(1), info.Caption)
            && exporterDecodeBase64(parts.at(3), info.Expression);
        info.FieldName = parts.value(0);
        // With the kind left empty, "Total|VG90YWw=||QStC" is accepted; with kind 1 it is skipped,
        // since only kinds 2 and 3 carry an expression. A name that is already known is refused
        // too, so an entry cannot replace a column of the row, and of two equal names the first
        // stays.
        if (!decoded || info.FieldName.trimmed().isEmpty()
            || (kindOk && kind != sharedexport::eftSimpleExpression
                && kind != sharedexport::eftExtendedExpression)
            || fields.Contains(info.FieldName)) {
            LogStr(QStringLiteral("Skipped the expression field entry \"%1\"").arg(entry.left(200)),
                QStringLiteral("TSharedExporterBase.LoadConfig"));
            continue;
        }
        info.FieldType =
            kindOk ? sharedexport::TExportFieldType(kind) : sharedexport::eftSimpleExpression;
        fields.AddField(info);
        // Only fields with an SQL text are collected; simple expressions need no approval.
        if (info.FieldType == sharedexport::eftExtendedExpression)
            carried.append(info);
    }
    // Called in both cases: with the SQL fields when the configuration came from a file, otherwise
    // with an empty list.
    FModelExportData->MarkExtendedFieldsUnapproved(
        AFromFile ? carried : QList<sharedexport::TExportFieldInfo>{});
}

void TSharedExporterBase::LoadFieldCaptions(const QString& AText)
{
    sharedexport::TExportFields& fields = FModelExportData->Fields();
    for (const QString& entry : AText.split(kExportEntrySeparator, Qt::SkipEmptyParts)) {
        const QStringList parts = entry.split(kExportListBar);
        QString caption;
        // The name may also be an expression field, as those are loaded before. An empty caption
        // decodes as valid and replaces the present one.
        if (parts.size() != 2 || !fields.Contains(parts.at(0))
            || !exporterDecodeBase64(parts.at(1), caption)) {
            LogStr(QStringLiteral("Skipped the field caption entry \"%1\"").arg(entry.left(200)),
                QStringLiteral("TSharedExporterBase.LoadConfig"));
            continue;
        }
        // Find cannot return null here, because the name was checked above.
        fields.Find(parts.at(0))->Caption = caption;
    }
}

void TSharedExporterBase::LoadExportIds(const QString& AText)
{
    TIdList& ids = FModelExportData->IdList();
    // Needs the export-all flag of the same configuration, so ApplyConfig sets that first. Ids
    // that are already present, such as those given to the constructor, are kept and the stored
    // ones ignored.
    if (FModelExportData->ExportAll() || ids.Count() > 0)
        return;
    for (const QString& token : AText.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        int id = 0;
        // "5, x, -3, 9" adds 5 and 9 and logs the other two.
        if (TryParseInt32(token.trimmed(), id) && id >= 0) {
            ids.Add(qint32(id));
            continue;
        }
        LogStr(QStringLiteral("Skipped the export id \"%1\": not an integer").arg(token.left(200)),
            QStringLiteral("TSharedExporterBase.LoadConfig"));
    }
}

// The order of the steps matters: expression fields before captions and the field list, the
// export-all flag before the ids, the protocol before the port.
void TSharedExporterBase::ApplyConfig(const TStringList& AList, bool AFromFile)
{
    TSharedModelExportDataBase& model = *FModelExportData;
    TWriterToCSV& csv = WriterToCSV();
    const QString fileName = ConfigValue(AList, QStringLiteral("filename"));
    // A blank or missing name leaves the one the writer already has.
    if (!fileName.trimmed().isEmpty())
        csv.SetFileName(fileName);
    const QString expressions = ConfigValue(AList, QStringLiteral("expression_fields"));
    if (!expressions.trimmed().isEmpty())
        LoadExpressionFields(expressions, AFromFile);
    const QString captions = ConfigValue(AList, QStringLiteral("field_captions"));
    if (!captions.trimmed().isEmpty())
        LoadFieldCaptions(captions);
    const QString fields = ConfigValue(AList, QStringLiteral("fields"));
    if (!fields.isEmpty()) {
        model.FieldsForExport().clear();
        // Keeps the stored order and drops unknown and repeated names: "Id|Gone|Id" becomes "Id"
        // when "Gone" is not a field.
        for (const QString& name : fields.split(kExportListBar, Qt::SkipEmptyParts))
            if (model.Fields().Contains(name) && !model.FieldsForExport().contains(name))
                model.FieldsForExport().append(name);
    }
    // Starts from the writer's present setting, so members without a key here keep their value.
    TDelimeterSetting dialect = csv.DelimeterSetting();
    dialect.Delimiter = ConfigValue(AList, QStringLiteral("delimiter"));
    dialect.QuoteCharacter = ConfigValue(AList, QStringLiteral("quote"));
    dialect.UseQuoteCharacter = ConfigBool(AList, QStringLiteral("use_quote"));
    csv.SetDelimeterSetting(dialect);
    model.SetExportAll(ConfigBool(AList, QStringLiteral("exportmethod"), true));
    LoadExportIds(ConfigValue(AList, QStringLiteral("exportids")));
    model.SetFieldNamesInFirstRow(ConfigBool(AList, QStringLiteral("names_in_first_row")));
    model.SetMultipleValuesSeparator(
        ConfigValue(AList, QStringLiteral("multiple_values_separator")));
    model.SetMultipleRecordsSeparator(
        ConfigValue(AList, QStringLiteral("multiple_records_separator")));
    // The user's own formats, each stored key in place of its member.
    TFormatSettings format = GetUserFormatSettings();
    LoadFormatConfig(AList, format);
    model.SetFormatSettings(format);
    const int target = ConfigInt(AList, QStringLiteral("target_type"), 0);
    // The enum is stored in one byte, so an unclamped 256 would wrap to 0 and become CSV. Clamped
    // to 255 it matches no target, and ExecuteExport answers "Unknown ExportTarget"; negative
    // numbers become 0, which is CSV.
    FExportTarget = sharedexport::TExportTarget(std::clamp(target, 0, 255));
    FLastGSheetSettings = ConfigValue(AList, QStringLiteral("g_sheet_settings"));
    FUploadToFtp = ConfigBool(AList, QStringLiteral("ftp_need_upload"));
    FFtpPath = ConfigValue(AList, QStringLiteral("ftp_path"));
    const int protocol = ConfigInt(AList, QStringLiteral("ftp_protocol"), 0);
    // Set before the port, whose default depends on it: 22 for SFTP, 21 for the rest.
    FFtpSettings.FileProtocol = TFileProtocol(std::clamp(protocol, 0, 3));
    FFtpSettings.Server = ConfigValue(AList, QStringLiteral("ftp_server"));
    // The port of the protocol, not the FTP data port, when the key is missing.
    FFtpSettings.Port = ConfigInt(AList, QStringLiteral("ftp_port"),
        FFtpSettings.FileProtocol == TFileProtocol::fpSFTP ? 22 : 21);
    FFtpSettings.Username = ConfigValue(AList, QStringLiteral("ftp_username"));
    // A new object, so no password or reference of an earlier configuration carries over. All
    // three members are taken from it together, as WriteConfig hands them back together.
    TConfigPassword password;
    password.Load(AList, QStringLiteral("ftp_password"), exporterSecretStore());
    FFtpSettings.Password = password.Password;
    FFtpPasswordReference = password.Reference;
    FFtpPasswordUnread = password.Unread;
    FFtpSettings.PassiveMode = ConfigBool(AList, QStringLiteral("ftp_passive_mode"));
    const int timeout = ConfigInt(AList, QStringLiteral("ftp_connect_time_out"), 0);
    // A missing, zero or negative timeout keeps the present one.
    if (timeout > 0)
        FFtpSettings.ConnectTimeout = timeout;
    const int charset = ConfigInt(AList, QStringLiteral("file_charset"), int(fcsUtf8));
    // UTF-8 is used when the key is missing; a number outside the known charsets becomes the
    // nearest end of their range.
    csv.SetFileCharset(TFileCharset(std::clamp(charset, int(fcsAuto), int(fcsUtf7))));
}

}  // namespace tb
