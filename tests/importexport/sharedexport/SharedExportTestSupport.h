#pragma once
// What the per-entity export's tests share: a writer that records every
// call the model makes, the category export model with the id counts of its
// portions' reads, categories seeded on a test shop (three levels, the
// shop's languages), and the program's own expression engine on a private
// local server. Main thread.

#include "../sharedimport/SharedImportTestSupport.h"

#include "importexport/ExpressionEvaluator.h"
#include "importexport/SharedExportTypes.h"
#include "importexport/catalog/ModelExportDataCategory.h"

#include "app/StringConstants.h"
#include "db/LocalCopyHooks.h"
#include "db/TbConnectionHooks.h"
#include "model/SharedModelGetDataBase.h"
#include "platform/localserver/LocalServer.h"
#include "sources/SourcesCore.h"
#include "support/ModelTestSupport.h"
#include "support/QStringPrinter.h"

#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>

#include <memory>

namespace tb::exporttest {

using namespace sharedexport;

using sharedimporttest::TImportFixture;
using sharedimporttest::TKeptLog;
using test::Env;
using test::ReadAll;
using test::UniqueTag;
using test::WriteAll;

// Every call as a word: "I" Initialize, "N" NewRow, "V:text" WriteValue,
// "F1" / "F0" Finalize kept or dropped.
class TRecordingWriter : public IExportWriter {
public:
    void Initialize() override
    {
        Calls.append(QStringLiteral("I"));
        Rows = 0;
    }
    void Finalize(bool AKeep) override
    {
        Calls.append(AKeep ? QStringLiteral("F1") : QStringLiteral("F0"));
    }
    void NewRow() override
    {
        Calls.append(QStringLiteral("N"));
        ++Rows;
    }
    void WriteValue(const QString& AValue) override { Calls.append(QStringLiteral("V:") + AValue); }
    int CountRows() const override { return Rows; }

    int Count(const QString& ACall) const { return int(Calls.count(ACall)); }
    // The values of the rows, one text per row joined by "|".
    QStringList RowTexts() const
    {
        QStringList rows{QString()};
        bool first = true;
        for (const QString& call : Calls) {
            if (call == QLatin1String("N")) {
                rows.append(QString());
                first = true;
            } else if (call.startsWith(QLatin1String("V:"))) {
                if (!first)
                    rows.last() += u'|';
                rows.last() += call.mid(2);
                first = false;
            }
        }
        return rows;
    }

    QStringList Calls;
    int Rows = 0;
};

// The category export model that notes how many ids each portion's read
// selects, and where in the writer's calls it read.
class TCountingCategoryExport : public TModelExportDataCategory {
public:
    using TModelExportDataCategory::TModelExportDataCategory;
    static TCountingCategoryExport* Create(QObject* AOwner)
    {
        return CreateExportModel<TCountingCategoryExport>(AOwner);
    }
    QList<int> PortionIds;
    QList<int> PortionAtCall;
    TRecordingWriter* Recorder = nullptr;

protected:
    void RefreshModelGetData(TSharedModelGetDataBase& AModelGetData) override
    {
        PortionIds.append(int(AModelGetData.FilterByIds().IdList().Count()));
        PortionAtCall.append(Recorder ? int(Recorder->Calls.size()) : -1);
        TModelExportDataCategory::RefreshModelGetData(AModelGetData);
    }
};

// A test shop whose column captions are the program's.
struct TCaptionedShop {
    explicit TCaptionedShop(test::OpenCart AVersion) : shop(AVersion)
    {
        shop.ci.SetFieldCaptions(constants.csFieldsCaptions());
    }
    ~TCaptionedShop() { shop.ci.SetFieldCaptions(nullptr); }
    TdmStringConstants constants;
    modeltest::Shop shop;
};

// ACount categories with ids from 1001 on: the first tenth at the top, the
// next three tenths below them and the rest one level further down, each
// named "Cat <id>" in every language of the shop and in the default store.
inline void SeedCategories(modeltest::Shop& AShop, int ACount)
{
    test::RawConnection& db = AShop.db.connection();
    for (const char* table : {"category", "category_description", "category_to_store",
             "category_path", "product_to_category"})
        db.exec(QStringLiteral("DELETE FROM oc_%1").arg(QLatin1String(table)));
    const int top = std::max(1, ACount / 10);
    const int middle = std::max(top + 1, ACount * 4 / 10);
    db.exec(QStringLiteral(
        "INSERT INTO oc_category (category_id, image, parent_id, top, `column`, sort_order, "
        "status, date_added, date_modified) WITH d(n) AS (SELECT 0 UNION ALL SELECT 1 UNION ALL "
        "SELECT 2 UNION ALL SELECT 3 UNION ALL SELECT 4 UNION ALL SELECT 5 UNION ALL SELECT 6 "
        "UNION ALL SELECT 7 UNION ALL SELECT 8 UNION ALL SELECT 9), s(n) AS (SELECT 1 + a.n + "
        "10 * b.n + 100 * c.n + 1000 * e.n + 10000 * g.n FROM d a, d b, d c, d e, d g) SELECT "
        "1000 + n, '', CASE WHEN n <= %2 THEN 0 WHEN n <= %3 "
        "THEN 1000 + 1 + MOD(n, %2) ELSE 1000 + %2 + 1 + MOD(n, %3 - %2) END, n <= %2, MOD(n, 4), "
        "n, 1, '2024-03-15 00:00:00', '2024-03-15 09:05:00' FROM s WHERE n <= %1")
                .arg(ACount)
                .arg(top)
                .arg(middle));
    db.exec(QStringLiteral(
        "INSERT INTO oc_category_description (category_id, language_id, name, description, "
        "meta_title, meta_description, meta_keyword) SELECT c.category_id, l.language_id, "
        "CONCAT('Cat ', c.category_id), '', '', '', '' FROM oc_category c CROSS JOIN "
        "oc_language l"));
    db.exec(QStringLiteral("INSERT INTO oc_category_to_store (category_id, store_id) SELECT "
                           "category_id, 0 FROM oc_category"));
}

// The program's own expression engine on a private local server, for as
// long as it lives.
class TExpressionEngineOnLocalServer {
public:
    TExpressionEngineOnLocalServer() : server_(Options(base_)), hook_(server_)
    {
        SetLocalServer(&hook_);
        RegisterSourcesCore();
    }
    ~TExpressionEngineOnLocalServer()
    {
        SetExpressionEvaluatorFactory(nullptr);
        SetLocalServer(nullptr);
    }

private:
    static TLocalServerOptions Options(const QTemporaryDir& ABase)
    {
        TLocalServerOptions options;
        options.baseFolder = ABase.path();
        return options;
    }
    QTemporaryDir base_;
    TLocalServer server_;
    TLocalServerHook hook_;
};

}  // namespace tb::exporttest
