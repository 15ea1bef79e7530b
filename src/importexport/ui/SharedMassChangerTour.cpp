// The screenshot tour's pictures of the bulk change dialog over the shop's
// manufacturers: two lines (a new sort order, a word replaced in the
// names) and their preview.

#include "importexport/ui/MassChangerModelManufacturer.h"
#include "importexport/ui/SharedMassChangerDialog.h"
#include "importexport/ui/SharedMassChangerLine.h"

#include "app/MainWindow.h"
#include "app/ScreenshotTour.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QComboBox>

#include <utility>

namespace tb {

namespace {

// Picks the title on the line's box and runs what the user's pick runs.
void massChangerTourPick(QComboBox* ABox, const QString& ATitle)
{
    ABox->setCurrentIndex(ABox->findText(ATitle));
    emit ABox->activated(ABox->currentIndex());
}

TfmSharedMassChangerDialog* massChangerTourDialog(TfmMain& AMain)
{
    TIntList ids;
    {
        TModelGetDataManufacturer all(&AMain);
        all.RefreshQuery();
        for (all.First(); !all.Eof(); all.Next())
            ids.append(all.FieldAsIntDef(all.IdFieldName(), 0));
    }
    if (ids.isEmpty())
        return nullptr;
    auto* dialog = new TfmSharedMassChangerDialog(&AMain,
        MassChangerFrameClass(QStringLiteral("TSharedMassChangerFrame")),
        MassChangerModelClassOf<TMassChangerModelManufacturer>(), ids);
    FreeAfterScreenshot(dialog);
    dialog->show();
    TSharedMassChangerFrame* frame = dialog->Frame();
    while (frame->AllLines().size() > 1)
        frame->RemoveLine(frame->AllLines().last());
    TSharedMassChangerLine* first = frame->AllLines().value(0);
    if (first == nullptr)
        first = frame->AddLine();
    const TSharedMassChangerField* sortOrder =
        frame->Model()->GetFieldByName(QStringLiteral("sort_order"));
    const TSharedMassChangerField* name = frame->Model()->GetFieldByName(QStringLiteral("name"));
    massChangerTourPick(first->FieldComboBox(), sortOrder->Title());
    massChangerTourPick(first->ActionComboBox(), sortOrder->ActionList().first()->Title());
    first->ValueBox(0)->SetEditValue(10);
    TSharedMassChangerLine* second = frame->AddLine();
    massChangerTourPick(second->FieldComboBox(), name->Title());
    massChangerTourPick(second->ActionComboBox(), name->ActionList().at(1)->Title());
    second->ValueBox(0)->SetEditValue(QStringLiteral(" Co."));
    second->ValueBox(1)->SetEditValue(QStringLiteral(" Company"));
    // Within the main window, so that the buttons at the bottom are seen.
    dialog->resize(qMin(1200, AMain.width() - 40), qMin(720, AMain.height() - 40));
    dialog->move(AMain.geometry().topLeft() + QPoint(20, 20));
    QCoreApplication::processEvents();
    return dialog;
}

}  // namespace

void RegisterMassChangerTour()
{
    static bool registered = false;
    if (std::exchange(registered, true))
        return;
    AddScreenshotStep(QStringLiteral("mass-changer-lines"),
        [](TfmMain& AMain) -> QWidget* { return massChangerTourDialog(AMain); });
    AddScreenshotStep(QStringLiteral("mass-changer-preview"), [](TfmMain& AMain) -> QWidget* {
        TfmSharedMassChangerDialog* dialog = massChangerTourDialog(AMain);
        if (dialog) {
            dialog->btnPreviewClick();
            QCoreApplication::processEvents();
        }
        return dialog;
    });
}

}  // namespace tb
