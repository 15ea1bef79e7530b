// The item model over a dataset, as a grid uses it.

#include "platform/dataset/DataSetModel.h"
#include "platform/dataset/MemDataSet.h"

#include <gtest/gtest.h>

namespace tb {

namespace {

std::unique_ptr<TMemDataSet> products()
{
    TDataFieldDef id = fieldDef(QStringLiteral("product_id"), ftInteger);
    TDataFieldDef price = fieldDef(QStringLiteral("price"), ftFloat);
    price.displayLabel = QStringLiteral("Price");
    auto t = std::make_unique<TMemDataSet>();
    t->addFieldDef(id);
    t->addFieldDef(price);
    t->addCalculatedField(fieldDef(QStringLiteral("gross"), ftFloat));
    t->setOnCalcFields([](TDataSet& ds) {
        ds.fieldByName(u"gross").setValue(ds.fieldByName(u"price").asFloat() * 2);
    });
    t->open();
    t->appendRecord({1, 10.0});
    t->appendRecord({2, 20.5});
    t->first();
    return t;
}

}  // namespace

TEST(DataSetModel, CellsHeadersAndFlagsComeFromTheDataSet)
{
    auto t = products();
    TDataSetModel m(t.get());
    EXPECT_EQ(m.rowCount(), 2);
    EXPECT_EQ(m.columnCount(), 3);
    EXPECT_EQ(m.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Price"));
    EXPECT_EQ(m.headerData(2, Qt::Horizontal).toString(), QStringLiteral("gross"));
    EXPECT_EQ(m.data(m.index(1, 1)).toString(), QStringLiteral("20.5"));
    EXPECT_EQ(m.data(m.index(1, 2), Qt::EditRole).toDouble(), 41.0);
    EXPECT_EQ(t->recNo(), 1);  // reading cells does not move the cursor
    EXPECT_TRUE(m.flags(m.index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_FALSE(m.flags(m.index(0, 2)) & Qt::ItemIsEditable);
}

TEST(DataSetModel, SetDataPostsOrRefusesWithoutKeepingAnything)
{
    auto t = products();
    TDataSetModel m(t.get());
    int resets = 0;
    QObject::connect(&m, &QAbstractItemModel::modelReset, [&] { ++resets; });
    EXPECT_TRUE(m.setData(m.index(1, 1), QStringLiteral("30")));
    EXPECT_EQ(t->value(1, 1).toDouble(), 30.0);
    EXPECT_EQ(m.data(m.index(1, 2)).toString(), QStringLiteral("60"));
    EXPECT_GE(resets, 1);
    EXPECT_FALSE(m.setData(m.index(0, 1), QStringLiteral("ten")));
    EXPECT_FALSE(m.lastError().isEmpty());
    EXPECT_EQ(t->state(), dsBrowse);
    EXPECT_EQ(t->value(0, 1).toDouble(), 10.0);
    t->append();
    t->fieldByName(u"product_id").setValue(3);
    t->post();
    EXPECT_EQ(m.rowCount(), 3);
    m.setDataSet(nullptr);
    EXPECT_EQ(m.rowCount(), 0);
}

}  // namespace tb
