// The product half of the catalogue generator: products and every table that
// hangs off a product.
#include "GeneratorParts.h"

#include <algorithm>

namespace tb::bench {

namespace {

// k distinct entries of list (all of them when it has fewer).
template <typename T> QList<T> distinctPick(ShopRandom& random, const QList<T>& list, qint64 k)
{
    // Works on a copy because takeAt() removes what it returns, which is how an entry is kept from
    // being drawn twice. Asking for 5 of 3 entries gives all 3 in random order.
    QList<T> pool = list;
    QList<T> out;
    while (k-- > 0 && !pool.isEmpty())
        out << pool.takeAt(static_cast<qsizetype>(random.below(pool.size())));
    return out;
}

// Adds a half and cuts, which rounds correctly only for amounts of 0 or more: 2209.15 gives 2209
// and 181.93 gives 182.
qint64 roundCents(double cents)
{
    return static_cast<qint64>(cents + 0.5);
}

const QList<QByteArray>& attributeTexts()
{
    static const QList<QByteArray> l{"Yes", "No", "2 years", "EU", "Hand wash", "Machine wash",
        "Adjustable", "Included", "Matte", "Gloss", "Small", "Medium", "Large"};
    return l;
}

// Keeps one batch open per product table, so that rows of many products share a statement. The
// reward and related tables may be missing; the others must exist or the constructor throws. seo
// writes to seo_url or url_alias, whose column lists differ, so keywords() must branch on the same
// flag.
struct Batches {
    explicit Batches(GeneratorContext& c)
        : product(c.batch("product",
            {"product_id", "model", "sku", "upc", "ean", "jan", "isbn", "mpn", "location",
                "quantity", "stock_status_id", "image", "manufacturer_id", "shipping", "price",
                "points", "tax_class_id", "date_available", "weight", "weight_class_id", "length",
                "width", "height", "length_class_id", "subtract", "minimum", "sort_order", "status",
                "viewed", "date_added", "date_modified"})),
          description(c.batch("product_description",
              {"product_id", "language_id", "name", "description", "tag", "meta_title",
                  "meta_description", "meta_keyword"})),
          category(c.batch("product_to_category", {"product_id", "category_id"})),
          store(c.batch("product_to_store", {"product_id", "store_id"})),
          option(c.batch("product_option",
              {"product_option_id", "product_id", "option_id", "value", "required"})),
          optionValue(c.batch("product_option_value",
              {"product_option_id", "product_id", "option_id", "option_value_id", "quantity",
                  "subtract", "price", "price_prefix", "points", "points_prefix", "weight",
                  "weight_prefix"})),
          attribute(
              c.batch("product_attribute", {"product_id", "attribute_id", "language_id", "text"})),
          special(c.batch("product_special",
              {"product_id", "customer_group_id", "priority", "price", "date_start", "date_end"})),
          discount(c.batch("product_discount",
              {"product_id", "customer_group_id", "quantity", "priority", "price", "date_start",
                  "date_end"})),
          image(c.batch("product_image", {"product_id", "image", "sort_order"})),
          reward(c.batch("product_reward", {"product_id", "customer_group_id", "points"},
              InsertBatch::Need::Optional)),
          related(c.batch(
              "product_related", {"product_id", "related_id"}, InsertBatch::Need::Optional)),
          seo(c.shop.seoUrlTable
                  ? c.batch("seo_url", {"store_id", "language_id", "query", "keyword"})
                  : c.batch("url_alias", {"query", "keyword"}))
    {
    }

    // seoUrlTable only selects the name under which the last batch is counted. It has to be the
    // flag the constructor used, or the rows appear under the wrong table.
    void finish(GeneratorContext& c, bool seoUrlTable)
    {
        c.finish("product", product);
        c.finish("product_description", description);
        c.finish("product_to_category", category);
        c.finish("product_to_store", store);
        c.finish("product_option", option);
        c.finish("product_option_value", optionValue);
        c.finish("product_attribute", attribute);
        c.finish("product_special", special);
        c.finish("product_discount", discount);
        c.finish("product_image", image);
        c.finish("product_reward", reward);
        c.finish("product_related", related);
        c.finish(seoUrlTable ? "seo_url" : "url_alias", seo);
    }

    InsertBatch product, description, category, store, option, optionValue, attribute, special,
        discount, image, reward, related, seo;
};

// Creates products one at a time across the batches. write() draws the shared facts, such as name,
// price and weight, and passes them to the helpers so that the tables agree with each other.
// finish() must follow the last write().
class ProductWriter {
public:
    explicit ProductWriter(GeneratorContext& c)
        : c_(c), r_(c.random), b_(c), nextOptionId_(ShopReference::nextId(c.link,
                                          c.shop.table("product_option"), "product_option_id"))
    {
    }

    void write(qint64 id, bool relatedToPrevious);
    void finish() { b_.finish(c_, c_.shop.seoUrlTable); }

private:
    void descriptions(qint64 id, const QByteArray& name, const words::Kind& kind,
        const QByteArray& colour, const QByteArray& material, double weight);
    void options(qint64 id, qint64 priceCents);
    void offers(qint64 id, qint64 priceCents);
    void keywords(qint64 id, const QByteArray& name);

    GeneratorContext& c_;
    ShopRandom& r_;
    Batches b_;
    // Option ids are assigned here because the value rows must name the option row they belong to
    // before either has been sent.
    qint64 nextOptionId_;
};

// id must be new. relatedToPrevious says that id - 1 is a product of this run and may be linked
// to. The order of the steps fixes the order of random draws, so moving one changes the rows a
// seed gives.
void ProductWriter::write(qint64 id, bool relatedToPrevious)
{
    const ShopReference& s = c_.shop;
    const words::Kind& kind = r_.pick(words::kinds());
    const QByteArray colour = r_.pick(words::colours());
    const QByteArray material = r_.pick(words::materials());
    const QByteArray name =
        r_.pick(words::adjectives()) + ' ' + colour + ' ' + material + ' ' + kind.noun;
    const QByteArray idText = QByteArray::number(id);
    // Shared by the main picture and the gallery pictures. The id keeps products with the same
    // name apart.
    const QByteArray imageBase = "catalog/products/" + slug(name) + '-' + idText;
    // Draws whole units and adds 99 cents: limits of 1000 and 5000 cents give prices from 10.99 to
    // 50.99.
    const qint64 priceCents =
        r_.between(kind.minPriceCents / 100, kind.maxPriceCents / 100) * 100 + 99;
    // Between 80% and 120% of the kind's usual weight. The same figure goes into the product row
    // and the description text.
    const double weight = kind.weightKg * static_cast<double>(r_.between(80, 120)) / 100.0;
    const qint64 added = c_.referenceSecs - r_.below(3 * 365 * kDay);
    // Up to 200 days after the product was added, but not after the reference moment.
    const qint64 modified = std::min(c_.referenceSecs, added + r_.below(200 * kDay));

    // Chained calls evaluate from left to right since C++17, so the draws inside them happen in
    // column order. The parentheses around '-' + idText build that text first; otherwise the
    // character would be added to kind.code itself.
    b_.product.row()
        .add(id)
        .text(kind.code + ('-' + idText))
        .text("TB" + QByteArray(kind.code) + r_.digits(6))
        .text(r_.digits(12))
        .text(r_.digits(13))
        .text("")
        .text("")
        .text("MPN-" + r_.digits(8))
        .text(r_.percent(30) ? "Aisle " + QByteArray::number(r_.between(1, 40)) : QByteArray(""))
        .add(r_.percent(10) ? 0 : r_.between(1, 500))
        .add(r_.pick(s.stockStatuses))
        .text(imageBase + ".jpg")
        .add(r_.percent(80) ? r_.pick(s.manufacturers) : 0)
        .add(1)
        .money(priceCents)
        .add(r_.percent(20) ? priceCents / 100 : 0)
        .add(r_.pick(s.taxClasses))
        .text(sqlDate(added))
        .decimal(weight, 8)
        .add(s.weightClasses.first())
        .decimal(static_cast<double>(r_.between(5, 120)), 8)
        .decimal(static_cast<double>(r_.between(5, 80)), 8)
        .decimal(static_cast<double>(r_.between(1, 60)), 8)
        .add(s.lengthClasses.first())
        .add(1)
        .add(r_.percent(10) ? r_.between(2, 5) : 1)
        .add(r_.below(10))
        .add(r_.percent(95) ? 1 : 0)
        .add(r_.below(5000))
        .text(sqlDateTime(added))
        .text(sqlDateTime(modified));

    descriptions(id, name, kind, colour, material, weight);
    for (qint64 category : distinctPick(r_, s.categories, r_.between(1, 3)))
        b_.category.row().add(id).add(category);
    // Lists the product in each store, matching keywords(), which makes addresses for the same
    // stores.
    for (qint64 store : s.stores)
        b_.store.row().add(id).add(store);
    options(id, priceCents);
    // One value is drawn per attribute and repeated for each language, so the languages agree.
    for (qint64 attribute : distinctPick(r_, s.attributes, r_.between(2, 4))) {
        const QByteArray& value = r_.pick(attributeTexts());
        for (const ShopReference::Language& l : s.languages)
            b_.attribute.row().add(id).add(attribute).add(l.id).text(value);
    }
    offers(id, priceCents);
    // Gives 0 to 4 extra pictures; with 0 the loop does not run.
    const qint64 images = r_.below(5);
    for (qint64 n = 1; n <= images; ++n)
        b_.image.row().add(id).text(imageBase + '-' + QByteArray::number(n) + ".jpg").add(n);
    // Without the reward table the draw is skipped as well, so the same seed continues differently
    // there. One point is given per 10.00 of price, at least 1: 2599 cents give 2 points and 899
    // give 1.
    if (b_.reward.exists() && r_.percent(40))
        for (qint64 group : s.customerGroups)
            b_.reward.row().add(id).add(group).add(std::max<qint64>(1, priceCents / 1000));
    // Links both ways, so each product shows the other. As a product is linked only to the one
    // before it, no pair is written twice. Without the table the rows become no-ops, but the draw
    // still happens.
    if (relatedToPrevious && r_.percent(30)) {
        b_.related.row().add(id).add(id - 1);
        b_.related.row().add(id - 1).add(id);
    }
    keywords(id, name);
}

// Builds the text once and writes it for each language. Only the name, which also serves as the
// title, differs between them.
void ProductWriter::descriptions(qint64 id, const QByteArray& name, const words::Kind& kind,
    const QByteArray& colour, const QByteArray& material, double weight)
{
    QByteArray body = "<p>";
    const qint64 count = r_.between(3, 5);
    QByteArray first;
    // The first sentence drawn opens the body and also becomes the meta description. It is still
    // empty only in the first round, which is how the loop knows where no space is needed.
    for (const QByteArray& sentence : distinctPick(r_, words::sentences(), count)) {
        if (first.isEmpty())
            first = sentence;
        else
            body += ' ';
        body += sentence;
    }
    body += "</p><ul><li>Material: " + material + "</li><li>Colour: " + colour
        + "</li><li>Weight: " + QByteArray::number(weight, 'f', 2) + " kg</li></ul>";
    const QByteArray tag = (colour + ", " + material + ", " + kind.noun).toLower();
    for (qsizetype i = 0; i < c_.shop.languages.size(); ++i) {
        const ShopReference::Language& l = c_.shop.languages.at(i);
        // Other languages get the same text, marked, for want of translations.
        const QByteArray localName = i == 0 ? name : name + " (" + l.code + ')';
        b_.description.row()
            .add(id)
            .add(l.id)
            .text(localName)
            .text(body)
            .text(tag)
            .text(localName)
            .text(first)
            .text(tag);
    }
}

void ProductWriter::options(qint64 id, qint64 priceCents)
{
    // Only about 40% of products get options. In a shop without options the test stops at the
    // first half and uses no random draw.
    if (c_.shop.options.isEmpty() || !r_.percent(40))
        return;
    for (const ShopReference::Option& o : distinctPick(r_, c_.shop.options, r_.between(1, 2))) {
        const qint64 optionId = nextOptionId_++;
        // An option without values gets its single row and is not required. One with values is
        // required and gets value rows below.
        const bool choice = !o.values.isEmpty();
        b_.option.row().add(optionId).add(id).add(o.id).text("").add(choice ? 1 : 0);
        if (!choice)
            continue;
        // Two to five different values, or fewer when the option has fewer.
        for (qint64 value : distinctPick(r_, o.values, r_.between(2, 5))) {
            // Half the values cost nothing extra, the rest 1% to 20% of the price: 7% of 2599
            // cents is 181.93, stored as 1.82. The amount is not negative, so the "+" prefix below
            // fits it.
            const qint64 extra = r_.percent(50)
                ? 0
                : roundCents(static_cast<double>(priceCents)
                    * static_cast<double>(r_.between(1, 20)) / 100.0);
            b_.optionValue.row()
                .add(optionId)
                .add(id)
                .add(o.id)
                .add(value)
                .add(r_.between(0, 200))
                .add(1)
                .money(extra)
                .text("+")
                .add(0)
                .text("+")
                .decimal(0, 8)
                .text("+");
        }
    }
}

// Gives some products a special price, some quantity discounts, and some both or neither, as the
// two draws are independent.
void ProductWriter::offers(qint64 id, qint64 priceCents)
{
    const ShopReference& s = c_.shop;
    if (r_.percent(30)) {
        // About a fifth of the specials get zero dates in place of a period. start and end are
        // drawn in either case, so this choice does not change the number of draws.
        const bool open = r_.percent(20);
        const qint64 start = c_.referenceSecs - r_.below(60 * kDay);
        // A special may be over before the reference moment: one that started 50 days earlier and
        // lasts 10 ended 40 days before it. Others are still running.
        const qint64 end = start + r_.between(7, 60) * kDay;
        b_.special.row()
            .add(id)
            .add(r_.pick(s.customerGroups))
            .add(1)
            .money(roundCents(
                static_cast<double>(priceCents) * static_cast<double>(r_.between(70, 90)) / 100.0))
            .text(open ? QByteArray("0000-00-00") : sqlDate(start))
            .text(open ? QByteArray("0000-00-00") : sqlDate(end));
    }
    if (r_.percent(20)) {
        // Tiers start at 5, 10 and 20 pieces with 5%, 10% and 15% off. A price of 2599 cents gives
        // 2469, 2339 and 2209.
        const qint64 tiers = r_.between(1, 3);
        for (qint64 t = 1; t <= tiers; ++t)
            b_.discount.row()
                .add(id)
                .add(s.customerGroups.first())
                .add(t == 1      ? 5
                        : t == 2 ? 10
                                 : 20)
                .add(1)
                .money(roundCents(
                    static_cast<double>(priceCents) * static_cast<double>(100 - 5 * t) / 100.0))
                .text("0000-00-00")
                .text("0000-00-00");
    }
}

void ProductWriter::keywords(qint64 id, const QByteArray& name)
{
    // The id makes every keyword unique, across runs as well.
    const QByteArray base = slug(name) + '-' + QByteArray::number(id);
    const QByteArray query = "product_id=" + QByteArray::number(id);
    // url_alias has no store or language column in this list, so one row per product is enough.
    if (!c_.shop.seoUrlTable) {
        b_.seo.row().text(query).text(base);
        return;
    }
    // One row per store and language, each with its own keyword. The first language and store 0
    // add nothing; for product 57, language code de and store 2 the ending is "-57-de-s2".
    for (qint64 store : c_.shop.stores)
        for (qsizetype i = 0; i < c_.shop.languages.size(); ++i) {
            const ShopReference::Language& l = c_.shop.languages.at(i);
            QByteArray keyword = base;
            if (i > 0)
                keyword += '-' + slug(l.code);
            if (store != 0)
                keyword += "-s" + QByteArray::number(store);
            b_.seo.row().add(store).add(l.id).text(query).text(keyword);
        }
}

}  // namespace

// Asked for no products, it returns before looking up any table and leaves the ids in the stats at
// 0.
void generateProducts(GeneratorContext& c)
{
    if (c.options.products == 0)
        return;
    // Read once before the loop. Rows stay in the batches for a while, so asking the server again
    // for each product could return an id already used.
    const qint64 first = ShopReference::nextId(c.link, c.shop.table("product"), "product_id");
    ProductWriter writer(c);
    // The first product passes false, because the id before it is not from this run and may not
    // exist.
    for (qint64 i = 0; i < c.options.products; ++i)
        writer.write(first + i, i > 0);
    // Sends the rows still waiting. Orders pick their products from the database, so this has to
    // happen before they are generated.
    writer.finish();
    c.stats.firstProductId = first;
    c.stats.lastProductId = first + c.options.products - 1;
}

}  // namespace tb::bench
