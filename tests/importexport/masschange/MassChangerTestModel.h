#pragma once
// The bulk change of the tests over the shop's manufacturers, which notes
// its portions and what went to the applier; a progress log that records
// its lines and presses Cancel when told; the seeding of many manufacturers.
// Main thread.

#include "app/StringConstants.h"
#include "importexport/SharedMassChangerModel.h"
#include "importexport/ui/MassChangerModelManufacturer.h"
#include "support/ModelTestSupport.h"

#include <memory>

namespace tb::test {

class TMassChangerModelManufacturer : public ::tb::TMassChangerModelManufacturer {
public:
    using ::tb::TMassChangerModelManufacturer::TMassChangerModelManufacturer;
    // What the model's portions were and what went to the applier.
    QList<int> PortionSizes;
    QList<QList<qint32>> Portions;
    int ApplierCalls = 0;

protected:
    void ApplyPortion(const QList<qint32>& AIds, const TActions& AActions) override
    {
        PortionSizes.append(int(AIds.size()));
        Portions.append(AIds);
        TSharedMassChangerModel::ApplyPortion(AIds, AActions);
    }
    void RunPortionStatements(const TChangeStatements& AStatements) override
    {
        ++ApplierCalls;
        TSharedMassChangerModel::RunPortionStatements(AStatements);
    }
};

struct TRecordedLine {
    QString Text;
    TProgressImageType Kind;
};

// The lines of one run; Cancel is pressed once CancelWhen says so.
struct TRecordedRun {
    QList<TRecordedLine> Lines;
    std::function<bool(const QList<TRecordedLine>&)> CancelWhen;
    bool Finished = false;
    QString FinishedText;

    QStringList Texts(TProgressImageType AKind) const
    {
        QStringList texts;
        for (const TRecordedLine& line : Lines)
            if (line.Kind == AKind)
                texts.append(line.Text);
        return texts;
    }
    int Count(const QString& AText) const
    {
        int n = 0;
        for (const TRecordedLine& line : Lines)
            n += line.Text == AText ? 1 : 0;
        return n;
    }
};

class TRecordingProgress : public IMassChangerProgress {
public:
    explicit TRecordingProgress(std::shared_ptr<TRecordedRun> ARun) : FRun(std::move(ARun)) { }
    void AddItem(const QString& AText, TProgressImageType AKind) override
    {
        FRun->Lines.append({AText, AKind});
    }
    bool CancelPressed() override { return FRun->CancelWhen && FRun->CancelWhen(FRun->Lines); }
    void FinishAndWait(const QString& AFinishedText) override
    {
        FRun->Finished = true;
        FRun->FinishedText = AFinishedText;
    }

private:
    std::shared_ptr<TRecordedRun> FRun;
};

inline std::shared_ptr<TRecordedRun> RecordRuns(TSharedMassChangerModel& AModel)
{
    auto run = std::make_shared<TRecordedRun>();
    AModel.SetProgressOpener(
        [run](QObject*, const QString&) { return std::make_unique<TRecordingProgress>(run); });
    return run;
}

// Manufacturers 1 to ACount named "M<id>" with sort order id % 7, and
// nothing else.
inline void SeedManufacturers(tb::modeltest::Shop& AShop, int ACount)
{
    AShop.db.exec(QStringLiteral("DELETE FROM oc_manufacturer"));
    AShop.db.exec(QStringLiteral("DELETE FROM oc_manufacturer_to_store"));
    // Digits crossed rather than a recursive query, whose depth the server caps.
    const QString digits =
        QStringLiteral("(SELECT 0 d UNION ALL SELECT 1 UNION ALL SELECT 2 UNION "
                       "ALL SELECT 3 UNION ALL SELECT 4 UNION ALL SELECT 5 UNION "
                       "ALL SELECT 6 UNION ALL SELECT 7 UNION ALL SELECT 8 UNION "
                       "ALL SELECT 9)");
    AShop.db.exec(
        QStringLiteral("INSERT INTO oc_manufacturer (manufacturer_id, name, image, "
                       "sort_order) SELECT n, CONCAT('M', n), '', n MOD 7 FROM (SELECT "
                       "a.d * 1000 + b.d * 100 + c.d * 10 + e.d + 1 AS n FROM %1 a, %1 b, "
                       "%1 c, %1 e) s WHERE n <= %2")
            .arg(digits)
            .arg(ACount));
}

}  // namespace tb::test
