#pragma once
// Helpers of the report tests: small in-memory data sets, templates built in
// code, and the text and page sizes of a PDF as poppler reads them.
// GUI thread.

#include "platform/dataset/MemDataSet.h"
#include "sqltools/ReportTemplate.h"

#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QSizeF>
#include <QtCore/QStringList>
#include <gtest/gtest.h>

#include <memory>

namespace tb::test {

// A table with those columns (every value text unless given as a number)
// and rows.
inline std::unique_ptr<TMemDataSet> ReportTable(
    const QList<TDataFieldDef>& fields, const QList<QVariantList>& rows)
{
    auto table = std::make_unique<TMemDataSet>();
    for (const auto& f : fields)
        table->addFieldDef(f);
    table->open();
    for (const auto& r : rows)
        table->appendRecord(r);
    table->first();
    return table;
}

inline TReportObject ReportText(const QString& name, const QString& text, QRectF rect)
{
    TReportObject o;
    o.kind = TReportObjectKind::Text;
    o.name = name;
    o.text = text;
    o.rect = rect;
    return o;
}

inline TReportBand ReportBand(TReportBandKind kind, const QString& name, double height,
    const QList<TReportObject>& objects, const QString& dataSet = {})
{
    TReportBand b;
    b.kind = kind;
    b.name = name;
    b.height = height;
    b.objects = objects;
    b.dataSet = dataSet;
    return b;
}

// The text of a PDF in its layout, pages split at the form feed.
inline QStringList PdfPages(const QString& fileName)
{
    QProcess p;
    p.start(
        QStringLiteral("pdftotext"), {QStringLiteral("-layout"), fileName, QStringLiteral("-")});
    EXPECT_TRUE(p.waitForFinished(60000)) << "pdftotext did not finish";
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(u'\f');
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// The size of each page in millimetres.
inline QList<QSizeF> PdfPageSizes(const QString& fileName)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"),
        {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("9999"),
            fileName});
    EXPECT_TRUE(p.waitForFinished(60000)) << "pdfinfo did not finish";
    QList<QSizeF> sizes;
    static const QRegularExpression re(
        QStringLiteral(R"(Page\s+\d+ size:\s+([\d.]+) x ([\d.]+) pts)"));
    auto it = re.globalMatch(QString::fromUtf8(p.readAllStandardOutput()));
    while (it.hasNext()) {
        const auto m = it.next();
        sizes.append(
            QSizeF(m.captured(1).toDouble() * 25.4 / 72, m.captured(2).toDouble() * 25.4 / 72));
    }
    return sizes;
}

}  // namespace tb::test
