// The export fields frame of the older export: moving fields between the
// two lists, the column title suffix, the filter, and the settings text
// byte for byte against golden files.

#include "FormatsTestSupport.h"
#include "importexport/ui/FrameExportFields.h"
#include "support/QStringPrinter.h"

#include <QtCore/QFile>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QTreeWidget>

#include <gtest/gtest.h>

namespace tb {

using namespace Qt::StringLiterals;

namespace {

using TNode = TFrameExportFields::TExportFieldNode;

// Reads an expected settings text from the source tree, which TB_SOURCE_DIR must point to. A file
// that cannot be opened fails the test under its name and yields an empty string. Latin-1 maps
// each byte to one character, so the comparison stays exact.
QString exportFieldsGolden(const char* AName)
{
    QFile file(qEnvironmentVariable("TB_SOURCE_DIR")
        + QStringLiteral("/tests/importexport/formats/golden/") + QLatin1String(AName));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << AName;
    return QString::fromLatin1(file.readAll());
}

// The fixture sets up a frame whose offered fields come from the offered list through a callback.
// Tests select rows in the tree widgets, call the frame's own move methods and then compare the
// codes in both lists.
class ExportFieldsFrame : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<test::FormatsTestWindow>();
        frame = TFrameExportFields::CreateFrame(window.get(), false);
        // The callback reads offered anew at each call, so a test can change the list and have the
        // next refill follow it. Clearing first keeps a repeated refill from adding the fields
        // twice. The label is the code with a capital first letter: "sku" gives "Sku".
        frame->SetOnFillTLFields([this](TFrameExportFields* AFrame) {
            AFrame->ClearSourceFields();
            for (const QString& code : offered)
                AFrame->AddSourceField(code, code.left(1).toUpper() + code.mid(1));
        });
        window->resize(900, 500);
        window->show();
    }

    QStringList codes(const QList<TNode>& ANodes) const
    {
        QStringList result;
        for (const TNode& node : ANodes)
            result.append(node.Code);
        return result;
    }
    QStringList sourceCodes() const { return codes(frame->SourceNodes()); }
    QStringList exportCodes() const { return codes(frame->ExportNodes()); }
    // Gives -1 when no item is current.
    int focusedSource() const
    {
        return frame->tlFields()->indexOfTopLevelItem(frame->tlFields()->currentItem());
    }
    // Both ends are included, and the indexes must exist because topLevelItem() returns null
    // outside the list. The old selection is cleared so that only this range is moved.
    void selectSource(int AFrom, int ATo)
    {
        frame->tlFields()->clearSelection();
        for (int i = AFrom; i <= ATo; ++i)
            frame->tlFields()->topLevelItem(i)->setSelected(true);
    }

    // The order is deliberately not alphabetical: it lets the tests tell the offered order from
    // the sorted one.
    QStringList offered{QStringLiteral("sku"), QStringLiteral("name"), QStringLiteral("model"),
        QStringLiteral("price"), QStringLiteral("quantity"), QStringLiteral("status")};
    std::unique_ptr<test::FormatsTestWindow> window;
    TFrameExportFields* frame = nullptr;
};

}  // namespace

TEST_F(ExportFieldsFrame, AddingAndRemovingKeepsOrderAndRefocuses)
{
    frame->SetShowAdditonalCheckBox(false);
    selectSource(3, 5);  // the third node on to the last
    // Indexes 3 to 5 of the six fields leave together and keep their order. Nothing remains at
    // index 3, so the focus falls back to the new last item, index 2.
    frame->AddSelected();
    EXPECT_EQ(exportCodes(), (QStringList{u"price"_s, u"quantity"_s, u"status"_s}));
    EXPECT_EQ(sourceCodes(), (QStringList{u"sku"_s, u"name"_s, u"model"_s}));
    EXPECT_EQ(focusedSource(), 2);

    selectSource(1, 1);  // a middle node: the one taking its place gets the focus
    frame->AddSelected();
    EXPECT_EQ(focusedSource(), 1);
    EXPECT_EQ(frame->tlFields()->currentItem()->text(0), u"model"_s);
    EXPECT_EQ(frame->ExportFieldsLabel(3), u"Name"_s) << "the title is the label";
    // The lookup ignores case and surrounding blanks; a field still in the offered list does not
    // count as exported.
    EXPECT_TRUE(frame->FieldExpotring(u" NAME "_s));
    EXPECT_FALSE(frame->FieldExpotring(u"sku"_s));

    // Moving: up puts the node before its previous sibling.
    frame->tlExportFields()->clearSelection();
    frame->tlExportFields()->topLevelItem(3)->setSelected(true);
    frame->MoveUp();
    EXPECT_EQ(exportCodes(), (QStringList{u"price"_s, u"quantity"_s, u"name"_s, u"status"_s}));
    // Nothing is selected again here, so this relies on MoveUp leaving the moved node selected.
    // "name" goes from index 3 to 2 and back to 3.
    frame->MoveDown();
    EXPECT_EQ(exportCodes(), (QStringList{u"price"_s, u"quantity"_s, u"status"_s, u"name"_s}));

    // "<" puts the fields back at the end; "<<" refills the offered list in its order.
    frame->tlExportFields()->clearSelection();
    frame->tlExportFields()->topLevelItem(0)->setSelected(true);
    frame->RemoveSelected();
    EXPECT_EQ(sourceCodes(), (QStringList{u"sku"_s, u"model"_s, u"price"_s}));
    // The refill goes through the callback, which is why "name" returns between "sku" and "model"
    // and not at the end.
    frame->RemoveAll();
    EXPECT_TRUE(frame->ExportNodes().isEmpty());
    EXPECT_EQ(sourceCodes(), offered);

    // Sorted, the list shows them by label.
    frame->SetSortFieldsList(true);
    // The sorted order is checked after another refill.
    frame->RemoveAll();
    EXPECT_EQ(sourceCodes(),
        (QStringList{u"model"_s, u"name"_s, u"price"_s, u"quantity"_s, u"sku"_s, u"status"_s}));
}

TEST_F(ExportFieldsFrame, AttributeCodeSuffixFollowsTheOption)
{
    selectSource(0, 0);
    frame->AddSelected();
    EXPECT_EQ(frame->ExportFieldsLabel(0), u"Sku <sku>"_s);
    // Switching the option rewrites the titles of fields already in the export list, not just
    // those added later.
    frame->cbAddAttributeCode()->setChecked(false);
    EXPECT_EQ(frame->ExportFieldsLabel(0), u"Sku"_s);
    frame->cbAddAttributeCode()->setChecked(true);
    EXPECT_EQ(frame->ExportFieldsLabel(0), u"Sku <sku>"_s);
    // Editing shows the bare title and stores it with the suffix again.
    EXPECT_EQ(frame->EditableTarget(0), u"Sku"_s);
    // The caller passes the bare title; the frame adds the suffix itself, so the code must not be
    // part of the edited text.
    frame->SetEditedTarget(0, u"Article"_s);
    EXPECT_EQ(frame->ExportFieldsLabel(0), u"Article <sku>"_s);

    // Without the additional options (the wizard) the title is the label.
    frame->SetShowAdditonalCheckBox(false);
    // The suffix goes although its check box is still checked: hiding the additional options
    // overrides the box.
    EXPECT_EQ(frame->ExportFieldsLabel(0), u"Article"_s);
    EXPECT_FALSE(frame->cbAddAttributeCode()->isVisibleTo(window.get()));
    frame->SetEditedTarget(0, u"Code"_s);
    EXPECT_EQ(frame->ExportFieldsLabel(0), u"Code"_s);
    EXPECT_EQ(frame->ExportFieldsLabelNotEmpty(0), u"Code"_s);
    // A title of blanks counts as empty for ExportFieldsLabelNotEmpty, which then falls back to
    // the label "Sku".
    frame->SetEditedTarget(0, u"  "_s);
    EXPECT_EQ(frame->ExportFieldsLabelNotEmpty(0), u"Sku"_s) << "a blank title gives the label";
}

TEST_F(ExportFieldsFrame, FilterShowsMatchingLabelsAndThePlaceholderShowsAll)
{
    // Filtered items are hidden, not removed, so the item count stays the same and isHidden()
    // decides. Column 0 holds the code, which lets the result be compared with offered directly.
    auto visible = [this] {
        QStringList shown;
        for (int i = 0; i < frame->tlFields()->topLevelItemCount(); ++i)
            if (!frame->tlFields()->topLevelItem(i)->isHidden())
                shown.append(frame->tlFields()->topLevelItem(i)->text(0));
        return shown;
    };
    QLineEdit* filter = frame->beSourceFieldsFilter();
    // The placeholder is real text in the edit, so the filter must treat it as no filter;
    // otherwise it would hide every field.
    EXPECT_EQ(filter->text(), u"<filter text>"_s);
    EXPECT_EQ(visible(), offered);
    // Entering has to clear the placeholder, or typed text would be mixed with it.
    frame->FilterEntered();
    EXPECT_TRUE(filter->text().isEmpty());
    // Case is ignored: "S" finds "sku" and "status", and none of the other four contains that
    // letter.
    filter->setText(u"S"_s);
    EXPECT_EQ(visible(), (QStringList{u"sku"_s, u"status"_s}));
    filter->setText(u"   "_s);
    // A filter of blanks counts as empty on leaving, so the placeholder comes back and the whole
    // list is shown.
    frame->FilterLeft();
    EXPECT_EQ(filter->text(), u"<filter text>"_s);
    EXPECT_EQ(visible(), offered);
}

TEST_F(ExportFieldsFrame, SettingsTextMatchesGoldenFilesAndSurvivesDroppedFields)
{
    // Written and read by the stored form, byte for byte.
    const QList<TNode> three{{u"sku"_s, u"Sku"_s, u"Artikel-Nr."_s},
        {u"name"_s, u"Name"_s, u"Name <name>"_s}, {u"price"_s, u"Price"_s, u"Preis €"_s}};
    EXPECT_EQ(TFrameExportFields::FieldsToSettingsText(three),
        exportFieldsGolden("export-fields-three.txt"));
    EXPECT_EQ(TFrameExportFields::FieldsToSettingsText({}),
        exportFieldsGolden("export-fields-empty.txt"));
    // The length 6 is given because the literal contains zero bytes, at which a plain C string
    // would end.
    EXPECT_EQ(QByteArray::fromBase64(exportFieldsGolden("export-fields-empty.txt").toLatin1()),
        QByteArray("\xEF\xBB\xBF\0\0\0", 6));
    EXPECT_EQ(
        TFrameExportFields::SettingsTextToFields(exportFieldsGolden("export-fields-three.txt")),
        three);
    // A frame with nothing exported writes the same text as an empty node list.
    EXPECT_EQ(frame->GetExportFieldsAsString(), exportFieldsGolden("export-fields-empty.txt"));

    // Read back after "name" is no longer offered: the other two, in order, with their titles.
    offered.removeAll(u"name"_s);
    // offered is changed before this call, as the stored codes are matched against the fields
    // offered now. "name" is dropped without disturbing the others, and "sku" keeps its stored
    // title "Artikel-Nr." with no suffix added.
    frame->SetExportFieldsAsString(exportFieldsGolden("export-fields-three.txt"));
    EXPECT_EQ(frame->ExportNodes(), (QList<TNode>{three.at(0), three.at(2)}));
    EXPECT_EQ(sourceCodes(), (QStringList{u"model"_s, u"quantity"_s, u"status"_s}));

    // Text that cannot be read counts as no fields: the export list ends up empty and the five
    // remaining fields are all offered again. The first pass also has to clear the two fields
    // restored above.
    for (const QString& broken : {QString(), u"77u/AAA"_s, u"!!!!"_s}) {
        frame->SetExportFieldsAsString(broken);
        EXPECT_TRUE(frame->ExportNodes().isEmpty()) << broken.toStdString();
        EXPECT_EQ(sourceCodes(), offered) << broken.toStdString();
    }
}

TEST_F(ExportFieldsFrame, StringListKeysAndEmptyListWarning)
{
    // The object name is the prefix of every settings key, so it must be the same when writing and
    // when restoring.
    frame->setObjectName(u"Fields"_s);
    selectSource(0, 1);
    frame->AddSelected();
    frame->cbAddStoreViewCode()->setChecked(false);
    QStringList lines;
    frame->AddFrameSettingsToStringList(lines);
    // A checked box is written as -1 and an unchecked one as 0.
    EXPECT_EQ(lines.value(0), u"Fields_cbExportHeader_Checked=-1"_s);
    EXPECT_EQ(lines.value(1), u"Fields_cbAddAttributeCode_Checked=-1"_s);
    EXPECT_EQ(lines.value(2), u"Fields_cbAddStoreViewCode_Checked=0"_s);
    EXPECT_EQ(
        lines.value(3), u"Fields_ExportedFieldsListStr="_s + frame->GetExportFieldsAsString());

    // Emptying the list first makes sure that the two fields seen afterwards come from the lines.
    frame->RemoveAll();
    frame->RestoreFrameSettingsFromStringList(lines);
    EXPECT_EQ(exportCodes(), (QStringList{u"sku"_s, u"name"_s}));
    EXPECT_FALSE(frame->AddStoreViewCode());

    // Missing keys check every box; the numbers and words are read in any case.
    frame->RestoreFrameSettingsFromStringList(
        {u"Fields_cbExportHeader_Checked=false"_s, u"Fields_cbAddStoreViewCode_Checked=TRUE"_s});
    EXPECT_FALSE(frame->ExportHeader());
    EXPECT_TRUE(frame->AddStoreViewCode());
    EXPECT_TRUE(frame->cbAddAttributeCode()->isChecked());
    EXPECT_TRUE(frame->ExportNodes().isEmpty());
    // The header box was just unchecked, so this shows that a missing key sets the default and
    // does not keep the current state.
    frame->RestoreFrameSettingsFromStringList({});
    EXPECT_TRUE(frame->ExportHeader());

    auto warning = std::make_shared<QString>();
    // Must be set up before IsEmptyList(), which shows the box; the click answers it and its text
    // lands in warning. The list is empty here because the restore above had no field key.
    test::ClickInNextBox(u"OK"_s, warning);
    EXPECT_TRUE(frame->IsEmptyList());
    EXPECT_EQ(*warning, u"Nothing to export"_s);
}

}  // namespace tb
