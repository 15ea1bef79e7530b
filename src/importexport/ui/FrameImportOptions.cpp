#include "importexport/ui/FrameImportOptions.h"

#include "importexport/ImportLogBuilder.h"
#include "importexport/SharedImporterBase.h"
#include "importexport/SharedModelImportDataBase.h"
#include "importexport/ui/FrameSaveLoadConfig.h"

#include "app/SharedIcons.h"
#include "foundation/SharedTexts.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace tb {

namespace si = sharedimport;

TFrameImportOptions::TFrameImportOptions(QWidget* AParent, TSharedImporterBase* AImporter)
    : TConnectionInfoFrame(AParent), FImporter(AImporter)
{
    setObjectName(QStringLiteral("FrameImportOptions"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* group = new QGroupBox(
        SharedCV(QStringLiteral("cvImportOptions"), QStringLiteral("Import Options")), this);
    auto* form = new QFormLayout(group);
    FImportType = new QComboBox(group);
    FImportType->setObjectName(QStringLiteral("ImportType"));
    FImportType->addItem(QStringLiteral("Add and Modify"), int(si::itInsertAndUpdate));
    FImportType->addItem(QStringLiteral("Add Only"), int(si::itInsert));
    FImportType->addItem(QStringLiteral("Modify Only"), int(si::itUpdate));
    FImportType->addItem(QStringLiteral("Just Add"), int(si::itForceInsert));
    form->addRow(
        SharedCV(QStringLiteral("cvImportType"), QStringLiteral("Import Type")), FImportType);
    layout->addWidget(group);
    FRows = new QVBoxLayout;
    layout->addLayout(FRows);
    layout->addStretch(1);
    FPreviewButton = new QPushButton(SharedIcon(QStringLiteral("si_preview_32_png")),
        SharedCV(QStringLiteral("cvPreview"), QStringLiteral("Preview")), this);
    FPreviewButton->setObjectName(QStringLiteral("PreviewButton"));
    layout->addWidget(FPreviewButton, 0, Qt::AlignLeft);
    connect(FPreviewButton, &QPushButton::clicked, this, [this] {
        Post();
        if (OnPreviewClick)
            OnPreviewClick();
    });
}

void TFrameImportOptions::Load()
{
    const int index = FImportType->findData(int(FImporter->ModelImportData()->ImportType()));
    FImportType->setCurrentIndex(std::max(0, index));
}

void TFrameImportOptions::Post()
{
    FImporter->ModelImportData()->SetImportType(
        si::TImportType(FImportType->currentData().toInt()));
}

TFrameAfterImportOperations::TFrameAfterImportOperations(
    QWidget* AParent, TSharedImporterBase* AImporter)
    : TConnectionInfoFrame(AParent), FImporter(AImporter)
{
    setObjectName(QStringLiteral("FrameAfterImportOperations"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FLog = new QPlainTextEdit(this);
    FLog->setObjectName(QStringLiteral("ImportLog"));
    FLog->setReadOnly(true);
    layout->addWidget(FLog, 1);
    FSaveConfig = new TFrameSaveConfig(this, AImporter);
    layout->addWidget(FSaveConfig);
}

void TFrameAfterImportOperations::PrepareFrame()
{
    FLog->setPlainText(FImporter->ConfigCreationMode() ? QString() : BuildImportLogs(*FImporter));
}

bool TFrameAfterImportOperations::TrySaveConfig()
{
    return FSaveConfig->TrySaveConfig(false);
}

}  // namespace tb
