// The relevance memory of the XML mapping and the data container's XML
// text form.

#include "addondata/DataContainerBase.h"
#include "importexport/RelevantManager.h"
#include "support/QStringPrinter.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

namespace tb {
namespace {

// Pins down name similarity scores, the memory of name pairs in an ini file, and the data
// container with its XML form. Scores are compared with fixed numbers, because stored ones have to
// stay comparable. The pair memory is checked by opening the same file with a second manager, so
// only what reached the disk counts. Containers are filled, written to XML and read into a fresh
// container, which shows what survives the trip: names and texts do, scalar types don't.
TEST(RelevanceMemory, SimilarityFromSharedNGrams)
{
    struct Case {
        const char* a;
        const char* b;
        int maxN;
        int score;
    };
    // The scores fit this count: matching n-grams of both texts, times 100, divided by all their
    // n-grams, fraction cut off. For abc and abd up to length 2, a, b and ab match on each side, 6
    // of 10, so 60. Up to length 4 each text adds one triple that doesn't match, 6 of 12, so 50.
    // For ab and abcdef it is 6 of 14, so 42. Without any n-grams the score is 0.
    const Case cases[] = {
        {"abc", "abd", 2, 60}, {"abc", "abd", 4, 50}, {"abd", "abc", 4, 50},  // symmetric
        {"name", "Name", 4, 100},  // letter case ignored
        {"aaaa", "a", 1, 100},  // an n-gram of the one counts once however often
        {"sku", "model", 3, 0}, {"abc", "", 3, 0}, {"abc", "abc", 0, 0},
        {"ab", "abcdef", 2, 42},  // very different lengths score lower
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetSimilarity(QString::fromUtf8(c.a), QString::fromUtf8(c.b), c.maxN), c.score)
            << c.a << " / " << c.b << " / " << c.maxN;
    // The counters are 16 bits wide, as the stored scores were made with.
    const QString longText(70000, u'x');
    // A text of 70000 letters has as many n-grams of length 1. The total wraps around to 4464, and
    // a wider counter would change the scores of long texts.
    EXPECT_EQ(CountMatchingNGrams(longText, QStringLiteral("x"), 1).total, quint16(70000 - 65536));
}

TEST(RelevanceMemory, PairsLiveInTheFileAtOnce)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Relevant.ini"));
    {
        // The inner block destroys this manager before the next one opens the file. There is no
        // explicit save call.
        TRelevantManager manager(file);
        manager.SetSectionName(QStringLiteral("xsl-mapping"));
        // The pair with model, added after this one, replaces it, as a name remembers a single
        // partner. That is why model scores 100 below and sku only its plain similarity.
        manager.AddRelevant(QStringLiteral("product_code"), QStringLiteral("sku"));
        manager.AddRelevant(QStringLiteral("product_code"), QStringLiteral("model"));
        // A pair with an empty name is ignored, so the section lists two names and not three.
        manager.AddRelevant(QString(), QStringLiteral("nothing"));
        manager.AddRelevant(QStringLiteral("title"), QStringLiteral("name"));
    }
    TRelevantManager manager(file);
    manager.SetSectionName(QStringLiteral("xsl-mapping"));
    EXPECT_EQ(manager.ReadSection(QStringLiteral("xsl-mapping")),
        (QStringList{QStringLiteral("product_code"), QStringLiteral("title")}));
    EXPECT_EQ(manager.GetRelevant(QStringLiteral("product_code"), QStringLiteral("model"), 4), 100);
    EXPECT_EQ(manager.GetRelevant(QStringLiteral("product_code"), QStringLiteral("sku"), 4),
        GetSimilarity(QStringLiteral("product_code"), QStringLiteral("sku"), 4));
    // An unknown name reads as an empty partner, which equals the empty text asked about and so
    // gives 100.
    EXPECT_EQ(manager.GetRelevant(QStringLiteral("unknown"), QString(), 4), 100);
    // A pair is removed only if its stored partner is the one given. An absent name with an empty
    // partner counts as a match for the same reason as above.
    EXPECT_FALSE(manager.RemoveRelevantWithValue(QStringLiteral("title"), QStringLiteral("model")));
    EXPECT_TRUE(manager.RemoveRelevantWithValue(QStringLiteral("title"), QStringLiteral("name")));
    EXPECT_TRUE(manager.RemoveRelevantWithValue(QStringLiteral("absent"), QString()));
    manager.RemoveRelevant(QStringLiteral("product_code"));
    // The first manager is still open while this one reads the file, so the removals must have
    // been written at once and not when the manager is destroyed.
    EXPECT_EQ(TRelevantManager(file).ReadSection(QStringLiteral("xsl-mapping")), QStringList());
}

// Used both to build the expected output and to make input by hand. The first element follows it
// without a line break.
const QByteArray kXmlDeclaration = QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");

TEST(DataContainer, XmlTextsAndTheirReadBack)
{
    struct Case {
        const char* what;
        std::function<void(TDataContainerBase&)> fill;
        QByteArray xml;  // between the declaration and the final line end
    };
    // XML allows one root element, so a single value becomes the root itself and two or more are
    // wrapped in Envelope. Characters a name can't hold are spelled out: the blank in 1st price
    // becomes _space_, and its leading digit brings the prefix intkey_. The number 5000000000
    // doesn't fit in 32 bits. An empty container leaves only the declaration, which must still
    // load.
    const Case cases[] = {
        {"one value",
            [](TDataContainerBase& c) {
                c.AddValueAsString(QStringLiteral("a"), QStringLiteral("x < y & z"));
            },
            "<a>x &lt; y &amp; z</a>"},
        {"two values",
            [](TDataContainerBase& c) {
                c.AddValueAsInteger(QStringLiteral("count"), 3);
                auto item = std::make_unique<TDataContainerBase>();
                item->AddValueAsString(QStringLiteral("CSVField"), QStringLiteral("sku"));
                // The nested container is moved in, so the outer one owns it from here on.
                c.AddValueAsContainer(QStringLiteral("Item"), std::move(item));
            },
            "<Envelope><count>3</count><Item><CSVField>sku</CSVField></Item></Envelope>"},
        {"encoded names",
            [](TDataContainerBase& c) {
                c.AddValueAsBoolean(QStringLiteral("1st price"), true);
                c.AddValueAsInt64(QStringLiteral("shop's id"), 5000000000LL);
            },
            "<Envelope><intkey_1st_space_price>true</intkey_1st_space_price>"
            "<shop_quote_s_space_id>5000000000</shop_quote_s_space_id></Envelope>"},
        {"empty container", [](TDataContainerBase&) {}, ""},
    };
    for (const Case& c : cases) {
        TDataContainerBase container;
        c.fill(container);
        const QByteArray xml = container.SaveToStr();
        EXPECT_EQ(QString::fromUtf8(xml), QString::fromUtf8(kXmlDeclaration + c.xml + "\n"))
            << c.what;
        TDataContainerBase read;
        read.LoadFromStr(xml);
        // Every scalar reads back as text, under the same names.
        const TDataContainerBase* values =
            container.Count() >= 2 ? read.GetValueAsContainer(QStringLiteral("Envelope")) : &read;
        // The pointer is null when Envelope is not found, so the test has to stop before using it.
        ASSERT_NE(values, nullptr) << c.what;
        ASSERT_EQ(values->Count(), container.Count()) << c.what;
        for (int i = 0; i < container.Count(); ++i) {
            EXPECT_EQ(values->Items(i).FName, container.Items(i).FName) << c.what;
            // Nested containers are left out of the text comparison; their content is checked
            // separately after the loop.
            if (container.Items(i).FValueType != TCustomValueType::cvtContainer) {
                EXPECT_EQ(values->Items(i).FValueType, TCustomValueType::cvtString) << c.what;
                // The integer 3 comes back as the text 3, so the original value is also asked for
                // as a string before the two are compared.
                EXPECT_EQ(values->GetValueAsStringIdx(i),
                    container.GetValueAsString(container.Items(i).FName))
                    << c.what;
            }
        }
    }
    TDataContainerBase nested;
    nested.LoadFromStr(kXmlDeclaration
        + "<Envelope><count>3</count><Item><CSVField>sku</CSVField></Item></Envelope>");
    const TDataContainerBase* item = nested.GetValueAsContainer(QStringLiteral("Envelope"))
                                         ->GetValueAsContainer(QStringLiteral("Item"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetValueAsString(QStringLiteral("CSVField")), QStringLiteral("sku"));
}

TEST(DataContainer, EmptyTextsNamesAndMalformedXml)
{
    TDataContainerBase container;
    // An element without text looks the same as an empty container in XML, so an empty string
    // comes back as a container with no values.
    container.AddValueAsString(QStringLiteral("a"), QString());
    const QByteArray xml = container.SaveToStr();
    TDataContainerBase read;
    read.LoadFromStr(xml);
    ASSERT_EQ(read.Count(), 1);
    EXPECT_EQ(read.Items(0).FValueType, TCustomValueType::cvtContainer);
    EXPECT_EQ(read.GetValueAsContainer(QStringLiteral("a"))->Count(), 0);

    TDataContainerBase unnamed;
    // A missing name and a name containing < are refused, not encoded as blanks and quotes are.
    // SaveToStr throws, while SaveToFile reports the same problem by returning false.
    unnamed.AddValueAsString(QString(), QStringLiteral("x"));
    EXPECT_THROW(unnamed.SaveToStr(), EDataContainerError);
    TDataContainerBase badName;
    badName.AddValueAsString(QStringLiteral("a<b"), QStringLiteral("x"));
    EXPECT_THROW(badName.SaveToStr(), EDataContainerError);
    QTemporaryDir dir;
    EXPECT_FALSE(badName.SaveToFile(dir.filePath(QStringLiteral("bad.xml"))));

    // A value is added first to show that a failed load doesn't keep the old content: the
    // container is empty after the exception.
    read.AddValueAsString(QStringLiteral("kept"), QStringLiteral("x"));
    EXPECT_THROW(read.LoadFromStr("<a><b></a>"), EDataContainerError);
    EXPECT_EQ(read.Count(), 0);
    EXPECT_FALSE(read.LoadFromFile(dir.filePath(QStringLiteral("missing.xml"))));

    // Later elements of one name: a text replaces, containers stay apart.
    read.LoadFromStr("<Envelope><a>1</a><a>2</a><c><x>1</x></c><c><x>2</x></c></Envelope>");
    const TDataContainerBase* envelope = read.GetValueAsContainer(QStringLiteral("Envelope"));
    ASSERT_NE(envelope, nullptr);
    // Three values remain: a single a holding the later text, and the two c containers.
    ASSERT_EQ(envelope->Count(), 3);
    EXPECT_EQ(envelope->GetValueAsString(QStringLiteral("a")), QStringLiteral("2"));
}

TEST(DataContainer, ValuesByNameAndTheirConversions)
{
    TDataContainerBase c;
    // Setting replaces a value of the same name, adding always appends. This leaves one n and two
    // m, hence the count of 3.
    c.SetValueAsInteger(QStringLiteral("n"), 1);
    c.SetValueAsInteger(QStringLiteral("n"), 2);
    c.AddValueAsInteger(QStringLiteral("m"), 1);
    c.AddValueAsInteger(QStringLiteral("m"), 2);
    EXPECT_EQ(c.Count(), 3);
    EXPECT_EQ(c.GetValueAsInteger(QStringLiteral("n")), 2);
    // With duplicates a lookup by name finds the first one, while DeleteByName removes them all,
    // taking the count from 3 to 1.
    EXPECT_EQ(c.GetValueAsInteger(QStringLiteral("m")), 1);
    c.DeleteByName(QStringLiteral("m"));
    EXPECT_EQ(c.Count(), 1);

    c.SetValueAsString(QStringLiteral("t"), QStringLiteral("TRUE"));
    c.SetValueAsString(QStringLiteral("y"), QStringLiteral("yes"));
    c.SetValueAsBoolean(QStringLiteral("b"), true);
    c.SetValueAsFloat(QStringLiteral("f"), 2.5);
    c.SetValueAsVariant(QStringLiteral("v64"), QVariant(qint64(7)));
    c.SetValueAsVariant(QStringLiteral("vnull"), QVariant());
    // Of the texts tried, TRUE counts as true in spite of its letter case and yes does not.
    EXPECT_TRUE(c.GetValueAsBoolean(QStringLiteral("t")));
    EXPECT_FALSE(c.GetValueAsBoolean(QStringLiteral("y")));
    // True becomes -1 as a number, not 1, so code that compares the result with 1 would miss it.
    EXPECT_EQ(c.GetValueAsInt64(QStringLiteral("b")), -1);
    // The half goes up to 3; rounding to the nearest even number would give 2.
    EXPECT_EQ(c.GetValueAsInt64(QStringLiteral("f")), 3);  // rounded
    // The two integer getters treat a text that is no number differently: this one returns 0, the
    // 64-bit one throws.
    EXPECT_EQ(c.GetValueAsInteger(QStringLiteral("t")), 0);
    EXPECT_THROW(c.GetValueAsInt64(QStringLiteral("t")), EDataContainerError);
    // A variant decides the stored type by its own: a 64-bit integer stays one even for a small
    // value like 7, and an invalid variant is stored as a string.
    EXPECT_EQ(c.Items(c.IndexByName(QStringLiteral("v64"))).FValueType, TCustomValueType::cvtInt64);
    EXPECT_EQ(
        c.Items(c.IndexByName(QStringLiteral("vnull"))).FValueType, TCustomValueType::cvtString);
    // An absent name is no error: the caller's default comes back here, and an empty string from
    // the plain getter below.
    EXPECT_EQ(c.ValueAsIntegerDef(QStringLiteral("absent"), 9), 9);
    EXPECT_EQ(c.GetValueAsString(QStringLiteral("absent")), QString());

    // Copies are deep; replacing a nested container frees the old one.
    auto inner = std::make_unique<TDataContainerBase>();
    inner->AddValueAsString(QStringLiteral("x"), QStringLiteral("1"));
    c.SetValueAsContainer(QStringLiteral("inner"), std::move(inner));
    // The copy's nested value is changed afterwards. If both shared the inner container, the
    // original would read 2 instead of 1.
    TDataContainerBase copy(c);
    copy.GetValueAsContainer(QStringLiteral("inner"))
        ->SetValueAsString(QStringLiteral("x"), QStringLiteral("2"));
    EXPECT_EQ(c.GetValueAsContainer(QStringLiteral("inner"))->GetValueAsString(QStringLiteral("x")),
        QStringLiteral("1"));
    // Writing a text by index turns the container entry into a string under the same name, so
    // asking for it as a container then gives null.
    c.SetValueAsStringIdx(c.IndexByName(QStringLiteral("inner")), QStringLiteral("plain"));
    EXPECT_EQ(c.GetValueAsContainer(QStringLiteral("inner")), nullptr);
    EXPECT_EQ(c.GetValueAsString(QStringLiteral("inner")), QStringLiteral("plain"));
}

}  // namespace
}  // namespace tb
