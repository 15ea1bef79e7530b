#pragma once
// The bulk change dialog: the frame of lines and preview
// (SharedMassChangerFrame.h) between the Preview/Back, OK and Cancel
// buttons. OK checks the lines and runs the change in its progress log
// before the dialog closes. RegisterMassChangerDialog registers it with the
// entity windows' Mass change flow (ui/ControllerServices.h), the
// "TSharedMassChangerFrame" frame class, the progress log of the runs and
// the tour's pictures. GUI thread.

#include "importexport/ui/SharedMassChangerFrame.h"

#include "ui/ConnectionInfoDialog.h"

namespace tb {

class TfmSharedMassChangerDialog : public TConnectionInfoDialog {
    Q_OBJECT

public:
    // Throws what making the frame and its model throws.
    TfmSharedMassChangerDialog(QWidget* AOwner, const TMassChangerFrameClass& AFrameClass,
        const TMassChangerModelClass& AModelClass, const TIntList& AIds);

    // The dialog over the ids; true when it closed with OK (the change ran).
    static bool Run(QWidget* AOwner, const TIntList& AIds,
        const TMassChangerFrameClass& AFrameClass, const TMassChangerModelClass& AModelClass);

    TSharedMassChangerFrame* Frame() const { return FFrame; }
    QPushButton* btnPreview() const { return FPreviewBtn; }
    void btnPreviewClick();

protected:
    bool CanClose(int AResult) override;
    void showEvent(QShowEvent* AEvent) override;

private:
    QPushButton* FPreviewBtn;
    TSharedMassChangerFrame* FFrame = nullptr;
    bool FShown = false;
};

// The progress log the bulk change's runs write to: the progress window
// with its detail list, a Close button when the run is over and a button
// that saves the log as an HTML file.
std::unique_ptr<IMassChangerProgress> OpenMassChangerProgressList(
    QObject* AOwner, const QString& ACaption);

void RegisterMassChangerDialog();
// The tour's pictures of the dialog over the shop's manufacturers
// (RegisterMassChangerDialog registers them).
void RegisterMassChangerTour();

}  // namespace tb
