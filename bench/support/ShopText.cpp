/*
 * Supplies the raw text for generated shop data: random digit strings, fixed word lists and
 * URL-style slugs. Each list is a function-local static, built on the first call and returned by
 * const reference, so it stays valid until static objects are destroyed at program exit and later
 * calls build nothing. The entries are plain ASCII, which slug depends on to keep their letters.
 */
#include "ShopText.h"

namespace tb::bench {

// Calls below(10) once for each place, so leading zeros occur: digits(4) may give "0042". The
// result is text for that reason, as a number would lose them. For n = 0 it is empty.
QByteArray ShopRandom::digits(int n)
{
    QByteArray out(n, '0');
    for (int i = 0; i < n; ++i)
        out[i] = static_cast<char>('0' + below(10));
    return out;
}

namespace words {

namespace {

// Lets the lists below be written as plain literals; each is copied into a QByteArray of its own.
QList<QByteArray> list(std::initializer_list<const char*> items)
{
    QList<QByteArray> out;
    for (const char* s : items)
        out << QByteArray(s);
    return out;
}

}  // namespace

const QList<Kind>& kinds()
{
    // The two-letter codes are distinct, and in each row the first whole number is below the
    // second. New rows should keep to both.
    static const QList<Kind> k{{"Shirt", "SH", 1500, 8900, 0.3}, {"Jacket", "JK", 4900, 29900, 1.2},
        {"Backpack", "BP", 2900, 15900, 0.9}, {"Lamp", "LP", 1900, 24900, 2.1},
        {"Chair", "CH", 3900, 59900, 7.5}, {"Teapot", "TP", 1200, 6900, 0.8},
        {"Headphones", "HP", 1900, 39900, 0.3}, {"Keyboard", "KB", 2500, 19900, 0.9},
        {"Watch", "WT", 4900, 149900, 0.1}, {"Notebook", "NB", 300, 2500, 0.2},
        {"Sneakers", "SN", 3900, 18900, 0.8}, {"Blanket", "BL", 2500, 12900, 1.6},
        {"Monitor", "MN", 9900, 129900, 5.4}, {"Bicycle Bell", "BB", 500, 3500, 0.1},
        {"Frying Pan", "FP", 1900, 11900, 1.4}, {"Desk", "DK", 9900, 89900, 24.0},
        {"Scarf", "SC", 900, 5900, 0.2}, {"Camera Bag", "CB", 2900, 13900, 0.7},
        {"Coffee Grinder", "CG", 2900, 25900, 1.9}, {"Plant Pot", "PP", 500, 4900, 1.1}};
    return k;
}

const QList<QByteArray>& adjectives()
{
    static const QList<QByteArray> l = list({"Classic", "Compact", "Deluxe", "Everyday",
        "Lightweight", "Rugged", "Slim", "Vintage", "Modern", "Premium", "Essential", "Travel",
        "Heritage", "Urban", "Nordic", "Studio", "Outdoor", "Pro", "Soft", "Handmade"});
    return l;
}

const QList<QByteArray>& colours()
{
    static const QList<QByteArray> l = list({"Black", "White", "Navy", "Olive", "Sand", "Grey",
        "Burgundy", "Teal", "Mustard", "Charcoal", "Coral", "Forest Green", "Sky Blue", "Ivory"});
    return l;
}

const QList<QByteArray>& materials()
{
    static const QList<QByteArray> l = list({"Cotton", "Linen", "Leather", "Wool", "Oak", "Walnut",
        "Steel", "Aluminium", "Bamboo", "Ceramic", "Canvas", "Recycled", "Cork"});
    return l;
}

const QList<QByteArray>& sentences()
{
    // Each sentence ends with its full stop and no space, so whoever joins several has to put the
    // space between them.
    static const QList<QByteArray> l = list({
        "Made to last through years of daily use.",
        "Every piece is checked by hand before it leaves the workshop.",
        "The finish resists scratches, stains and fading in the sun.",
        "Comes in a recyclable cardboard box without plastic.",
        "Easy to clean with a damp cloth and a little mild soap.",
        "Designed in a small studio and produced in limited runs.",
        "Fits neatly into a bag, a drawer or a crowded shelf.",
        "A reliable choice for home, office and travel alike.",
        "Materials are sourced from suppliers we visit every year.",
        "Spare parts are available for at least ten years.",
        "Our customers rate it among the best in its class.",
        "Backed by a two-year warranty and free returns within thirty days.",
    });
    return l;
}

const QList<QByteArray>& firstNames()
{
    static const QList<QByteArray> l = list({"Anna", "Ben", "Clara", "David", "Elena", "Farid",
        "Grace", "Hugo", "Ines", "Jonas", "Kira", "Liam", "Mila", "Noah", "Olga", "Pablo", "Quinn",
        "Rosa", "Samir", "Tara", "Umar", "Vera", "Will", "Xenia", "Yusuf", "Zoe"});
    return l;
}

const QList<QByteArray>& lastNames()
{
    // O'Brien contains an apostrophe, so these names must be escaped before they go into an SQL
    // string. The same holds for Queen's Road among the streets.
    static const QList<QByteArray> l = list(
        {"Adams", "Becker", "Costa", "Dubois", "Evans", "Fischer", "Garcia", "Hansen", "Ivanova",
            "Jensen", "Kowalski", "Lambert", "Moreau", "Nowak", "O'Brien", "Petrov", "Quist",
            "Rossi", "Schmidt", "Tanaka", "Ueda", "Varga", "Walsh", "Young", "Zimmermann"});
    return l;
}

const QList<QByteArray>& streets()
{
    static const QList<QByteArray> l = list({"High Street", "Station Road", "Church Lane",
        "Mill Road", "Park Avenue", "Queen's Road", "Victoria Street", "Green Lane",
        "Market Square", "Kings Way", "Orchard Close", "Riverside Walk"});
    return l;
}

const QList<QByteArray>& cities()
{
    static const QList<QByteArray> l = list({"Bristol", "Leeds", "York", "Norwich", "Bath",
        "Cardiff", "Exeter", "Oxford", "Brighton", "Durham", "Chester", "Lincoln"});
    return l;
}

const QList<QByteArray>& companies()
{
    // The empty entries are deliberate weight: with an even pick, three in eight give no company.
    static const QList<QByteArray> l = list({"", "", "", "Brightside Ltd", "Hollow Oak Studio",
        "Marsh & Sons", "Northwind Traders", "Pebble Design"});
    return l;
}

const QList<QByteArray>& userAgents()
{
    // Neighbouring literals without a comma join into one string, so this list has three entries.
    // A comma lost between two agents would merge them silently.
    static const QList<QByteArray> l = list({
        "Mozilla/5.0 (X11; Linux x86_64; rv:128.0) Gecko/20100101 Firefox/128.0",
        "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
        "Chrome/126.0 Safari/537.36",
        "Mozilla/5.0 (iPhone; CPU iPhone OS 17_5 like Mac OS X) AppleWebKit/605.1.15 (KHTML, "
        "like Gecko) Version/17.5 Mobile/15E148 Safari/604.1",
    });
    return l;
}

}  // namespace words

// Lowers ASCII letters, keeps digits and turns each run of other bytes into one dash: "Queen's
// Road, No. 5" becomes "queen-s-road-no-5". Bytes outside ASCII count as separators too, so
// accented letters are lost. Text without a letter or digit gives an empty slug, and different
// texts can give the same one, such as "Sky Blue" and "sky-blue".
QByteArray slug(const QByteArray& text)
{
    QByteArray out;
    // Each input byte adds at most one output byte, so this capacity suffices.
    out.reserve(text.size());
    bool dash = false;
    for (char c : text) {
        // Covers lower case and digits only; capitals are taken by the branch before it is tested.
        const bool alnum = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (c >= 'A' && c <= 'Z') {
            out += static_cast<char>(c - 'A' + 'a');
            dash = false;
        } else if (alnum) {
            out += c;
            dash = false;
        } else if (!dash && !out.isEmpty()) {
            // Reached only after a kept character, so the slug cannot start with a dash or hold
            // two in a row.
            out += '-';
            dash = true;
        }
    }
    // Input ending in punctuation leaves a dash behind: "Lamp!" is "lamp-" at this point.
    while (out.endsWith('-'))
        out.chop(1);
    return out;
}

}  // namespace tb::bench
