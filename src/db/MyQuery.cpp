/*
 * Turns SQL text with :name parameters and &name macros into a final statement and runs it on a
 * borrowed connection. SetSQL finds the placeholders and forgets earlier values, so values are set
 * after it; Open and ExecSQL then build the text through FinalSQL. Changing the text or
 * connection, or running again, first closes the open data set.
 */
#include "db/MyQuery.h"

#include "db/ConnectionLiteralRenderer.h"
#include "db/SqlText.h"
#include "platform/mysql/MySqlConnection.h"
#include "platform/mysql/MySqlDataSet.h"
#include "platform/sql/SqlScriptSplitter.h"
#include "platform/sql/SqlTokenizer.h"

#include <algorithm>

namespace tb {

TMyQuery::TMyQuery(TMySqlConnection* AConnection) : FConnection(AConnection) { }

TMyQuery::~TMyQuery() = default;

void TMyQuery::SetConnection(TMySqlConnection* AConnection)
{
    Close();
    FConnection = AConnection;
}

void TMyQuery::SetSQL(const QString& AText)
{
    Close();
    FSQL = AText;
    FParams.clear();
    FMacros.clear();
    const QList<TSqlToken> tokens = TSqlTokenizer::tokenize(FSQL, false);
    for (qsizetype i = 0; i + 1 < tokens.size(); ++i) {
        const TSqlToken& t = tokens[i];
        const TSqlToken& name = tokens[i + 1];
        // A placeholder needs its name directly behind the sign: ": id" with a space stays plain
        // text.
        if (name.kind != TSqlTokenKind::Word || name.position != t.position + 1)
            continue;
        // In "a::b" the second colon touches the first, so b is not taken for a parameter.
        const bool afterColon =
            i > 0 && tokens[i - 1].isSymbol(':') && tokens[i - 1].position + 1 == t.position;
        TPlace place;
        place.name = name.text.toString();
        place.position = t.position;
        place.length = name.text.size() + 1;
        if (t.isSymbol(':') && !afterColon)
            FParams.append(place);
        else if (t.isSymbol('&'))
            FMacros.append(place);
        else
            continue;
        ++i;
    }
}

// The index counts occurrences in text order, so a name used twice has two entries; it must lie
// within the list SetSQL built.
void TMyQuery::SetParamValue(int AIndex, const QVariant& AValue)
{
    TPlace& p = FParams[AIndex];
    p.value = AValue;
    p.assigned = true;
}

void TMyQuery::SetParamByName(const QString& AName, const QVariant& AValue)
{
    const QString name = AName.trimmed();
    for (TPlace& p : FParams) {
        if (p.name.compare(name, Qt::CaseInsensitive) == 0) {
            p.value = AValue;
            p.assigned = true;
        }
    }
}

void TMyQuery::SetMacroValue(int AIndex, const QString& AValue)
{
    TPlace& m = FMacros[AIndex];
    // Macro text goes into the statement unquoted, hence the check here. Without a connection,
    // backslash escapes are assumed to be on.
    m.value = CheckSqlFragment(AValue, !FConnection || SessionHasBackslashEscapes(*FConnection));
    m.assigned = true;
}

QString TMyQuery::FinalSQL() const
{
    if (FParams.isEmpty() && FMacros.isEmpty())
        return FSQL;
    QList<const TPlace*> places;
    for (const TPlace& p : FParams)
        places.append(&p);
    for (const TPlace& m : FMacros) {
        // An unassigned macro is left out, so its "&name" stays in the text as written.
        if (m.assigned)
            places.append(&m);
    }
    // The loop below only moves forward through the text, so both lists must be merged by
    // position.
    std::sort(places.begin(), places.end(),
        [](const TPlace* a, const TPlace* b) { return a->position < b->position; });

    std::unique_ptr<ISqlLiteralRenderer> connectionRenderer;
    if (FConnection && FConnection->isConnected())
        connectionRenderer = std::make_unique<TConnectionLiteralRenderer>(*FConnection);
    const ISqlLiteralRenderer& renderer = connectionRenderer
        ? static_cast<const ISqlLiteralRenderer&>(*connectionRenderer)
        : TStandardLiteralRenderer::Instance();

    QString out;
    out.reserve(FSQL.size() + 16 * places.size());
    qsizetype at = 0;
    for (const TPlace* p : places) {
        out += QStringView(FSQL).mid(at, p->position - at);
        const bool isMacro = FSQL.at(p->position) == QLatin1Char('&');
        out += isMacro ? p->value.toString() : renderer.Literal(p->value);
        // Skips the sign and name: in "WHERE id=:id" the place starts at 9 with length 3, so
        // copying resumes at 12.
        at = p->position + p->length;
    }
    out += QStringView(FSQL).mid(at);
    return out;
}

TMySqlConnection& TMyQuery::RequireConnection() const
{
    if (!FConnection)
        throw TDataSetError(QStringLiteral("The query has no connection"));
    return *FConnection;
}

void TMyQuery::Open()
{
    Close();
    TMySqlConnection& c = RequireConnection();
    FDataSet = openMySqlDataSet(c, FinalSQL(), this);
    FRowsAffected = c.affectedRows();
    FInsertId = c.lastInsertId();
}

void TMyQuery::Close()
{
    FDataSet.reset();
}

TDataSet& TMyQuery::DataSet() const
{
    if (!FDataSet)
        throw TDataSetError(QStringLiteral("The query is not open"));
    return *FDataSet;
}

qint64 TMyQuery::ExecSQL()
{
    Close();
    TMySqlConnection& c = RequireConnection();
    const QString text = FinalSQL();
    // Splitting comes after substitution, so a macro that brings in further statements also takes
    // the script path.
    if (TSqlScriptSplitter::split(text).size() > 1)
        FRowsAffected = c.executeScript(text, this).affectedRows;
    else
        FRowsAffected = c.execute(text, this);
    FInsertId = c.lastInsertId();
    return FRowsAffected;
}

}  // namespace tb
