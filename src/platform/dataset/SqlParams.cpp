/*
 * Finds marked names in SQL text by walking its tokens, then lists them, replaces them or expands
 * them. The three text functions share one scanner that reports positions in the original text.
 * The replacing ones copy the stretch before a marker and move on past it, so text they put in is
 * not scanned again.
 */
#include "platform/dataset/SqlParams.h"

#include "platform/dataset/DataField.h"
#include "platform/sql/SqlTokenizer.h"

namespace tb {

namespace {

// Calls found(position, length, name) for each "<lead>name" outside strings
// and comments; position and length cover the lead character too.
template <typename Found> void scanMarkers(QStringView sql, QChar lead, Found found)
{
    const QList<TSqlToken> tokens = TSqlTokenizer::tokenize(sql, false);
    for (int i = 0; i + 1 < tokens.size(); ++i) {
        const TSqlToken& t = tokens[i];
        if (t.kind != TSqlTokenKind::Symbol || t.text.front() != lead)
            continue;
        const TSqlToken& n = tokens[i + 1];
        // The word must touch its lead character: ": id" with a blank between is no marker.
        if (n.kind != TSqlTokenKind::Word || n.position != t.position + 1)
            continue;
        if (i > 0 && tokens[i - 1].kind == TSqlTokenKind::Symbol
            && tokens[i - 1].text.front() == lead && tokens[i - 1].position + 1 == t.position)
            continue;  // "::name" or "&&name"
        found(t.position, n.text.size() + 1, n.text.toString());
        ++i;
    }
}

}  // namespace

QStringList sqlParamNames(QStringView sql)
{
    QStringList names;
    scanMarkers(sql, QLatin1Char(':'), [&](qsizetype, qsizetype, const QString& name) {
        // The first spelling stays: ":Id" followed by ":ID" gives "Id".
        if (!names.contains(name, Qt::CaseInsensitive))
            names.append(name);
    });
    return names;
}

QString bindSqlParams(QStringView sql, const std::function<QString(const QString&)>& literal)
{
    QString out;
    qsizetype done = 0;
    scanMarkers(sql, QLatin1Char(':'), [&](qsizetype pos, qsizetype len, const QString& name) {
        // For "a=:id" the marker is at 2 with length 3: "a=" is copied, the literal follows and
        // done becomes 5.
        out += sql.mid(done, pos - done);
        out += literal(name);
        done = pos + len;
    });
    out += sql.mid(done);
    return out;
}

QString expandSqlMacros(QStringView sql, const QList<QPair<QString, QString>>& macros)
{
    if (macros.isEmpty())
        return sql.toString();
    QString out;
    qsizetype done = 0;
    scanMarkers(sql, QLatin1Char('&'), [&](qsizetype pos, qsizetype len, const QString& name) {
        // For an unknown name done does not move, so the marker is copied unchanged with the next
        // stretch.
        for (const auto& m : macros) {
            if (m.first.compare(name, Qt::CaseInsensitive) == 0) {
                out += sql.mid(done, pos - done);
                out += m.second;
                done = pos + len;
                return;
            }
        }
    });
    out += sql.mid(done);
    return out;
}

void TSqlParams::parse(QStringView sql)
{
    // Built aside, because findParam() still searches the old list and returns a pointer into it.
    QList<TSqlParam> next;
    for (const QString& name : sqlParamNames(sql)) {
        TSqlParam p;
        if (TSqlParam* old = findParam(name)) {
            p = *old;
            p.name = name;
        } else {
            p.name = name;
        }
        next.append(p);
    }
    list_ = std::move(next);
}

TSqlParam* TSqlParams::findParam(QStringView name)
{
    for (TSqlParam& p : list_)
        if (p.name.compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

TSqlParam& TSqlParams::paramByName(QStringView name)
{
    if (TSqlParam* p = findParam(name))
        return *p;
    throw TDataSetError(QStringLiteral("Parameter '%1' not found").arg(name));
}

}  // namespace tb
