// The sample shop's catalogue: a three-level category tree, manufacturers,
// attributes, options of every kind, filters, about 120 products with their
// descriptions, prices, specials, discounts, rewards, relations, pictures and
// URL keywords, and the information pages. Every row is written as the
// shop's own admin writes it (paths, stores, layouts, both languages).
#include "SampleModel.h"

#include <QtCore/QSet>

namespace tb::sampleshop {

namespace {

// Takes the English text first and the German second. Both literals are read as UTF-8, so the
// source must stay in that encoding for the umlauts to come out right.
TText tr(const char* en, const char* de)
{
    return {QString::fromUtf8(en), QString::fromUtf8(de)};
}

// One glaze gives a product its name, the colour of its picture, an attribute text and a filter.
struct TGlaze {
    TText name;
    quint32 colour;
    int filterId;  // the colour filter it answers to
};

// Colour filters 1..7 of filter group 1.
const QList<TGlaze>& glazes()
{
    // The order carries meaning: the Glaze option takes the first six entries, the swatch option
    // takes entries 0, 2, 4, 6, 8 and 10, and products count on from a random entry. Moving one
    // changes the generated shop, and fewer than eleven would put the swatches out of range.
    static const QList<TGlaze> list = {
        {tr("Sea Green", "Meeresgrün"), 0x2f7f6f, 2},
        {tr("Ash", "Asche"), 0x9a968c, 3},
        {tr("Moss", "Moos"), 0x5d7a3a, 2},
        {tr("Ember", "Glut"), 0xb4532a, 6},
        {tr("Chalk", "Kreide"), 0xece8df, 4},
        {tr("Slate", "Schiefer"), 0x4a5563, 3},
        {tr("Honey", "Honig"), 0xc9902f, 5},
        {tr("Iron Red", "Eisenrot"), 0x7c2f23, 6},
        {tr("Cobalt", "Kobalt"), 0x2a4d9b, 1},
        {tr("Oatmeal", "Hafer"), 0xd8c7a3, 5},
        {tr("Tidepool", "Gezeiten"), 0x3f8fa8, 1},
        {tr("Heather", "Heide"), 0x8a6a8f, 7},
    };
    return list;
}

// A parent of 0 marks a top category. Shape and colour are for the category's picture, which only
// the two upper levels get.
struct TCategory {
    int id;
    int parent;
    TText name;
    TText blurb;
    TShape shape;
    quint32 colour;
};

const QList<TCategory>& categories()
{
    // Ids 1 to 5 are the top level, 6 to 17 the second and 18 to 30 the third. Code below compares
    // with these numbers directly (15 for glazes, 29 and 30 for clay, 28 for hanging planters), so
    // renumbering means changing those places too. Names carry "&amp;" as the shop stores them;
    // writeCategories undoes it for the meta title.
    static const QList<TCategory> list = {
        {1, 0, tr("Tableware", "Geschirr"),
            tr("Plates, bowls and cups thrown on the wheel.",
                "Teller, Schalen und Tassen von der Drehscheibe."),
            TShape::Plate, 0x2f7f6f},
        {2, 0, tr("Vases &amp; Planters", "Vasen &amp; Pflanztöpfe"),
            tr("Tall and small forms for flowers and herbs.",
                "Hohe und kleine Formen für Blumen und Kräuter."),
            TShape::TallVase, 0x5d7a3a},
        {3, 0, tr("Kitchen", "Küche"),
            tr("Jugs, jars and dishes for the oven and the larder.",
                "Krüge, Dosen und Formen für Ofen und Vorratsschrank."),
            TShape::Jug, 0xc9902f},
        {4, 0, tr("Workshop Supplies", "Werkstattbedarf"),
            tr("Clay, glazes and tools from the studio.",
                "Ton, Glasuren und Werkzeug aus dem Atelier."),
            TShape::ClayBlock, 0x9a968c},
        {5, 0, tr("Gifts", "Geschenke"),
            tr("Sets packed in straw, ready to give.",
                "Sets in Stroh verpackt, fertig zum Verschenken."),
            TShape::GiftBox, 0x7c2f23},
        {6, 1, tr("Mugs &amp; Cups", "Becher &amp; Tassen"),
            tr("From the morning mug to the espresso cup.",
                "Vom Morgenbecher bis zur Espressotasse."),
            TShape::Mug, 0x3f8fa8},
        {7, 1, tr("Bowls", "Schalen"),
            tr("Breakfast and serving bowls.", "Frühstücks- und Servierschalen."), TShape::Bowl,
            0xb4532a},
        {8, 1, tr("Plates", "Teller"),
            tr("Dinner and side plates with a raw clay edge.",
                "Speise- und Frühstücksteller mit rohem Tonrand."),
            TShape::Plate, 0xece8df},
        {9, 2, tr("Vases", "Vasen"),
            tr("Bud vases and tall wood-fired forms.",
                "Knospenvasen und hohe holzgebrannte Formen."),
            TShape::BudVase, 0x8a6a8f},
        {10, 2, tr("Planters", "Pflanztöpfe"),
            tr("Pots with saucers, for the sill or the hook.",
                "Töpfe mit Untersetzer, für Fensterbank oder Haken."),
            TShape::Planter, 0x5d7a3a},
        {11, 3, tr("Jugs", "Krüge"),
            tr("Milk jugs and water pitchers.", "Milchkännchen und Wasserkrüge."), TShape::Jug,
            0x2a4d9b},
        {12, 3, tr("Storage Jars", "Vorratsdosen"),
            tr("Lidded jars for the larder.", "Dosen mit Deckel für den Vorrat."), TShape::Jar,
            0xd8c7a3},
        {13, 3, tr("Baking Dishes", "Auflaufformen"),
            tr("Oven-proof dishes for gratins and pies.",
                "Ofenfeste Formen für Aufläufe und Pasteten."),
            TShape::BakingDish, 0x7c2f23},
        {14, 4, tr("Clay", "Ton"),
            tr("Stoneware and porcelain bodies.", "Steinzeug- und Porzellanmassen."),
            TShape::ClayBlock, 0xb08a6a},
        {15, 4, tr("Glazes", "Glasuren"),
            tr("Dry glazes for stoneware, cone 6.", "Pulverglasuren für Steinzeug, Kegel 6."),
            TShape::GlazeTub, 0x2f7f6f},
        {16, 4, tr("Tools", "Werkzeug"),
            tr("Wires, ribs, sponges and wheels.",
                "Drähte, Schienen, Schwämme und Ränderscheiben."),
            TShape::Tool, 0x6b4f3a},
        {17, 5, tr("Gift Sets", "Geschenksets"),
            tr("Our favourite pieces, boxed together.",
                "Unsere Lieblingsstücke, zusammen verpackt."),
            TShape::GiftBox, 0xb4532a},
        {18, 6, tr("Mugs", "Becher"),
            tr("Everyday mugs in twelve glazes.", "Alltagsbecher in zwölf Glasuren."), TShape::Mug,
            0x2f7f6f},
        {19, 6, tr("Espresso Cups", "Espressotassen"),
            tr("Small cups that keep the crema warm.", "Kleine Tassen, die die Crema warm halten."),
            TShape::Cup, 0x4a5563},
        {20, 6, tr("Tea Bowls", "Teeschalen"),
            tr("Handle-less bowls for green tea.", "Henkellose Schalen für grünen Tee."),
            TShape::TeaBowl, 0x9a968c},
        {21, 7, tr("Breakfast Bowls", "Frühstücksschalen"),
            tr("15 cm bowls for porridge, soup or cereal.",
                "15-cm-Schalen für Porridge, Suppe oder Müsli."),
            TShape::Bowl, 0xc9902f},
        {22, 7, tr("Serving Bowls", "Servierschalen"),
            tr("Wide bowls for the middle of the table.", "Weite Schalen für die Tischmitte."),
            TShape::Bowl, 0x3f8fa8},
        {23, 8, tr("Dinner Plates", "Speiseteller"),
            tr("27 cm plates with a satin glaze.", "27-cm-Teller mit seidenmatter Glasur."),
            TShape::Plate, 0xece8df},
        {24, 8, tr("Side Plates", "Frühstücksteller"),
            tr("20 cm plates for bread and cake.", "20-cm-Teller für Brot und Kuchen."),
            TShape::Plate, 0xd8c7a3},
        {25, 9, tr("Bud Vases", "Knospenvasen"),
            tr("A single stem, a narrow neck.", "Ein einzelner Stiel, ein schmaler Hals."),
            TShape::BudVase, 0x8a6a8f},
        {26, 9, tr("Tall Vases", "Hohe Vasen"),
            tr("Wood-fired forms up to 45 cm.", "Holzgebrannte Formen bis 45 cm."),
            TShape::TallVase, 0x7c2f23},
        {27, 10, tr("Herb Planters", "Kräutertöpfe"),
            tr("With a drainage saucer for the kitchen sill.",
                "Mit Untersetzer für die Küchenfensterbank."),
            TShape::Planter, 0x5d7a3a},
        {28, 10, tr("Hanging Planters", "Hängetöpfe"),
            tr("Hung on jute cord, for trailing plants.", "An Jutekordel, für Hängepflanzen."),
            TShape::HangingPlanter, 0x9a968c},
        {29, 14, tr("Stoneware Clay", "Steinzeugton"),
            tr("Bodies for throwing and hand-building.", "Massen zum Drehen und Aufbauen."),
            TShape::ClayBlock, 0xb08a6a},
        {30, 14, tr("Porcelain", "Porzellan"),
            tr("Fine white bodies and casting slip.", "Feine weiße Massen und Gießschlicker."),
            TShape::ClayBlock, 0xf2f0ea},
    };
    return list;
}

// The name is a plain string because it is the same in both languages.
struct TManufacturer {
    int id;
    QString name;
    quint32 colour;
};

const QList<TManufacturer>& manufacturers()
{
    // TFamily::makers refers to these ids.
    static const QList<TManufacturer> list = {
        {1, QStringLiteral("Harbour Lane Studio"), 0x2f7f6f},
        {2, QStringLiteral("Moorside Kilns"), 0x7c2f23},
        {3, QStringLiteral("Tidewater Glazes"), 0x3f8fa8},
        {4, QStringLiteral("Saltby Clay Works"), 0xb08a6a},
        {5, QStringLiteral("Fellgate Tools"), 0x4a5563},
        {6, QStringLiteral("Larkspur Ceramics"), 0x8a6a8f},
        {7, QStringLiteral("Orchard Kiln Co."), 0x5d7a3a},
        {8, QStringLiteral("Northcombe Pottery"), 0xc9902f},
    };
    return list;
}

// Options 1..10, one of each kind the shop knows.
enum TOptionId {
    // The numbers are the option ids written to the database. The last one, kWorkshopSlot, is in
    // no family's list; writeOptions adds it to a single product.
    kGlaze = 1,
    kSize,
    kExtras,
    kSwatch,
    kEngraving,
    kGiftMessage,
    kDesign,
    kDeliveryDate,
    kCollectionTime,
    kWorkshopSlot,
};

// The price is a surcharge on the product's own and may be negative, as for the small size. The
// image stays empty except for the swatches.
struct TOptionValueDef {
    int id;
    TText name;
    Pence price;
    QString image;
};

// The type is the shop's own word for the kind of input. Kinds that the customer types or uploads
// have no values.
struct TOptionDef {
    int id;
    QString type;
    TText name;
    QList<TOptionValueDef> values;
};

// A product family: the glazed ware of one leaf category, or named goods.
struct TFamily {
    // The id of the category the goods are filed in; pathOf finds the levels above it.
    int category;
    TText noun;  // glazed ware: "<glaze> <noun>" / "<noun> <glaze>"
    // Counts only when named is empty; otherwise the length of that list decides how many products
    // are made.
    int count;
    // The middle price in pence. writeProducts moves it in steps of 50, or of 500 from 5000
    // upward: two steps down take a mug from 1800 to 1700 and a tall vase from 14500 to 13500.
    Pence price;
    QString prefix;
    TShape shape;
    // Manufacturer ids; each product draws one of them. The list must not be empty.
    QList<int> makers;
    double weight;
    // The width is also written as the product's length and given as its diameter.
    int height, width;  // cm
    QList<int> options;
    // An empty list is the mark of goods named after a glaze. The dry glazes of category 15 have
    // it empty too and are told apart by their category.
    QList<TText> named;  // goods with names of their own
};

// The order is fixed in two ways: product ids count through the families from first to last, 121
// in all, and writeRelated picks families by position, with the gift sets last. Add or move a
// family only together with those positions.
QList<TFamily> families()
{
    const QList<int> table = {1, 6, 8};
    const QList<int> vases = {2, 7};
    const QList<int> kitchen = {8, 1};
    return {
        {18, tr("Mug", "Becher"), 10, 1800, QStringLiteral("MUG"), TShape::Mug, table, 0.40, 10, 9,
            {kGlaze, kExtras, kEngraving}, {}},
        {19, tr("Espresso Cup", "Espressotasse"), 6, 1200, QStringLiteral("ESP"), TShape::Cup,
            table, 0.15, 6, 6, {kExtras}, {}},
        {20, tr("Tea Bowl", "Teeschale"), 6, 2400, QStringLiteral("TEA"), TShape::TeaBowl, table,
            0.30, 7, 11, {}, {}},
        {21, tr("Breakfast Bowl", "Frühstücksschale"), 8, 2250, QStringLiteral("BWL"), TShape::Bowl,
            table, 0.55, 7, 15, {kSize}, {}},
        {22, tr("Serving Bowl", "Servierschale"), 6, 6400, QStringLiteral("SRV"), TShape::Bowl,
            table, 1.80, 11, 30, {kSize, kGiftMessage}, {}},
        {23, tr("Dinner Plate", "Speiseteller"), 8, 2600, QStringLiteral("PLT"), TShape::Plate,
            table, 0.75, 3, 27, {kSwatch}, {}},
        {24, tr("Side Plate", "Frühstücksteller"), 6, 1650, QStringLiteral("SPL"), TShape::Plate,
            table, 0.45, 2, 20, {kSwatch}, {}},
        {25, tr("Bud Vase", "Knospenvase"), 8, 2800, QStringLiteral("BUD"), TShape::BudVase, vases,
            0.35, 14, 7, {kGiftMessage}, {}},
        {26, tr("Tall Vase", "Hohe Vase"), 6, 14500, QStringLiteral("VAS"), TShape::TallVase, vases,
            2.60, 42, 14, {kGiftMessage, kDeliveryDate}, {}},
        {27, tr("Herb Planter", "Kräutertopf"), 6, 3400, QStringLiteral("PLN"), TShape::Planter,
            vases, 1.10, 14, 16, {kSize}, {}},
        {28, tr("Hanging Planter", "Hängetopf"), 5, 3900, QStringLiteral("HNG"),
            TShape::HangingPlanter, vases, 0.90, 12, 18, {}, {}},
        {11, tr("Jug", "Krug"), 6, 4200, QStringLiteral("JUG"), TShape::Jug, kitchen, 1.20, 20, 12,
            {kGlaze}, {}},
        {12, tr("Storage Jar", "Vorratsdose"), 6, 3600, QStringLiteral("JAR"), TShape::Jar, kitchen,
            1.30, 16, 12, {kDesign}, {}},
        {13, tr("Baking Dish", "Auflaufform"), 5, 4800, QStringLiteral("BAK"), TShape::BakingDish,
            kitchen, 2.10, 7, 28, {kSize}, {}},
        {29, {}, 4, 2100, QStringLiteral("CLY"), TShape::ClayBlock, {4}, 12.5, 15, 30,
            {kCollectionTime},
            {tr("Buff Stoneware Clay, 12.5 kg", "Steinzeugton hell, 12,5 kg"),
                tr("Speckled Stoneware Clay, 12.5 kg", "Steinzeugton gesprenkelt, 12,5 kg"),
                tr("Red Stoneware Clay, 12.5 kg", "Steinzeugton rot, 12,5 kg"),
                tr("Grogged Stoneware Clay, 12.5 kg", "Steinzeugton schamottiert, 12,5 kg")}},
        {30, {}, 3, 3200, QStringLiteral("PRC"), TShape::ClayBlock, {4}, 10.0, 15, 30,
            {kCollectionTime},
            {tr("Throwing Porcelain, 10 kg", "Drehporzellan, 10 kg"),
                tr("Porcelain Casting Slip, 5 l", "Porzellan-Gießschlicker, 5 l"),
                tr("Paper Porcelain, 10 kg", "Papierporzellan, 10 kg")}},
        {15, tr("Dry Glaze, 500 g", "Glasurpulver, 500 g"), 10, 1295, QStringLiteral("GLZ"),
            TShape::GlazeTub, {3}, 0.50, 12, 8, {}, {}},
        {16, {}, 8, 950, QStringLiteral("TLS"), TShape::Tool, {5}, 0.20, 4, 20, {},
            {tr("Potter's Tool Kit", "Töpferwerkzeug-Set"), tr("Cutting Wire", "Schneidedraht"),
                tr("Trimming Tool Set", "Abdrehwerkzeug-Set"),
                tr("Wooden Ribs, Set of 3", "Holzschienen, 3 Stück"),
                tr("Natural Sponge", "Naturschwamm"), tr("Banding Wheel", "Ränderscheibe"),
                tr("Glaze Brush Set", "Glasurpinsel-Set"), tr("Kiln Gloves", "Ofenhandschuhe")}},
        {17, {}, 4, 7500, QStringLiteral("GFT"), TShape::GiftBox, {1}, 2.40, 20, 30,
            {kGiftMessage, kDeliveryDate},
            {tr("Breakfast Set for Two", "Frühstücksset für zwei"),
                tr("Tea Ceremony Set", "Teezeremonie-Set"),
                tr("Herb Garden Set", "Kräutergarten-Set"),
                tr("Beginner's Throwing Kit", "Einsteigerset Drehen")}},
    };
}

// Builds the ten options in the order of TOptionId. Only the choices (select, radio, checkbox,
// image) have values.
QList<TOptionDef> optionDefs()
{
    QList<TOptionDef> list;
    // Value ids run on across the options: 1 to 6 for glazes, 7 to 9 for sizes, 10 to 12 for
    // extras, 13 to 18 for swatches. Braced lists are evaluated from left to right, so each
    // ++valueId below takes effect in reading order.
    int valueId = 0;
    TOptionDef glaze{kGlaze, QStringLiteral("select"), tr("Glaze", "Glasur"), {}};
    for (int g = 0; g < 6; ++g)
        glaze.values.append({++valueId, glazes().at(g).name, 0, QString()});
    list << glaze;
    // Surcharges in pence: a small piece costs 3.00 less than the product's price, a large one
    // 8.00 more.
    list << TOptionDef{kSize, QStringLiteral("radio"), tr("Size", "Größe"),
        {{++valueId, tr("Small", "Klein"), -300, QString()},
            {++valueId, tr("Medium", "Mittel"), 0, QString()},
            {++valueId, tr("Large", "Groß"), 800, QString()}}};
    list << TOptionDef{kExtras, QStringLiteral("checkbox"), tr("Extras", "Extras"),
        {{++valueId, tr("Gift wrap", "Geschenkverpackung"), 350, QString()},
            {++valueId, tr("Matching saucer", "Passende Untertasse"), 900, QString()},
            {++valueId, tr("Spare lid", "Ersatzdeckel"), 600, QString()}}};
    TOptionDef swatch{kSwatch, QStringLiteral("image"), tr("Colour swatch", "Farbmuster"), {}};
    // Takes every second glaze, from Sea Green (0) and Moss (2) to Tidepool (10). Name and file
    // name come from the same glaze, and writeOptions later finds the colour by that English name.
    for (int g = 0; g < 6; ++g)
        swatch.values.append({++valueId, glazes().at(g * 2).name, 0,
            QStringLiteral("catalog/sample/swatches/%1.png")
                .arg(slug(glazes().at(g * 2).name.en))});
    list << swatch;
    list << TOptionDef{kEngraving, QStringLiteral("text"), tr("Engraving", "Gravur"), {}};
    list << TOptionDef{
        kGiftMessage, QStringLiteral("textarea"), tr("Gift message", "Grußbotschaft"), {}};
    list << TOptionDef{
        kDesign, QStringLiteral("file"), tr("Your label design", "Ihr Etikettenentwurf"), {}};
    list << TOptionDef{
        kDeliveryDate, QStringLiteral("date"), tr("Delivery date", "Lieferdatum"), {}};
    list << TOptionDef{
        kCollectionTime, QStringLiteral("time"), tr("Collection time", "Abholzeit"), {}};
    list << TOptionDef{
        kWorkshopSlot, QStringLiteral("datetime"), tr("Workshop slot", "Kurstermin"), {}};
    return list;
}

// The default a typed-in option offers; the admin leaves it empty or sets one.
QString optionDefault(const QString& type)
{
    if (type == QLatin1String("date"))
        return QStringLiteral("2026-12-21");
    if (type == QLatin1String("time"))
        return QStringLiteral("10:00");
    if (type == QLatin1String("datetime"))
        return QStringLiteral("2027-01-16 10:00");
    // Text, textarea and file options end up here, and so do the choices, whose values stand in
    // rows of their own.
    return QString();
}

// Gives the ids from the top category down to the given one: 18 has parent 6, which has parent 1,
// so the result is 1, 6, 18. The first entry is therefore the top category, which many rules below
// ask for.
QList<int> pathOf(int categoryId)
{
    QList<int> path;
    // Climbs until the parent is 0. An id of 0 gives an empty path, on which first() must not be
    // called, and a category that was its own ancestor would keep the loop running forever.
    for (int id = categoryId; id != 0;) {
        path.prepend(id);
        // Stays 0 for an id not in the table, so an unknown category ends the climb as if it were
        // a top one.
        int parent = 0;
        for (const TCategory& c : categories())
            if (c.id == id)
                parent = c.parent;
        id = parent;
    }
    return path;
}

// Writes the catalogue once, into the shop's tables and pictures, and keeps in the model what it
// made of the products. Every random choice comes from the one generator passed in, so the order
// of the draws is part of the result: a draw added or skipped changes everything drawn after it.
class TCatalogueWriter {
public:
    TCatalogueWriter(TSampleShop& shop, TModel& model, TRandom& random)
        : fShop(shop), fModel(model), fRandom(random), fTables(shop)
    {
    }

    // Options must come before products, which look up their definitions in fOptions. The order
    // also settles keywords: whoever asks first gets the plain one, and a later namesake gets a
    // number.
    void write()
    {
        writeCategories();
        writeManufacturers();
        writeAttributes();
        writeOptions();
        writeFilters();
        writeProducts();
        writeInformation();
    }

private:
    // One keyword per store and language, unique within its store.
    void keyword(const QString& query, const TText& text)
    {
        // Goes through every store, so each gets its own full set of keywords even for a product
        // it does not sell.
        for (int store : kStores)
            for (int l : kLanguages) {
                QString base = slug(text.in(l));
                QString k = base;
                // Tries the plain slug, then "-2", "-3" and so on, until the keyword is free in
                // this store or already belongs to the same query. If another page held "vases",
                // the next one would get "vases-2". The second condition lets one page use the
                // same keyword in both languages.
                for (int n = 2; fUsedKeywords.contains(QStringLiteral("%1/%2").arg(store).arg(k))
                     && fKeywordOwner.value(QStringLiteral("%1/%2").arg(store).arg(k)) != query;
                     ++n)
                    k = QStringLiteral("%1-%2").arg(base).arg(n);
                // Built again because k may have gained a number in the loop. The store stands in
                // front, so the same keyword may occur once in each store.
                const QString key = QStringLiteral("%1/%2").arg(store).arg(k);
                fUsedKeywords.insert(key);
                // The set and the hash always hold the same keys; the hash adds whose keyword it
                // is.
                fKeywordOwner.insert(key, query);
                fTables("seo_url", "store_id language_id query keyword").add({store, l, query, k});
            }
    }

    void writeCategories()
    {
        TRows& category = fTables("category",
            "category_id image parent_id top column sort_order status date_added date_modified");
        TRows& text = fTables("category_description",
            "category_id language_id name description meta_title meta_description meta_keyword");
        TRows& path = fTables("category_path", "category_id path_id level");
        TRows& store = fTables("category_to_store", "category_id store_id");
        TRows& layout = fTables("category_to_layout", "category_id store_id layout_id");
        // Runs through the whole tree and does not restart under each parent. As the table is in
        // id order, it equals the id.
        int sort = 0;
        for (const TCategory& c : categories()) {
            const QList<int> p = pathOf(c.id);
            QString image;
            // A path of one or two entries is a top category or its direct child. The third level
            // keeps an empty image and gets no picture.
            if (p.size() <= 2) {
                image = QStringLiteral("catalog/sample/categories/%1.png").arg(slug(c.name.en));
                // The picture carries the same path as the row's image column. The tool later
                // draws it under that path in the image folder, so the two must not differ.
                fShop.pictures.append({image, c.shape, c.colour, 0xf4efe6, c.id});
            }
            // Only top categories get 1 for both top and column; the others get 0.
            category.add(
                {c.id, image, c.parent, c.parent == 0 ? 1 : 0, c.parent == 0 ? 1 : 0, ++sort, 1,
                    QStringLiteral("2026-01-06 10:00:00"), QStringLiteral("2026-01-06 10:00:00")});
            // The name keeps its "&amp;", while the meta title gets a plain "&".
            for (int l : kLanguages)
                text.add({c.id, l, c.name.in(l), QStringLiteral("<p>%1</p>").arg(c.blurb.in(l)),
                    QString(c.name.in(l)).replace(QStringLiteral("&amp;"), QStringLiteral("&")),
                    c.blurb.in(l), QString()});
            // One row per ancestor and one for the category itself, counted from the top: category
            // 18 gets path ids 1, 6 and 18 at levels 0, 1 and 2.
            for (int level = 0; level < p.size(); ++level)
                path.add({c.id, p.at(level), level});
            for (int s : kStores) {
                store.add({c.id, s});
                layout.add({c.id, s, 0});
            }
            keyword(QStringLiteral("category_id=%1").arg(c.id), c.name);
        }
    }

    void writeManufacturers()
    {
        TRows& m = fTables("manufacturer", "manufacturer_id name image sort_order");
        TRows& store = fTables("manufacturer_to_store", "manufacturer_id store_id");
        for (const TManufacturer& maker : manufacturers()) {
            const QString image =
                QStringLiteral("catalog/sample/makers/%1.png").arg(slug(maker.name));
            fShop.pictures.append({image, TShape::Logo, maker.colour, 0xffffff, maker.id});
            m.add({maker.id, maker.name, image, maker.id});
            for (int s : kStores)
                store.add({maker.id, s});
            // The name is passed for both languages. The second language finds its keyword taken
            // by the same query and may share it, so no "-2" appears.
            keyword(QStringLiteral("manufacturer_id=%1").arg(maker.id), {maker.name, maker.name});
        }
    }

    void writeAttributes()
    {
        // The group is a number from 1, one more than its index in groupNames.
        struct TAttr {
            int id, group;
            TText name;
        };
        const TText groupNames[] = {
            tr("Dimensions", "Abmessungen"), tr("Material", "Material"), tr("Care", "Pflege")};
        // writeProductLinks names these attributes by number, for instance 5 for the glaze and 6
        // for the firing, so an id must keep its meaning.
        const TAttr attrs[] = {{1, 1, tr("Height", "Höhe")}, {2, 1, tr("Diameter", "Durchmesser")},
            {3, 1, tr("Capacity", "Fassungsvermögen")}, {4, 2, tr("Clay body", "Tonmasse")},
            {5, 2, tr("Glaze", "Glasur")}, {6, 2, tr("Firing", "Brand")},
            {7, 3, tr("Dishwasher safe", "Spülmaschinenfest")},
            {8, 3, tr("Oven safe", "Ofenfest")}};
        TRows& g = fTables("attribute_group", "attribute_group_id sort_order");
        TRows& gText =
            fTables("attribute_group_description", "attribute_group_id language_id name");
        // The bound is the number of entries in groupNames; a fourth group needs it raised.
        for (int i = 0; i < 3; ++i) {
            g.add({i + 1, i + 1});
            for (int l : kLanguages)
                gText.add({i + 1, l, groupNames[i].in(l)});
        }
        TRows& a = fTables("attribute", "attribute_id attribute_group_id sort_order");
        TRows& aText = fTables("attribute_description", "attribute_id language_id name");
        for (const TAttr& attr : attrs) {
            a.add({attr.id, attr.group, attr.id});
            for (int l : kLanguages)
                aText.add({attr.id, l, attr.name.in(l)});
        }
    }

    // Writes the options themselves, shared by all products. The overload further down writes
    // which product has which of them.
    void writeOptions()
    {
        TRows& o = fTables("option", "option_id type sort_order");
        TRows& oText = fTables("option_description", "option_id language_id name");
        TRows& v = fTables("option_value", "option_value_id option_id image sort_order");
        TRows& vText =
            fTables("option_value_description", "option_value_id language_id option_id name");
        for (const TOptionDef& def : optionDefs()) {
            o.add({def.id, def.type, def.id});
            for (int l : kLanguages)
                oText.add({def.id, l, def.name.in(l)});
            // Starts again for each option, unlike the value ids, which run on.
            int sort = 0;
            for (const TOptionValueDef& value : def.values) {
                v.add({value.id, def.id, value.image, ++sort});
                for (int l : kLanguages)
                    vText.add({value.id, l, def.id, value.name.in(l)});
                if (!value.image.isEmpty()) {
                    // The colour is looked up by the English glaze name. A swatch whose name
                    // matches no glaze would be drawn with colour 0.
                    quint32 colour = 0;
                    for (const TGlaze& gl : glazes())
                        if (gl.name.en == value.name.en)
                            colour = gl.colour;
                    fShop.pictures.append({value.image, TShape::Swatch, colour, 0, value.id});
                }
            }
            // Kept for the products: the other writeOptions reads type, name and values from here.
            fOptions.insert(def.id, def);
        }
    }

    void writeFilters()
    {
        const TText groups[] = {tr("Colour", "Farbe"), tr("Use", "Verwendung")};
        // The order gives the ids 1 to 7 that TGlaze::filterId refers to: Cobalt has 1 for blue,
        // Ember 6 for red.
        const TText colourFilters[] = {tr("Blue", "Blau"), tr("Green", "Grün"), tr("Grey", "Grau"),
            tr("White", "Weiß"), tr("Yellow", "Gelb"), tr("Red", "Rot"), tr("Purple", "Violett")};
        // These continue as 8 to 11, the numbers useFilterOf returns.
        const TText useFilters[] = {tr("Everyday", "Alltag"), tr("Gift", "Geschenk"),
            tr("Outdoor", "Draußen"), tr("Studio", "Atelier")};
        TRows& g = fTables("filter_group", "filter_group_id sort_order");
        TRows& gText = fTables("filter_group_description", "filter_group_id language_id name");
        TRows& f = fTables("filter", "filter_id filter_group_id sort_order");
        TRows& fText = fTables("filter_description", "filter_id language_id filter_group_id name");
        for (int i = 0; i < 2; ++i) {
            g.add({i + 1, i + 1});
            for (int l : kLanguages)
                gText.add({i + 1, l, groups[i].in(l)});
        }
        int id = 0;
        for (const TText& name : colourFilters) {
            // The first element raises id before the third reads it, as a braced list is evaluated
            // from left to right, so the sort order equals the id.
            f.add({++id, 1, id});
            for (int l : kLanguages)
                fText.add({id, l, 1, name.in(l)});
        }
        for (const TText& name : useFilters) {
            f.add({++id, 2, id});
            for (int l : kLanguages)
                fText.add({id, l, 2, name.in(l)});
        }
        // Every top category offers all filters; its sub-categories the colours.
        TRows& cf = fTables("category_filter", "category_id filter_id");
        // By now id is 11, the number of all filters. The 5 top categories get 11 rows each and
        // the 25 others 7 each, 230 in all.
        for (const TCategory& c : categories())
            for (int filter = 1; filter <= (c.parent == 0 ? id : 7); ++filter)
                cf.add({c.id, filter});
    }

    static int useFilterOf(int category)
    {
        const int top = pathOf(category).first();
        // Workshop supplies get 11 (studio), gifts 9, hanging planters 10 (outdoor) and everything
        // else 8, herb planters and vases included.
        return top == 4 ? 11 : top == 5 ? 9 : top == 2 && category == 28 ? 10 : 8;
    }

    // Makes each product in one pass: name, price and stock first, then its row and texts, then
    // the rows that hang on it. Relations come last, because they need the ids of all families.
    void writeProducts()
    {
        TRows& product = fTables("product",
            "product_id model sku upc ean jan isbn mpn location quantity stock_status_id image "
            "manufacturer_id shipping price points tax_class_id date_available weight "
            "weight_class_id length width height length_class_id subtract minimum sort_order "
            "status viewed date_added date_modified");
        TRows& text = fTables("product_description",
            "product_id language_id name description tag meta_title meta_description meta_keyword");
        // Runs on across the families, so the mugs are 1 to 10 and the espresso cups 11 to 16.
        int id = 0;
        // Keeps the product ids by the position of their family, for writeRelated.
        QList<QList<int>> byFamily;
        for (const TFamily& family : families()) {
            QList<int> members;
            const int variants = family.named.isEmpty() ? family.count : int(family.named.size());
            // Glazed ware starts at a different glaze in each family.
            const int firstGlaze = fRandom.below(int(glazes().size()));
            for (int n = 0; n < variants; ++n) {
                ++id;
                // Wraps round at the end of the twelve glazes: a start at 9 gives entry 1, Ash,
                // for n = 4. No family without names has more than ten products, so none gets a
                // glaze twice. Named goods have a glaze too, though their names do not show it.
                const TGlaze& glaze = glazes().at((firstGlaze + n) % glazes().size());
                TProduct p;
                p.id = id;
                // Numbered from 1 within the family and padded to two digits, as in HL-MUG-01. The
                // picture's file name is made from this model, so it has to be unique.
                p.model = QStringLiteral("HL-%1-%2")
                              .arg(family.prefix)
                              .arg(n + 1, 2, 10, QLatin1Char('0'));
                // True for the dry glazes as well; description() and the attributes exclude them
                // by category.
                const bool glazed = family.named.isEmpty();
                if (family.category == 15)  // glazes sell by their colour
                    p.name = {QStringLiteral("%1 Dry Glaze, 500 g").arg(glaze.name.en),
                        QStringLiteral("Glasurpulver %1, 500 g").arg(glaze.name.de)};
                else if (glazed)
                    p.name = {QStringLiteral("%1 %2").arg(glaze.name.en, family.noun.en),
                        QStringLiteral("%1 %2").arg(family.noun.de, glaze.name.de)};
                else
                    p.name = family.named.at(n);
                // Prices vary by a few pounds around the family's, in 50p steps.
                p.price = family.price
                    + Pence(fRandom.between(-2, 4)) * (family.price >= 5000 ? 500 : 50);
                // Disables the last product of a family if its id is divisible by 7. With the
                // present families these last ids are 10, 16, 22 and so on, and only 70, the sixth
                // herb planter, meets it.
                p.enabled = !(n == variants - 1 && (id % 7 == 0));
                p.stores = {0};
                // Every product is in store 0 and some are in store 1 as well, but never the
                // gifts. For those the draw is not even made, as && stops at the first false.
                if (pathOf(family.category).first() != 5 && fRandom.chance(60))
                    p.stores << 1;
                const int maker = family.makers.at(fRandom.below(int(family.makers.size())));
                int quantity = fRandom.chance(12) ? 0 : fRandom.between(2, 60);
                // Depends on the quantity just drawn, so that a product with no stock never
                // carries the status of one in stock.
                const int stockStatus = quantity > 0 ? 7 : (glazed ? 6 : 5);
                const QString image =
                    QStringLiteral("catalog/sample/products/%1.png").arg(p.model.toLower());
                // Clay and porcelain alternate between two earth tones and tools share one brown.
                // All others, gift sets included, take the glaze's colour.
                const quint32 colour = family.category == 29 || family.category == 30
                    ? (n % 2 ? 0xb08a6a : 0xd9c9b0)
                    : family.category == 16 ? 0x6b4f3a
                                            : glaze.colour;
                fShop.pictures.append({image, family.shape, colour, 0xf4efe6, n});
                // Whole pounds, rounded down: 1850 pence give 18. Half of that, 9, is what the
                // reward rows use, while the product's own points column gets ten times the 18 or
                // 0.
                const int points = int(p.price / 100);  // one point per pound earned
                p.points = points / 2;
                // The day runs from 6 to 25, so it is a valid January date for any id: id 19 gives
                // the 25th, id 20 the 6th. Its first ten characters serve as the date the product
                // is available from.
                const QString added =
                    QStringLiteral("2026-01-%1 11:00:00").arg(6 + id % 20, 2, 10, QLatin1Char('0'));
                // Values must stand in the order of the columns named above. The draws for points
                // and views happen inside this list, from left to right, so moving them changes
                // the later random numbers.
                product.add({p.id, p.model, QStringLiteral("HL%1").arg(id, 4, 10, QLatin1Char('0')),
                    QString(), QString(), QString(), QString(), QString(),
                    glazed ? QStringLiteral("Shelf %1").arg(QChar(u'A' + id % 6))
                           : QStringLiteral("Store room"),
                    quantity, stockStatus, image, maker, 1, money(p.price),
                    fRandom.chance(25) ? points * 10 : 0, 9, added.left(10),
                    QString::number(family.weight, 'f', 8), 1,
                    QString::number(family.width, 'f', 8), QString::number(family.width, 'f', 8),
                    QString::number(family.height, 'f', 8), 1, 1, 1, n + 1, p.enabled ? 1 : 0,
                    fRandom.between(0, 400), added, added});
                for (int l : kLanguages) {
                    const QString name = p.name.in(l);
                    text.add({p.id, l, name, description(family, glaze, name, l),
                        tags(family, glaze, l), name, metaDescription(family, l), QString()});
                }
                keyword(QStringLiteral("product_id=%1").arg(p.id), p.name);
                // Must come before the append below: it fills p.options, and the model stores a
                // copy of p as it is at that moment.
                writeProductLinks(p, family, glaze, n);
                fModel.products.append(p);
                members << p.id;
            }
            byFamily << members;
        }
        // Runs after the loop, since a gift set is related to products of several families.
        writeRelated(byFamily);
    }

    static QString description(
        const TFamily& family, const TGlaze& glaze, const QString& name, int l)
    {
        // Leaves out the dry glazes, which are powder in a tub and have no height or hand-thrown
        // shape to describe.
        const bool glazed = family.named.isEmpty() && family.category != 15;
        // Language 2 is German; any other number gets the English text.
        if (l == 2)
            return glazed
                ? QStringLiteral(
                    "<p>%1 aus Steinzeug, von Hand gedreht und mit %2 glasiert. "
                    "Etwa %3 cm hoch und %4 cm breit; jedes Stück ist ein wenig anders.</p>")
                      .arg(name, glaze.name.de)
                      .arg(family.height)
                      .arg(family.width)
                : QStringLiteral("<p>%1 aus unserem Atelier, geprüft und verpackt in Saltby.</p>")
                      .arg(name);
        // The English sentence is built from the noun and the glaze and not from the full name: "A
        // stoneware mug, thrown by hand and dipped in our Ember glaze", about 10 cm high and 9 cm
        // across.
        return glazed
            ? QStringLiteral("<p>A stoneware %1, thrown by hand and dipped in our %2 glaze. "
                             "About %3 cm high and %4 cm across; no two are quite alike.</p>")
                  .arg(family.noun.en.toLower(), glaze.name.en)
                  .arg(family.height)
                  .arg(family.width)
            : QStringLiteral("<p>%1 from the studio, checked and packed in Saltby.</p>").arg(name);
    }

    static QString tags(const TFamily& family, const TGlaze& glaze, int l)
    {
        // Named goods are tagged with their prefix alone, such as "cly", in both languages.
        // Everything else, dry glazes included, gets the noun and the glaze in the given language.
        if (!family.named.isEmpty())
            return family.prefix.toLower();
        return QStringLiteral("%1,%2").arg(slug(family.noun.in(l)), slug(glaze.name.in(l)));
    }

    static QString metaDescription(const TFamily& family, int l)
    {
        // Products share the blurb of their category as meta description. A category that is not
        // in the table gives an empty text.
        for (const TCategory& c : categories())
            if (c.id == family.category)
                return c.blurb.in(l);
        return QString();
    }

    void writeProductLinks(TProduct& p, const TFamily& family, const TGlaze& glaze, int n)
    {
        TRows& toCategory = fTables("product_to_category", "product_id category_id");
        // Files the product under every level, so a mug is found in categories 1, 6 and 18 and not
        // only in the last.
        for (int c : pathOf(family.category))
            toCategory.add({p.id, c});
        TRows& toStore = fTables("product_to_store", "product_id store_id");
        for (int s : std::as_const(p.stores))
            toStore.add({p.id, s});
        TRows& toLayout = fTables("product_to_layout", "product_id store_id layout_id");
        // Layout rows are written for every store, unlike the store rows above, which follow
        // p.stores.
        for (int s : kStores)
            toLayout.add({p.id, s, 0});

        // Some products get a second picture, named like the first with "-2" added and drawn in
        // the glaze's colour, also where the main picture has a clay or tool colour.
        if (fRandom.chance(30)) {
            const QString extra =
                QStringLiteral("catalog/sample/products/%1-2.png").arg(p.model.toLower());
            fShop.pictures.append({extra, family.shape, glaze.colour, 0xe8f0f2, n + 5});
            fTables("product_image", "product_image_id product_id image sort_order")
                .add({++fProductImageId, p.id, extra, 1});
        }

        const bool glazed = family.named.isEmpty();
        TRows& attribute = fTables("product_attribute", "product_id attribute_id language_id text");
        // Writes one attribute in every language; the value holds both texts, which are equal for
        // plain measures.
        auto attr = [&](int attributeId, const TText& value) {
            for (int l : kLanguages)
                attribute.add({p.id, attributeId, l, value.in(l)});
        };
        // The branches separate glazed ware, dry glazes and clay. Tools and gift sets match none
        // of them and get no attributes.
        if (glazed && family.category != 15) {
            attr(1,
                {QStringLiteral("%1 cm").arg(family.height),
                    QStringLiteral("%1 cm").arg(family.height)});
            attr(2,
                {QStringLiteral("%1 cm").arg(family.width),
                    QStringLiteral("%1 cm").arg(family.width)});
            if (family.category == 18 || family.category == 19 || family.category == 11) {
                // 90 ml for espresso cups, 1200 ml for jugs and 350 ml for mugs, the only category
                // left of the three tested above.
                const int ml = family.category == 19 ? 90 : family.category == 11 ? 1200 : 350;
                attr(3, {QStringLiteral("%1 ml").arg(ml), QStringLiteral("%1 ml").arg(ml)});
            }
            attr(4, tr("Stoneware", "Steinzeug"));
            attr(5, glaze.name);
            attr(6, tr("1240 °C, reduction", "1240 °C, Reduktion"));
            // Everything outside the vases and planters (top category 2) counts as kitchenware
            // here.
            const bool kitchenware = pathOf(family.category).first() != 2;
            attr(7,
                kitchenware ? tr("Yes", "Ja") : tr("No, rinse by hand", "Nein, von Hand spülen"));
            if (family.category == 13)
                attr(8, tr("Up to 250 °C", "Bis 250 °C"));
        } else if (family.category == 15) {
            attr(5, glaze.name);
            attr(6, tr("Cone 6, 1220 °C", "Kegel 6, 1220 °C"));
        } else if (family.category == 29 || family.category == 30) {
            attr(4,
                family.category == 29 ? tr("Stoneware", "Steinzeug")
                                      : tr("Porcelain", "Porzellan"));
            attr(6, tr("1220–1280 °C", "1220–1280 °C"));
        }

        TRows& filter = fTables("product_filter", "product_id filter_id");
        // Only goods named after a glaze get a colour filter; the use filter below goes to all, so
        // each product has one or two.
        if (glazed)
            filter.add({p.id, glaze.filterId});
        filter.add({p.id, useFilterOf(family.category)});

        writeOptions(p, family);
        // Reads p.price and p.points, which writeProducts has set before.
        writePrices(p, family);
    }

    void writeOptions(TProduct& p, const TFamily& family)
    {
        // A copy, because one product adds an option to those of its family.
        QList<int> options = family.options;
        // Found by its English name, so renaming this set in families() would take its workshop
        // option away.
        if (p.name.en == QLatin1String("Beginner's Throwing Kit"))
            options << kWorkshopSlot;
        TRows& po =
            fTables("product_option", "product_option_id product_id option_id value required");
        TRows& pov = fTables("product_option_value",
            "product_option_value_id product_option_id product_id option_id option_value_id "
            "quantity "
            "subtract price price_prefix points points_prefix weight weight_prefix");
        for (int optionId : options) {
            // The id must be in fOptions already: operator[] of a QHash would quietly insert an
            // empty definition for an unknown one.
            const TOptionDef& def = fOptions[optionId];
            TProductOption o;
            // Counted across all products, as the table needs an id of its own for each pair of
            // product and option.
            o.productOptionId = ++fProductOptionId;
            o.optionId = optionId;
            o.type = def.type;
            o.name = def.name;
            // The glaze, size, swatch and workshop options must be answered; the others can be
            // left empty.
            o.required = optionId == kGlaze || optionId == kSize || optionId == kSwatch
                || optionId == kWorkshopSlot;
            po.add(
                {o.productOptionId, p.id, optionId, optionDefault(def.type), o.required ? 1 : 0});
            for (const TOptionValueDef& value : def.values) {
                TProductOptionValue v;
                v.productOptionValueId = ++fProductOptionValueId;
                v.optionValueId = value.id;
                v.name = value.name;
                v.price = value.price;
                // The table holds amount and sign apart. A surcharge of -300 is written as the
                // price of 300 pence with the prefix "-", while the model keeps the signed number.
                const Pence shown = v.price < 0 ? -v.price : v.price;
                pov.add({v.productOptionValueId, o.productOptionId, p.id, optionId, value.id,
                    fRandom.between(0, 30), 1, money(shown),
                    v.price < 0 ? QStringLiteral("-") : QStringLiteral("+"), 0, QStringLiteral("+"),
                    QStringLiteral("0.00000000"), QStringLiteral("+")});
                o.values << v;
            }
            p.options << o;
        }
    }

    void writePrices(TProduct& p, const TFamily& family)
    {
        TRows& special = fTables("product_special",
            "product_special_id product_id customer_group_id priority price date_start date_end");
        TRows& discount = fTables("product_discount",
            "product_discount_id product_id customer_group_id quantity priority price date_start "
            "date_end");
        TRows& reward =
            fTables("product_reward", "product_reward_id product_id customer_group_id points");
        // Takes a percentage off and rounds down to a multiple of 50 pence, all in whole numbers:
        // 15 percent off 1850 gives 1572, then 1550.
        auto off = [&p](int percent) { return (p.price * (100 - percent) / 100) / 50 * 50; };
        if (fRandom.chance(14))
            special.add({++fSpecialId, p.id, 1, 1, money(off(15)), QStringLiteral("2026-11-20"),
                QStringLiteral("2027-01-10")});
        // Drawn apart from the one above, so a product can have both specials, one for each
        // customer group. Zero dates mean no limit in time; the tool clears the session's sql_mode
        // before it runs these rows, and a strict mode could refuse them.
        if (fRandom.chance(8))
            special.add({++fSpecialId, p.id, 2, 1, money(off(25)), QStringLiteral("0000-00-00"),
                QStringLiteral("0000-00-00")});
        const int top = pathOf(family.category).first();
        // Quantity prices are for tableware and kitchen goods only.
        if (top == 1 || top == 3) {
            // The trade counter's quantity breaks.
            discount.add({++fDiscountId, p.id, 2, 6, 1, money(off(20)),
                QStringLiteral("0000-00-00"), QStringLiteral("0000-00-00")});
            discount.add({++fDiscountId, p.id, 2, 12, 1, money(off(30)),
                QStringLiteral("0000-00-00"), QStringLiteral("0000-00-00")});
            // Customer group 1 gets a smaller discount from 4 pieces on, limited in time, and only
            // for some products.
            if (fRandom.chance(20))
                discount.add({++fDiscountId, p.id, 1, 4, 2, money(off(10)),
                    QStringLiteral("2026-06-01"), QStringLiteral("2027-05-31")});
        }
        if (p.points > 0) {
            reward.add({++fRewardId, p.id, 1, p.points});
            // Group 2 earns double points, except on workshop supplies, where it has no reward row
            // at all.
            if (top != 4)
                reward.add({++fRewardId, p.id, 2, p.points * 2});
        }
    }

    // Each product is related to one or two others of its family, both ways
    // (as the admin writes a relation), and gift sets to the goods they hold.
    void writeRelated(const QList<QList<int>>& byFamily)
    {
        TRows& related = fTables("product_related", "product_id related_id");
        // Holds each pair in both directions, so a relation is recognised from either side and is
        // written only once.
        QSet<QPair<int, int>> done;
        auto relate = [&](int a, int b) {
            if (a == b || done.contains({a, b}))
                return;
            done.insert({a, b});
            done.insert({b, a});
            related.add({a, b});
            related.add({b, a});
        };
        // Steps by two and relates neighbours: the first with the second, the third with the
        // fourth. In a family of five the last one has no partner here.
        for (const QList<int>& members : byFamily)
            for (qsizetype i = 0; i + 1 < members.size(); i += 2)
                relate(members.at(i), members.at(i + 1));
        // Relies on the gift sets being the last family and on their order there. The positions
        // below are indexes into families(): 0 mugs, 2 tea bowls, 3 breakfast bowls, 9 herb
        // planters, 14 stoneware clay, 17 tools.
        const QList<int>& gifts = byFamily.last();
        relate(gifts.at(0), byFamily.at(0).at(0));  // breakfast set: a mug and a bowl
        relate(gifts.at(0), byFamily.at(3).at(0));
        relate(gifts.at(1), byFamily.at(2).at(1));  // tea set: tea bowls
        relate(gifts.at(2), byFamily.at(9).at(0));  // herb garden: planters
        relate(gifts.at(3), byFamily.at(14).at(0));  // beginner's kit: clay and tools
        relate(gifts.at(3), byFamily.at(17).at(0));
    }

    void writeInformation()
    {
        // The body holds ready HTML and is stored unchanged. The bottom flag goes into the column
        // of that name.
        struct TPage {
            TText title;
            TText body;
            bool bottom;
        };
        const TPage pages[] = {
            {tr("About the Studio", "Über das Atelier"),
                tr("<p>Harbour Lane Pottery is a small studio by the harbour in Saltby. Everything "
                   "is thrown, "
                   "trimmed and glazed by hand and fired in our gas kiln.</p>",
                    "<p>Harbour Lane Pottery ist ein kleines Atelier am Hafen von Saltby. Alles "
                    "wird von Hand "
                    "gedreht, abgedreht, glasiert und in unserem Gasofen gebrannt.</p>"),
                true},
            {tr("Delivery", "Lieferung"),
                tr("<p>We pack every piece in straw and recycled card. UK orders leave within "
                   "three working "
                   "days; orders to Europe take a week.</p>",
                    "<p>Wir verpacken jedes Stück in Stroh und Recyclingkarton. Bestellungen "
                    "innerhalb "
                    "Großbritanniens verlassen uns in drei Werktagen, nach Europa dauert es eine "
                    "Woche.</p>"),
                true},
            {tr("Returns", "Rücksendungen"),
                tr("<p>Send a piece back within 30 days for a refund. Breakages in transit are "
                   "replaced "
                   "free of charge: a photo is enough.</p>",
                    "<p>Innerhalb von 30 Tagen können Sie ein Stück gegen Erstattung zurücksenden. "
                    "Transportschäden ersetzen wir kostenlos; ein Foto genügt.</p>"),
                true},
            {tr("Privacy", "Datenschutz"),
                tr("<p>We keep your address for your orders only and never pass it on.</p>",
                    "<p>Wir speichern Ihre Anschrift nur für Ihre Bestellungen und geben sie nie "
                    "weiter.</p>"),
                true},
            {tr("Caring for Stoneware", "Pflege von Steinzeug"),
                tr("<p>Our tableware is dishwasher safe. Vases are best rinsed by hand; let baking "
                   "dishes "
                   "warm up with the oven.</p>",
                    "<p>Unser Geschirr ist spülmaschinenfest. Vasen spülen Sie am besten von Hand; "
                    "Auflaufformen mit dem Ofen zusammen aufheizen.</p>"),
                false},
            {tr("Throwing Workshops", "Drehkurse"),
                tr("<p>Saturday workshops for beginners, four places each. Clay, glazes and firing "
                   "are "
                   "included.</p>",
                    "<p>Samstagskurse für Einsteiger mit je vier Plätzen. Ton, Glasuren und Brand "
                    "sind "
                    "inbegriffen.</p>"),
                false},
        };
        TRows& info = fTables("information", "information_id bottom sort_order status");
        TRows& text = fTables("information_description",
            "information_id language_id title description meta_title meta_description "
            "meta_keyword");
        TRows& store = fTables("information_to_store", "information_id store_id");
        TRows& layout = fTables("information_to_layout", "information_id store_id layout_id");
        int id = 0;
        for (const TPage& page : pages) {
            // The id is raised first and then serves as sort order too, so the pages keep the
            // order of the list above.
            info.add({++id, page.bottom ? 1 : 0, id, 1});
            for (int l : kLanguages)
                text.add({id, l, page.title.in(l), page.body.in(l), page.title.in(l), QString(),
                    QString()});
            for (int s : kStores) {
                store.add({id, s});
                layout.add({id, s, 0});
            }
            keyword(QStringLiteral("information_id=%1").arg(id), page.title);
        }
    }

    // The three references are borrowed from the caller of AddCatalogue and have to outlive the
    // writer.
    TSampleShop& fShop;
    TModel& fModel;
    TRandom& fRandom;
    TTables fTables;
    // Filled by writeOptions() and read for every product after that.
    QHash<int, TOptionDef> fOptions;
    QSet<QString> fUsedKeywords;
    QHash<QString, QString> fKeywordOwner;
    // This counter and those below start at 0 and are raised before use, so the first id in each
    // table is 1.
    int fProductImageId = 0;
    int fProductOptionId = 0;
    int fProductOptionValueId = 0;
    int fSpecialId = 0;
    int fDiscountId = 0;
    int fRewardId = 0;
};

}  // namespace

// Runs a writer that lives for this one call. The ids start from 1 again each time, so a second
// call on the same shop would repeat them. The generator is left advanced, and what the caller
// draws next depends on what was drawn here.
void AddCatalogue(TSampleShop& shop, TModel& model, TRandom& random)
{
    TCatalogueWriter(shop, model, random).write();
}

}  // namespace tb::sampleshop
