// The bulk change dialog over the test model on both fixtures (offscreen):
// the rules of its lines, the preview with its coupled grids, a run through
// OK in the progress list with its HTML log, and the .mcf configurations
// against a golden file.

#include "MassChangerTestModel.h"

#include "importexport/ui/ImportWizardQuestions.h"
#include "importexport/ui/ProgressListInfo.h"
#include "importexport/ui/SharedMassChangerDialog.h"
#include "importexport/ui/SharedMassChangerLine.h"
#include "importexport/ui/SharedMassChangerPreviewGrid.h"

#include "app/BalloonHint.h"
#include "app/MsgDlgBtnEx.h"
#include "support/QStringPrinter.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QScrollBar>

#include <gtest/gtest.h>

namespace tb::test {
namespace {

using tb::modeltest::Shop;

// The window a bulk change is opened from: it hands the shop's connection down.
class TMassChangerHost : public QWidget, public ICiGetter {
public:
    // The pointer is kept, not owned: the shop that holds the connection must outlive the host,
    // which is why TearDown resets host_ before shop_.
    explicit TMassChangerHost(TConnectionInfoBase* ACi) : FCi(ACi) { }
    TConnectionInfoBase* ConnectionInfo() const override { return FCi; }

private:
    TConnectionInfoBase* FCi;
};

// The test model under a class name without the entity word.
class TManufacturerBulkChange : public TMassChangerModelManufacturer {
public:
    using TMassChangerModelManufacturer::TMassChangerModelManufacturer;

protected:
    // The dialog's caption is built from this name. With no entity word to cut out of it,
    // LineRules expects the whole name in the title.
    QString ClassName() const override { return QStringLiteral("TManufacturerBulkChange"); }
};

// A file that cannot be opened gives an empty array, the same as an empty file.
QByteArray ReadAll(const QString& AFile)
{
    QFile file(AFile);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Picks the title as the user does.
void Pick(QComboBox* ABox, const QString& ATitle)
{
    // A fatal assertion returns from Pick alone. The failure is recorded, but the calling test
    // body runs on.
    ASSERT_NE(ABox, nullptr);
    const int index = ABox->findText(ATitle);
    ASSERT_GE(index, 0) << ATitle.toStdString();
    ABox->setCurrentIndex(index);
    // Qt emits activated for a user's choice and not for setCurrentIndex, so it is sent by hand.
    // The index is set first, so that a slot reading the box already sees the new title.
    emit ABox->activated(index);
}

// The titles come in display order, so comparing them with a sorted list checks the sorting too.
QStringList Items(const QComboBox* ABox)
{
    QStringList items;
    for (int i = 0; i < ABox->count(); ++i)
        items.append(ABox->itemText(i));
    return items;
}

// Encodes the UTF-8 bytes. The Base64 alphabet has no comma, so an encoded value can stand in a
// comma-separated list without splitting it: "x" becomes "eA==".
QString B64(const QString& AText)
{
    return QString::fromLatin1(AText.toUtf8().toBase64());
}

// Each test gets a fresh shop for its fixture and a dialog made by Open. Questions that would wait
// for a user are answered from confirm_ and logFile_, and the confirmation texts are collected in
// asked_.
class MassChangerDialogTest : public ::testing::TestWithParam<OpenCart> {
protected:
    void SetUp() override
    {
        shop_ = std::make_unique<Shop>(GetParam());
        shop_->ci.SetFieldCaptions(constants_.csFieldsCaptions());
        // The tests rely on these rows: 200 in all, where id 4 has the name M4 and sort order 4,
        // and id 3 has sort order 3.
        SeedManufacturers(*shop_, 200);
        // Has to come before Open, which looks the frame class up by its name.
        RegisterMassChangerDialog();
        TImportWizardQuestions questions;
        // The callbacks read the members at the moment of the question, so a test can change the
        // answer after SetUp, even between two clicks.
        questions.Confirm = [this](QWidget*, const QString& AText) {
            asked_.append(AText);
            return confirm_;
        };
        questions.PickSaveFile = [this](
                                     QWidget*, const QString&, const QString&) { return logFile_; };
        SetImportWizardQuestions(std::move(questions));
        host_ = std::make_unique<TMassChangerHost>(&shop_->ci);
        // Configurations left by an earlier test would otherwise be found again, above all
        // "Default", which a new dialog reads by itself. Folder() asks the shop's profile, so the
        // shop must exist by now.
        QDir(Folder()).removeRecursively();
    }
    void TearDown() override
    {
        // The dialog goes first: it writes its "Default" configuration on the way out and still
        // needs its host and the shop for that.
        dialog_.reset();
        host_.reset();
        THintController::Instance().CloseAll();
        // The installed callbacks capture this fixture, so they are replaced before it is
        // destroyed.
        SetImportWizardQuestions({});
        // Takes the captions back while the connection still exists, one step before the shop is
        // destroyed.
        shop_->ci.SetFieldCaptions(nullptr);
        shop_.reset();
    }

    // Ends with a slash, so callers append a bare file name.
    QString Folder() const
    {
        return shop_->profile->GetFileDirectory() + QStringLiteral("MassChanger/Manufacturer/");
    }
    // Opens the dialog for the given records with TModel as its model. Tests that need another
    // model name it as the template argument; the others get the manufacturer model with ids 3 and
    // 5.
    template <class TModel = TMassChangerModelManufacturer>
    TSharedMassChangerFrame* Open(const QList<qint32>& AIds = {3, 5})
    {
        // Without this reset the assignment below would build the new dialog while the old one
        // still lives. The old one must have written "Default" before the new one reads it.
        dialog_.reset();
        TIntList ids;
        for (const qint32 id : AIds)
            ids.append(id);
        dialog_ = std::make_unique<TfmSharedMassChangerDialog>(host_.get(),
            MassChangerFrameClass(QStringLiteral("TSharedMassChangerFrame")),
            MassChangerModelClassOf<TModel>(), ids);
        dialog_->show();
        // Lets the events caused by show() run, so that tests see a laid-out, visible dialog.
        QApplication::processEvents();
        return dialog_->Frame();
    }
    TSharedMassChangerFrame* Frame() const { return dialog_->Frame(); }
    // An index past the end gives a null pointer instead of an out-of-range access, so tests check
    // the number of lines first.
    TSharedMassChangerLine* Line(int AIndex) const { return Frame()->AllLines().value(AIndex); }
    // Asks the model for the title, so the tests depend on field names and not on the wording of
    // captions.
    QString Title(const char* AField) const
    {
        return Frame()->Model()->GetFieldByName(QLatin1String(AField))->Title();
    }
    // Field, action and the editors' values on line AIndex (added when missing).
    void SetLine(
        int AIndex, const char* AField, const QString& AAction, const QVariantList& AValues = {})
    {
        // Adds just as many lines as are missing: index 1 on a dialog with one line adds one.
        while (Frame()->AllLines().size() <= AIndex)
            Frame()->AddLine();
        TSharedMassChangerLine* line = Line(AIndex);
        // The field is picked first, then the action, and the value boxes are asked for last, when
        // both choices are made.
        Pick(line->FieldComboBox(), Title(AField));
        Pick(line->ActionComboBox(), AAction);
        for (qsizetype i = 0; i < AValues.size(); ++i)
            line->ValueBox(int(i))->SetEditValue(AValues[i]);
    }
    // The hints belong to a controller shared by the whole process, so one left open by an earlier
    // step would show up here as well.
    QStringList Hints() const
    {
        QStringList texts;
        for (const TBalloonHint* hint : THintController::Instance().OpenHints())
            texts.append(hint->Text());
        return texts;
    }
    // MySQL answers with one row of table name and checksum, hence the second column. Equal
    // results before and after an action show that the table's contents were left alone.
    QString Checksum()
    {
        return shop_->db.connection()
            .rows(QStringLiteral("CHECKSUM TABLE oc_manufacturer"))
            .value(0)
            .value(1);
    }

    // Declared before shop_ and so destroyed after it, which keeps the captions alive as long as
    // the connection that was given them.
    TdmStringConstants constants_;
    std::unique_ptr<Shop> shop_;
    std::unique_ptr<TMassChangerHost> host_;
    std::unique_ptr<TfmSharedMassChangerDialog> dialog_;
    QStringList asked_;
    bool confirm_ = true;
    QString logFile_;
};

// Runs a table of cases, each on a newly opened dialog: act brings the lines into a state, check
// looks at the result and may go on from there.
TEST_P(MassChangerDialogTest, LineRules)
{
    struct Case {
        const char* name;
        std::function<void()> act;
        std::function<void()> check;
    };
    // A lambda and not a stored pointer, because every Open replaces the dialog and its panel.
    const auto addLine = [this] { return Frame()->TopPanel()->AddLineBtnItem(); };
    const Case cases[] = {
        {"one empty line at first, without a remove button", [] {},
            [this, addLine] {
                ASSERT_EQ(Frame()->AllLines().size(), 1);
                EXPECT_TRUE(Line(0)->RemoveLineBtn()->isHidden());
                EXPECT_FALSE(addLine()->isHidden());
                EXPECT_FALSE(dialog_->btnPreview()->isEnabled());
            }},
        {"Add Line goes with the third of three fields and comes back after a remove",
            [this] {
                // The first line plus two more makes three, one for each field of the model, so
                // there is no field left for a fourth.
                Frame()->AddLine();
                Frame()->AddLine();
            },
            [this, addLine] {
                EXPECT_TRUE(addLine()->isHidden());
                EXPECT_FALSE(Line(0)->RemoveLineBtn()->isHidden());
                EXPECT_FALSE(Line(2)->RemoveLineBtn()->isHidden());
                Frame()->RemoveLine(Line(2));
                EXPECT_FALSE(addLine()->isHidden());
                EXPECT_EQ(Frame()->AllLines().size(), 2);
            }},
        {"a field chosen on one line leaves the other lists and comes back sorted",
            [this] {
                Frame()->AddLine();
                Frame()->AddLine();
                Pick(Line(0)->FieldComboBox(), Title("name"));
            },
            [this] {
                QStringList rest = {Title("image"), Title("sort_order")};
                // The boxes list their titles sorted, and titles differ from field names, so the
                // expected order is computed and not written out.
                rest.sort();
                EXPECT_EQ(Items(Line(1)->FieldComboBox()), rest);
                EXPECT_EQ(Items(Line(2)->FieldComboBox()), rest);
                Pick(Line(0)->FieldComboBox(), Title("image"));
                QStringList back = {Title("name"), Title("sort_order")};
                back.sort();
                EXPECT_EQ(Items(Line(1)->FieldComboBox()), back);
                // A removed line gives its field back to the others.
                Frame()->RemoveLine(Line(0));
                QStringList all = {Title("name"), Title("sort_order"), Title("image")};
                all.sort();
                EXPECT_EQ(Items(Line(0)->FieldComboBox()), all);
            }},
        {"Preview is enabled once a line has a field and an action",
            [this] { SetLine(0, "sort_order", QStringLiteral("Add"), {5}); },
            [this] { EXPECT_TRUE(dialog_->btnPreview()->isEnabled()); }},
        {"Clear All answered No changes nothing",
            [this] {
                SetLine(0, "sort_order", QStringLiteral("Add"), {5});
                SetLine(1, "name", QStringLiteral("Set Value"), {QStringLiteral("X")});
                // Set after the lines are filled, so that the No answers the question of
                // ClearAllLines.
                confirm_ = false;
                Frame()->ClearAllLines();
            },
            [this] {
                EXPECT_EQ(asked_.last(), QStringLiteral("Do you want to clear all lines?"));
                ASSERT_EQ(Frame()->AllLines().size(), 2);
                EXPECT_EQ(Line(1)->CurrSelectedFieldTitle, Title("name"));
                // The same lines, now answered with Yes: one empty line is left, and its list
                // holds all three fields again because no other line occupies one.
                confirm_ = true;
                Frame()->ClearAllLines();
                ASSERT_EQ(Frame()->AllLines().size(), 1);
                EXPECT_TRUE(Line(0)->CurrSelectedFieldTitle.isEmpty());
                EXPECT_EQ(Line(0)->FieldComboBox()->count(), 3);
            }},
        {"a blank expression neither previews nor closes",
            [this] { SetLine(0, "name", QStringLiteral("Use Expression"), {QStringLiteral(" ")}); },
            [this] {
                ASSERT_NE(Line(0)->ExpressionEditorBtn(), nullptr);
                EXPECT_EQ(Line(0)->ExpressionEditorBtn()->width(), 85);
                dialog_->btnPreviewClick();
                EXPECT_FALSE(Frame()->IsPreviewShown());
                // A single space counts as empty. The same rule stops both ways out: Preview stays
                // on the lines, and OK leaves the dialog open.
                EXPECT_EQ(Hints(), QStringList(QStringLiteral("Expression may not be empty")));
                dialog_->done(mrOk);
                EXPECT_TRUE(dialog_->isVisible());
            }},
        {"the caption names the entity", [] {},
            [this] {
                EXPECT_EQ(dialog_->windowTitle(), QStringLiteral("Mass Manufacturer Changer"));
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open();
        c.act();
        c.check();
        // Closes this case's hints, so that the next case reads just its own.
        THintController::Instance().CloseAll();
    }
    Open<TManufacturerBulkChange>();
    EXPECT_EQ(dialog_->windowTitle(), QStringLiteral("Mass TManufacturerBulkChange Changer"));
}

TEST_P(MassChangerDialogTest, PreviewShowsChangedCellsAndFollowsTheScope)
{
    // Taken before anything is previewed and compared after the scope switch and the scrolling: a
    // preview must not write to the table.
    const QString before = Checksum();
    Open({3, 5});
    // Id 3 keeps its name: only id 5's name cell is changed.
    SetLine(0, "name", QStringLiteral("Set Value"), {QStringLiteral("M3")});
    // Adding 0 gives the old sort order again, so column 2 must stay unmarked although a line
    // covers it.
    SetLine(1, "sort_order", QStringLiteral("Add"), {0});
    dialog_->btnPreviewClick();
    ASSERT_TRUE(Frame()->IsPreviewShown());
    EXPECT_EQ(dialog_->btnPreview()->text(), QStringLiteral("Back"));
    EXPECT_TRUE(Frame()->TopPanel()->AddLineBtnItem()->isHidden());
    TSharedMassChangerPreviewGrid* oldGrid = Frame()->OldValuesGrid();
    TSharedMassChangerPreviewGrid* newGrid = Frame()->NewValuesGrid();
    ASSERT_EQ(oldGrid->GridView()->rowCount(), 2);
    // Two changed fields after a leading column: name is column 1 and sort_order is column 2, in
    // the order of the lines.
    ASSERT_EQ(newGrid->GridView()->columnCount(), 3);
    EXPECT_EQ(oldGrid->GridView()->horizontalHeaderItem(1)->text(), Title("name"));
    // A changed cell is marked by bold type and blue text together; one of them alone does not
    // count.
    const auto bold = [](TSharedMassChangerPreviewGrid* AGrid, int ARow, int AColumn) {
        const QModelIndex index = AGrid->GridView()->index(ARow, AColumn);
        return index.data(Qt::FontRole).value<QFont>().bold()
            && index.data(Qt::ForegroundRole).value<QBrush>().color() == QColor(Qt::blue);
    };
    // Row 0 is id 3, whose name is M3 already, and row 1 is id 5. Both grids carry the same marks,
    // so the single changed cell is (1, 1) in each.
    for (TSharedMassChangerPreviewGrid* grid : {oldGrid, newGrid}) {
        EXPECT_FALSE(bold(grid, 0, 0));
        EXPECT_FALSE(bold(grid, 0, 1));
        EXPECT_TRUE(bold(grid, 1, 1));
        EXPECT_FALSE(bold(grid, 1, 2));
    }
    EXPECT_EQ(oldGrid->GridView()->index(1, 1).data().toString(), QStringLiteral("M5"));
    EXPECT_EQ(newGrid->GridView()->index(1, 1).data().toString(), QStringLiteral("M3"));

    // The scope switched while the preview shows: every record.
    Frame()->TopPanel()->AllItemsRadio()->click();
    ASSERT_EQ(oldGrid->GridView()->rowCount(), 200);
    ASSERT_EQ(newGrid->GridView()->rowCount(), 200);
    // A low window leaves most of the 200 rows outside the view. A scroll bar clamps its value to
    // its range, so 37 is reached only if there is enough to scroll.
    dialog_->resize(900, 400);
    QApplication::processEvents();
    oldGrid->setCurrentIndex(oldGrid->GridView()->index(120, 2));
    EXPECT_EQ(newGrid->currentIndex().row(), 120);
    EXPECT_EQ(newGrid->currentIndex().column(), 2);
    oldGrid->verticalScrollBar()->setValue(37);
    EXPECT_EQ(newGrid->verticalScrollBar()->value(), 37);
    // Driven from the new grid this time: the coupling has to work in both directions.
    newGrid->horizontalScrollBar()->setValue(newGrid->horizontalScrollBar()->maximum());
    EXPECT_EQ(oldGrid->horizontalScrollBar()->value(), newGrid->horizontalScrollBar()->value());
    EXPECT_EQ(Checksum(), before);

    dialog_->btnPreviewClick();
    EXPECT_FALSE(Frame()->IsPreviewShown());
    EXPECT_EQ(dialog_->btnPreview()->text(), QStringLiteral("Preview"));
    EXPECT_FALSE(Frame()->TopPanel()->AddLineBtnItem()->isHidden());
}

// Here done() does not return until the progress list is closed, so a timer running inside that
// wait plays the user: it saves the log and then presses Close.
TEST_P(MassChangerDialogTest, OkRunsTheChangeInTheProgressListAndReturnsWhenItIsClosed)
{
    QTemporaryDir logs;
    // The path that the replaced save question returns. The temporary folder lives until the end
    // of the test, so the files can still be read after the run.
    logFile_ = logs.filePath(QStringLiteral("run.html"));
    Open({3, 5, 7});
    SetLine(0, "name", QStringLiteral("Set Value"), {QStringLiteral("<b>Tom & Jerry</b>")});
    SetLine(1, "sort_order", QStringLiteral("Add"), {10});
    QString resultLog;
    bool closed = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* progress = qobject_cast<TfmProgressListInfo*>(widget);
            // A hidden Close button means the run is still going; the next tick looks again.
            if (!progress || !progress->isVisible() || progress->CloseBtn()->isHidden())
                continue;
            // Read before the click on Close, while the window is certain to exist.
            resultLog = progress->GetResultLog();
            if (auto* save = progress->findChild<QPushButton*>(QStringLiteral("SaveLogBtn")))
                save->click();
            progress->CloseBtn()->click();
            // Proves that the list really appeared: had done() returned without showing one, this
            // would stay false.
            closed = true;
        }
    });
    // Must be started before done(), which blocks until the handler has closed the list.
    poll.start(20);
    dialog_->done(mrOk);
    EXPECT_TRUE(closed);
    EXPECT_FALSE(dialog_->isVisible());
    EXPECT_TRUE(resultLog.contains(QStringLiteral("Changes were prepared for ID 7")));
    EXPECT_TRUE(resultLog.contains(QStringLiteral("Changes were applied for IDs above")));
    // Id 3 was selected: its name is stored HTML-escaped and its sort order becomes 3 + 10 = 13.
    // Id 4 was not selected and shows that its neighbours keep their values.
    EXPECT_EQ(shop_->db.connection().rows(QStringLiteral(
                  "SELECT name, sort_order FROM oc_manufacturer WHERE manufacturer_id IN (3, 4)")),
        QList<QStringList>(
            {{QStringLiteral("&lt;b&gt;Tom &amp; Jerry&lt;/b&gt;"), QStringLiteral("13")},
                {QStringLiteral("M4"), QStringLiteral("4")}}));
    // The log file: escaped texts, and the icons beside it.
    const QByteArray html = ReadAll(logFile_);
    EXPECT_TRUE(html.contains("Changes were prepared for ID 3")) << html.left(400).toStdString();
    EXPECT_TRUE(QFileInfo::exists(logs.filePath(QStringLiteral("images/finish.gif"))));
}

TEST_P(MassChangerDialogTest, ConfigurationsMatchTheGoldenFileAndLoadBack)
{
    Open();
    SetLine(0, "name", QStringLiteral("Set Value"), {QStringLiteral("Tom & Jerry")});
    SetLine(1, "sort_order", QStringLiteral("Add"), {5});
    // The scope is part of a configuration too; the loaded dialog below must show it switched on.
    Frame()->TopPanel()->SetIsUpdateAll(true);
    ASSERT_TRUE(Frame()->SaveConfig(QStringLiteral("Two lines")));
    const QByteArray written = ReadAll(Folder() + QStringLiteral("Two lines.mcf"));
    // Compared byte for byte, so a change in the order, encoding or line ends of the written file
    // fails here.
    EXPECT_EQ(written, ReadAll(QStringLiteral(TB_MASSCHANGE_GOLDEN_DIR "/two-lines.mcf")));

    // A new dialog, opened on the default ids, so that lines and scope have to come from what was
    // stored and not from the editors just filled.
    Open();
    ASSERT_TRUE(Frame()->LoadConfig(QStringLiteral("Two lines")));
    ASSERT_EQ(Frame()->AllLines().size(), 2);
    EXPECT_TRUE(Frame()->TopPanel()->IsUpdateAll());
    EXPECT_EQ(Line(0)->CurrSelectedActionTitle, QStringLiteral("Set Value"));
    EXPECT_EQ(Line(0)->ValueBox(0)->Text(), QStringLiteral("Tom & Jerry"));
    EXPECT_EQ(Line(1)->CurrSelectedFieldTitle, Title("sort_order"));
    // Compared as a number, so the test does not depend on the type the editor gives its value
    // after loading.
    EXPECT_EQ(Line(1)->ValueBox(0)->EditValue().toDouble(), 5.0);
    EXPECT_EQ(Frame()->GetCurrentConfig(), QStringLiteral("Two lines"));

    // Stored by hand: what a damaged or older file holds.
    struct Case {
        const char* name;
        QString linesConfig;
        QStringList fields;  // the lines' fields after loading
        QString firstValue;
    };
    // Builds the stored form of the lines: field name, action, value count, then each value in
    // Base64, all joined by commas and encoded once more. One line with the value x is "name,Set
    // Value,1,eA==" before the outer encoding.
    const auto items = [](const QStringList& AItems) { return B64(AItems.join(u',')); };
    // In the first case name is loaded, no_such stops the reading, and the valid sort_order after
    // it is never reached. In the second the line keeps its field, but the x behind the unreadable
    // count is not taken as a value.
    const Case cases[] = {
        {"a field the model lacks ends the loading",
            items({QStringLiteral("name"), QStringLiteral("Set Value"), QStringLiteral("1"),
                B64(QStringLiteral("x")), QStringLiteral("no_such"), QStringLiteral("Set Value"),
                QStringLiteral("1"), B64(QStringLiteral("y")), QStringLiteral("sort_order"),
                QStringLiteral("Add"), QStringLiteral("1"), B64(QStringLiteral("1"))}),
            {QStringLiteral("name")}, QStringLiteral("x")},
        {"a value count that is no number loads the line without values",
            items({QStringLiteral("name"), QStringLiteral("Set Value"), QStringLiteral("one"),
                B64(QStringLiteral("x"))}),
            {QStringLiteral("name")}, QString()},
        {"broken Base64 gives one empty line", QStringLiteral("@@not base64@@"), {QString()},
            QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TImportExportConfigList& list = Frame()->GetConfigList();
        // Drops what the current configuration holds, so that lines_config is the entry under test
        // and nothing from the earlier loading is saved with it.
        list.CurrentConfig().Clear();
        AddConfigValue(list.CurrentConfig(), QStringLiteral("lines_config"), c.linesConfig);
        ASSERT_TRUE(list.SaveConfig(QStringLiteral("stored")));
        // Created after the saving and anew for each case, so it holds messages of this one
        // loading.
        modeltest::LogCapture log;
        Frame()->LoadConfig(QStringLiteral("stored"));
        QStringList fields;
        // A line without a field adds a null string, so one empty line gives a list of one empty
        // entry and not an empty list.
        for (const TSharedMassChangerLine* line : Frame()->AllLines())
            fields.append(line->CurrSelectedField ? line->CurrSelectedField->Name() : QString());
        EXPECT_EQ(fields, c.fields);
        // A line loaded without values may have no box at all; that counts as an empty text.
        const TMassChangerValueWidget* box = Line(0)->ValueBox(0);
        EXPECT_EQ(box ? box->Text() : QString(), c.firstValue);
        // The broken text is the one case starting with @, a character outside the Base64
        // alphabet. It must leave exactly one message in the log.
        if (c.linesConfig.startsWith(u'@'))
            EXPECT_EQ(
                log.Lines(QStringLiteral("TSharedMassChangerFrame.LoadLinesFromConfig")).size(), 1);
    }

    // "Default" is written when the dialog goes and read when one opens.
    Open();
    SetLine(0, "image", QStringLiteral("Set Value"), {QStringLiteral("catalog/kept.png")});
    // Destroying the dialog is what writes the file; no SaveConfig is called here.
    dialog_.reset();
    EXPECT_TRUE(QFileInfo::exists(Folder() + QStringLiteral("Default")));
    // No LoadConfig follows: the image line has to be there from the opening alone.
    Open();
    ASSERT_EQ(Frame()->AllLines().size(), 1);
    EXPECT_EQ(Line(0)->CurrSelectedFieldTitle, Title("image"));
    EXPECT_EQ(Line(0)->ValueBox(0)->Text(), QStringLiteral("catalog/kept.png"));
}

// Runs every test of the suite once per fixture and puts the fixture's name into the test's name.
INSTANTIATE_TEST_SUITE_P(
    BothFixtures, MassChangerDialogTest, tb::modeltest::kBothFixtures, tb::modeltest::FixtureName);

}  // namespace
}  // namespace tb::test
