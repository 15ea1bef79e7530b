#pragma once
// States, data events and data links of the dataset layer. A data link is
// what a grid or a bound control holds to hear about a dataset's changes.
// Thread: the thread that owns the dataset.

#include <QtCore/QtGlobal>

namespace tb {

enum TDataSetState {
    dsInactive,
    dsBrowse,
    dsEdit,
    dsInsert,
    dsSetKey,
    dsCalcFields,  // calculated fields of one record are being computed
    dsFilter  // the filter is looking at one record
};

// The classic data event list, in its classic order.
enum TDataEvent {
    deFieldChange,  // info: the TDataField that changed
    deRecordChange,
    deDataSetChange,  // records came, went or were rewritten: reread everything
    deDataSetScroll,  // the current record moved
    deLayoutChange,  // fields were added or removed
    deUpdateRecord,
    deUpdateState,  // the state changed (browse, edit, insert...)
    deCheckBrowseMode,
    dePropertyChange,
    deFieldListChange,
    deFocusControl,
    deParentScroll,
    deConnectChange,
    deReconcileError,
    deDisabledStateChange
};

class TDataLink {
public:
    virtual ~TDataLink() = default;
    virtual void dataEvent(TDataEvent event, qintptr info) = 0;
};

}  // namespace tb
