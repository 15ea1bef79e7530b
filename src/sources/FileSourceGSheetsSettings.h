#pragma once
// What a spreadsheet source or target keeps of the user's choice: the
// account, the spreadsheet, its sheets, the chosen sheet and, for an
// export, what becomes of the sheet. Stored as one text (name=value lines,
// CR LF separated, as Base64 of their UTF-16LE code units) in import and
// export configurations. One thread at a time.

#include "sources/FileSourceTypes.h"

#include <QtCore/QDate>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace tb {

class TFileSourceGSheetsSettings {
public:
    QString ServiceName() const { return FServiceName; }
    // Another account forgets the spreadsheet, the sheets and the titles.
    void SetServiceName(const QString& AValue);
    QString FFileName;
    QString FFileID;
    QString FActiveSheet;
    QString FCreatedSheetTitle;
    TExportSheetAction FSheetAction = esaReplace;
    TActionKind FActionKind = akExport;
    QStringList FSheets;

    // The created title after an insert, else the title to insert.
    QString InsertSheetTitle() const;
    // Also forgets the created title.
    void SetInsertSheetTitle(const QString& AValue);
    // The sheet an export writes into: the insert title for an insert.
    QString OutSheetTitle() const;
    // No account or no spreadsheet (and, outside an insert, no sheet).
    bool IsEmpty() const;

    QString SaveSettings() const;
    // Throws EBase64Error for a text that is not Base64. A "SheetLocation"
    // other than 0, 1 or 2 leaves the action as it was.
    void LoadSettings(const QString& AValue);

private:
    QString FServiceName;
    QString FInsertSheetTitle;
};

// The title with every "[DATE]" replaced by the date as yyyy-MM-dd.
QString ExpandSheetMacros(const QString& ATitle, const QDate& AToday);
inline const QString kSheetDateMacro = QStringLiteral("[DATE]");

}  // namespace tb
