/*
 * Presents a spreadsheet converter as a page with a single combo box. The converter holds the real
 * state, and the combo box mirrors its sheet list and selected index: a pick by the user reaches
 * the converter through the index signal, while refills go the other way with that signal blocked.
 * Opening and saving run the converter's call under a progress window and then bring the combo box
 * back in line with it.
 */
#include "importexport/ui/FrameExcelToCSV.h"

#include "app/ProgressDual.h"
#include "foundation/LogFacade.h"

#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFormLayout>

namespace tb {

TFrameExcelToCSV::TFrameExcelToCSV(QWidget* AParent) : TCustomBaseFrame(AParent)
{
    setObjectName(QStringLiteral("FrameExcelToCSV"));
    auto* layout = new QFormLayout(this);
    FTabSheet = new QComboBox(this);
    FTabSheet->setObjectName(QStringLiteral("cbTabSheet"));
    FTabSheet->setEditable(false);
    FTabSheet->setMinimumWidth(240);
    layout->addRow(QStringLiteral("Select Sheet"), FTabSheet);
    connect(FTabSheet, &QComboBox::currentIndexChanged, this,
        [this](int AIndex) { FConverter.SetSelectedSheet(AIndex); });
}

TFrameExcelToCSV::~TFrameExcelToCSV()
{
    // An exception leaving a destructor would end the program, so one thrown by the handler is
    // logged here.
    if (FOnDestroyed) {
        try {
            FOnDestroyed();
        } catch (const std::exception& e) {
            LogException(e, QStringLiteral("TFrameExcelToCSV.CloseAppIfNeed"));
        }
    }
}

TFrameExcelToCSV* TFrameExcelToCSV::CreateFrame(QWidget* AParent)
{
    return CreateBaseFrame<TFrameExcelToCSV>(AParent);
}

template <class TWork> bool TFrameExcelToCSV::WithProgress(const QString& ACaption, TWork AWork)
{
    // The pointer turns null if the window is destroyed while the work runs; the cancel check then
    // answers false and the delete below does nothing.
    QPointer<TfmProgressDual> progress = TfmProgressDual::CreateForm_1Progress(QString());
    if (progress)
        progress->StartMarqueeFirstProcess(0, ACaption);
    FConverter.SetCancelCheck([progress] { return progress && progress->CancelButtonPressed(); });
    const bool ok = AWork();
    FConverter.SetCancelCheck({});
    delete progress.data();
    return ok;
}

bool TFrameExcelToCSV::OpenFile(const QString& AFileName, TKindOfSpreadsheet AKind)
{
    // Must come before CloseFile, which empties the combo box and with it the name to remember.
    if (FTabSheet->currentIndex() >= 0)
        FConverter.SetLastSheetName(FTabSheet->currentText());
    CloseFile();
    bool ok = false;
    if (!QFileInfo::exists(AFileName)) {
        // Nothing to start a processor for.
        ok = FConverter.OpenFile(AFileName, AKind);
    } else {
        ok = WithProgress(QStringLiteral("Opening File. Please wait..."),
            [&] { return FConverter.OpenFile(AFileName, AKind); });
    }
    FillSheets();
    return ok;
}

bool TFrameExcelToCSV::SaveFile(const QString& ACSVFile)
{
    if (FConverter.KindOfSpreadsheet() == ksNone)
        return false;
    // Taken before the save and set again after it, so the same sheet stays chosen even if the
    // save moves the converter's selection.
    const QString sheet = TabSheetName();
    const bool ok = WithProgress(QStringLiteral("Preparing spreadsheet data..."),
        [&] { return FConverter.SaveFile(ACSVFile); });
    SetTabSheetName(sheet);
    return ok;
}

void TFrameExcelToCSV::CloseFile()
{
    FConverter.CloseFile();
    FillSheets();
}

void TFrameExcelToCSV::FillSheets()
{
    // Refilling changes the index, to 0 once the first item is in; unblocked, that would reach
    // SetSelectedSheet and overwrite the selection before it is read below.
    const QSignalBlocker block(FTabSheet);
    FTabSheet->clear();
    FTabSheet->addItems(FConverter.SheetNames());
    FTabSheet->setCurrentIndex(FConverter.SelectedSheet());
}

QString TFrameExcelToCSV::TabSheetName() const
{
    return FTabSheet->currentIndex() >= 0 ? FTabSheet->currentText() : QString();
}

void TFrameExcelToCSV::SetTabSheetName(const QString& AValue)
{
    FConverter.SetTabSheetName(AValue);
    const QSignalBlocker block(FTabSheet);
    FTabSheet->setCurrentIndex(FConverter.SelectedSheet());
}

void TFrameExcelToCSV::DetachFromParent()
{
    ReleaseFromOwners();
}

void TFrameExcelToCSV::SaveFormStorage(TFormStorage& AStorage)
{
    // With no sheet selected the remembered name is written instead, so closing a file does not
    // wipe it.
    AStorage.WriteValue(objectName() + QStringLiteral("_LastSheetName"),
        TabSheetName().isEmpty() ? FConverter.LastSheetName() : TabSheetName());
}

void TFrameExcelToCSV::RestoreFormStorage(TFormStorage& AStorage)
{
    FConverter.SetLastSheetName(
        AStorage.ReadValue(objectName() + QStringLiteral("_LastSheetName"), QString()).toString());
}

void RegisterFrameExcelToCSV()
{
    SetSpreadsheetFrameFactory([](QWidget* AParent) -> ISpreadsheetToCSVConverter* {
        if (AParent == nullptr)
            return new TSpreadsheetToCSV();
        return TFrameExcelToCSV::CreateFrame(AParent);
    });
}

}  // namespace tb
