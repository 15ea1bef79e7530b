/*
 * Sends a script through the reader and splitter a restore uses, but counts the statements instead
 * of running them. Each block is tested for bad bytes and NUL before it is split, and finishing
 * the splitter tells whether a statement stayed open. The first fault met ends the check.
 */
#include "automation/ScriptPrecheck.h"

#include "automation/RestoreSplitter.h"
#include "automation/RestoreStatement.h"
#include "automation/ScriptBlockReader.h"
#include "automation/ScriptEndMarker.h"

namespace tb {

QString precheckScript(QIODevice* device, TFileCharset charset, bool checkEndMarker)
{
    // Looked up first because it moves the device, which the reader then sets back to the start.
    // The answer is reported last, so a script cut inside a statement gets the more exact message
    // with its line.
    const bool marked = !checkEndMarker || scriptHasEndMarker(device, charset);
    TScriptBlockReader reader(device, charset);
    if (!reader.isValid())
        return QStringLiteral("The script's encoding cannot be read");
    TRestoreSplitter splitter;
    qint64 statements = 0;
    QStringList found;
    const auto count = [&] {
        for (const QString& s : std::as_const(found)) {
            // A piece that holds only comments does not count, so a script of nothing but comments
            // has nothing to restore.
            if (!stripStatementComments(s).isEmpty())
                ++statements;
        }
        found.clear();
    };
    for (;;) {
        qint64 begin = 0, end = 0;
        const QString text = reader.next(&begin, &end);
        if (text.isEmpty())
            break;
        if (reader.hadDecodeError())
            return QStringLiteral("The script is not valid %1 text (between bytes %2 and %3)")
                .arg(reader.isUtf16() ? QStringLiteral("UTF-16") : QStringLiteral("UTF-8"))
                .arg(begin)
                .arg(end);
        if (text.contains(QChar(0)))
            return QStringLiteral("The script holds NUL bytes (between bytes %1 and %2)")
                .arg(begin)
                .arg(end);
        splitter.feed(text, found);
        count();
    }
    bool unclosed = false;
    QList<qsizetype> lines;
    splitter.finish(found, &lines, &unclosed);
    if (unclosed)
        return QStringLiteral("The script ends inside a statement (from line %1): it was cut short")
            .arg(lines.value(0));
    count();
    device->seek(0);
    if (statements == 0)
        return QStringLiteral("Nothing to restore: the script holds no statement");
    if (!marked)
        return QStringLiteral("The script has no end marker: it may be incomplete");
    return {};
}

}  // namespace tb
