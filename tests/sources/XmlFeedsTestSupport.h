#pragma once
// Feeds of the XML conversion's tests, made from the products of a loaded
// shop in the four layouts suppliers use, and the CSV text the conversion
// must give for them. Main thread.

#include "sources/XMLtoCSVModel.h"
#include "support/TestServer.h"

#include <QtCore/QFile>
#include <QtCore/QXmlStreamWriter>

#include <gtest/gtest.h>

#include <vector>

namespace tb::xmlfeedtest {

struct TFeedProduct {
    QString product_id;
    QString name;
    QString model;
    QString price;
};

inline const QStringList& FeedFields()
{
    static const QStringList fields{QStringLiteral("product_id"), QStringLiteral("name"),
        QStringLiteral("model"), QStringLiteral("price")};
    return fields;
}

inline std::vector<TFeedProduct> ShopProducts(test::ScratchDatabase& db)
{
    std::vector<TFeedProduct> products;
    for (const QStringList& row : db.connection().rows(
             QStringLiteral("SELECT p.product_id, pd.name, p.model, p.price FROM oc_product p"
                            " JOIN oc_product_description pd ON pd.product_id = p.product_id"
                            " AND pd.language_id = 1 ORDER BY p.product_id")))
        products.push_back({row.at(0), row.at(1), row.at(2), row.at(3)});
    return products;
}

// Mode 0: a child per field; 1: <Param Name="field">value</Param>;
// 2: <Param Name="field" Value="value"/>; 3: the fields as attributes.
inline QByteArray FeedXml(const std::vector<TFeedProduct>& AProducts, int AMode)
{
    QByteArray bytes;
    QXmlStreamWriter w(&bytes);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("products"));
    for (const TFeedProduct& p : AProducts) {
        const QStringList values{p.product_id, p.name, p.model, p.price};
        w.writeStartElement(QStringLiteral("product"));
        for (int i = 0; i < values.size(); ++i) {
            const QString& field = FeedFields().at(i);
            switch (AMode) {
            case 0:
                w.writeTextElement(field, values.at(i));
                break;
            case 1:
                w.writeStartElement(QStringLiteral("Param"));
                w.writeAttribute(QStringLiteral("Name"), field);
                w.writeCharacters(values.at(i));
                w.writeEndElement();
                break;
            case 2:
                w.writeStartElement(QStringLiteral("Param"));
                w.writeAttribute(QStringLiteral("Name"), field);
                w.writeAttribute(QStringLiteral("Value"), values.at(i));
                w.writeEndElement();
                break;
            default:
                w.writeAttribute(field, values.at(i));
                break;
            }
        }
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return bytes;
}

// The caption path of a field's entry below the product in each layout.
inline QString FeedPath(const QString& AField, int AMode)
{
    return AMode == 1 || AMode == 2 ? QStringLiteral("Param.") + AField : AField;
}

inline QByteArray ExpectedCsv(const std::vector<TFeedProduct>& AProducts)
{
    auto cell = [](QString text) {
        return u'"' + text.replace(u'"', QStringLiteral("\"\"")) + u'"';
    };
    QString text = QStringLiteral("\"product_id\";\"name\";\"model\";\"price\"\r\n");
    for (const TFeedProduct& p : AProducts)
        text += cell(p.product_id) + u';' + cell(p.name) + u';' + cell(p.model) + u';'
            + cell(p.price) + QStringLiteral("\r\n");
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

inline void WriteFile(const QString& APath, const QByteArray& ABytes)
{
    QFile file(APath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << APath.toStdString();
    file.write(ABytes);
}

inline QByteArray ReadFile(const QString& APath)
{
    QFile file(APath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Opens the feed for the fields and links each field to its entry; in
// mode 2 the two attribute settings are chosen as a user does.
inline void OpenAndLinkFeed(TXMLtoCSVModel& AModel, const QString& AFile, int AMode)
{
    AModel.AddFields(FeedFields());
    ASSERT_TRUE(AModel.OpenFile(AFile)) << AModel.LastError().toStdString();
    ASSERT_EQ(AModel.TransformMode(), AMode);
    if (AMode == 2) {
        AModel.SetAttributeWithName(QStringLiteral("Name"));
        AModel.SetAttributeWithValue(QStringLiteral("Value"));
    }
    for (const QString& field : FeedFields()) {
        const int node = AModel.Structure()->GetNodeIndexFromPath(FeedPath(field, AMode), true);
        ASSERT_GE(node, 0) << FeedPath(field, AMode).toStdString();
        AModel.AssignNodeToColumn(node, field, {}, false, 100);
    }
}

}  // namespace tb::xmlfeedtest
