// The generator's frame (rows, money, keywords) and the shop's reference
// data: languages, stores, settings, countries, taxes, statuses, classes and
// layouts, in both languages where the shop keeps texts per language.
#include "SampleModel.h"

#include <QtCore/QRegularExpression>

namespace tb::sampleshop {

// Splits the amount into whole pounds and a two-digit remainder, then appends two zeros, since
// pence fill just two of the four decimals. 1250 becomes "12.5000" and -5 becomes "-0.0500".
QString money(Pence p)
{
    // The sign comes off first because integer division truncates toward zero: -5 / 100 is 0,
    // which would lose the minus, and -5 % 100 is -5, which would put it after the point.
    const char* sign = p < 0 ? "-" : "";
    const Pence a = p < 0 ? -p : p;
    return QStringLiteral("%1%2.%3")
               .arg(QLatin1String(sign))
               .arg(a / 100)
               .arg(int(a % 100), 2, 10, QLatin1Char('0'))
        + QStringLiteral("00");
}

TRows::TRows(QString table, QStringList columns)
    : fTable(std::move(table)), fColumns(std::move(columns))
{
}

// Takes one row with its values in the order of the constructor's columns. The C++ type of a value
// matters, because statements() decides from it whether the value is quoted.
void TRows::add(const QVariantList& values)
{
    // Compares the number of values and not their order, and disappears where Qt assertions are
    // compiled out. A row of the wrong length would then go into the SQL as it is.
    Q_ASSERT(values.size() == fColumns.size());
    fRows.append(values);
}

// Builds the INSERT texts from the stored rows in the order they were added. A table without rows
// gives an empty list, so no INSERT without values is ever written. Table and column names get
// backticks only; quote is applied to values.
QStringList TRows::statements(const std::function<QString(const QString&)>& quote) const
{
    QStringList out;
    QStringList columns;
    for (const QString& c : fColumns)
        columns << QLatin1Char('`') + c + QLatin1Char('`');
    // Both arguments go into one arg() call, which fills the two places in a single pass, so a
    // percent sign in a name is not taken for a placeholder.
    const QString head = QStringLiteral("INSERT INTO `oc_%1` (%2) VALUES\n")
                             .arg(fTable, columns.join(QStringLiteral(", ")));
    constexpr qsizetype kRowsPerStatement = 200;
    // Cuts the rows into batches to bound the length of one statement: 450 rows give three
    // statements, of 200, 200 and 50 rows. The inner std::min ends the last batch at the last row.
    for (qsizetype from = 0; from < fRows.size(); from += kRowsPerStatement) {
        QStringList rows;
        for (qsizetype r = from; r < std::min(fRows.size(), from + kRowsPerStatement); ++r) {
            QStringList values;
            for (const QVariant& v : fRows.at(r)) {
                // Int, long long and bool are written as bare numbers, true as 1. Any other type,
                // a double included, falls to the default and is written as quoted text, which is
                // why decimals here are passed as strings such as "1.00000000".
                switch (v.typeId()) {
                case QMetaType::Int:
                case QMetaType::LongLong:
                case QMetaType::Bool:
                    values << QString::number(v.toLongLong());
                    break;
                default:
                    // A null QString comes through here too, so quote decides how it is written.
                    values << quote(v.toString());
                }
            }
            rows << QLatin1Char('(') + values.join(QStringLiteral(", ")) + QLatin1Char(')');
        }
        out << head + rows.join(QStringLiteral(",\n"));
    }
    return out;
}

// Appends a new table and returns it for filling. The order of calls is the order in shop.tables.
// There is no lookup by name: a second call with the same name makes a second entry.
TRows& table(TSampleShop& shop, const QString& name, const QStringList& columns)
{
    shop.tables.emplace_back(name, columns);
    return shop.tables.back();
}

// Makes the part of a web address that stands for a text: "Große Töpfe & Krüge" becomes
// "grosse-toepfe-and-kruege". Different texts can give the same slug, and a text of dropped
// characters alone gives an empty one.
QString slug(const QString& text)
{
    // Lower case comes first, so that the replacements below also catch Ä, Ö and Ü, and the
    // filter, which keeps a-z only, does not drop capitals.
    QString s = text.toLower();
    // The German letters must be replaced before the decomposition below, which would split ä into
    // a and a mark and leave "a" instead of "ae". "&amp;" goes before "&", or it would turn into
    // "andamp;".
    s.replace(QStringLiteral("ä"), QStringLiteral("ae"))
        .replace(QStringLiteral("ö"), QStringLiteral("oe"))
        .replace(QStringLiteral("ü"), QStringLiteral("ue"))
        .replace(QStringLiteral("ß"), QStringLiteral("ss"))
        .replace(QStringLiteral("&amp;"), QStringLiteral("and"))
        .replace(QStringLiteral("&"), QStringLiteral("and"));
    // Splits an accented letter into its base letter and a combining mark. The next line removes
    // the mark, so "cafés" gives "cafes".
    s = s.normalized(QString::NormalizationForm_KD);
    // Removed characters leave no gap, so "potter's" becomes "potters". Space, comma, dot and
    // hyphen stay for the next step, which turns a run of them into one hyphen: "10 - 12 cm"
    // becomes "10-12-cm".
    s.remove(QRegularExpression(QStringLiteral("[^a-z0-9 ,.-]")));
    s.replace(QRegularExpression(QStringLiteral("[ ,.-]+")), QStringLiteral("-"));
    while (s.startsWith(QLatin1Char('-')))
        s.remove(0, 1);
    while (s.endsWith(QLatin1Char('-')))
        s.chop(1);
    return s;
}

// Store 0 is the studio shop; any other id gets the trade counter's name, and storeUrl() splits
// the ids the same way. A third store would need both changed.
QString TModel::storeName(int storeId) const
{
    return storeId == 0 ? QStringLiteral("Harbour Lane Pottery")
                        : QStringLiteral("Harbour Lane Trade Counter");
}

QString TModel::storeUrl(int storeId) const
{
    return storeId == 0 ? QStringLiteral("http://shop.example/")
                        : QStringLiteral("http://trade.shop.example/");
}

// Splits a space-separated list of column names. Where a list is written as two adjacent literals,
// the first must end in a space, or two names run together as one column. Doubled spaces do no
// harm, as empty parts are skipped.
QStringList cols(const char* list)
{
    return QString::fromLatin1(list).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Makes the table on first use and returns the same rows afterwards, when the columns argument is
// ignored. Keeping a pointer works because shop.tables is a deque, whose elements stay put as more
// are appended. A table made directly with table() is not known here, and asking for it would add
// a second one.
TRows& TTables::operator()(const char* name, const char* columns)
{
    const QString key = QString::fromLatin1(name);
    if (!fRows.contains(key))
        fRows.insert(key, &table(fShop, key, cols(columns)));
    return *fRows.value(key);
}

namespace {

// Writes the shop's configuration as key and value rows. Many values are ids held as text and must
// match rows added by the other functions here: country 222, zone 3563, layout 4, order statuses
// 1, 2, 3 and 5, stock status 7, customer groups 1 and 2. Nothing checks this, so renumber both
// sides together.
void addSettings(TSampleShop& shop, const TModel& model)
{
    TRows& t = table(shop, QStringLiteral("setting"), cols("store_id code key value serialized"));
    // The value is text even for numbers. serialized marks values that hold a JSON list, such as
    // ["2","3"], so that a reader knows to decode them.
    auto set = [&t](int store, const char* key, const QString& value, bool serialized = false) {
        t.add(
            {store, QStringLiteral("config"), QString::fromLatin1(key), value, serialized ? 1 : 0});
    };
    // These keys get one row per store; the keys after the loop are set for one named store each.
    // Store 0 uses customer group 1, the other group 2.
    for (int store : kStores) {
        set(store, "config_name", model.storeName(store));
        set(store, "config_owner", QStringLiteral("Harbour Lane Pottery Studio"));
        set(store, "config_address", QStringLiteral("4 Harbour Lane, Saltby"));
        set(store, "config_email",
            store == 0 ? QStringLiteral("studio@harbourlane.example")
                       : QStringLiteral("trade@harbourlane.example"));
        set(store, "config_telephone", QStringLiteral("01632 960 415"));
        set(store, "config_meta_title", model.storeName(store));
        set(store, "config_meta_description",
            QStringLiteral("Stoneware thrown and fired in a small harbour studio"));
        set(store, "config_language", QStringLiteral("en-gb"));
        set(store, "config_currency", QStringLiteral("GBP"));
        set(store, "config_country_id", QStringLiteral("222"));
        set(store, "config_zone_id", QStringLiteral("3563"));
        set(store, "config_customer_group_id",
            store == 0 ? QStringLiteral("1") : QStringLiteral("2"));
        set(store, "config_customer_group_display",
            store == 0 ? QStringLiteral("[\"1\"]") : QStringLiteral("[\"2\"]"), true);
        set(store, "config_layout_id", QStringLiteral("4"));
        set(store, "config_theme", QStringLiteral("default"));
        set(store, "config_logo", QStringLiteral("catalog/sample/logo.png"));
        set(store, "config_tax", QStringLiteral("1"));
        set(store, "config_stock_display", QStringLiteral("1"));
    }
    set(0, "config_url", model.storeUrl(0));
    set(1, "config_url", model.storeUrl(1));
    set(0, "config_admin_language", QStringLiteral("en-gb"));
    set(0, "config_order_status_id", QStringLiteral("1"));
    set(0, "config_complete_status", QStringLiteral("[\"5\"]"), true);
    set(0, "config_processing_status", QStringLiteral("[\"2\",\"3\"]"), true);
    set(0, "config_stock_status_id", QStringLiteral("7"));
    set(0, "config_length_class_id", QStringLiteral("1"));
    set(0, "config_weight_class_id", QStringLiteral("1"));
    set(0, "config_product_count", QStringLiteral("1"));
    set(0, "config_review_status", QStringLiteral("1"));
    set(0, "config_invoice_prefix", QStringLiteral("INV-2026-00"));
    set(0, "config_seo_url", QStringLiteral("1"));
}

// Fills the model's countries and zones as well as the tables, so it must run before any step that
// reads them from the model.
void addLocalisation(TSampleShop& shop, TModel& model)
{
    table(shop, QStringLiteral("language"),
        cols("language_id name code locale image directory sort_order status"))
        .add({1, QStringLiteral("English"), QStringLiteral("en-gb"),
            QStringLiteral("en-GB,en_GB.UTF-8,en_GB,en-gb,english"), QStringLiteral("gb.png"),
            QStringLiteral("english"), 1, 1});
    // back() is still the language table because no other has been added since. A table() call
    // placed between the two would send the German row to the wrong table.
    shop.tables.back().add({2, QStringLiteral("Deutsch"), QStringLiteral("de-de"),
        QStringLiteral("de-DE,de_DE.UTF-8,de_DE,de-de,german"), QStringLiteral("de.png"),
        QStringLiteral("german"), 2, 1});

    // The pound has value 1 and the euro is given relative to it: £100 comes to €116.
    TRows& currency = table(shop, QStringLiteral("currency"),
        cols("currency_id title code symbol_left symbol_right decimal_place value status "
             "date_modified"));
    currency.add({1, QStringLiteral("Pound Sterling"), QStringLiteral("GBP"), QStringLiteral("£"),
        QString(), QStringLiteral("2"), QStringLiteral("1.00000000"), 1, kCreated});
    currency.add({2, QStringLiteral("Euro"), QStringLiteral("EUR"), QString(), QStringLiteral("€"),
        QStringLiteral("2"), QStringLiteral("1.16000000"), 1, kCreated});

    // The same three countries are written by hand here and in the rows below. Their ids must
    // agree with each other and with the country ids of the zones.
    model.countries = {{222, {222, QStringLiteral("United Kingdom"), true}},
        {81, {81, QStringLiteral("Germany"), false}},
        {150, {150, QStringLiteral("Netherlands"), false}}};
    TRows& country = table(shop, QStringLiteral("country"),
        cols("country_id name iso_code_2 iso_code_3 address_format postcode_required status"));
    country.add({222, QStringLiteral("United Kingdom"), QStringLiteral("GB"), QStringLiteral("GBR"),
        QString(), 1, 1});
    country.add({81, QStringLiteral("Germany"), QStringLiteral("DE"), QStringLiteral("DEU"),
        QString(), 1, 1});
    country.add({150, QStringLiteral("Netherlands"), QStringLiteral("NL"), QStringLiteral("NLD"),
        QString(), 1, 1});

    // Reads UTF-8, unlike cols(), because of names such as "München". A list without a bar gives a
    // single city.
    auto cities = [](const char* list) { return QString::fromUtf8(list).split(QLatin1Char('|')); };
    // The cities stay in the model; the zone table below gets no column for them.
    model.zones = {
        {3563, 222, QStringLiteral("North Yorkshire"), cities("Whitby|Scarborough|Saltby|Malton")},
        {3513, 222, QStringLiteral("Cornwall"), cities("Truro|Penzance|St Ives|Falmouth")},
        {3601, 222, QStringLiteral("Devon"), cities("Exeter|Totnes|Dartmouth")},
        {3602, 222, QStringLiteral("Greater London"), cities("London")},
        {3603, 222, QStringLiteral("Cumbria"), cities("Keswick|Kendal|Penrith")},
        {3604, 222, QStringLiteral("Edinburgh"), cities("Edinburgh|Leith")},
        {1256, 81, QStringLiteral("Hamburg"), cities("Hamburg")},
        {3610, 81, QStringLiteral("Bayern"), cities("München|Regensburg|Bamberg")},
        {3611, 81, QStringLiteral("Berlin"), cities("Berlin")},
        {2336, 150, QStringLiteral("Noord-Holland"), cities("Amsterdam|Haarlem|Alkmaar")},
        {3620, 150, QStringLiteral("Utrecht"), cities("Utrecht|Amersfoort")},
    };
    TRows& zone = table(shop, QStringLiteral("zone"), cols("zone_id country_id name code status"));
    // The code is the first three letters in capitals, "NOR" for North Yorkshire. Nothing prevents
    // duplicates, so check a new zone's name against the others of its country.
    for (const TZone& z : std::as_const(model.zones))
        zone.add({z.zoneId, z.countryId, z.name, z.name.left(3).toUpper(), 1});

    // First link of the tax chain, which is joined by ids: tax class 9 leads through rule 1 to
    // rate 86, which applies in geo zone 3, which holds country 222. Changing one id breaks the
    // chain unless its partner changes too.
    table(shop, QStringLiteral("geo_zone"),
        cols("geo_zone_id name description date_added date_modified"))
        .add({3, QStringLiteral("UK VAT Zone"), QStringLiteral("The United Kingdom"), kCreated,
            kCreated});
    // Zone 0 stands for the whole country, so the British zones need no rows of their own.
    table(shop, QStringLiteral("zone_to_geo_zone"),
        cols("zone_to_geo_zone_id country_id zone_id geo_zone_id date_added date_modified"))
        .add({1, 222, 0, 3, kCreated, kCreated});
    table(shop, QStringLiteral("tax_class"),
        cols("tax_class_id title description date_added date_modified"))
        .add({9, QStringLiteral("Taxable Goods"), QStringLiteral("Pottery, supplies and tools"),
            kCreated, kCreated});
    // Type P makes the rate a percentage: goods of £10.00 net bear £2.00 tax.
    table(shop, QStringLiteral("tax_rate"),
        cols("tax_rate_id geo_zone_id name rate type date_added date_modified"))
        .add({86, 3, QStringLiteral("VAT (20%)"), QStringLiteral("20.0000"), QStringLiteral("P"),
            kCreated, kCreated});
    // One row per customer group that pays the rate. A group added in addTexts() needs its row
    // here as well.
    TRows& rateGroups = table(
        shop, QStringLiteral("tax_rate_to_customer_group"), cols("tax_rate_id customer_group_id"));
    rateGroups.add({86, 1});
    rateGroups.add({86, 2});
    table(shop, QStringLiteral("tax_rule"),
        cols("tax_rule_id tax_class_id tax_rate_id based priority"))
        .add({1, 9, 86, QStringLiteral("shipping"), 1});
}

void addTexts(TSampleShop& shop)
{
    // Trade customers, group 2, have approval set; group 1 does not.
    TRows& group = table(
        shop, QStringLiteral("customer_group"), cols("customer_group_id approval sort_order"));
    group.add({1, 0, 1});
    group.add({2, 1, 2});
    TRows& groupText = table(shop, QStringLiteral("customer_group_description"),
        cols("customer_group_id language_id name description"));
    groupText.add(
        {1, 1, QStringLiteral("Default"), QStringLiteral("Customers of the studio shop")});
    groupText.add({1, 2, QStringLiteral("Standard"), QStringLiteral("Kunden des Atelierladens")});
    groupText.add(
        {2, 1, QStringLiteral("Trade"), QStringLiteral("Galleries and cafés buying for resale")});
    groupText.add(
        {2, 2, QStringLiteral("Handel"), QStringLiteral("Galerien und Cafés mit Wiederverkauf")});

    struct TStatus {
        int id;
        TText name;
    };
    // The ids have gaps and are fixed, since the settings refer to them by number.
    const TStatus orderStatuses[] = {{1, {QStringLiteral("Pending"), QStringLiteral("Offen")}},
        {2, {QStringLiteral("Processing"), QStringLiteral("In Bearbeitung")}},
        {3, {QStringLiteral("Shipped"), QStringLiteral("Versandt")}},
        {5, {QStringLiteral("Complete"), QStringLiteral("Abgeschlossen")}},
        {7, {QStringLiteral("Canceled"), QStringLiteral("Storniert")}},
        {11, {QStringLiteral("Refunded"), QStringLiteral("Erstattet")}}};
    TRows& orderStatus =
        table(shop, QStringLiteral("order_status"), cols("order_status_id language_id name"));
    // Writes one row per status and language. TText::in() answers English for any id but 2, so a
    // third language would silently get English names.
    for (const TStatus& s : orderStatuses)
        for (int l : kLanguages)
            orderStatus.add({s.id, l, s.name.in(l)});
    const TStatus stockStatuses[] = {
        {5, {QStringLiteral("Out Of Stock"), QStringLiteral("Ausverkauft")}},
        {6, {QStringLiteral("Fired to order"), QStringLiteral("Wird auf Bestellung gebrannt")}},
        {7, {QStringLiteral("In Stock"), QStringLiteral("Auf Lager")}}};
    TRows& stockStatus =
        table(shop, QStringLiteral("stock_status"), cols("stock_status_id language_id name"));
    for (const TStatus& s : stockStatuses)
        for (int l : kLanguages)
            stockStatus.add({s.id, l, s.name.in(l)});

    // Values are the number of units in one of class 1, the centimetre: 25 cm is 25 × 10 = 250 mm.
    // The weights below work alike from the kilogram, so 1.5 kg is 1500 g.
    TRows& length = table(shop, QStringLiteral("length_class"), cols("length_class_id value"));
    length.add({1, QStringLiteral("1.00000000")});
    length.add({2, QStringLiteral("10.00000000")});
    TRows& lengthText = table(shop, QStringLiteral("length_class_description"),
        cols("length_class_id language_id title unit"));
    lengthText.add({1, 1, QStringLiteral("Centimetre"), QStringLiteral("cm")});
    lengthText.add({1, 2, QStringLiteral("Zentimeter"), QStringLiteral("cm")});
    lengthText.add({2, 1, QStringLiteral("Millimetre"), QStringLiteral("mm")});
    lengthText.add({2, 2, QStringLiteral("Millimeter"), QStringLiteral("mm")});
    TRows& weight = table(shop, QStringLiteral("weight_class"), cols("weight_class_id value"));
    weight.add({1, QStringLiteral("1.00000000")});
    weight.add({2, QStringLiteral("1000.00000000")});
    TRows& weightText = table(shop, QStringLiteral("weight_class_description"),
        cols("weight_class_id language_id title unit"));
    weightText.add({1, 1, QStringLiteral("Kilogram"), QStringLiteral("kg")});
    weightText.add({1, 2, QStringLiteral("Kilogramm"), QStringLiteral("kg")});
    weightText.add({2, 1, QStringLiteral("Gram"), QStringLiteral("g")});
    weightText.add({2, 2, QStringLiteral("Gramm"), QStringLiteral("g")});
}

void addLayouts(TSampleShop& shop)
{
    struct TLayout {
        int id;
        const char* name;
        const char* route;
    };
    // Default has an empty route and is the one named by config_layout_id. The % is the SQL LIKE
    // wildcard, so "account/%" covers "account/login".
    const TLayout layouts[] = {{1, "Home", "common/home"}, {2, "Product", "product/product"},
        {3, "Category", "product/category"}, {4, "Default", ""},
        {5, "Manufacturer", "product/manufacturer"}, {6, "Account", "account/%"},
        {7, "Checkout", "checkout/%"}, {8, "Contact", "information/contact"},
        {9, "Sitemap", "information/sitemap"}, {10, "Information", "information/information"},
        {11, "Compare", "product/compare"}, {12, "Search", "product/search"}};
    TRows& layout = table(shop, QStringLiteral("layout"), cols("layout_id name"));
    TRows& route = table(
        shop, QStringLiteral("layout_route"), cols("layout_route_id layout_id store_id route"));
    // Runs on across layouts and stores to keep the key unique: with two stores, layout 2 gets ids
    // 3 and 4.
    int routeId = 0;
    for (const TLayout& l : layouts) {
        layout.add({l.id, QString::fromLatin1(l.name)});
        for (int store : kStores)
            route.add({++routeId, l.id, store, QString::fromLatin1(l.route)});
    }
}

void addStoresAndUsers(TSampleShop& shop, const TModel& model)
{
    // Store 0 gets no row here; its name and address are in the settings as config_name and
    // config_url.
    table(shop, QStringLiteral("store"), cols("store_id name url ssl"))
        .add({1, model.storeName(1), model.storeUrl(1), QString()});
    table(shop, QStringLiteral("user_group"), cols("user_group_id name permission"))
        .add({1, QStringLiteral("Administrator"), QStringLiteral("{}")});
    // No password: the sample shop has no web admin to log in to.
    table(shop, QStringLiteral("user"),
        cols("user_id user_group_id username password salt firstname lastname email image code ip "
             "status date_added"))
        .add({1, 1, QStringLiteral("studio"), QString(), QString(), QStringLiteral("Studio"),
            QStringLiteral("Owner"), QStringLiteral("studio@harbourlane.example"), QString(),
            QString(), QString(), 1, kCreated});
}

}  // namespace

// The calls fix the order of the tables in the shop, beginning with the language table. No random
// numbers are drawn, so this data is the same for every seed.
void AddReferenceData(TSampleShop& shop, TModel& model)
{
    addLocalisation(shop, model);
    addSettings(shop, model);
    addTexts(shop);
    addLayouts(shop);
    addStoresAndUsers(shop, model);
}

// Builds the shop in steps that share one model, reference data first. One generator, seeded once,
// is handed to both later steps. The model is dropped at the end; only rows and pictures are
// returned.
TSampleShop GenerateSampleShop(std::uint32_t seed)
{
    TSampleShop shop;
    TModel model;
    TRandom random(seed);
    AddReferenceData(shop, model);
    AddCatalogue(shop, model, random);
    AddCustomersAndOrders(shop, model, random);
    return shop;
}

}  // namespace tb::sampleshop
