#include "automation/RestoreSplitter.h"

#include "platform/sql/SqlScriptSplitter.h"

namespace tb {

struct TRestoreSplitter::TImpl {
    TSqlScriptSplitter splitter;
};

TRestoreSplitter::TRestoreSplitter() : d_(std::make_unique<TImpl>()) { }

TRestoreSplitter::~TRestoreSplitter() = default;

void TRestoreSplitter::feed(QStringView text, QStringList& statements)
{
    d_->splitter.feed(text);
    TSqlStatement statement;
    while (d_->splitter.next(statement))
        statements << statement.text;
}

void TRestoreSplitter::finish(QStringList& statements)
{
    d_->splitter.finish();
    TSqlStatement statement;
    while (d_->splitter.next(statement)) {
        if (!statement.text.trimmed().isEmpty())
            statements << statement.text;
    }
    d_ = std::make_unique<TImpl>();
}

}  // namespace tb
