#pragma once
// What the binder and the entity controller need of an entity window's
// editor: the ids it edits, loading, inserting, posting and cancelling,
// showing itself, deleting, and the callback after each post or cancel.
// The editor base of the window framework implements it; a window class
// never sees it.
// Thread: main thread.

#include <QtCore/QString>

#include <functional>

class QWidget;

namespace tb {

class TDataSet;
class TIdList;

class IEntityEditor {
public:
    // After every post or cancel: whether it posted, and whether it was inserting.
    using TChangesCallBack = std::function<void(bool APosted, bool AWasInserting)>;

    virtual ~IEntityEditor() = default;
    virtual QWidget* EditorWidget() = 0;
    virtual TIdList& IdList() = 0;
    virtual QString GetIdFieldName() const = 0;
    // Loads the current ids.
    virtual void Edit() = 0;
    // Starts a new record.
    virtual void Insert() = 0;
    virtual bool IsInserting() const = 0;
    // Whether it holds changes (or a new record) not posted yet.
    virtual bool Modified() const = 0;
    // Takes what is being typed or chosen in an open cell into the record,
    // so that Modified knows of it.
    virtual void CommitOpenEdit() { }
    // Posts pending changes; false when the post is refused or fails.
    virtual bool ApplyChanges() = 0;
    // Drops pending changes, and the model editor's own edit state.
    virtual void CancelChanges() = 0;
    virtual void CancelModel() = 0;
    virtual void ShowEditor(const QString& AHint) = 0;
    virtual bool CanDelete(bool ASilent) = 0;
    // Deletes the records of the id list after the confirmation; AExecuted
    // tells whether records were deleted. Throws without the access right.
    virtual void Delete(const QString& AConfirmation, bool& AExecuted) = 0;
    virtual void BindWithQuery(TDataSet* AQuery) = 0;
    // A value typed into a column of the list, for the record AId (Null:
    // the new record being inserted): taken into that record as a change,
    // when it is the one being edited. False when it is not, or when no
    // part of the record has the column.
    virtual bool TakeListValue(const QVariant&, const QString&, const QVariant&) { return false; }
    virtual void LoadImage() = 0;
    // With ARaise, throws when the user lacks the editor's right.
    virtual bool IsUserAccessGranted(bool ARaise) = 0;
    virtual int UserAccessPermissionId() const { return -1; }
    virtual void SetChangesCallBack(TChangesCallBack ACallBack) = 0;
    // A child editor works on the master's selected ids.
    virtual void Link(TIdList*) { }
};

}  // namespace tb
