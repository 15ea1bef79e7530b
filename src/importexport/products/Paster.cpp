/*
 * Runs one clipboard paste from start to end and turns its result into a message. The paste model
 * calls back into two lambdas: the first stores the total and starts the bar, the second moves the
 * bar and answers whether to go on. Ids and refusals are read from the model after the run, also
 * when it ended in an exception, and Report() turns them into the text that decides whether a box
 * is shown.
 */
#include "importexport/products/Paster.h"

#include "app/MessageDialogs.h"
#include "app/ProgressDual.h"
#include "app/StringConstants.h"
#include "foundation/Exception.h"
#include "foundation/LogFacade.h"
#include "importexport/ModelCopyPaste.h"
#include "model/ConnectionInfoBase.h"

namespace tb {

namespace {

constexpr int kProgressUpdateTimeoutMs = 200;

QString IdText(const TIntList& AIds)
{
    QStringList ids;
    for (qint32 id : AIds)
        ids << QString::number(id);
    return ids.join(QStringLiteral(", "));
}

}  // namespace

QString TPasteOutcome::Report() const
{
    QStringList parts;
    const int pasted = int(PastedIds.size());
    if (!Error.isEmpty()) {
        // A count of 0 means the error came before the model announced a total above 0, so "x of
        // y" would say nothing.
        parts << (RecordCount == 0
                ? QStringLiteral("The paste failed: %1").arg(Error)
                : QStringLiteral("The paste stopped with an error after %1 of %2 records:\n%3")
                      .arg(pasted)
                      .arg(RecordCount)
                      .arg(Error));
    } else if (Cancelled) {
        parts << QStringLiteral("The paste was cancelled after %1 of %2 records.")
                     .arg(pasted)
                     .arg(RecordCount);
    }
    // What was posted before the stop stays in the shop: the user may want it gone.
    if ((Cancelled || !Error.isEmpty()) && pasted > 0)
        parts << QStringLiteral("The records pasted before stay, with the ids %1.")
                     .arg(IdText(PastedIds));
    // Refusals are listed after a complete paste too, so a paste without error or cancel can still
    // end in a warning.
    if (!Refusals.isEmpty())
        parts << QStringLiteral("These values of the clipboard were not pasted:\n")
                + Refusals.join(QLatin1Char('\n'));
    return parts.join(QStringLiteral("\n\n"));
}

TPasteOutcome TPaster::Paste(QWidget* AOwner, const TPasteModelClass& AModelClass)
{
    TPasteOutcome outcome;
    const std::unique_ptr<TSharedModelPasteDataBase> model =
        AModelClass(FindConnectionInfo(AOwner));
    std::unique_ptr<TfmProgressDual> progress(TfmProgressDual::CreateForm_1Progress({}));
    progress->UpdateTimeout = kProgressUpdateTimeoutMs;
    model->SetOnProgressStart([&outcome, &progress](int AProgressMax) {
        outcome.RecordCount = AProgressMax;
        progress->StartFirstProcess(AProgressMax, 0,
            GetStringConstant(QStringLiteral("cvRecordsOfTotalWereProcessed"),
                QStringLiteral("%d records of total %d were processed.")));
    });
    model->SetOnProgress([&progress](int APosition) {
        progress->ChangeProgressFirst(APosition);
        return !progress->CancelButtonPressed();
    });
    // Standard exceptions end here: the caller learns of them only through Error.
    try {
        model->PasteEntitiesFromClipBoard();
    } catch (const std::exception& e) {
        outcome.Error = ExceptionText(e);
        LogException(e, QStringLiteral("TPaster.Paste"));
    }
    // Both callbacks hold references to locals, so they are detached before the dialog is
    // destroyed.
    model->SetOnProgress({});
    model->SetOnProgressStart({});
    outcome.PastedIds = model->PastedIds();
    outcome.Refusals = model->Refusals();
    // Cancel pressed during the last record changes nothing: 5 ids of 5 records is a complete
    // paste, 3 of 5 is a cancelled one. An error takes precedence over a cancel.
    outcome.Cancelled = progress->CancelButtonPressed() && outcome.Error.isEmpty()
        && outcome.PastedIds.size() < outcome.RecordCount;
    // The other windows come back before the report is shown.
    progress.reset();
    const QString report = outcome.Report();
    if (!report.isEmpty()) {
        if (outcome.Error.isEmpty())
            ShowMessageWarning(report);
        else
            ShowMessageError(report);
    }
    return outcome;
}

}  // namespace tb
