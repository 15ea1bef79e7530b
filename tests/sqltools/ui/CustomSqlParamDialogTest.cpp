// The "Custom SQL Parameters" dialog offscreen: one editor per parameter
// kind, captions from the relation's predefined names, the id lists' editor
// that takes digits and commas only, and the values written back only when
// asked to, in the forms the run binds.

#include "sqltools/CustomSql.h"
#include "sqltools/ui/CustomSqlFillParamDialog.h"

#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <gtest/gtest.h>

namespace tb {

// Builds one query with nine typed parameters and one predefined one, opens the dialog on it, and
// follows the values from the list to the editors and back. PrepareParams comes before the
// starting values are set, and those are set before the dialog is built, because the editors take
// their first state from them. Typing then changes the editors alone, and WriteValues copies them
// into the same list the dialog was filled from. Looking at that list before and after the call
// tells the two states apart.
TEST(CustomSqlParamDialog, EachKindGetsItsEditorAndTheValuesGoBackOnlyWhenWritten)
{
    TCustomSqlRelationInfoList infos;
    infos.Add(csrSimple, QStringLiteral("Simple"));
    infos.Add(csrProducts, QStringLiteral("Linked to products"))
        ->AddPredefinedParam(QStringLiteral("prod.SelProd"), QStringLiteral("Selected Products"));
    TCustomSqlOpenCart sql(QStringLiteral("kinds"), QString(), &infos);
    sql.SetCustomSqlRelation(csrProducts);
    sql.SetSql(QStringLiteral(
        "SELECT :`date.From`, :`dttm.At`, :`strn.Name`, :`memo.Note`, :`numb.Count`, "
        ":`deci.Rate`, :`bool.Flag`, :`manf.Maker`, :`xyzw.Odd` FROM t WHERE id IN "
        "(&`prod.SelProd`)"));
    ASSERT_TRUE(sql.PrepareParams());
    // A spin box starting at 7 and an unticked box show that stored values reach the editors.
    sql.ParamValues().SetParamValue(QStringLiteral("numb.Count"), QStringLiteral("7"));
    sql.ParamValues().SetParamValue(QStringLiteral("bool.Flag"), QStringLiteral("0"));

    // The ids 3 and 9 differ from their positions in the list, so a position written back in place
    // of an id would fail below.
    TfmCustomSqlFillParamDialog dialog(
        sql, {{QVariant(3), QStringLiteral("Acme")}, {QVariant(9), QStringLiteral("Zenith")}});
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Custom SQL Parameters"));
    EXPECT_EQ(dialog.bbOk()->text(), QStringLiteral("&OK (F9)"));
    EXPECT_EQ(dialog.BitBtn2()->text(), QStringLiteral("Cancel (Esc)"));
    // The caption is the name after the dot, except that a predefined name brings its own. The
    // unknown kind xyzw falls back to a line edit and keeps its whole name.
    struct Row {
        const char* name;
        const char* editor;
        const char* caption;
    } rows[] = {
        {"date.From", "QDateEdit", "From"},
        {"dttm.At", "QDateTimeEdit", "At"},
        {"strn.Name", "QLineEdit", "Name"},
        {"memo.Note", "QPlainTextEdit", "Note"},
        {"numb.Count", "QSpinBox", "Count"},
        {"deci.Rate", "QDoubleSpinBox", "Rate"},
        {"bool.Flag", "QCheckBox", "Flag"},
        {"manf.Maker", "QComboBox", "Maker"},
        {"xyzw.Odd", "QLineEdit", "xyzw.Odd"},
        {"prod.SelProd", "QLineEdit", "Selected Products"},
    };
    // Stops the test on a mismatch, since the loop indexes the expected rows by the dialog's
    // count.
    ASSERT_EQ(dialog.Rows().size(), qsizetype(std::size(rows)));
    for (qsizetype i = 0; i < dialog.Rows().size(); ++i) {
        const auto& row = dialog.Rows().at(i);
        EXPECT_EQ(row.ParamName, QString::fromLatin1(rows[i].name));
        EXPECT_STREQ(row.Editor->metaObject()->className(), rows[i].editor) << rows[i].name;
        EXPECT_EQ(row.Caption->text(), QString::fromLatin1(rows[i].caption)) << rows[i].name;
    }
    EXPECT_EQ(qobject_cast<QSpinBox*>(dialog.EditorOf(QStringLiteral("numb.Count")))->value(), 7);
    auto* flag = qobject_cast<QCheckBox*>(dialog.EditorOf(QStringLiteral("bool.Flag")));
    EXPECT_EQ(flag->checkState(), Qt::Unchecked);

    // Typed as the user types: the id list keeps digits and commas only.
    auto* ids = qobject_cast<QLineEdit*>(dialog.EditorOf(QStringLiteral("prod.SelProd")));
    QTest::keyClicks(ids, QStringLiteral("1, 2);DROP"));
    EXPECT_EQ(ids->text(), QStringLiteral("1,2"));
    QTest::keyClicks(dialog.EditorOf(QStringLiteral("strn.Name")), QStringLiteral("O'Brien"));
    qobject_cast<QDateEdit*>(dialog.EditorOf(QStringLiteral("date.From")))
        ->setDate(QDate(2026, 11, 1));
    // The two makers stand at 1 and 2, after an entry at 0, so index 2 must give id 9.
    qobject_cast<QComboBox*>(dialog.EditorOf(QStringLiteral("manf.Maker")))->setCurrentIndex(2);
    // The third state of the box means no value: it is written as null, where unticked stands for
    // "0".
    flag->setCheckState(Qt::PartiallyChecked);
    EXPECT_TRUE(sql.ParamValues().GetParamValue(QStringLiteral("strn.Name")).isNull());

    dialog.WriteValues(sql.ParamValues());
    const TParamValueList& values = sql.ParamValues();
    EXPECT_EQ(
        values.GetParamValue(QStringLiteral("prod.SelProd")).toString(), QStringLiteral("1,2"));
    EXPECT_EQ(
        values.GetParamValue(QStringLiteral("strn.Name")).toString(), QStringLiteral("O'Brien"));
    EXPECT_EQ(values.GetParamValue(QStringLiteral("date.From")).toDate(), QDate(2026, 11, 1));
    EXPECT_EQ(values.GetParamValue(QStringLiteral("manf.Maker")).toInt(), 9);
    EXPECT_TRUE(values.GetParamValue(QStringLiteral("bool.Flag")).isNull());
    // An editor nobody touched gives null and not an empty text.
    EXPECT_TRUE(values.GetParamValue(QStringLiteral("xyzw.Odd")).isNull());
}

}  // namespace tb
