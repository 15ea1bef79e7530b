// The fast road of a restore into the scratch database: a script file whose
// tables stand in independent sections (our backups) has them restored at
// once on several connections. The prelude (session set-up) runs first on
// the engine's connection, the tail (views) after every table. Any script
// that does not fit, and every restore in place, takes the one-connection
// road of ScriptRestore.cpp.

#include "automation/BackupLog.h"
#include "automation/CustomBackupRestorer.h"
#include "automation/ProgressTicker.h"
#include "automation/RestoreLanes.h"
#include "automation/RestoreSplitter.h"
#include "automation/RestoreStatement.h"
#include "automation/ScriptSections.h"

#include "platform/sql/SqlScriptSplitter.h"

#include <QtCore/QFile>

namespace tb {

namespace {

// Connections that restore tables at once.
constexpr int kRestoreLanes = 4;
// The prelude and the tail are read whole; past this they are not ours.
constexpr qint64 kMaxSequentialPart = 16 << 20;
// The scan of the sections reads the script in pieces of this size.
constexpr qint64 kScanChunk = 4 << 20;

const QString kSectionTag = QStringLiteral("TCustomBackupRestorer.RestoreScriptFromFile()");

}  // namespace

bool TCustomBackupRestorer::restoreInSections(QIODevice* stream, bool* handled)
{
    *handled = false;
    auto* given = qobject_cast<QFile*>(stream);
    const TFileCharset charset = restoreSettings_.FileCharset;
    if (clearMode_ != TClearMode::Scratch || engineHandler_ || !given || given->fileName().isEmpty()
        || (charset != fcsAuto && charset != fcsUtf8 && charset != fcsAnsi)
        || (splitter_ && splitter_->holdsText()))
        return false;
    // A reader of its own: the caller's device stays where it is.
    QFile file(given->fileName());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    const QByteArray head = file.read(3);
    if (head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF"))
        return false;
    const qint64 start = head == "\xEF\xBB\xBF" ? 3 : 0;
    if (!file.seek(start))
        return false;
    TScriptSectionScanner scanner(start);
    QByteArray buffer;
    for (;;) {
        const QByteArray chunk = file.read(kScanChunk);
        const bool last = chunk.isEmpty() || file.atEnd();
        buffer += chunk;
        buffer.remove(0, scanner.feed(QByteArrayView(buffer), last));
        if (last || scanner.done())
            break;
    }
    const TScriptSections& sections = scanner.result();
    if (sections.tables.size() < 2 || sections.preludeEnd - start > kMaxSequentialPart
        || size - sections.tailBegin > kMaxSequentialPart)
        return false;
    // The prelude only sets the session up (each lane's session gets the
    // same), so the lanes may begin at once.
    QByteArray prelude, tail;
    if (!file.seek(start)
        || (prelude = file.read(sections.preludeEnd - start)).size() != sections.preludeEnd - start
        || !file.seek(sections.tailBegin)
        || (tail = file.read(size - sections.tailBegin)).size() != size - sections.tailBegin
        || !QByteArrayView(prelude).isValidUtf8())
        return false;
    QStringList session;
    for (const QString& statement : TSqlScriptSplitter::split(QString::fromUtf8(prelude))) {
        const QString plain = stripStatementComments(statement);
        if (plain.isEmpty())
            continue;
        if (!isSessionStatement(plain) || isUseStatement(plain))
            return false;
        session << plain;
    }
    return runSections(file.fileName(), size, prelude, tail, sections, session, handled);
}

bool TCustomBackupRestorer::runText(QByteArrayView bytes, qint64 firstLine)
{
    if (!bytes.isValidUtf8()) {
        AddErrorMsg(
            QStringLiteral("The script is not valid UTF-8 text (from line %1)").arg(firstLine));
        return false;
    }
    QStringList statements;
    QList<qsizetype> lines;
    splitter_->feed(QString::fromUtf8(bytes), statements, &lines);
    for (qsizetype i = 0; i < statements.size(); ++i) {
        if (!runStatement(statements[i], firstLine + lines.value(i) - 1))
            return false;
    }
    return true;
}

bool TCustomBackupRestorer::runSections(const QString& path, qint64 size, const QByteArray& prelude,
    const QByteArray& tail, const TScriptSections& sections, const QStringList& session,
    bool* handled)
{
    // Each lane's session gets what the prelude sets: the script's own
    // settings, besides the set-up of every restore.
    TRestoreLaneSetup setup;
    setup.scriptPath = path;
    setup.forceMyIsam = restoreSettings_.ForceChangeEngineToMyIsam;
    for (const QString& line : GetConnectionSetupSQL().split(QStringLiteral("\r\n"))) {
        if (!line.trimmed().isEmpty())
            setup.sessionStatements << line;
    }
    setup.sessionStatements << QStringLiteral("SET UNIQUE_CHECKS=0") << session;
    TRestoreLanes lanes(connection_, setup, sections.tables, kRestoreLanes);
    QString why;
    if (!lanes.start(&why)) {
        // Nothing ran yet: the one-connection road takes the whole script.
        backupLogWarning(QStringLiteral("The tables are restored one by one: ") + why, kSectionTag);
        return false;
    }
    *handled = true;
    if (progress_) {
        progress_->start(QStringLiteral("Executing restore script statements"), size);
        progress_->setPosition(0);
    }
    bool preludeRan = runText(QByteArrayView(prelude), 1);
    QStringList rest;
    splitter_->finish(rest);
    for (const QString& statement : std::as_const(rest)) {
        if (preludeRan)
            preludeRan = runStatement(statement, sections.tables.first().line);
    }
    if (!preludeRan) {
        lanes.stop();
        return false;
    }
    TProgressTicker ticker(progress_);
    while (!lanes.wait(100)) {
        if (!ticker.due())
            continue;
        const qint64 position = std::min(size, sections.preludeEnd + lanes.bytesDone());
        progress_->setPosition(position);
        progress_->setDetail(QStringLiteral("%1 bytes out of %2 bytes").arg(position).arg(size));
        if (ticker.tick()) {
            lanes.stop();
            statementsRun_ += lanes.statementsRun();
            setCancelled();
            return false;
        }
    }
    lanes.stop();
    statementsRun_ += lanes.statementsRun();
    if (const std::optional<TRestoreLaneFailure> f = lanes.failure()) {
        statementNumber_ = f->statement;
        lastError_ = f->message;
        stopAt(f->line, f->statementText, f->message);
        return false;
    }
    if (progress_)
        progress_->setPosition(std::min(size, sections.preludeEnd + lanes.bytesDone()));
    statementNumber_ = sections.tailStatement - 1;
    if (!runText(QByteArrayView(tail), sections.tailLine))
        return false;
    if (progress_)
        progress_->setPosition(size);
    if (result_ == broNone)
        result_ = broSuccessful;
    return true;
}

}  // namespace tb
