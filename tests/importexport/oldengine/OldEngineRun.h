#pragma once
// The portion loop of an import as the controller runs it
// (RunImportPortions), for the engine tests: what each portion parsed and
// every error line are kept for the checks. Header only; main thread.

#include "TestManufacturerEntity.h"

#include "importexport/ImportPortionRun.h"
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
    AEngine.InitializeImportProcess();
    APre.InitImportProcess();
    TImportPortionHooks hooks;
    hooks.OnPortionStart = AOnPortion;
    hooks.OnPortionDone = [&run](const TImportPortionOutcome& AOutcome) {
        run.parsedRows.append(AOutcome.ParsedRows);
        run.datasetRows.append(AOutcome.Records);
        run.preErrors += AOutcome.PreImportErrors;
        run.importErrors += AOutcome.ImportErrors;
    };
    run.cancelled = RunImportPortions(
        AEngine, APre, APre.GetListOfAssignedFields(), APre.GetFileInfo().RowCount, hooks);
    return run;
}

}  // namespace tb::test
