#pragma once
// The portion loop of an import as the controller runs it, for the engine
// tests: the pre-import model fills the engine's dataset portion by portion
// and the engine writes it; what each portion parsed and every error line
// are kept for the checks. Header only; main thread.

#include "TestManufacturerEntity.h"

#include "importexport/PreImportModel.h"

#include <QtCore/QList>
#include <QtCore/QStringList>

#include <functional>

namespace tb::test {

struct OldEngineRun {
    QList<int> parsedRows;  // rows parsed per executed portion
    QList<int> datasetRows;  // records of the dataset per executed portion
    QStringList preErrors;
    QStringList importErrors;
    bool cancelled = false;
};

// Label -> CSV column of the test file layout "name;image;sort_order;store_ids".
inline TImportRelations ManufacturerRelations()
{
    TImportRelations relations;
    relations.insert(QStringLiteral("name"), TImportRelation{0, {}, false});
    relations.insert(QStringLiteral("image"), TImportRelation{1, {}, false});
    relations.insert(QStringLiteral("sort_order"), TImportRelation{2, {}, false});
    relations.insert(QStringLiteral("store_ids"), TImportRelation{3, {}, false});
    return relations;
}

inline void PrepareOldEngine(TModelBaseImport& AEngine, TPreImportModel& APre, const QString& AFile,
    const TImportRelations& ARelations)
{
    TPreImportOptions& o = APre.Options();
    o.FieldsList = AEngine.GetFieldList();
    o.IDFields = AEngine.BaseOptions().IDFields.split(QLatin1Char(','), Qt::SkipEmptyParts);
    o.FieldsForImport = &AEngine.Fields();
    o.FieldsRelations = ARelations;
    o.OnGetFieldType = [&AEngine](
                           const QString& ALabel) { return AEngine.GetFieldTypeByLabel(ALabel); };
    o.OnGetFieldValuesSQL = [&AEngine](const QString& ATable, const QString& AFields, int ALang) {
        return AEngine.GetFieldValuesSQL(ATable, AFields, ALang);
    };
    o.EntityIDField = AEngine.MainIDField();
    o.DelimeterSetting = TDelimeterSetting::Create(QStringLiteral(";"), QStringLiteral("\""));
    o.FirstRowIsNames = true;
    o.PortionSize = 5000;
    APre.SetSourceFile(AFile, AFile, fcsUtf8);
}

// AOnPortion: called before each executed portion with its number.
inline OldEngineRun RunOldEngine(TModelBaseImport& AEngine, TPreImportModel& APre,
    const std::function<void(int)>& AOnPortion = {})
{
    OldEngineRun run;
    TPreImportOptions& o = APre.Options();
    AEngine.InitializeImportProcess();
    APre.InitImportProcess();
    const qint64 rows = APre.GetFileInfo().RowCount;
    const int names = o.FirstRowIsNames ? 1 : 0;
    auto more = [&] {
        if (run.cancelled || APre.EofFile())
            return false;
        if (o.EndRow >= 0)
            return o.PortionNumber * o.PortionSize < o.EndRow + names;
        return o.PortionNumber * o.PortionSize <= rows;
    };
    while (more()) {
        if (APre.GetNeedExecuteCurrentBlock()) {
            if (AOnPortion)
                AOnPortion(o.PortionNumber);
            TImportDataSet* data = AEngine.GetImportDataSet(APre.GetListOfAssignedFields());
            const bool filled = APre.FillImportDataSet(*data, AEngine.PreparedIDMap());
            run.parsedRows.append(APre.GetLastRowIndex() + 1);
            run.datasetRows.append(data->RecordCount());
            run.cancelled = !filled || AEngine.ExecuteImport();
            run.preErrors += APre.PreImportErrors();
            run.importErrors += AEngine.ImportErrors();
        } else {
            APre.ParseNextPortion();
        }
        ++o.PortionNumber;
    }
    return run;
}

}  // namespace tb::test
