// The search filter of a read model against the real server: wildcards,
// literal percent signs, underscores and escaped stars, the word modes and
// quotes and backslashes in the text, under both backslash modes of SQL.

#include "ProductTestModel.h"
#include "support/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tb {

using tb::modeltest::ProductTestModel;
using tb::modeltest::Shop;
using tb::test::OpenCart;

namespace {

// Both texts are UTF-8 bytes, so every reader has to go through QString::fromUtf8; a Latin-1
// conversion would break the party name of id 15.
struct Named {
    int id;
    const char* model;
    const char* name;
};

// Several rows come in pairs that differ only where a wildcard could slip in. If the percent sign
// in the search "50%" acted as a wildcard, id 5 ("500 boots") would come back beside id 4; ids 6
// and 7 do the same for the star, ids 10 and 11 for the underscore. A new row also has to be added
// to the two star-only cases, which list every id.
const Named kProducts[] = {
    {1, "A-1", "Red shoe"},
    {2, "A-2", "Blue shoe"},
    {3, "RED-3", "Red hat"},
    {4, "A-4", "50% off shoe"},
    {5, "A-5", "500 boots"},
    {6, "A-6", "Star*Lord"},
    {7, "A-7", "StarXLord"},
    {8, "A-8", "back\\slash"},
    {9, "A-9", "O'Brien's \"quoted\" boots"},
    {10, "A-10", "under_score"},
    {11, "A-11", "underXscore"},
    {12, "A-12", "Shoe"},
    {13, "A-13", "Red shoe; DROP TABLE oc_product; --"},
    {14, "A-14", "pipe|line"},
    // A name with a character outside the BMP.
    {15, "E-15", "Party \U0001F389 hat"},
};

// The ids must be listed in ascending order without repeats, because Search sorts what it finds
// before the lists are compared.
struct SearchCase {
    const char* text;
    TWordsSearchMode mode;
    // True asks for a match in every searched field, false for a match in at least one. With name
    // and model searched, "red" gives only id 3 when true (RED-3, Red hat) and ids 1, 3 and 13
    // when false.
    bool allFields;
    bool alsoModel;  // search the model column too
    QList<int> ids;
};

// A star may also stand for no characters at all: "5*0" finds "50% off shoe" as well as "500
// boots". In "a-1" the text may sit anywhere in the model, so A-1 and A-10 to A-14 match, while
// E-15 does not.
const SearchCase kCases[] = {
    {"*", wsmAnyWord, false, false, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
    {"  *  ", wsmAllWords, false, false, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
    {"RED", wsmAnyWord, false, false, {1, 3, 13}},
    {"red shoe", wsmAnyWord, false, false, {1, 2, 3, 4, 12, 13}},
    {"red shoe red", wsmAllWords, false, false, {1, 13}},
    {"shoe red", wsmExactPhrase, false, false, {}},
    {"red shoe", wsmExactPhrase, false, false, {1, 13}},
    {"red\nhat", wsmExactPhrase, false, false, {3}},  // one item per line, all of them
    {"shoe", wsmExactMatch, false, false, {12}},
    {"50%", wsmAnyWord, false, false, {4}},  // a percent sign is literal
    {"5*0", wsmAnyWord, false, false, {4, 5}},  // a star is a wildcard
    {"star*lord", wsmAnyWord, false, false, {6, 7}},
    {"star?lord", wsmAnyWord, false, false, {6, 7}},
    {"star\\*lord", wsmAnyWord, false, false, {6}},  // an escaped star is literal
    {"under_score", wsmAnyWord, false, false, {10}},  // so is an underscore
    {"back\\slash", wsmAnyWord, false, false, {8}},
    {"back\\\\slash", wsmAnyWord, false, false, {8}},  // a pair is one backslash
    {"o'brien's", wsmAnyWord, false, false, {9}},
    {"\"quoted\"", wsmAnyWord, false, false, {9}},
    {"'; DROP TABLE oc_product; --", wsmExactPhrase, false, false, {}},
    {"; DROP TABLE oc_product; --", wsmExactPhrase, false, false, {13}},
    {"red", wsmAnyWord, true, true, {3}},  // model and name both match
    {"red", wsmAnyWord, false, true, {1, 3, 13}},
    {"a-1", wsmAnyWord, false, true, {1, 10, 11, 12, 13, 14}},
    {"e|l", wsmAnyWord, false, false, {14}},  // the statements' own escape character
    {"|", wsmAnyWord, false, false, {14}},
    {"pipe|line", wsmExactMatch, false, false, {14}},
    {"\U0001F389", wsmAnyWord, false, false, {15}},
    {"party \U0001F389 hat", wsmExactMatch, false, false, {15}},
};

class SearchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        shop = std::make_unique<Shop>(OpenCart::V3038);
        auto& raw = shop->db.connection();
        // An empty mode keeps the backslash an escape in the literals inserted below. It also
        // turns strict mode off, so columns that an INSERT leaves out and that have no default get
        // an implicit value instead of an error.
        raw.exec(QStringLiteral("SET SESSION sql_mode = ''"));
        // Rows already in the tables would turn up in the star-only searches and in the final row
        // count.
        raw.exec(QStringLiteral("DELETE FROM oc_product"));
        raw.exec(QStringLiteral("DELETE FROM oc_product_description"));
        // Names in four-byte UTF-8, as a shop converted to utf8mb4 holds them.
        raw.exec(QStringLiteral("ALTER TABLE oc_product_description MODIFY name varchar(255) "
                                "CHARACTER SET utf8mb4 NOT NULL"));
        for (const Named& p : kProducts) {
            // The quoted text brings its own quote marks, which is why the placeholders below
            // stand bare.
            const QString model = shop->connection.quoteString(QString::fromUtf8(p.model));
            const QString name = shop->connection.quoteString(QString::fromUtf8(p.name));
            raw.exec(QStringLiteral("INSERT INTO oc_product (product_id, model) VALUES (%1, %2)")
                         .arg(p.id)
                         .arg(model));
            // The name is filled in last, so no later arg() call can take a percent sign in it for
            // a placeholder.
            raw.exec(QStringLiteral("INSERT INTO oc_product_description (product_id, language_id, "
                                    "name) VALUES (%1, 1, %2)")
                         .arg(p.id)
                         .arg(name));
        }
    }

    // Each call builds a new model, so no filter setting carries over from one case to the next.
    // The filter has to be complete before RefreshQuery runs.
    QList<int> Search(const SearchCase& c)
    {
        ProductTestModel model(&shop->ci);
        TFilterBySearch& search = model.FilterBySearch();
        search.AddSearchField(QStringLiteral("name"));
        if (c.alsoModel)
            search.AddSearchField(QStringLiteral("model"));
        search.SetSearchText(QString::fromUtf8(c.text));
        search.SetWordsSearchMode(c.mode);
        search.SetAllFieldsMatch(c.allFields);
        model.RefreshQuery();
        QList<int> ids;
        for (model.First(); !model.Eof(); model.Next())
            ids.append(model.GetId().toInt());
        // Row order is not under test, so sorting makes the comparison independent of it.
        std::sort(ids.begin(), ids.end());
        // The model's own total has to agree with the rows walked, so a count that ignored the
        // filter would show up here.
        EXPECT_EQ(model.AllPagesRecordCount(), ids.size());
        return ids;
    }

    void RunAllCases()
    {
        for (const SearchCase& c : kCases) {
            // All cases share one assertion, so the trace is what tells which search failed.
            SCOPED_TRACE(testing::Message() << "search " << c.text << " mode " << int(c.mode));
            EXPECT_EQ(Search(c), c.ids);
        }
        // Some searches carry the text of a DROP TABLE statement. The table must still exist
        // afterwards and hold all its rows.
        EXPECT_EQ(shop->db.scalar(QStringLiteral("SELECT COUNT(*) FROM oc_product")).toInt(),
            int(std::size(kProducts)));
    }

    std::unique_ptr<Shop> shop;
};

}  // namespace

TEST_F(SearchTest, CasesFindTheirRowsWithBackslashEscapes)
{
    shop->connection.execute(QStringLiteral("SET SESSION sql_mode = ''"));
    RunAllCases();
}

TEST_F(SearchTest, CasesFindTheSameRowsWhereBackslashIsNoEscape)
{
    // In this mode a backslash is an ordinary character in string literals and LIKE has no default
    // escape character. The expected ids stay the same, so the search may not depend on either.
    shop->connection.execute(QStringLiteral("SET SESSION sql_mode = 'NO_BACKSLASH_ESCAPES'"));
    RunAllCases();
}

// The two word modes return lower-case words, sorted and without repeats, while the phrase and
// exact modes keep the text as one item. With the pipe as escape character, the pipe itself is
// doubled and backslashes stay single.
TEST(SearchItems, WordModesSplitSortAndDropRepeats)
{
    struct Case {
        const char* text;
        TWordsSearchMode mode;
        QStringList items;
    };
    // In "a*b 50%" the star turns into the LIKE wildcard and the typed percent sign gets a
    // backslash. A backslash before a letter, as in the "\w" case, is plain text and is doubled,
    // just as a typed pair is.
    const Case cases[] = {
        {"red shoe red", wsmAllWords, {QStringLiteral("red"), QStringLiteral("shoe")}},
        {"Shoe  RED", wsmAnyWord, {QStringLiteral("red"), QStringLiteral("shoe")}},
        {" red shoe ", wsmExactPhrase, {QStringLiteral("red shoe")}},
        {"a*b 50%", wsmExactMatch, {QStringLiteral("a%b 50\\%")}},
        {"a\\*b\\?c", wsmExactMatch, {QStringLiteral("a*b?c")}},
        {"x_y\\\\z\\w", wsmExactMatch, {QStringLiteral("x\\_y\\\\z\\\\w")}},
        {"", wsmAnyWord, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SearchItems(QString::fromUtf8(c.text), c.mode), c.items) << c.text;
    // The same with the statements' escape character.
    EXPECT_EQ(SearchItems(QStringLiteral("x_y\\\\z\\w|5%"), wsmExactMatch, QChar(kLikeEscape)),
        QStringList{QStringLiteral("x|_y\\z\\w||5|%")});
}

}  // namespace tb
