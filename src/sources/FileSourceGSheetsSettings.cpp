/*
 * Keeps a spreadsheet choice consistent while parts of it change, and turns it into one storable
 * text and back. The sheet titles are joined by CR LF and encoded on their own first, so their
 * breaks cannot be mistaken for those between the name=value lines. Loading goes line by line and
 * changes just the fields it finds, so the order of the lines matters and fields without a line
 * keep their values.
 */
#include "sources/FileSourceGSheetsSettings.h"

#include "foundation/Base64.h"

namespace tb {

namespace {
const QString kGSheetsLineBreak = QStringLiteral("\r\n");
}  // namespace

void TFileSourceGSheetsSettings::SetServiceName(const QString& AValue)
{
    if (AValue == FServiceName)
        return;
    // Reached only for a different name, so setting the current account again keeps the chosen
    // spreadsheet.
    FServiceName = AValue;
    FFileName.clear();
    FFileID.clear();
    FActiveSheet.clear();
    FInsertSheetTitle.clear();
    FCreatedSheetTitle.clear();
    FSheets.clear();
}

QString TFileSourceGSheetsSettings::InsertSheetTitle() const
{
    // The created title wins until SetInsertSheetTitle clears it.
    return FSheetAction == esaInsert && !FCreatedSheetTitle.isEmpty() ? FCreatedSheetTitle
                                                                      : FInsertSheetTitle;
}

void TFileSourceGSheetsSettings::SetInsertSheetTitle(const QString& AValue)
{
    FInsertSheetTitle = AValue;
    FCreatedSheetTitle.clear();
}

QString TFileSourceGSheetsSettings::OutSheetTitle() const
{
    return FActionKind == akExport && FSheetAction == esaInsert ? InsertSheetTitle() : FActiveSheet;
}

bool TFileSourceGSheetsSettings::IsEmpty() const
{
    const bool noFile = FServiceName.isEmpty() || FFileID.isEmpty();
    if (FSheetAction == esaInsert)
        return noFile;
    return noFile && FActiveSheet.isEmpty();
}

QString TFileSourceGSheetsSettings::SaveSettings() const
{
    // FCreatedSheetTitle and FActionKind are not stored; NewSheetTitle holds the title as it was
    // set.
    const QStringList lines{QStringLiteral("ServiceName=") + FServiceName,
        QStringLiteral("FileID=") + FFileID, QStringLiteral("FileName=") + FFileName,
        QStringLiteral("SheetLocation=") + QString::number(int(FSheetAction)),
        QStringLiteral("Sheets=") + UnicodeToBase64(FSheets.join(kGSheetsLineBreak)),
        QStringLiteral("ActiveSheet=") + FActiveSheet,
        QStringLiteral("NewSheetTitle=") + FInsertSheetTitle};
    return UnicodeToBase64(lines.join(kGSheetsLineBreak));
}

void TFileSourceGSheetsSettings::LoadSettings(const QString& AValue)
{
    QString serviceName;
    for (const QString& line : Base64ToUnicode(AValue).split(kGSheetsLineBreak)) {
        // The first "=" parts name and value, so the padding of "Sheets=QQA=" stays in the value
        // "QQA=".
        const qsizetype mark = line.indexOf(QLatin1Char('='));
        if (mark < 0)
            continue;
        const QString name = line.left(mark);
        const QString value = line.mid(mark + 1);
        if (name == QLatin1String("ServiceName")) {
            // Set directly, because SetServiceName would clear the fields loaded from earlier
            // lines.
            FServiceName = value;
        } else if (name == QLatin1String("FileID")) {
            FFileID = value;
        } else if (name == QLatin1String("FileName")) {
            FFileName = value;
        } else if (name == QLatin1String("SheetLocation")) {
            bool ok = false;
            const int action = value.toInt(&ok);
            if (ok && action >= esaReplace && action <= esaInsert)
                FSheetAction = TExportSheetAction(action);
        } else if (name == QLatin1String("Sheets")) {
            const QString titles = Base64ToUnicode(value);
            // Splitting an empty text would give one empty title instead of an empty list.
            FSheets = titles.isEmpty() ? QStringList() : titles.split(kGSheetsLineBreak);
        } else if (name == QLatin1String("ActiveSheet")) {
            if (!value.trimmed().isEmpty()) {
                FActiveSheet = value;
                // Relies on "Sheets" standing before "ActiveSheet": a later "Sheets" line would
                // replace the list and drop the title added here.
                if (!FSheets.contains(value))
                    FSheets.append(value);
            }
        } else if (name == QLatin1String("NewSheetTitle")) {
            SetInsertSheetTitle(value);
        }
    }
}

QString ExpandSheetMacros(const QString& ATitle, const QDate& AToday)
{
    QString title = ATitle;
    // An invalid date formats as an empty text, so the macro then just vanishes.
    return title.replace(kSheetDateMacro, AToday.toString(QStringLiteral("yyyy-MM-dd")));
}

}  // namespace tb
