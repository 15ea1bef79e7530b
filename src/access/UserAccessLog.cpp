/*
 * Keeps the access events as rows of one type in the `error_log` table. Writing, reading and
 * clearing start with Unusable, which asks the database whether the table is there and has the
 * needed columns. They differ in what follows a "no": Write reports it to the main log and returns
 * false, Read and Clear throw the text. Rows of other types stay out of sight and untouched, since
 * the SELECT and the DELETE both filter by type.
 */
#include "access/UserAccessLog.h"

#include "db/MyQuery.h"
#include "db/TbConnection.h"
#include "foundation/Exception.h"
#include "foundation/Log.h"
#include "foundation/LogFacade.h"
#include "platform/dataset/DataField.h"

#include <QtCore/QStringList>
#include <QtCore/QUuid>

namespace tb {

namespace {

// IF NOT EXISTS leaves a table of that name alone even when its columns differ, so a successful
// CREATE does not prove that the log can be used; that is for Unusable to say. The widths 64, 255
// and 255 come back as the cuts in Write and must change together with them.
const QString kAccessLogCreate = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS `error_log` (id int(11) NOT NULL auto_increment, Session_Id "
    "varchar(64) NOT NULL default '', User_Name varchar(64) NOT NULL default '', Store_Name "
    "varchar(255) NOT NULL default '', ErrorType int(11) NOT NULL default 0, Date_Added datetime "
    "NOT NULL, MethodName varchar(255) NOT NULL default '', ErrorMessage text, PRIMARY KEY (id), "
    "KEY ErrorType (ErrorType)) DEFAULT CHARSET=utf8");
// The log's query, one line each as the window shows the log.
const QString kAccessLogSelect = QStringLiteral(
    "Select\n id,\n Session_Id,\n User_Name,\n Store_Name,\n ErrorType,\n Date_Added,\n "
    "MethodName,\n ErrorMessage\nFrom error_log\nWhere (ErrorType = 12)\nOrder By ID");
// The columns that Unusable demands. They are those of the CREATE and of the SELECT, so a column
// added to one of these texts belongs in all three.
const QStringList kAccessLogColumns = {QStringLiteral("id"), QStringLiteral("Session_Id"),
    QStringLiteral("User_Name"), QStringLiteral("Store_Name"), QStringLiteral("ErrorType"),
    QStringLiteral("Date_Added"), QStringLiteral("MethodName"), QStringLiteral("ErrorMessage")};

// The program's own bookkeeping: not captured for the bridge.
std::unique_ptr<TMyQuery> AccessLogQuery(TTbConnection& AConnection, const QString& ASql)
{
    return AConnection.CreateNewQuery(ASql, true);
}

}  // namespace

TUserAccessLog::TUserAccessLog(TTbConnection& AConnection) : connection_(AConnection) { }

// A local static is made on the first call and then kept, so the id is shared by all the objects
// of this class in the process. Without braces it has 36 characters and fits the 64 of Session_Id.
QString TUserAccessLog::SessionId()
{
    static const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    return id;
}

void TUserAccessLog::CreateTable()
{
    AccessLogQuery(connection_, kAccessLogCreate)->ExecSQL();
}

// Asks in two steps, table first, because SHOW COLUMNS on a missing table would be an error and
// not an answer. The state is not kept: each call asks anew, so a table made or dropped meanwhile
// is noticed.
QString TUserAccessLog::Unusable()
{
    // In a LIKE pattern a bare underscore stands for any one character, which would let a table
    // `errorXlog` pass. The backslash makes it literal; it is doubled for the C++ string.
    auto show = AccessLogQuery(connection_, QStringLiteral("SHOW TABLES LIKE 'error\\_log'"));
    show->Open();
    if (show->DataSet().isEmpty())
        return QStringLiteral("The access log cannot be read: the table `error_log` does not "
                              "exist in the shop database.");
    auto columns = AccessLogQuery(connection_, QStringLiteral("SHOW COLUMNS FROM `error_log`"));
    columns->Open();
    // The first field of each SHOW COLUMNS row is the column's name. Both sides are compared in
    // lower case, as MySQL does not tell column names apart by case.
    QStringList present;
    for (TDataSet& rows = columns->DataSet(); !rows.eof(); rows.next())
        present << rows.field(0).asString().toLower();
    // Only missing columns matter, further ones are accepted. A table without Session_Id and
    // Store_Name gives "Session_Id, Store_Name missing", in the order of the list above.
    QStringList missing;
    for (const QString& column : kAccessLogColumns) {
        if (!present.contains(column.toLower()))
            missing << column;
    }
    if (missing.isEmpty())
        return {};
    return QStringLiteral("The access log cannot be read: the table `error_log` of the shop "
                          "database has other columns (%1 missing). It is left as it is.")
        .arg(missing.join(QStringLiteral(", ")));
}

// The check stands inside the try as well, since it runs queries itself and a lost connection
// would make it throw.
bool TUserAccessLog::Write(const QString& AUserName, const QString& AStoreName,
    const QString& AMethodName, const QString& AEvent)
{
    try {
        const QString why = Unusable();
        if (!why.isEmpty()) {
            WriteLog(why, QStringLiteral("TUserAccessLog.Write()"));
            return false;
        }
        // NOW() takes the time from the database server, so the events of several workstations are
        // dated by one clock. The id is left to auto_increment and gives the order in which Read
        // returns them.
        auto insert = AccessLogQuery(connection_,
            QStringLiteral("INSERT INTO `error_log` (Session_Id, User_Name, Store_Name, ErrorType, "
                           "Date_Added, MethodName, ErrorMessage) VALUES (:session_id, "
                           ":user_name, :store_name, :error_type, NOW(), :method_name, "
                           ":error_message)"));
        insert->SetParamByName(QStringLiteral("session_id"), SessionId());
        // Cut to the column's width, since a longer value would be refused or cut by the server,
        // depending on its mode. A method name of 300 characters keeps its first 255. The event's
        // own text goes into a text column and is passed whole.
        insert->SetParamByName(QStringLiteral("user_name"), AUserName.left(64));
        insert->SetParamByName(QStringLiteral("store_name"), AStoreName.left(255));
        insert->SetParamByName(QStringLiteral("error_type"), kAccessLogErrorType);
        insert->SetParamByName(QStringLiteral("method_name"), AMethodName.left(255));
        insert->SetParamByName(QStringLiteral("error_message"), AEvent);
        insert->ExecSQL();
        return true;
    } catch (const std::exception& E) {
        // Ends here on purpose: a login or an account change that has already happened must not
        // fail because its log line did.
        LogException(E, QStringLiteral("TUserAccessLog.Write()"));
        return false;
    }
}

std::vector<TAccessLogRow> TUserAccessLog::Read()
{
    const QString why = Unusable();
    if (!why.isEmpty())
        throw Exception(why);
    // The query's text holds the type as the literal 12, while Write and Clear use
    // kAccessLogErrorType; a new value has to go into both. The type is not copied to the rows, as
    // all of them have the same one.
    auto query = AccessLogQuery(connection_, kAccessLogSelect);
    query->Open();
    std::vector<TAccessLogRow> rows;
    for (TDataSet& data = query->DataSet(); !data.eof(); data.next()) {
        TAccessLogRow row;
        row.Id = data.fieldByName(u"id").asInteger();
        row.SessionId = data.fieldByName(u"Session_Id").asString();
        row.UserName = data.fieldByName(u"User_Name").asString();
        row.StoreName = data.fieldByName(u"Store_Name").asString();
        row.DateAdded = data.fieldByName(u"Date_Added").asDateTime();
        row.MethodName = data.fieldByName(u"MethodName").asString();
        row.ErrorMessage = data.fieldByName(u"ErrorMessage").asString();
        rows.push_back(std::move(row));
    }
    return rows;
}

// The type in the WHERE clause is what protects the table's other rows. The result is the number
// that ExecSQL returns for the DELETE.
qint64 TUserAccessLog::Clear()
{
    const QString why = Unusable();
    if (!why.isEmpty())
        throw Exception(why);
    auto remove = AccessLogQuery(
        connection_, QStringLiteral("DELETE FROM `error_log` WHERE ErrorType = :error_type"));
    remove->SetParamByName(QStringLiteral("error_type"), kAccessLogErrorType);
    return remove->ExecSQL();
}

}  // namespace tb
