#include "platform/grid/PlainTextGlyphs.h"

#include <QtCore/QLocale>
#include <QtCore/QSet>
#include <QtGui/QFont>
#include <QtGui/QPainter>
#include <QtGui/QTextLayout>

#include <vector>

namespace tb {

// What a font does to plain text beyond its glyphs and kerned advances.
struct TPlainTextFont {
    QFont font;
    QRawFont raw;
    // The scripts whose texts the font draws as its glyphs and kerned
    // advances (checked against a text layout of sample texts; Greek and
    // Cyrillic when a text first needs them, -1 until then).
    bool latin = false;
    mutable int greek = -1;
    mutable int cyrillic = -1;
    // Glyphs a substitution the shaper applies by default may replace, and
    // the first two glyphs (first << 32 | second) of the ligatures it forms.
    QSet<quint32> touched;
    QSet<quint64> pairs;
    qreal lineHeight = 0;
    qreal ascent = 0;
    QList<quint32> ellipsis;  // empty: the font has no ellipsis of its own
    QString ellipsisText;
    // The overhangs of glyphs that ended texts (see OverhangOf).
    mutable QHash<quint32, qint64> overhangs;
    qint64 ellipsisWidth = 0;
};

namespace {

// Reads the big-endian numbers of a font table; a read past its end marks
// the table unreadable.
class TFontTable {
public:
    explicit TFontTable(const QByteArray& AData) : data_(AData) { }
    quint32 U16(qint64 AAt)
    {
        if (AAt < 0 || AAt + 2 > data_.size()) {
            ok_ = false;
            return 0;
        }
        const auto* p = reinterpret_cast<const uchar*>(data_.constData()) + AAt;
        return quint32(p[0]) << 8 | p[1];
    }
    quint32 U32(qint64 AAt) { return U16(AAt) << 16 | U16(AAt + 2); }
    bool Ok() const { return ok_; }

private:
    const QByteArray& data_;
    bool ok_ = true;
};

constexpr quint32 Tag(const char (&AName)[5])
{
    return quint32(uchar(AName[0])) << 24 | quint32(uchar(AName[1])) << 16
        | quint32(uchar(AName[2])) << 8 | quint32(uchar(AName[3]));
}

// The glyphs of a coverage table in coverage order.
QList<quint32> CoverageGlyphs(TFontTable& ATable, qint64 AAt)
{
    QList<quint32> glyphs;
    const quint32 format = ATable.U16(AAt);
    const quint32 count = ATable.U16(AAt + 2);
    if (format == 1) {
        for (quint32 i = 0; i < count && ATable.Ok(); ++i)
            glyphs.append(ATable.U16(AAt + 4 + 2 * qint64(i)));
    } else if (format == 2) {
        for (quint32 r = 0; r < count && ATable.Ok() && glyphs.size() < 65536; ++r) {
            const qint64 record = AAt + 4 + 6 * qint64(r);
            const quint32 last = ATable.U16(record + 2);
            for (quint32 g = ATable.U16(record); g <= last && glyphs.size() < 65536; ++g)
                glyphs.append(g);
        }
    } else {
        ATable.U16(-1);  // unknown: unreadable
    }
    return glyphs;
}

bool PlainCharacter(QChar AChar, QChar::Script& AScript);

// The glyphs of every character a plain text may hold: a contextual
// substitution that needs another glyph never applies to such a text.
QSet<quint32> ReachableGlyphs(const QRawFont& AFont)
{
    QString characters;
    for (char32_t u = 0x20; u < 0x2c00; ++u) {
        QChar::Script script = QChar::Script_Common;
        if (PlainCharacter(QChar(char16_t(u)), script))
            characters.append(QChar(char16_t(u)));
    }
    QSet<quint32> glyphs;
    for (const quint32 glyph : AFont.glyphIndexesForString(characters))
        if (glyph != 0)
            glyphs.insert(glyph);
    return glyphs;
}

// Collects what the substitutions a shaper applies to left-to-right Latin,
// Greek and Cyrillic text by default may change: the glyphs a substitution
// may replace, and the first two glyphs of each ligature. A contextual
// substitution counts when a plain text can match its context. False when
// a lookup is of a kind not known here (or the table cannot be read): the
// font's texts are then laid out.
bool ReadSubstitutions(const QByteArray& AGsub, TPlainTextFont& AFont)
{
    if (AGsub.isEmpty())
        return true;
    TFontTable table(AGsub);
    const qint64 scripts = table.U16(4);
    const qint64 features = table.U16(6);
    const qint64 lookups = table.U16(8);
    // The shaper takes the language of the locale: with another than
    // English, every language system of those scripts counts.
    const bool everyLanguage = QLocale::system().language() != QLocale::English
        && QLocale::system().language() != QLocale::C;
    QSet<quint32> featureIndexes;
    QSet<quint32> requiredIndexes;
    const auto takeLanguage = [&](qint64 AAt) {
        const quint32 required = table.U16(AAt + 2);
        if (required != 0xFFFF)
            requiredIndexes.insert(required);
        const quint32 count = table.U16(AAt + 4);
        for (quint32 i = 0; i < count && table.Ok(); ++i)
            featureIndexes.insert(table.U16(AAt + 6 + 2 * qint64(i)));
    };
    const quint32 scriptCount = table.U16(scripts);
    for (quint32 i = 0; i < scriptCount && table.Ok(); ++i) {
        const qint64 record = scripts + 2 + 6 * qint64(i);
        const quint32 tag = table.U32(record);
        if (tag != Tag("DFLT") && tag != Tag("latn") && tag != Tag("grek") && tag != Tag("cyrl"))
            continue;
        const qint64 script = scripts + table.U16(record + 4);
        if (const quint32 defaultLanguage = table.U16(script))
            takeLanguage(script + defaultLanguage);
        if (!everyLanguage)
            continue;
        const quint32 languages = table.U16(script + 2);
        for (quint32 l = 0; l < languages && table.Ok(); ++l)
            takeLanguage(script + table.U16(script + 4 + 6 * qint64(l) + 4));
    }
    // The features a shaper applies by default (ltra and ltrm for left to right).
    static const QSet<quint32> kDefaultOn = {Tag("rvrn"), Tag("ccmp"), Tag("locl"), Tag("rlig"),
        Tag("liga"), Tag("clig"), Tag("calt"), Tag("rclt"), Tag("rand"), Tag("ltra"), Tag("ltrm")};
    const quint32 featureCount = table.U16(features);
    QSet<quint32> lookupIndexes;
    for (const quint32 index : featureIndexes + requiredIndexes) {
        if (index >= featureCount)
            return false;
        const qint64 record = features + 2 + 6 * qint64(index);
        if (!kDefaultOn.contains(table.U32(record)) && !requiredIndexes.contains(index))
            continue;
        const qint64 feature = features + table.U16(record + 4);
        const quint32 count = table.U16(feature + 2);
        for (quint32 i = 0; i < count && table.Ok(); ++i)
            lookupIndexes.insert(table.U16(feature + 4 + 2 * qint64(i)));
    }
    const QSet<quint32> reachable = ReachableGlyphs(AFont.raw);
    std::vector<bool> isReachable(65536, false);
    for (const quint32 glyph : reachable)
        if (glyph < 65536)
            isReachable[glyph] = true;
    // A context can match a plain text when each of its places can hold a
    // glyph of one: the glyphs of its input places are then taken as changed.
    const auto anyReachable = [&](const QList<quint32>& AGlyphs) {
        for (const quint32 glyph : AGlyphs)
            if (reachable.contains(glyph))
                return true;
        return false;
    };
    const auto touchReachable = [&](const QList<quint32>& AGlyphs) {
        for (const quint32 glyph : AGlyphs)
            if (reachable.contains(glyph))
                AFont.touched.insert(glyph);
    };
    // Coverage tables one after the other (their offsets from ABase).
    const auto coverages = [&](qint64 ABase, qint64 AAt, quint32 ACount, bool& AMatchable,
                               QList<quint32>* AInput) {
        for (quint32 i = 0; i < ACount && table.Ok(); ++i) {
            const QList<quint32> glyphs =
                CoverageGlyphs(table, ABase + table.U16(AAt + 2 * qint64(i)));
            AMatchable = AMatchable && anyReachable(glyphs);
            if (AInput)
                *AInput += glyphs;
        }
        return AAt + 2 * qint64(ACount);
    };
    // Glyph ids one after the other.
    const auto glyphList = [&](qint64 AAt, quint32 ACount, bool& AMatchable,
                               QList<quint32>* AInput) {
        for (quint32 i = 0; i < ACount && table.Ok(); ++i) {
            const quint32 glyph = table.U16(AAt + 2 * qint64(i));
            AMatchable = AMatchable && glyph < 65536 && isReachable[glyph];
            if (AInput)
                AInput->append(glyph);
        }
        return AAt + 2 * qint64(ACount);
    };
    // The classes of a class definition that glyphs of plain texts have
    // (class 0: a glyph the definition does not name), and the definition.
    using TClasses = std::pair<QSet<quint32>, QHash<quint32, quint32>>;
    const auto reachableClasses = [&](qint64 AAt) {
        TClasses result;
        QHash<quint32, quint32>& classOf = result.second;
        const quint32 format = table.U16(AAt);
        if (format == 1) {
            const quint32 start = table.U16(AAt + 2);
            const quint32 count = table.U16(AAt + 4);
            for (quint32 i = 0; i < count && table.Ok(); ++i)
                if (start + i < 65536 && isReachable[start + i])
                    classOf.insert(start + i, table.U16(AAt + 6 + 2 * qint64(i)));
        } else if (format == 2) {
            const quint32 ranges = table.U16(AAt + 2);
            for (quint32 r = 0; r < ranges && table.Ok(); ++r) {
                const qint64 record = AAt + 4 + 6 * qint64(r);
                const quint32 last = table.U16(record + 2);
                const quint32 value = table.U16(record + 4);
                for (quint32 g = table.U16(record); g <= last; ++g)
                    if (isReachable[g])
                        classOf.insert(g, value);
            }
        } else {
            table.U16(-1);
        }
        for (const quint32 value : std::as_const(classOf))
            result.first.insert(value);
        if (classOf.size() < reachable.size())
            result.first.insert(0);
        return result;
    };
    // Classes one after the other.
    const auto classList = [&](qint64 AAt, quint32 ACount, const QSet<quint32>& AReachable,
                               bool& AMatchable, QSet<quint32>* AInput) {
        for (quint32 i = 0; i < ACount && table.Ok(); ++i) {
            const quint32 value = table.U16(AAt + 2 * qint64(i));
            AMatchable = AMatchable && AReachable.contains(value);
            if (AInput)
                AInput->insert(value);
        }
        return AAt + 2 * qint64(ACount);
    };
    // A context by glyph classes: its rule sets by the first glyph's class.
    const auto classContextual = [&](qint64 ASubtable, bool AChained) {
        const qint64 defs = ASubtable + 4;
        const TClasses backtrack =
            AChained ? reachableClasses(ASubtable + table.U16(defs)) : TClasses();
        const TClasses input = reachableClasses(ASubtable + table.U16(AChained ? defs + 2 : defs));
        const TClasses lookahead =
            AChained ? reachableClasses(ASubtable + table.U16(defs + 4)) : TClasses();
        const qint64 setsAt = AChained ? defs + 6 : defs + 2;
        const quint32 sets = table.U16(setsAt);
        for (quint32 first = 0; first < sets && table.Ok(); ++first) {
            const quint32 setOffset = table.U16(setsAt + 2 + 2 * qint64(first));
            if (setOffset == 0 || !input.first.contains(first))
                continue;
            const qint64 set = ASubtable + setOffset;
            const quint32 rules = table.U16(set);
            for (quint32 r = 0; r < rules && table.Ok(); ++r) {
                qint64 at = set + table.U16(set + 2 + 2 * qint64(r));
                bool matchable = true;
                QSet<quint32> inputClasses{first};
                if (AChained) {
                    at = classList(at + 2, table.U16(at), backtrack.first, matchable, nullptr);
                    const quint32 inputs = table.U16(at);
                    at = classList(
                        at + 2, inputs > 0 ? inputs - 1 : 0, input.first, matchable, &inputClasses);
                    classList(at + 2, table.U16(at), lookahead.first, matchable, nullptr);
                } else {
                    const quint32 inputs = table.U16(at);
                    classList(
                        at + 4, inputs > 0 ? inputs - 1 : 0, input.first, matchable, &inputClasses);
                }
                if (!matchable)
                    continue;
                // The glyphs of plain texts in the classes of the input.
                if (inputClasses.contains(0)) {
                    for (const quint32 glyph : reachable)
                        if (inputClasses.contains(input.second.value(glyph, 0)))
                            AFont.touched.insert(glyph);
                    continue;
                }
                for (auto it = input.second.cbegin(); it != input.second.cend(); ++it)
                    if (inputClasses.contains(it.value()))
                        AFont.touched.insert(it.key());
            }
        }
    };
    const auto contextual = [&](qint64 ASubtable, quint32 AKind) {
        const quint32 format = table.U16(ASubtable);
        const bool chained = AKind == 6;
        if (AKind == 8 || format == 3) {
            bool matchable = true;
            QList<quint32> input;
            qint64 at = ASubtable + 2;
            if (AKind == 8) {
                input = CoverageGlyphs(table, ASubtable + table.U16(ASubtable + 2));
                matchable = anyReachable(input);
                at = ASubtable + 4;
                at = coverages(ASubtable, at + 2, table.U16(at), matchable, nullptr);
                coverages(ASubtable, at + 2, table.U16(at), matchable, nullptr);
            } else if (chained) {
                at = coverages(ASubtable, at + 2, table.U16(at), matchable, nullptr);
                at = coverages(ASubtable, at + 2, table.U16(at), matchable, &input);
                coverages(ASubtable, at + 2, table.U16(at), matchable, nullptr);
            } else {
                coverages(ASubtable, at + 4, table.U16(at), matchable, &input);
            }
            if (matchable)
                touchReachable(input);
            return;
        }
        const QList<quint32> covered = CoverageGlyphs(table, ASubtable + table.U16(ASubtable + 2));
        if (format == 2) {
            classContextual(ASubtable, chained);
            return;
        }
        if (format != 1) {
            table.U16(-1);  // unknown: unreadable
            return;
        }
        // By glyphs: a rule set per covered glyph, each rule its glyphs.
        const quint32 sets = table.U16(ASubtable + 4);
        for (quint32 i = 0; i < sets && i < quint32(covered.size()) && table.Ok(); ++i) {
            const qint64 set = ASubtable + table.U16(ASubtable + 6 + 2 * qint64(i));
            const quint32 rules = table.U16(set);
            for (quint32 r = 0; r < rules && table.Ok(); ++r) {
                qint64 at = set + table.U16(set + 2 + 2 * qint64(r));
                bool matchable = reachable.contains(covered[i]);
                QList<quint32> input{covered[i]};
                if (chained) {
                    at = glyphList(at + 2, table.U16(at), matchable, nullptr);
                    const quint32 inputs = table.U16(at);
                    at = glyphList(at + 2, inputs > 0 ? inputs - 1 : 0, matchable, &input);
                    glyphList(at + 2, table.U16(at), matchable, nullptr);
                } else {
                    const quint32 inputs = table.U16(at);
                    glyphList(at + 4, inputs > 0 ? inputs - 1 : 0, matchable, &input);
                }
                if (matchable)
                    touchReachable(input);
            }
        }
    };
    const quint32 lookupCount = table.U16(lookups);
    for (const quint32 index : lookupIndexes) {
        if (index >= lookupCount)
            return false;
        const qint64 lookup = lookups + table.U16(lookups + 2 + 2 * qint64(index));
        const quint32 type = table.U16(lookup);
        const quint32 subtables = table.U16(lookup + 4);
        for (quint32 s = 0; s < subtables && table.Ok(); ++s) {
            qint64 subtable = lookup + table.U16(lookup + 6 + 2 * qint64(s));
            quint32 kind = type;
            if (kind == 7) {  // an extension: the subtable is further on
                kind = table.U16(subtable + 2);
                subtable += table.U32(subtable + 4);
            }
            if (kind == 5 || kind == 6 || kind == 8) {
                contextual(subtable, kind);
                continue;
            }
            const QList<quint32> covered =
                CoverageGlyphs(table, subtable + table.U16(subtable + 2));
            if (kind >= 1 && kind <= 3) {  // single, multiple, alternate
                for (const quint32 glyph : covered)
                    AFont.touched.insert(glyph);
            } else if (kind == 4) {  // ligatures, by their first glyph
                const quint32 sets = table.U16(subtable + 4);
                for (quint32 i = 0; i < sets && i < quint32(covered.size()) && table.Ok(); ++i) {
                    const qint64 set = subtable + table.U16(subtable + 6 + 2 * qint64(i));
                    const quint32 ligatures = table.U16(set);
                    for (quint32 k = 0; k < ligatures && table.Ok(); ++k) {
                        const qint64 ligature = set + table.U16(set + 2 + 2 * qint64(k));
                        if (table.U16(ligature + 2) <= 1)
                            AFont.touched.insert(covered[i]);
                        else
                            AFont.pairs.insert(quint64(covered[i]) << 32 | table.U16(ligature + 4));
                    }
                }
            } else {
                return false;  // unknown
            }
        }
    }
    return table.Ok();
}

// A character of a plain text (left to right, of the scripts the glyph
// runs take, no control character or mark), and its script (Common for
// digits and signs).
bool PlainCharacter(QChar AChar, QChar::Script& AScript)
{
    const char16_t u = AChar.unicode();
    AScript = QChar::Script_Common;
    if (u < 0x7f) {
        if (u < 0x20)
            return false;
        if ((u | 0x20) >= 'a' && (u | 0x20) <= 'z')
            AScript = QChar::Script_Latin;
        return true;
    }
    // Latin (without the spacing accents), Greek, Cyrillic, their extensions,
    // punctuation and signs.
    const bool known = (u >= 0xa0 && u < 0x2b0) || (u >= 0x370 && u < 0x530)
        || (u >= 0x1e00 && u < 0x2000) || (u >= 0x2000 && u < 0x2c00);
    if (!known || u == 0x2044 || AChar.isMark())
        return false;
    switch (AChar.direction()) {
    case QChar::DirL:
    case QChar::DirEN:
    case QChar::DirES:
    case QChar::DirET:
    case QChar::DirCS:
    case QChar::DirON:
    case QChar::DirWS:
        break;
    default:
        return false;
    }
    const QChar::Category category = AChar.category();
    if (category == QChar::Other_Format || category == QChar::Separator_Line
        || category == QChar::Separator_Paragraph || category == QChar::Other_PrivateUse)
        return false;
    AScript = AChar.script();
    return AScript == QChar::Script_Common || AScript == QChar::Script_Latin
        || AScript == QChar::Script_Greek || AScript == QChar::Script_Cyrillic;
}

// The text is one line of the scripts the glyph runs take, left to right,
// without control characters, marks or trailing blanks; its script (Common
// for digits and signs alone) or false.
bool PlainCharacters(const QString& AText, QChar::Script& AScript)
{
    AScript = QChar::Script_Common;
    for (const QChar c : AText) {
        QChar::Script script = QChar::Script_Common;
        if (!PlainCharacter(c, script))
            return false;
        if (script == QChar::Script_Common)
            continue;
        if (AScript == QChar::Script_Common)
            AScript = script;
        else if (AScript != script)
            return false;  // a text layout shapes each script apart
    }
    return AText.isEmpty() || AText.back().direction() != QChar::DirWS;
}

bool SampleAgrees(const TPlainTextFont& AFont, const QString& ASample);

bool ScriptUsable(const TPlainTextFont& AFont, QChar::Script AScript)
{
    if (!AFont.latin)
        return false;  // nor any other script
    if (AScript == QChar::Script_Greek) {
        if (AFont.greek < 0)
            AFont.greek = SampleAgrees(AFont,
                QStringLiteral("\u0391\u0392\u0393\u0394\u0395\u039b\u039f\u03a0\u03a1\u03a4"
                               "\u03a5\u03a6\u03a9 \u03b1\u03b2\u03b3\u03b4\u03b5\u03bb\u03bf"
                               "\u03c0\u03c1\u03c4\u03c5\u03c9\u03ac \u03a4\u0391 \u03a5\u0391"));
        return AFont.greek > 0;
    }
    if (AScript == QChar::Script_Cyrillic) {
        if (AFont.cyrillic < 0)
            AFont.cyrillic = SampleAgrees(AFont,
                QStringLiteral("\u0410\u0411\u0413\u0414\u041b\u041e\u0420\u0422\u0423\u0424"
                               "\u042f \u0430\u0431\u0433\u0434\u043b\u043e\u0440\u0442\u0443"
                               "\u0444\u044f \u0413\u0410 \u0422\u0410 \u0423\u0410 \u0420\u0410"));
        return AFont.cyrillic > 0;
    }
    return true;
}

// The glyphs and their kerned advances (1/64 pixel) of the text in the font,
// when the text is plain and none of its glyphs is missing or substituted.
bool GlyphsOf(const TPlainTextFont& AFont, const QString& AText, QList<quint32>& AGlyphs)
{
    AGlyphs = AFont.raw.glyphIndexesForString(AText);
    if (AGlyphs.size() != AText.size())
        return false;
    for (qsizetype i = 0; i < AGlyphs.size(); ++i) {
        const quint32 glyph = AGlyphs[i];
        if (glyph == 0 || AFont.touched.contains(glyph))
            return false;
        if (i + 1 < AGlyphs.size() && AFont.pairs.contains(quint64(glyph) << 32 | AGlyphs[i + 1]))
            return false;
    }
    return true;
}

QList<qint64> AdvancesOf(const QRawFont& AFont, const QList<quint32>& AGlyphs)
{
    const QList<QPointF> advances =
        AFont.advancesForGlyphIndexes(AGlyphs, QRawFont::KernedAdvances);
    QList<qint64> result;
    result.reserve(advances.size());
    for (const QPointF& advance : advances)
        result.append(qRound64(advance.x() * 64));
    return result;
}

// How far the last character's glyph reaches past its advance on the
// right (1/64 pixel; 0 when it does not): a text layout counts it in a
// line's natural width. Measured by a layout of the character, once.
qint64 OverhangOf(const TPlainTextFont& AFont, QChar AChar, quint32 AGlyph)
{
    const auto known = AFont.overhangs.constFind(AGlyph);
    if (known != AFont.overhangs.cend())
        return *known;
    QTextLayout layout(QString(AChar), AFont.font);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    const QList<QPointF> advance = AFont.raw.advancesForGlyphIndexes(QList<quint32>{AGlyph});
    const qint64 overhang = advance.isEmpty()
        ? 0
        : std::max<qint64>(
            0, qRound64(line.naturalTextWidth() * 64) - qRound64(advance.front().x() * 64));
    AFont.overhangs.insert(AGlyph, overhang);
    return overhang;
}

// A sample of a script: its glyphs drawn at the advances found here lie
// where a text layout puts them (the same kerning, the same rounding).
bool SampleAgrees(const TPlainTextFont& AFont, const QString& ASample)
{
    QList<quint32> glyphs;
    if (!GlyphsOf(AFont, ASample, glyphs))
        return false;
    const QList<qint64> advances = AdvancesOf(AFont.raw, glyphs);
    QTextLayout layout(ASample, AFont.font);
    QTextOption option;
    option.setWrapMode(QTextOption::ManualWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1e6);
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    QList<quint32> laidGlyphs;
    QList<QPointF> laidPositions;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        if (run.rawFont() != AFont.raw)
            return false;
        laidGlyphs += run.glyphIndexes();
        laidPositions += run.positions();
    }
    if (laidGlyphs != glyphs)
        return false;
    qint64 x = 0;
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
        if (laidPositions[i] != QPointF(x / 64.0, line.ascent()))
            return false;
        x += advances[i];
    }
    const qint64 natural =
        x + (glyphs.isEmpty() ? 0 : OverhangOf(AFont, ASample.back(), glyphs.back()));
    return qRound64(line.naturalTextWidth() * 64) == natural;
}

std::shared_ptr<TPlainTextFont> MakeFont(const QFont& AFont)
{
    auto font = std::make_shared<TPlainTextFont>();
    font->font = AFont;
    const bool spaced = AFont.letterSpacingType() == QFont::PercentageSpacing
        ? AFont.letterSpacing() != 0 && AFont.letterSpacing() != 100
        : AFont.letterSpacing() != 0;
    if (AFont.underline() || AFont.overline() || AFont.strikeOut() || spaced
        || AFont.wordSpacing() != 0 || AFont.capitalization() != QFont::MixedCase
        || !AFont.kerning())
        return font;
    font->raw = QRawFont::fromFont(AFont);
    if (!font->raw.isValid() || !ReadSubstitutions(font->raw.fontTable("GSUB"), *font))
        return font;
    {
        QTextLayout layout(QStringLiteral("x"), AFont);
        layout.beginLayout();
        const QTextLine line = layout.createLine();
        layout.endLayout();
        font->lineHeight = layout.boundingRect().height();
        font->ascent = line.ascent();
    }
    // The ellipsis of the font metrics' eliding: the font's own, else three periods.
    for (const QString& ellipsis : {QStringLiteral("\u2026"), QStringLiteral("...")}) {
        QList<quint32> glyphs;
        if (!GlyphsOf(*font, ellipsis, glyphs))
            continue;
        font->ellipsis = glyphs;
        font->ellipsisText = ellipsis;
        font->ellipsisWidth = 0;
        for (const QPointF& advance : font->raw.advancesForGlyphIndexes(glyphs))
            font->ellipsisWidth += qRound64(advance.x() * 64);
        break;
    }
    font->latin = SampleAgrees(*font,
        QStringLiteral("AVAWATAYLTPAToTaVaWaYoRT kvwxyz Mg 0123456789 .,:;-'\"()/% "
                       "\u00c4\u00e4\u00df\u00e9\u00f8"));
    return font;
}

// The facts of the fonts used last (a grid's font, its bold cells, its header's).
std::shared_ptr<TPlainTextFont> FontOf(const QFont& AFont)
{
    static std::vector<std::shared_ptr<TPlainTextFont>> fonts;
    for (const auto& font : fonts) {
        if (font->font == AFont)
            return font;
    }
    if (fonts.size() >= 16)
        fonts.erase(fonts.begin());
    fonts.push_back(MakeFont(AFont));
    return fonts.back();
}

}  // namespace

bool TPlainTextGlyphs::Shape(const QFont& AFont, const QString& AText)
{
    fontFacts_.reset();
    glyphs_.clear();
    advances_.clear();
    width_ = 0;
    overhang_ = 0;
    QChar::Script script = QChar::Script_Common;
    if (!PlainCharacters(AText, script))
        return false;
    std::shared_ptr<const TPlainTextFont> font = FontOf(AFont);
    if (!ScriptUsable(*font, script) || !GlyphsOf(*font, AText, glyphs_)) {
        glyphs_.clear();
        return false;
    }
    fontFacts_ = std::move(font);
    TakeAdvances(AText.isEmpty() ? QChar() : AText.back());
    return true;
}

void TPlainTextGlyphs::TakeAdvances(QChar ALastChar)
{
    advances_ = AdvancesOf(fontFacts_->raw, glyphs_);
    width_ = 0;
    for (const qint64 advance : advances_)
        width_ += advance;
    overhang_ = glyphs_.isEmpty() ? 0 : OverhangOf(*fontFacts_, ALastChar, glyphs_.back());
}

bool TPlainTextGlyphs::ElideRight(int AWidth)
{
    if (!fontFacts_)
        return false;
    // As the text engine's eliding: whole characters while their widths
    // stay below the width less the ellipsis's.
    if (width_ <= qint64(AWidth) * 64 || glyphs_.size() <= 1)
        return true;
    if (fontFacts_->ellipsis.isEmpty())
        return false;
    const qint64 available = qint64(AWidth) * 64 - fontFacts_->ellipsisWidth;
    if (available < 0) {
        glyphs_.clear();
        advances_.clear();
        width_ = 0;
        overhang_ = 0;
        return true;
    }
    qint64 current = 0;
    qsizetype pos = 0;
    qsizetype next = 0;
    do {
        pos = next;
        ++next;
        current += advances_[pos];
    } while (next < glyphs_.size() && current < available);
    glyphs_.resize(pos);
    glyphs_ += fontFacts_->ellipsis;
    TakeAdvances(fontFacts_->ellipsisText.back());
    return true;
}

qreal TPlainTextGlyphs::LineHeight() const
{
    return fontFacts_ ? fontFacts_->lineHeight : 0;
}

qreal TPlainTextGlyphs::Ascent() const
{
    return fontFacts_ ? fontFacts_->ascent : 0;
}

void TPlainTextGlyphs::Draw(
    QPainter& APainter, qreal ALeft, qreal ATop, int AWidth, Qt::Alignment AAlign) const
{
    if (!fontFacts_ || glyphs_.isEmpty())
        return;
    // A text layout's alignment of a line, in 1/64 pixel (halves truncated).
    qint64 x = 0;
    if (AAlign & Qt::AlignRight)
        x = qint64(AWidth) * 64 - width_;
    else if (AAlign & Qt::AlignHCenter)
        x = (qint64(AWidth) * 64 - width_) / 2;
    QList<QPointF> positions;
    positions.reserve(glyphs_.size());
    qint64 at = 0;
    for (const qint64 advance : advances_) {
        positions.append(QPointF(at / 64.0, 0));
        at += advance;
    }
    QGlyphRun run;
    run.setRawFont(fontFacts_->raw);
    run.setGlyphIndexes(glyphs_);
    run.setPositions(positions);
    APainter.drawGlyphRun(QPointF(ALeft + x / 64.0, ATop + fontFacts_->ascent), run);
}

int TPlainTextGlyphs::PlainWidth(const QFont& AFont, const QString& AText)
{
    if (AText.isEmpty())
        return 0;
    TPlainTextGlyphs glyphs;
    return glyphs.Shape(AFont, AText) ? glyphs.Width() : -1;
}

}  // namespace tb
