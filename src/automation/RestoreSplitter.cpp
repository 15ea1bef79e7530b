/*
 * Wraps the platform's script splitter so that a caller can feed text in pieces and take the
 * statements each piece completes. One call of finish after the last piece hands over the rest
 * that no delimiter closed.
 */
#include "automation/RestoreSplitter.h"

#include "platform/sql/SqlScriptSplitter.h"

namespace tb {

struct TRestoreSplitter::TImpl {
    TSqlScriptSplitter splitter;
};

TRestoreSplitter::TRestoreSplitter() : d_(std::make_unique<TImpl>()) { }

TRestoreSplitter::~TRestoreSplitter() = default;

void TRestoreSplitter::feed(QStringView text, QStringList& statements, QList<qsizetype>* lines)
{
    d_->splitter.feed(text);
    TSqlStatement statement;
    while (d_->splitter.next(statement)) {
        statements << statement.text;
        if (lines)
            *lines << statement.line;
    }
}

bool TRestoreSplitter::holdsText() const
{
    return !d_->splitter.rest().trimmed().isEmpty();
}

void TRestoreSplitter::finish(QStringList& statements, QList<qsizetype>* lines, bool* unclosed)
{
    d_->splitter.finish();
    TSqlStatement statement;
    if (unclosed)
        *unclosed = false;
    while (d_->splitter.next(statement)) {
        if (unclosed && statement.unclosed)
            *unclosed = true;
        // A blank rest, such as the line break after the last delimiter, is no statement, but its
        // unclosed flag has been taken above.
        if (!statement.text.trimmed().isEmpty()) {
            statements << statement.text;
            if (lines)
                *lines << statement.line;
        }
    }
    // A new splitter drops the state of the old one, so the next feed begins a new script.
    d_ = std::make_unique<TImpl>();
}

}  // namespace tb
