// The bulk change run over the shop's manufacturers on both fixtures:
// portions of 100 through the applier, Cancel inside a portion, all records
// in id order, actions that fail per record, a portion the shop refuses
// (transactional and not), the preview, and expressions over the record's
// own values on the program's private server.

#include "MassChangerTestModel.h"

#include "db/LocalCopyHooks.h"
#include "db/TbConnectionHooks.h"
#include "importexport/ExpressionEvaluator.h"
#include "platform/localserver/LocalServer.h"
#include "sources/SourcesCore.h"
#include "support/QStringPrinter.h"

#include <QtCore/QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tb::test {
namespace {

using tb::modeltest::Shop;
using ::testing::ElementsAre;

// Seeds a shop with manufacturers, runs the bulk change on them and checks three things: the
// progress lines recorded in run_, the portions the test model notes, and the rows left in
// oc_manufacturer. In the parameterised tests Model() comes first, since it sets model_ and run_,
// and Action() looks its field up in model_. PostChanges() then writes, or FillPreview() only
// reads, and Changed() and Untouched() count rows by SQL. The expression test at the end stands
// apart from the fixture: it starts a private server and builds its own shop.
const QString kApplied = QStringLiteral("Changes were applied for IDs above");

// The model is created on the shop's ci, and its actions point at value boxes held here. TearDown
// therefore deletes the model while the shop and boxes_ still exist.
class MassChangerModelTest : public ::testing::TestWithParam<OpenCart> {
protected:
    void SetUp() override
    {
        shop_ = std::make_unique<Shop>(GetParam());
        shop_->ci.SetFieldCaptions(constants_.csFieldsCaptions());
        // 1050 rows make ten full portions of 100 and one of 50, so a run over all records also
        // meets a short last portion.
        SeedManufacturers(*shop_, 1050);
    }
    void TearDown() override
    {
        // A null model_ is fine here: a test that never called Model() has nothing to delete.
        delete model_;
        shop_->ci.SetFieldCaptions(nullptr);
        shop_.reset();
    }

    // The fixture owns the model through the plain pointer model_. A second call overwrites that
    // pointer without deleting, so a test that wants another model deletes the first one itself,
    // as the loop over the Cancel cases does. The ids are passed on in the order given, unsorted.
    TMassChangerModelManufacturer& Model(const QList<qint32>& AIds)
    {
        TIntList ids;
        for (const qint32 id : AIds)
            ids.append(id);
        model_ =
            TSharedMassChangerModel::CreateModel<TMassChangerModelManufacturer>(&shop_->ci, ids);
        // Attached before any PostChanges(), because the recorder is what the run opens as its
        // progress. Each model gets a new log, so lines of an earlier run are not counted.
        run_ = RecordRuns(*model_);
        return *model_;
    }
    // The model's action of that field and title, with the values given.
    TSharedMassChangerFieldActionBase* Action(
        const QString& AField, const QString& ATitle, const QVariantList& AValues)
    {
        TSharedMassChangerField* field = model_->GetFieldByName(AField);
        EXPECT_NE(field, nullptr) << AField.toStdString();
        TSharedMassChangerFieldActionBase* action = field->GetActionByTitle(ATitle);
        EXPECT_NE(action, nullptr) << ATitle.toStdString();
        // The field's name and title are copied into the action by hand. The title is what the
        // error lines of a run show, as in "Error for ID 3 (field ...)".
        action->FieldName = field->Name();
        action->FieldTitle = field->Title();
        action->ValueBoxList.clear();
        const QList<TValueBoxKind> kinds = action->ValueEditProperties();
        // One box is made for each kind of value the action asks for. QList::value() gives an
        // invalid QVariant past the end, so passing fewer values than kinds leaves the later boxes
        // empty instead of reading out of range.
        for (qsizetype i = 0; i < kinds.size(); ++i) {
            boxes_.push_back(std::make_unique<TMassChangerValue>(kinds[i], AValues.value(i)));
            // The action gets a plain pointer while boxes_ keeps the ownership. Each box lies on
            // the heap by itself, so its address holds when the vector grows.
            action->ValueBoxList.append(boxes_.back().get());
        }
        return action;
    }
    // Two actions of different nature: one ignores the old value, the other computes from it. For
    // id 10 the sort order goes from 10 MOD 7 = 3 to 8. Model() must have run before.
    TSharedMassChangerModel::TActions NameAndSortOrder()
    {
        return {Action(QStringLiteral("name"), QStringLiteral("Set Value"),
                    {QStringLiteral("Brand & Co")}),
            Action(QStringLiteral("sort_order"), QStringLiteral("Add"), {5})};
    }
    QVariant Scalar(const QString& ASql) { return shop_->db.scalar(ASql); }
    int Changed()
    {
        // Both fields must hold their new value, so a row with just one of them changed is counted
        // neither here nor in Untouched(). When the two counts add up to 1050, no row was left
        // half changed.
        return Scalar(QStringLiteral("SELECT COUNT(*) FROM oc_manufacturer WHERE name = "
                                     "'Brand &amp; Co' AND sort_order = "
                                     "manufacturer_id MOD 7 + 5"))
            .toInt();
    }
    int Untouched()
    {
        return Scalar(QStringLiteral("SELECT COUNT(*) FROM oc_manufacturer WHERE name = "
                                     "CONCAT('M', manufacturer_id) AND sort_order = "
                                     "manufacturer_id MOD 7"))
            .toInt();
    }
    // Both ends are included when the step reaches them: Range(3, 750, 3) gives 250 ids from 3 to
    // 750. AStep must be positive, or the loop does not end as intended.
    static QList<qint32> Range(qint32 AFirst, qint32 ALast, qint32 AStep = 1)
    {
        QList<qint32> ids;
        for (qint32 id = AFirst; id <= ALast; id += AStep)
            ids.append(id);
        return ids;
    }
    // Joined with a comma and a space, as the progress lines list their ids, so the result can be
    // compared with them as text.
    static QString IdsText(const QList<qint32>& AIds)
    {
        QStringList texts;
        for (const qint32 id : AIds)
            texts.append(QString::number(id));
        return texts.join(QStringLiteral(", "));
    }

    TdmStringConstants constants_;
    std::unique_ptr<Shop> shop_;
    TMassChangerModelManufacturer* model_ = nullptr;
    std::shared_ptr<TRecordedRun> run_;
    std::vector<std::unique_ptr<TMassChangerValue>> boxes_;
};

TEST_P(MassChangerModelTest, SelectedIdsGoInPortionsOfAHundredAndHoldTheComputedValues)
{
    // Only multiples of 3 are selected, which leaves unselected ids between the selected ones. A
    // change applied to a whole id range instead of the list would show up in Untouched().
    const QList<qint32> ids = Range(3, 750, 3);
    TMassChangerModelManufacturer& model = Model(ids);
    // The last argument chooses the scope: false takes the ids given to the model, true takes all
    // records of the shop.
    model.PostChanges(NameAndSortOrder(), false);

    EXPECT_THAT(model.PortionSizes, ElementsAre(100, 100, 50));
    EXPECT_EQ(model.ApplierCalls, 3);
    EXPECT_EQ(run_->Count(kApplied), 3);
    EXPECT_EQ(run_->Count(QStringLiteral("Preparing data for chunk")), 3);
    const QStringList prepared = run_->Texts(TProgressImageType::piAdded);
    ASSERT_EQ(prepared.size(), 250);
    EXPECT_EQ(prepared.first(), QStringLiteral("Changes were prepared for ID 3"));
    EXPECT_EQ(prepared.last(), QStringLiteral("Changes were prepared for ID 750"));
    // The run's frame: its caption first, the finishing line last, and the
    // applied line right after the portion's last record.
    EXPECT_EQ(run_->Lines.first().Text, QStringLiteral("Updating data. Please wait..."));
    EXPECT_EQ(run_->Lines.last().Text, QStringLiteral("Process finished"));
    EXPECT_EQ(run_->Lines[run_->Lines.size() - 2].Text, kApplied);
    EXPECT_TRUE(run_->Finished);
    EXPECT_EQ(run_->Texts(TProgressImageType::piError), QStringList());

    // Stored as the shop's admin stores names: HTML-escaped.
    EXPECT_EQ(Changed(), 250);
    // The 800 are the 1050 seeded rows less the 250 selected.
    EXPECT_EQ(Untouched(), 800);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT name FROM oc_manufacturer WHERE manufacturer_id = 4"))
                  .toString(),
        QStringLiteral("M4"));
}

TEST_P(MassChangerModelTest, CancelInTheThirdPortionPostsWhatWasPreparedAndStartsNoMore)
{
    const QList<qint32> ids = Range(1, 250);
    TMassChangerModelManufacturer& model = Model(ids);
    // ID 221 is the 21st record of the third portion, which runs from 201 to 250.
    const QString last = QStringLiteral("Changes were prepared for ID 221");
    // The whole log is searched on each question. Lines are only ever appended, so once the answer
    // is true it stays true for the rest of the run.
    run_->CancelWhen = [last](const QList<TRecordedLine>& ALines) {
        for (const TRecordedLine& line : ALines)
            if (line.Text == last)
                return true;
        return false;
    };
    model.PostChanges(NameAndSortOrder(), false);

    // The third size is 50 although Cancel stops after 21 of its records: the test model notes the
    // ids on entry to ApplyPortion(), before any of them is prepared there.
    EXPECT_THAT(model.PortionSizes, ElementsAre(100, 100, 50));
    EXPECT_EQ(run_->Texts(TProgressImageType::piAdded).size(), 221);
    EXPECT_EQ(run_->Count(kApplied), 3);
    EXPECT_EQ(run_->Lines.last().Text, QStringLiteral("Process finished"));
    // Every record is either changed in full or not at all.
    EXPECT_EQ(Changed(), 221);
    EXPECT_EQ(Untouched(), 1050 - 221);
    // The highest changed id is 221 and 221 rows are changed. Ids start at 1 and are unique, so
    // together this proves that exactly 1 to 221 were written, without gaps.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT MAX(manufacturer_id) FROM oc_manufacturer WHERE "
                                    "name = 'Brand &amp; Co'"))
                  .toInt(),
        221);
}

// The next portion is read and prepared while one is written, unseen: Cancel
// pressed meanwhile, or once its lines begin, keeps what was shown.
TEST_P(MassChangerModelTest, CancelAroundAPortionsWriteKeepsTheLinesShown)
{
    struct Case {
        const char* cancelAfter;  // Cancel is pressed once this line was shown
        int occurrence;  // ... this many times
        // The number of rows written in full, which is also the number of "prepared" lines shown.
        int changed;
        // How many portions announced themselves; the same number of applied lines is expected.
        int chunks;
    } cases[] = {
        // The second portion's last record: Cancel comes while it is written.
        {"Changes were prepared for ID 200", 1, 200, 2},
        // The third portion's line: none of its records follows.
        {"Preparing data for chunk", 3, 200, 3},
        {"Changes were prepared for ID 201", 1, 201, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cancelAfter) + " x" + std::to_string(c.occurrence));
        // The cases share one fixture, so the former model goes before the next is made. The
        // pointer is cleared so that TearDown cannot delete it twice if reseeding throws.
        delete model_;
        model_ = nullptr;
        // Seeding deletes the old rows first, which undoes the changes of the case before. Without
        // it Changed() would also count those.
        SeedManufacturers(*shop_, 1050);
        TMassChangerModelManufacturer& model = Model(Range(1, 250));
        const QString line = QLatin1String(c.cancelAfter);
        const int occurrence = c.occurrence;
        run_->CancelWhen = [line, occurrence](const QList<TRecordedLine>& ALines) {
            int seen = 0;
            for (const TRecordedLine& shown : ALines)
                seen += shown.Text == line ? 1 : 0;
            // "At least" rather than "equal" keeps Cancel pressed even if the line is shown again.
            return seen >= occurrence;
        };
        model.PostChanges(NameAndSortOrder(), false);

        EXPECT_EQ(run_->Texts(TProgressImageType::piAdded).size(), c.changed);
        EXPECT_EQ(run_->Count(QStringLiteral("Preparing data for chunk")), c.chunks);
        // In the case of the third "Preparing data for chunk" line, the third portion holds no
        // prepared record, yet its applied line is still expected: 3 lines for 200 rows.
        EXPECT_EQ(run_->Count(kApplied), c.chunks);
        EXPECT_EQ(run_->Lines.last().Text, QStringLiteral("Process finished"));
        EXPECT_EQ(run_->Texts(TProgressImageType::piError), QStringList());
        EXPECT_EQ(Changed(), c.changed);
        EXPECT_EQ(Untouched(), 1050 - c.changed);
    }
}

TEST_P(MassChangerModelTest, AllRecordsGoInAscendingIdOrderWhateverWasSelected)
{
    // Read in another order than the ids' when the list is not sorted.
    shop_->db.exec(QStringLiteral("UPDATE oc_manufacturer SET name = CONCAT('M', "
                                  "manufacturer_id)"));
    // Two ids, in descending order, are selected on purpose: with true passed below, neither the
    // selection nor its order may matter.
    TMassChangerModelManufacturer& model = Model({700, 5});
    model.PostChanges({Action(QStringLiteral("sort_order"), QStringLiteral("Add"), {1})}, true);

    ASSERT_EQ(model.PortionSizes.size(), 11);
    EXPECT_EQ(model.PortionSizes.last(), 50);
    QList<qint32> all;
    for (const QList<qint32>& portion : std::as_const(model.Portions))
        all += portion;
    // Comparing the joined portions with the full range catches wrong order, gaps and duplicates
    // at once.
    EXPECT_EQ(all, Range(1, 1050));
    EXPECT_EQ(model.IdsUpdateAll().Count(), 1050);
    // A record handled twice would have gained 2 rather than 1. Id 700 must go from 0 to 1.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM oc_manufacturer WHERE sort_order = "
                                    "manufacturer_id MOD 7 + 1"))
                  .toInt(),
        1050);
}

// Raises for every record.
class TRefusingAction : public TSharedMassChangerFieldActionBase {
public:
    using TSharedMassChangerFieldActionBase::TSharedMassChangerFieldActionBase;
    // The run is expected to turn the exception into an error line for this record and field, then
    // go on with the record's next action.
    QVariant CalculateNewValue(TSharedModelGetDataBase*, IExpressionEvaluator*) override
    {
        throw EMassChangerError(QStringLiteral("no value today"));
    }

protected:
    QString GetTitle() const override { return QStringLiteral("Refuse"); }
    bool GetIsNeedGetData() const override { return false; }
    QList<TValueBoxKind> GetValueEditProperties() const override { return {}; }
};

TEST_P(MassChangerModelTest, AnActionFailingForEveryRecordLeavesTheOtherFieldsChanged)
{
    TMassChangerModelManufacturer& model = Model({3, 4, 5});
    QList<TSharedMassChangerFieldActionBase*> actions;
    for (const char* field : {"name", "image"}) {
        auto* refuse = new TRefusingAction(&model);
        refuse->FieldName = QLatin1String(field);
        // The title comes from the model's own field, because the expected error texts below are
        // built from it.
        refuse->FieldTitle = model.GetFieldByName(refuse->FieldName)->Title();
        actions.append(refuse);
    }
    actions.append(Action(QStringLiteral("sort_order"), QStringLiteral("Add"), {5}));
    model.PostChanges(actions, false);

    const QStringList errors = run_->Texts(TProgressImageType::piError);
    // Three records times two refusing fields. The errors come record by record, so the first two
    // both belong to ID 3, in the order of the actions.
    ASSERT_EQ(errors.size(), 6);
    EXPECT_EQ(errors.first(),
        QStringLiteral("Error for ID 3 (field %1): no value today").arg(actions[0]->FieldTitle));
    EXPECT_EQ(errors[1],
        QStringLiteral("Error for ID 3 (field %1): no value today").arg(actions[1]->FieldTitle));
    // A record with skipped fields is logged as a warning in place of the usual piAdded line. The
    // text ends with a space, which the comparison needs.
    EXPECT_EQ(run_->Texts(TProgressImageType::piWarning),
        QStringList({QStringLiteral("Changes were prepared for ID 3 (Some fields were skipped) "),
            QStringLiteral("Changes were prepared for ID 4 (Some fields were skipped) "),
            QStringLiteral("Changes were prepared for ID 5 (Some fields were skipped) ")}));
    EXPECT_EQ(run_->Count(kApplied), 1);
    // The names are still the seeded ones, while "Add" worked on each record: 3 + 5 = 8, 4 + 5 =
    // 9, 5 + 5 = 10.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT GROUP_CONCAT(CONCAT(name, ':', sort_order) ORDER BY "
                                    "manufacturer_id) FROM oc_manufacturer WHERE manufacturer_id "
                                    "BETWEEN 3 AND 5"))
                  .toString(),
        QStringLiteral("M3:8,M4:9,M5:10"));
}

// The shop refuses id 150, in the second of three portions.
void RefuseOneId(Shop& AShop)
{
    // SIGNAL in a BEFORE UPDATE trigger makes the server fail the statement before the row is
    // touched. The condition tests the old id, so it fires whichever column is being set.
    AShop.db.exec(QStringLiteral(
        "CREATE TRIGGER refuse_one BEFORE UPDATE ON oc_manufacturer FOR EACH ROW "
        "IF OLD.manufacturer_id = 150 THEN "
        "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Manufacturer 150 is locked'; END IF"));
}

TEST_P(MassChangerModelTest, ARefusedRecordOnMyIsamLeavesThoseBeforeItChanged)
{
    // The table keeps the engine the fixture gives it. MyISAM has no rollback, so rows written
    // before the refusal stay written.
    RefuseOneId(*shop_);
    TMassChangerModelManufacturer& model = Model(Range(1, 250));
    model.PostChanges(NameAndSortOrder(), false);

    EXPECT_EQ(model.FailedPortionCount(), 1);
    // Portions one and three report the plain applied line; the second lists its written ids in a
    // line of its own.
    EXPECT_EQ(run_->Count(kApplied), 2);
    const QStringList errors = run_->Texts(TProgressImageType::piError);
    // One error for the failed portion and one summary for the run.
    ASSERT_EQ(errors.size(), 2);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Changes were not applied for IDs above: ")));
    EXPECT_TRUE(errors[0].contains(QStringLiteral("Manufacturer 150 is locked")))
        << errors[0].toStdString();
    EXPECT_EQ(errors[1],
        QStringLiteral("1 of 3 portions failed: their IDs listed as not changed "
                       "keep their old values"));
    // The refused id and those after it in the portion, 150 to 200, are 51 records. The 49 before
    // it, 101 to 149, are reported as applied.
    EXPECT_EQ(run_->Texts(TProgressImageType::piSkipped),
        QStringList(QStringLiteral("IDs not changed: ") + IdsText(Range(150, 200))));
    EXPECT_TRUE(
        run_->Texts(TProgressImageType::piModifed)
            .contains(QStringLiteral("Changes were applied for IDs ") + IdsText(Range(101, 149))));
    // 100 + 49 + 50 = 199 rows are changed.
    EXPECT_EQ(Changed(), 250 - 51);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM oc_manufacturer WHERE manufacturer_id "
                                    "BETWEEN 150 AND 200 AND name = CONCAT('M', manufacturer_id)"))
                  .toInt(),
        51);
}

TEST_P(MassChangerModelTest, ARefusedRecordOnInnoDbLeavesItsWholePortionUnchanged)
{
    // A failed portion can be rolled back as a whole only on a transactional engine, so the table
    // is switched before the model is created.
    shop_->db.exec(QStringLiteral("ALTER TABLE oc_manufacturer ENGINE=InnoDB"));
    shop_->Reinitialize();
    RefuseOneId(*shop_);
    TMassChangerModelManufacturer& model = Model(Range(1, 250));
    model.PostChanges(NameAndSortOrder(), false);

    EXPECT_EQ(model.FailedPortionCount(), 1);
    EXPECT_EQ(run_->Count(kApplied), 2);
    EXPECT_EQ(run_->Texts(TProgressImageType::piSkipped),
        QStringList(QStringLiteral("IDs not changed: ") + IdsText(Range(101, 200))));
    // The exact list also proves that no line claims part of the failed portion, such as 101 to
    // 149, as applied.
    EXPECT_EQ(run_->Texts(TProgressImageType::piModifed), QStringList({kApplied, kApplied}));
    EXPECT_EQ(Changed(), 150);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM oc_manufacturer WHERE manufacturer_id "
                                    "BETWEEN 101 AND 200 AND name = CONCAT('M', manufacturer_id)"))
                  .toInt(),
        100);
}

TEST_P(MassChangerModelTest, ThePreviewShowsOldAndNewValuesOfTheScopeAndWritesNothing)
{
    // The checksum covers the table's rows, so equal results before and after show that the
    // preview left the data alone without comparing columns one by one.
    const auto checksum = [this] {
        return shop_->db.connection().rows(QStringLiteral("CHECKSUM TABLE oc_manufacturer"));
    };
    const QList<QStringList> sumBefore = checksum();
    TMassChangerModelManufacturer& model = Model({3, 10});
    // Set Value needs no data, yet the preview reads the field's old value.
    const TSharedMassChangerModel::TActions actions = NameAndSortOrder();
    TMassChangerPreviewRows oldRows;
    TMassChangerPreviewRows newRows;
    model.FillPreview(actions, oldRows, false, newRows);
    ASSERT_EQ(oldRows.size(), 2);
    ASSERT_EQ(newRows.size(), 2);
    // A preview row holds the id first, then one value per action in the order of the actions.
    EXPECT_EQ(oldRows[0], QVariantList({3, QStringLiteral("M3"), 3}));
    EXPECT_EQ(newRows[0].value(0).toInt(), 3);
    // The preview shows the text as entered, not the HTML-escaped form that a real run stores.
    EXPECT_EQ(newRows[0].value(1).toString(), QStringLiteral("Brand & Co"));
    EXPECT_EQ(newRows[0].value(2).toInt(), 8);
    EXPECT_EQ(oldRows[1].value(1).toString(), QStringLiteral("M10"));

    // Emptied so that the counts below can come from the second call alone.
    oldRows.clear();
    newRows.clear();
    model.FillPreview(actions, oldRows, true, newRows);
    EXPECT_EQ(oldRows.size(), 1050);
    EXPECT_EQ(newRows.last().value(0).toInt(), 1050);
    EXPECT_EQ(checksum(), sumBefore);
}

INSTANTIATE_TEST_SUITE_P(
    BothFixtures, MassChangerModelTest, tb::modeltest::kBothFixtures, tb::modeltest::FixtureName);

// The record's values enter the expression as literals made by the private
// server's escaping; only the user's text is SQL.
TEST(MassChangerExpressions, UseExpressionComputesFromTheRecordsOwnValues)
{
    QTemporaryDir base;
    TLocalServerOptions options;
    options.baseFolder = base.path();
    TLocalServer server(options);
    TLocalServerHook hook(server);
    SetLocalServer(&hook);
    RegisterSourcesCore();
    // Declared before the shop and the model, so it runs after both are destroyed but while the
    // hook and the server still exist. It also runs when an ASSERT leaves the test early, so that
    // no global pointer to the dead hook remains.
    struct TTakeDown {
        ~TTakeDown()
        {
            SetExpressionEvaluatorFactory(nullptr);
            SetLocalServer(nullptr);
        }
    } takeDown;

    Shop shop(OpenCart::V3038);
    SeedManufacturers(shop, 3);
    shop.db.exec(QStringLiteral("UPDATE oc_manufacturer SET name = 'Bob''s \\\\ shop' WHERE "
                                "manufacturer_id = 2"));
    TIntList ids;
    // Id 3 is left out, so its name must still be M3 at the end.
    ids.append(1);
    ids.append(2);
    std::unique_ptr<TMassChangerModelManufacturer> model(
        TSharedMassChangerModel::CreateModel<TMassChangerModelManufacturer>(&shop.ci, ids));
    // The returned log is not needed, but the call is: it sets the recording progress for the run.
    // The opener keeps the log alive.
    RecordRuns(*model);
    ASSERT_NE(model->ExpressionEngine(), nullptr);
    TSharedMassChangerField* name = model->GetFieldByName(QStringLiteral("name"));
    TSharedMassChangerFieldActionBase* action =
        name->GetActionByTitle(QStringLiteral("Use Expression"));
    ASSERT_NE(action, nullptr);
    EXPECT_TRUE(action->IsExpressionKind());
    action->FieldName = name->Name();
    action->FieldTitle = name->Title();
    // The expression set on name also reads sort_order, another field of the same record. For id 1
    // it gives "M1 #" followed by 1 + 10, thus "M1 #11".
    TMassChangerValue text(
        TValueBoxKind::vbMemo, QStringLiteral("CONCAT([name], ' #', [sort_order] + 10)"));
    action->ValueBoxList = {&text};
    model->PostChanges({action}, false);

    EXPECT_EQ(shop.db.connection().rows(QStringLiteral("SELECT name FROM oc_manufacturer ORDER BY "
                                                       "manufacturer_id")),
        QList<QStringList>({{QStringLiteral("M1 #11")}, {QStringLiteral("Bob's \\ shop #12")},
            {QStringLiteral("M3")}}));
}

}  // namespace
}  // namespace tb::test
