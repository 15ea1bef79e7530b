#pragma once
// The sample shop the program restores on first run, made from code: a
// seeded generator writes the same rows and pictures on every run, so the
// script kept in the tree can be made again and compared. Tool code, main
// thread only.

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <cstdint>
#include <deque>
#include <functional>
#include <random>

namespace tb::sampleshop {

// A deterministic source of choices. std::mt19937 gives the same numbers on
// every platform; the standard distributions do not, so we take residues.
class TRandom {
public:
    explicit TRandom(std::uint32_t seed) : fEngine(seed) { }
    int below(int n) { return n <= 1 ? 0 : int(fEngine() % std::uint32_t(n)); }
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    bool chance(int percent) { return below(100) < percent; }

private:
    std::mt19937 fEngine;
};

// Money in pence, written with the four decimals of the shop's columns.
using Pence = std::int64_t;
QString money(Pence p);

// A text in the shop's two languages (language 1 English, 2 German).
struct TText {
    QString en;
    QString de;
    const QString& in(int languageId) const { return languageId == 2 ? de : en; }
};

// Rows of one table, written as multi-row INSERT statements.
class TRows {
public:
    TRows(QString table, QStringList columns);
    void add(const QVariantList& values);
    qsizetype count() const { return fRows.size(); }
    // quote: the connection's literal quoting of a text.
    QStringList statements(const std::function<QString(const QString&)>& quote) const;

private:
    QString fTable;
    QStringList fColumns;
    QList<QVariantList> fRows;
};

// What the drawing tool makes for one file of the image folder.
enum class TShape {
    Mug,
    Cup,
    TeaBowl,
    Bowl,
    Plate,
    BudVase,
    TallVase,
    Planter,
    HangingPlanter,
    Jug,
    Jar,
    BakingDish,
    ClayBlock,
    GlazeTub,
    Tool,
    GiftBox,
    Swatch,
    Logo,
};

struct TPicture {
    QString path;  // relative to the shop's image folder: "catalog/sample/..."
    TShape shape = TShape::Mug;
    quint32 colour = 0;  // 0xRRGGBB of the glaze
    quint32 accent = 0;  // a second colour (rim, lid, ribbon)
    int variant = 0;  // small changes of proportion between pictures
};

// The whole shop: statements in table order and the pictures they name.
struct TSampleShop {
    std::deque<TRows> tables;  // references stay valid while tables are added
    QList<TPicture> pictures;
};

// The seed every release uses; another seed gives another, equally
// consistent shop (the generator's tests use one).
inline constexpr std::uint32_t kSampleSeed = 20260105;

TSampleShop GenerateSampleShop(std::uint32_t seed = kSampleSeed);

// Draws one picture as PNG bytes (needs a QGuiApplication).
QByteArray DrawPicture(const TPicture& picture);

}  // namespace tb::sampleshop
