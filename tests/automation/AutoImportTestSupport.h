#pragma once
// Saved product imports of the automated import's tests.

#include "foundation/StringListCollection.h"
#include "importexport/ImpExpOptions.h"
#include "importexport/PreImportModel.h"
#include "importexport/SavedConfigurations.h"
#include "settings/ManagerSettings.h"

#include <QtCore/QFile>

#include <gtest/gtest.h>

namespace tb::autoimporttest {

// A saved product import of the CSV file (model, name, price; products
// found by model), with or without snapshots. AFile: a local path, or with
// ASource 1 an HTTP address.
inline void saveConfig(const QString& AName, const QString& AFile, bool ASnapshot, int ASource = 0)
{
    TImportRelations relations;
    const QStringList fields{
        QStringLiteral("model"), QStringLiteral("name_(en-gb)"), QStringLiteral("price")};
    for (int i = 0; i < fields.size(); ++i)
        relations.insert(fields.at(i), TImportRelation{i, {}, false});
    const QString sep = OptionSeparator();
    const QStringList lines{QStringLiteral("FileForImport=") + QString::number(ASource) + sep + sep
            + AFile + sep + QStringLiteral("4") + sep,
        QStringLiteral("ImportRelations=") + ImportRelationsToOptionText(relations),
        QStringLiteral("QuoteCharacter=\""), QStringLiteral("Delimiter=;"),
        QStringLiteral("ImportMethod=0"), QStringLiteral("MVSeparator=|"),
        QStringLiteral("UseQuoteCharacter=True"), QStringLiteral("FirstRowIsNames=True"),
        QStringLiteral("IdentificationFields=model"),
        QStringLiteral("NeedAutoImportSnapShot=")
            + (ASnapshot ? QStringLiteral("True") : QStringLiteral("False")),
        QStringLiteral("AdditionalOptions=")
            + JoinOptionTokens({QStringLiteral("UploadImages"), QStringLiteral("False")}),
        QStringLiteral("ConfigName=") + AName};
    TStringListCollection configs;
    LoadConfigurationFromRegistry(configs, QStringLiteral("Products_Import_Config_List"));
    configs.GetListByName(AName) = TStringList(lines);
    ASSERT_TRUE(SaveConfigurationToRegistry(
        configs, QStringLiteral("Products_Import_Config_List"), &ManagerSettings().SecretStore()));
}

// A CSV of the supplier: new prices for two models and a new product.
inline void writeSupplierFile(const QString& APath, const QString& AModel1, const QString& AModel2,
    const QString& ANewModel = QStringLiteral("NEW-SUPPLIER-1"),
    const QString& ANewName = QStringLiteral("Supplier novelty"))
{
    QFile out(APath);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("model;name;price\r\n");
    out.write(AModel1.toUtf8() + ";;1234.5000\r\n");
    out.write(AModel2.toUtf8() + ";;2345.2500\r\n");
    out.write(ANewModel.toUtf8() + ';' + ANewName.toUtf8() + ";99.9900\r\n");
}

}  // namespace tb::autoimporttest
