// The key/value dictionary, the list of texts and name=value dictionaries.

#include "foundation/Base64.h"
#include "foundation/KeyValueDictionary.h"
#include "foundation/ListOfString.h"

#include <gtest/gtest.h>

namespace tb {

namespace {

TEST(KeyValueDicTest, TypedGettersConvertOnlyWithoutLoss)
{
    QObject object;
    TKeyValueDic d;
    d.SetValueAsBoolean(QStringLiteral("bool"), true);
    d.SetValueAsInteger(QStringLiteral("int"), -7);
    d.SetValueAsInt64(QStringLiteral("big"), qint64(1) << 40);
    d.SetValueAsInt64(QStringLiteral("small64"), 12);
    d.SetValueAsExtended(QStringLiteral("float"), 2.5);
    d.SetValueAsString(QStringLiteral("text"), QStringLiteral("12"));
    d.SetValueAsObject(QStringLiteral("object"), &object);
    d.SetValue(QStringLiteral("empty"), QVariant());

    enum Getter { Bool, Int, Int64, Ext, Str, Obj };
    struct Case {
        const char* key;
        Getter getter;
        QVariant expected;  // invalid: throws EInvalidCast
    };
    const Case cases[] = {
        {"bool", Bool, true},
        {"bool", Int, {}},
        {"bool", Str, {}},
        {"int", Int, -7},
        {"int", Int64, qint64(-7)},
        {"int", Ext, -7.0},
        {"int", Bool, {}},
        {"int", Str, {}},
        {"big", Int64, qint64(1) << 40},
        {"big", Int, {}},
        {"big", Ext, double(qint64(1) << 40)},
        {"small64", Int, 12},
        {"float", Ext, 2.5},
        {"float", Int, {}},
        {"text", Str, QStringLiteral("12")},
        {"text", Int, {}},
        {"text", Bool, {}},
        {"text", Ext, {}},
        {"object", Str, {}},
        {"text", Obj, {}},
        {"missing", Int, 42},
        {"missing", Str, QStringLiteral("def")},
        {"empty", Int, 42},
        {"empty", Bool, false},
        {"missing", Ext, 9.5},
    };
    for (const Case& c : cases) {
        const QString key = QString::fromLatin1(c.key);
        SCOPED_TRACE(std::string(c.key) + " as " + std::to_string(c.getter));
        const auto get = [&]() -> QVariant {
            switch (c.getter) {
            case Bool:
                return d.GetValueAsBooleanDef(key, false);
            case Int:
                return d.GetValueAsIntegerDef(key, 42);
            case Int64:
                return d.GetValueAsInt64Def(key, 42);
            case Ext:
                return d.GetValueAsExtendedDef(key, 9.5);
            case Str:
                return d.GetValueAsStringDef(key, QStringLiteral("def"));
            case Obj:
                return QVariant::fromValue(d.GetValueAsObject(key));
            }
            return {};
        };
        if (c.expected.isValid())
            EXPECT_EQ(get(), c.expected);
        else
            EXPECT_THROW(get(), EInvalidCast);
    }
    EXPECT_EQ(d.GetValueAsObject(QStringLiteral("object")), &object);
    EXPECT_EQ(d.GetValueAsObject(QStringLiteral("missing")), nullptr);
    EXPECT_EQ(d.GetValueAsInteger(QStringLiteral("missing")), 0);
    EXPECT_EQ(d.GetValueAsString(QStringLiteral("missing")), QString());
    EXPECT_FALSE(d.GetValue(QStringLiteral("missing")).isValid());
}

TEST(KeyValueDicTest, KeysAreExactAndAssignCopies)
{
    TKeyValueDic d;
    d.SetValueAsInteger(QStringLiteral("Key"), 1);
    EXPECT_TRUE(d.GetIsKeyExist(QStringLiteral("Key")));
    EXPECT_FALSE(d.GetIsKeyExist(QStringLiteral("key")));
    d.SetValueAsString(QStringLiteral("Key"), QStringLiteral("replaced"));
    EXPECT_EQ(d.Items().size(), 1);
    TKeyValueDic copy;
    copy.SetValueAsBoolean(QStringLiteral("old"), true);
    copy.Assign(d);
    EXPECT_FALSE(copy.GetIsKeyExist(QStringLiteral("old")));
    EXPECT_EQ(copy.GetValueAsString(QStringLiteral("Key")), QStringLiteral("replaced"));
    d.Remove(QStringLiteral("Key"));
    EXPECT_FALSE(d.GetIsKeyExist(QStringLiteral("Key")));
    EXPECT_TRUE(copy.GetIsKeyExist(QStringLiteral("Key")));
    copy.Clear();
    EXPECT_TRUE(copy.Items().isEmpty());
}

TEST(ListOfStringTest, Base64CommaString)
{
    struct Case {
        QStringList items;
        const char* saved;
        QStringList loaded;
    };
    const Case cases[] = {
        {{QString(), QStringLiteral("a")}, "YQ==", {QStringLiteral("a")}},
        {{QStringLiteral("a"), QString(), QStringLiteral("b")},
            "YQ==,,Yg==", {QStringLiteral("a"), QString(), QStringLiteral("b")}},
        {{QStringLiteral("x,y"), QStringLiteral("\u00e9")},
            "eCx5,w6k=", {QStringLiteral("x,y"), QStringLiteral("\u00e9")}},
        {{}, "", {}},
        {{QString()}, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saved);
        TTbListOfString list;
        list.Assign(c.items);
        EXPECT_EQ(list.SaveToBase64CommaString(), QString::fromLatin1(c.saved));
        TTbListOfString back;
        back.Add(QStringLiteral("stale"));
        back.LoadFromBase64CommaString(list.SaveToBase64CommaString());
        EXPECT_EQ(QList<QString>(back), c.loaded);
    }
    TTbListOfString twoCommas;
    twoCommas.LoadFromBase64CommaString(QStringLiteral("YQ==,,Yg=="));
    EXPECT_EQ(twoCommas.Count(), 3);
    EXPECT_EQ(twoCommas[1], QString());
}

TEST(ListOfStringTest, TextFormsAndQuoting)
{
    TTbListOfString list;
    list.Assign({QStringLiteral("a"), QStringLiteral("b")});
    EXPECT_EQ(list.ToString(), QStringLiteral("a\r\nb"));
    EXPECT_TRUE(list.NotContains(QStringLiteral("A")));
    EXPECT_FALSE(list.NotContains(QStringLiteral("a")));

    struct Case {
        const char* values;
        char quote;
        const char* expected;
    };
    const Case cases[] = {
        {"a,b", '\'', "'a','b'"},
        {"a b,\"c,d\"", '`', "`a`,`b`,\"`c,d`\""},
        {"x", '"', "\"\"\"x\"\"\""},
        {"", '\'', ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.values);
        EXPECT_EQ(
            TTbListOfString::QuoteCommaString(QString::fromLatin1(c.values), QLatin1Char(c.quote)),
            QString::fromLatin1(c.expected));
    }
}

TEST(ListOfStringTest, StringListToDictionary)
{
    tb::TStringList lines;
    lines.AddArray({QStringLiteral("a = 1"), QStringLiteral("b="), QStringLiteral("c"),
        QStringLiteral("=2"), QStringLiteral(" url = http://h/?x=1 ")});
    const QHash<QString, QString> d = StringListToDictionary(lines);
    EXPECT_EQ(d,
        (QHash<QString, QString>{{QStringLiteral("a"), QStringLiteral("1")},
            {QStringLiteral("url"), QStringLiteral("http://h/?x=1")}}));
    lines.Add(QStringLiteral("a=again"));
    EXPECT_THROW(StringListToDictionary(lines), tb::Exception);
}

}  // namespace

}  // namespace tb
