#pragma once
// The binder between a list displayer and the editor of one entity window:
// the displayer's selection becomes the editor's id list and loads the
// editor 500 ms after the selection stops changing; the focus does not
// leave a row whose pending changes fail to post; a new record shows as a
// placeholder row; after a post the list (or just the posted row) is read
// again, and a new record is chosen in it with the editor kept on it.
// Unposted changes are never dropped by a refresh nobody asked the
// editor to give them up for: a notice's refresh waits for their post or
// cancel, and any other refresh of the list keeps the editor's record and
// changes; the whole list is read again once they are posted or cancelled.
// TEditorBinderGrid is the binder of grid displayers.
// Thread: main thread.

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QTimer>

#include <functional>

namespace tb {

class IEntityEditor;
class TDataSet;
class TSharedDisplayerBase;
class TSharedDisplayerBaseGrid;
class TTbGridDBTableView;

class TEditorBinderBase : public QObject {
public:
    using TOnEdit = std::function<void(QObject* Sender)>;
    static constexpr int kEditDelayMs = 500;

    TEditorBinderBase(IEntityEditor& AEditor, TOnEdit AOnEdit, TSharedDisplayerBase& ADisplayer);

    void EditorEdit() { LoadEditor(false); }
    void EditorInsert(const QString& AHint) { DoEditorInsert(AHint); }
    virtual void DisableControls();
    virtual void EnableControls(bool ADoEditorEdit);
    bool IsControlsDisabled() const { return FDisableControlsCounter > 0; }
    void RestartEditTimer();
    bool IsEditTimerActive() const { return FEditTimer.isActive(); }
    void LoadEditor(bool AReload);
    // Asked before a refresh of the list that nobody asked for (an entity
    // change elsewhere): true when the editor holds unposted changes, and
    // the refresh is then due at their post or cancel.
    bool HoldBackRefresh();
    // A refresh is due once the editor's changes are posted or cancelled.
    bool IsRefreshHeldBack() const { return FRefreshHeldBack; }
    // Loads made so far (the timer's and the refresh bracket's).
    int LoadCount() const { return FLoadCount; }
    // A value typed into a cell of the list, for the record of key AId (Null:
    // the new record's placeholder row): the editor is brought to that
    // record (the changes of the one it showed posted first), takes the
    // value as a change and posts it. True when the value is in the record:
    // posted, or waiting in the editor when the post was refused (the editor
    // says why). False, with the reason, when the record could not take it.
    bool PostListValue(
        const QVariant& AId, const QString& AField, const QVariant& AValue, QString& AError);

protected:
    virtual void DoEditorInsert(const QString& AHint);
    virtual void OnEditorChanges(bool APosted, bool AWasInserting);
    // After a new record was posted: the list again, the record chosen in
    // it and loaded into the editor.
    void ShowPostedRecord(qint32 AId);
    virtual void FillIdList() = 0;
    virtual TDataSet* GetBindedDataSet() = 0;

    IEntityEditor& FEditor;
    TSharedDisplayerBase& FDisplayer;
    TOnEdit FOnEdit;
    QString FMainIdFieldName;
    QTimer FEditTimer;
    int FDisableControlsCounter = 0;
    bool FIsAppendRecordOnBindedQuery = true;
    int FLoadCount = 0;
    bool FRefreshHeldBack = false;
    // A cell's value is being posted: the list keeps its rows (and the next
    // cell, open after Tab) until the cell is closed.
    bool FPostingListValue = false;
};

class TEditorBinderGrid : public TEditorBinderBase {
public:
    TEditorBinderGrid(IEntityEditor& AEditor, TOnEdit AOnEdit, TSharedDisplayerBase& ADisplayer);
    ~TEditorBinderGrid() override;

    void LinkToExternalDisplayer(TSharedDisplayerBase* ADisplayer)
    {
        FLinkedDisplayer = ADisplayer;
    }

protected:
    void DoEditorInsert(const QString& AHint) override;
    void FillIdList() override;
    TDataSet* GetBindedDataSet() override;

private:
    void BindToView(TTbGridDBTableView* AView);
    void UnbindView();
    bool CanFocusRecord(int AFrom, int ATo);

    TSharedDisplayerBaseGrid& FGridDisplayer;
    QPointer<TTbGridDBTableView> FBindedGridView;
    QList<QMetaObject::Connection> FConnections;
    TSharedDisplayerBase* FLinkedDisplayer = nullptr;
};

// Relays a change event of an in-place editor together with its field name.
class TGridChangesCatcher : public QObject {
public:
    using THandler = std::function<void(QObject* Sender, const QString& AFieldName)>;
    TGridChangesCatcher(QObject* AOwner, THandler AHandler, const QString& AFieldName)
        : QObject(AOwner), FFieldName(AFieldName), FOnEditorChange(std::move(AHandler))
    {
    }
    void EditorChange(QObject* Sender)
    {
        if (FOnEditorChange)
            FOnEditorChange(Sender, FFieldName);
    }

private:
    QString FFieldName;
    THandler FOnEditorChange;
};

}  // namespace tb
