#pragma once
// Deterministic randomness and the word lists the catalogue generator builds
// its names, descriptions and addresses from.
//
// A ShopRandom belongs to one thread.

#include <QtCore/QByteArray>
#include <QtCore/QList>

#include <cstdint>
#include <random>

namespace tb::bench {

class ShopRandom {
public:
    explicit ShopRandom(std::uint64_t seed) : engine_(seed) { }

    // 0 <= result < n (n > 0); the tiny modulo bias does not matter here.
    qint64 below(qint64 n)
    {
        return static_cast<qint64>(engine_() % static_cast<std::uint64_t>(n));
    }
    qint64 between(qint64 lo, qint64 hi) { return lo + below(hi - lo + 1); }  // inclusive
    bool percent(int p) { return below(100) < p; }
    template <typename T> const T& pick(const QList<T>& list)
    {
        return list.at(static_cast<qsizetype>(below(list.size())));
    }
    QByteArray digits(int n);

private:
    std::mt19937_64 engine_;
};

namespace words {

// A product kind: its noun, a short code for model numbers and what it weighs.
struct Kind {
    const char* noun;
    const char* code;
    int minPriceCents;
    int maxPriceCents;
    double weightKg;
};

const QList<Kind>& kinds();
const QList<QByteArray>& adjectives();
const QList<QByteArray>& colours();
const QList<QByteArray>& materials();
const QList<QByteArray>& sentences();  // one per line of a description
const QList<QByteArray>& firstNames();
const QList<QByteArray>& lastNames();
const QList<QByteArray>& streets();
const QList<QByteArray>& cities();
const QList<QByteArray>& companies();
const QList<QByteArray>& userAgents();

}  // namespace words

// "Blue Linen Shirt" -> "blue-linen-shirt"
QByteArray slug(const QByteArray& text);

}  // namespace tb::bench
