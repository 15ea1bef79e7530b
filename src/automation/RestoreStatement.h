#pragma once
// Clean-up and repair of one script statement before it is executed.
// Functions of text only; any thread.

#include "automation/BackupTypes.h"

#include <QtCore/QString>

namespace tb {

// The statement without its line comments (# and --) and surrounding
// blanks; quote-aware, so a string literal spanning lines that begin with
// "--" or "#" stays whole. Empty when nothing but blanks and comments remain.
QString stripStatementComments(const QString& statement);

// CREATE [OR REPLACE] [TEMPORARY] TABLE ...
bool isCreateTableStatement(const QString& statement);

// SET ... and USE ...: session state that a new connection must get again.
bool isSessionStatement(const QString& statement);

// USE db: switches the session to another database.
bool isUseStatement(const QString& statement);

// The error says the server lacks the table's engine, character set or
// collation: the table may be created with the server's defaults instead.
bool isCreateOptionsError(const TSqlError& error);

// The CREATE TABLE cut after its column list: no engine, character set or
// collation options. Empty when the column list cannot be found.
QString withoutTableOptions(const QString& statement);

}  // namespace tb
