#include "platform/xlsxwriter/XlsxWriter.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QUuid>

#include <xlsxwriter.h>

#include <cstdio>

namespace tb {

TXlsxWriter::TXlsxWriter(const QString& fileName, const QString& sheetName) : fileName_(fileName)
{
    const QFileInfo target(fileName);
    partName_ = target.absolutePath() + QLatin1Char('/') + QLatin1Char('.') + target.fileName()
        + QLatin1Char('.') + QUuid::createUuid().toString(QUuid::Id128).left(8)
        + QStringLiteral(".part");
    lxw_workbook_options options = {};
    options.constant_memory = LXW_TRUE;
    const QByteArray tmp = QDir::tempPath().toLocal8Bit();
    options.tmpdir = const_cast<char*>(tmp.constData());
    const QByteArray path = QFile::encodeName(partName_);
    workbook_ = workbook_new_opt(path.constData(), &options);
    if (!workbook_)
        throw EXlsxWriterError(QStringLiteral("Cannot create file \"%1\"").arg(fileName));
    addSheet(sheetName);
    bold_ = workbook_add_format(workbook_);
    format_set_bold(bold_);
    date_ = workbook_add_format(workbook_);
    format_set_num_format(date_, "yyyy-mm-dd");
}

void TXlsxWriter::addSheet(const QString& sheetName)
{
    // Sheet names may not hold []:*?/\ and are at most 31 characters long.
    QString name = sheetName;
    for (const QChar bad : QStringView(u"[]:*?/\\"))
        name.replace(bad, QLatin1Char('_'));
    name = name.trimmed().left(31);
    if (name.isEmpty() && !sheet_)
        name = QStringLiteral("Sheet1");
    const QByteArray sheet = name.toUtf8();
    lxw_worksheet* added =
        workbook_add_worksheet(workbook_, name.isEmpty() ? nullptr : sheet.constData());
    if (!added)
        added = workbook_add_worksheet(workbook_, nullptr);
    if (!added)
        throw EXlsxWriterError(
            QStringLiteral("Cannot add sheet \"%1\" to \"%2\"").arg(sheetName, fileName_));
    sheet_ = added;
}

TXlsxWriter::~TXlsxWriter()
{
    if (workbook_) {
        // Closing writes the part file, which is then dropped.
        workbook_close(workbook_);
        QFile::remove(partName_);
    }
}

void TXlsxWriter::check(int error, const char* what) const
{
    if (error != LXW_NO_ERROR)
        throw EXlsxWriterError(
            QStringLiteral("%1 of \"%2\": %3")
                .arg(QString::fromLatin1(what), fileName_,
                    QString::fromUtf8(lxw_strerror(static_cast<lxw_error>(error)))));
}

void TXlsxWriter::writeString(int row, int column, const QString& text, bool bold)
{
    if (text.isEmpty())
        return;
    // A cell holds at most 32767 characters.
    const QByteArray bytes = text.left(32767).toUtf8();
    check(worksheet_write_string(sheet_, static_cast<lxw_row_t>(row),
              static_cast<lxw_col_t>(column), bytes.constData(), bold ? bold_ : nullptr),
        "Writing a cell");
}

void TXlsxWriter::writeNumber(int row, int column, double value)
{
    check(worksheet_write_number(
              sheet_, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(column), value, nullptr),
        "Writing a cell");
}

void TXlsxWriter::writeDate(int row, int column, const QDate& date)
{
    lxw_datetime value = {date.year(), date.month(), date.day(), 0, 0, 0.0};
    check(worksheet_write_datetime(
              sheet_, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(column), &value, date_),
        "Writing a cell");
}

void TXlsxWriter::setColumnWidth(int column, double characters)
{
    check(worksheet_set_column(sheet_, static_cast<lxw_col_t>(column),
              static_cast<lxw_col_t>(column), characters, nullptr),
        "Setting a column width");
}

void TXlsxWriter::commit()
{
    if (!workbook_)
        return;
    const lxw_error error = workbook_close(workbook_);
    workbook_ = nullptr;
    if (error != LXW_NO_ERROR) {
        QFile::remove(partName_);
        check(error, "Writing the workbook");
    }
    // rename() replaces the target in one step.
    if (std::rename(
            QFile::encodeName(partName_).constData(), QFile::encodeName(fileName_).constData())
        != 0) {
        QFile::remove(partName_);
        throw EXlsxWriterError(QStringLiteral("Cannot write file \"%1\"").arg(fileName_));
    }
}

}  // namespace tb
