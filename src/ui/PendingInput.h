#pragma once
// A control that tells of the user's changes a moment after them (the
// visual HTML editor tells 300 ms after the typing stops): before a save,
// and before anyone decides whether an editor holds changes, the editor
// asks every such control of its own to hand what it holds to its record.
// GUI thread.

#include <QtCore/QString>

namespace tb {

class IPendingInput {
public:
    virtual ~IPendingInput() = default;
    // Hands it over now; false (AError: why) when the control could not
    // give it, and the record keeps what it had.
    virtual bool PassOnPendingInput(QString* AError) = 0;
};

}  // namespace tb
