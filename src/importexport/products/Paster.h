#pragma once
// The user's side of pasting records from the clipboard: TPaster runs a
// paste model of importexport/ModelCopyPaste.h under the one-bar progress
// dialog, whose Cancel stops the paste after the record being posted, and
// then tells the user what did not go as asked: a cancel or an error
// part-way (with how many records were pasted before it, since those stay)
// and every value the paste refused.
//
// Thread: main thread.

#include "foundation/IntList.h"

#include <QtCore/QStringList>

#include <functional>
#include <memory>

class QObject;
class QWidget;

namespace tb {

class TSharedModelPasteDataBase;

// What a paste did.
struct TPasteOutcome {
    int RecordCount = 0;  // record elements of the document
    TIntList PastedIds;  // the new records, in document order
    QStringList Refusals;  // one line per refused column
    bool Cancelled = false;  // the user stopped it
    QString Error;  // what stopped it, empty when nothing did

    // The text the user is shown; empty when everything went as asked.
    QString Report() const;
};

class TPaster {
public:
    using TPasteModelClass =
        std::function<std::unique_ptr<TSharedModelPasteDataBase>(QObject* AOwner)>;

    // Pastes the clipboard through a paste model of AModelClass made on
    // AOwner's connection and shows the report in a message box, if there
    // is one.
    static TPasteOutcome Paste(QWidget* AOwner, const TPasteModelClass& AModelClass);
};

}  // namespace tb
