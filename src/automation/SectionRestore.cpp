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

#include <memory>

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
    // The lanes begin as soon as two table parts are found (the first one
    // is then whole): the scan of the rest goes on beside them, handing
    // each part over once its end is known.
    TScriptSectionScanner scanner(start);
    std::unique_ptr<TRestoreLanes> lanes;
    qsizetype handedOver = 0;
    TProgressTicker ticker(progress_);
    QByteArray buffer;
    for (bool last = false; !last && !scanner.done();) {
        const QByteArray chunk = file.read(kScanChunk);
        last = chunk.isEmpty() || file.atEnd();
        buffer += chunk;
        buffer.remove(0, scanner.feed(QByteArrayView(buffer), last));
        const TScriptSections& sections = scanner.result();
        // Every part but the last one found is whole; at the scan's end all.
        const qsizetype whole =
            last || scanner.done() ? sections.tables.size() : sections.tables.size() - 1;
        if (!lanes) {
            if (sections.tables.size() < 2 || whole < 1)
                continue;
            lanes = startLanes(file.fileName(), start, sections, handled);
            if (!lanes)
                return false;  // nothing ran yet, unless *handled says so
        }
        if (whole > handedOver) {
            lanes->add(sections.tables.mid(handedOver, whole - handedOver));
            handedOver = whole;
        }
        if (ticker.due() && !followLanes(*lanes, ticker, sections.preludeEnd, size))
            return false;
        if (lanes->failure())
            break;  // every lane stops: the rest of the scan is of no use
    }
    if (!lanes)
        return false;  // fewer than two tables: nothing to do at once
    lanes->close();
    return runSections(*lanes, file, size, scanner.result());
}

std::unique_ptr<TRestoreLanes> TCustomBackupRestorer::startLanes(
    const QString& path, qint64 start, const TScriptSections& sections, bool* handled)
{
    QFile file(path);
    if (sections.preludeEnd - start > kMaxSequentialPart || !file.open(QIODevice::ReadOnly)
        || !file.seek(start))
        return {};
    // The prelude only sets the session up (each lane's session gets the
    // same), so the lanes may begin at once.
    const QByteArray prelude = file.read(sections.preludeEnd - start);
    if (prelude.size() != sections.preludeEnd - start || !QByteArrayView(prelude).isValidUtf8())
        return {};
    QStringList session;
    for (const QString& statement : TSqlScriptSplitter::split(QString::fromUtf8(prelude))) {
        const QString plain = stripStatementComments(statement);
        if (plain.isEmpty())
            continue;
        if (!isSessionStatement(plain) || isUseStatement(plain))
            return {};
        session << plain;
    }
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
    auto lanes = std::make_unique<TRestoreLanes>(connection_, setup, kRestoreLanes);
    QString why;
    if (!lanes->start(&why)) {
        // Nothing ran yet: the one-connection road takes the whole script.
        backupLogWarning(QStringLiteral("The tables are restored one by one: ") + why, kSectionTag);
        return {};
    }
    *handled = true;
    if (progress_) {
        progress_->start(QStringLiteral("Executing restore script statements"), file.size());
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
        lanes->stop();
        return {};
    }
    return lanes;
}

bool TCustomBackupRestorer::followLanes(
    TRestoreLanes& lanes, TProgressTicker& ticker, qint64 preludeEnd, qint64 size)
{
    const qint64 position = std::min(size, preludeEnd + lanes.bytesDone());
    progress_->setPosition(position);
    progress_->setDetail(QStringLiteral("%1 bytes out of %2 bytes").arg(position).arg(size));
    if (!ticker.tick())
        return true;
    lanes.stop();
    statementsRun_ += lanes.statementsRun();
    setCancelled();
    return false;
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

bool TCustomBackupRestorer::runSections(
    TRestoreLanes& lanes, QFile& file, qint64 size, const TScriptSections& sections)
{
    TProgressTicker ticker(progress_);
    while (!lanes.wait(100)) {
        if (ticker.due() && !followLanes(lanes, ticker, sections.preludeEnd, size))
            return false;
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
    // The tail (views and whatever else must come after every table) runs
    // here, in pieces that end at a line's end.
    statementNumber_ = sections.tailStatement - 1;
    if (!file.seek(sections.tailBegin)) {
        AddErrorMsg(QStringLiteral("Cannot read the script: ") + file.errorString());
        return false;
    }
    QByteArray piece;
    for (qint64 left = size - sections.tailBegin; left > 0 || !piece.isEmpty();) {
        const QByteArray chunk = left > 0 ? file.read(std::min(left, kScanChunk)) : QByteArray();
        if (left > 0 && chunk.isEmpty()) {
            AddErrorMsg(QStringLiteral("Cannot read the script: ") + file.errorString());
            return false;
        }
        left -= chunk.size();
        piece += chunk;
        const qsizetype cut = left > 0 ? piece.lastIndexOf('\n') + 1 : piece.size();
        if (cut <= 0)
            continue;  // a line longer than a piece: more of it first
        if (!runText(QByteArrayView(piece).first(cut), sections.tailLine))
            return false;
        piece.remove(0, cut);
        if (progress_)
            progress_->setPosition(size - left - piece.size());
    }
    if (progress_)
        progress_->setPosition(size);
    if (result_ == broNone)
        result_ = broSuccessful;
    return true;
}

}  // namespace tb
