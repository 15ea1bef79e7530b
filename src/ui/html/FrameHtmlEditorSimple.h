#pragma once
// The HTML field editor of entity editors (descriptions of products,
// categories, information pages, each language's description): the visual
// editor (TinyMCE) or the HTML source editor in one place, the check box
// "Raw HTML edit mode" between them (hidden, and source mode fixed, while
// the setting "g_s_RAW_HTML_EditMode" is on), and "Edit HTML", which opens
// the HTML editor dialog on the text.
//
// The data-aware form binds it to a text field of a dataset (an edit
// model's rows): the field's text is shown on every record change, and
// each burst of the user's edits is written to the field (the dataset put
// into edit state, not posted). Before the dataset posts, and before an
// editor saves (PassOnPendingInput), the frame hands over its latest text,
// also what was typed in the moment before the visual editor told of it;
// when the visual editor does not give it within 15 seconds the post fails
// with a message, so no stale text is ever posted.
//
//     auto* frame = TFrameHtmlEditorSimple::CreateFrameDB(panel, u"description"_s,
//     &model.DataSet().Data()); frame->OnDataChangedByUser = [=] { editor->Modified(); };
//
// GUI thread.

#include "app/CustomBaseFrame.h"
#include "platform/dataset/DataEvents.h"
#include "ui/PendingInput.h"
#include "ui/html/HtmlWait.h"

#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtCore/QTimer>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QPushButton;
class QToolButton;

namespace tb {

class TDataField;
class TDataSet;
class TTbHtmlEdit;
class TTinyMceHtmlEditor;

class TFrameHtmlEditorSimple : public TCustomBaseFrame, public IPendingInput {
    Q_OBJECT

public:
    static constexpr int kWaitForHtmlMs = 15000;
    static constexpr int kCheckLoadedMs = 200;
    // The private message that opens the dialog outside the browser's answer.
    static constexpr int kEditHtmlMessage = 1325;

    explicit TFrameHtmlEditorSimple(QWidget* AParent = nullptr);
    ~TFrameHtmlEditorSimple() override;

    // The frame in AParent; T is this class or a subclass.
    template <class T = TFrameHtmlEditorSimple> static T* CreateFrame(QWidget* AParent)
    {
        T* frame = CreateBaseFrame<T>(AParent);
        frame->InitFrame();
        return frame;
    }
    // Bound to the field ADataField of ADataSource (which must outlive the
    // frame, or be unbound by UnbindDataSource first).
    template <class T = TFrameHtmlEditorSimple>
    static T* CreateFrameDB(QWidget* AParent, const QString& ADataField, TDataSet* ADataSource)
    {
        T* frame = CreateFrame<T>(AParent);
        frame->BindDataSource(ADataField, ADataSource);
        return frame;
    }
    void UnbindDataSource();

    // The HTML: reading waits for the visual editor (at most 15 s; then the
    // last known text); FetchRawHtmlText gives nothing instead.
    QString RawHtmlText();
    std::optional<QString> FetchRawHtmlText(QString* AError = nullptr);
    void SetRawHtmlText(const QString& AValue) { DoSetRawHtmlText(AValue); }
    // The last known text, without asking the editor.
    QString CachedRawHtmlText() const { return FCachedRawHtmlText; }
    // Asks the editor shown for its text; ACallback gets it.
    void RequestHtml(THtmlCallback ACallback) { DoRequestHtml(std::move(ACallback)); }

    bool RawHtmlMode() const { return FRawHtmlMode; }
    void SetRawHtmlMode(bool AValue);
    bool ForceRawHtml() const { return FForceRawHtml; }
    bool ShowRawHtmlCheckBox() const { return FShowRawHtmlCheckBox; }
    void SetShowRawHtmlCheckBox(bool AValue);
    bool VisibleAdditonalControls() const;
    void SetVisibleAdditonalControls(bool AValue);
    bool IsUserChangedData() const { return FUserChangeData; }
    int AccessRule() const { return FAccessRule; }
    void SetAccessRule(int AValue);
    QString FrameDataField() const { return FDataFieldName; }
    TDataSet* FrameDataSource() const { return FDataSet; }

    // Writes the user's pending changes to the field now (AForce: the text
    // shown, changed or not), waiting for the visual editor; a change the
    // visual editor has not told of yet counts. False when it did not
    // answer in time: the field keeps its text.
    bool WritePendingChanges(bool AForce, QString* AError = nullptr);
    // What an editor's save asks first: WritePendingChanges(false).
    bool PassOnPendingInput(QString* AError) override { return WritePendingChanges(false, AError); }

    void SetFocusToEditor();
    void ShowWarningHint(const QString& AHintTitle, const QString& AHintText,
        int ATimeToCloseInSeconds, bool AHighlightControlFrame);
    // Opens the HTML editor dialog on the text (what "Edit HTML" does).
    void EditHtml();

    std::function<void()> OnRawHtmlModeChange;
    std::function<void()> OnDataChangedByUser;
    std::function<void()> OnBeforeWriteToField;

    TTinyMceHtmlEditor* TinyMceHtmlEditor() const { return FTinyMceHtmlEditor; }
    TTbHtmlEdit* SynEditor() const { return FSynEditor; }
    QCheckBox* cbRawHtml() const { return FRawHtmlCheck; }
    QToolButton* bSpecialChars() const { return FSpecialChars; }
    QToolButton* bWordWrap() const { return FWordWrap; }
    QPushButton* bEditHtml() const { return FEditHtml; }
    QWidget* pnlEdit() const { return FEditPanel; }
    QWidget* lgAdditonalControls() const { return FAdditionalControls; }

    bool AutoSizeParentHeight() override { return false; }
    bool AutoSizeParentWidth() override { return false; }

protected:
    virtual void DoSetRawHtmlText(const QString& AValue);
    virtual QString GetBaseUrl() { return {}; }
    virtual QString GetDefaultCssUrl() { return {}; }
    virtual std::optional<QString> DoFetchRawHtmlText(QString* AError);
    virtual void DoRequestHtml(THtmlCallback ACallback);
    // The dialog "Edit HTML" opens: true with the new text on OK.
    virtual bool RunHtmlEditorDialog(QString& AText);

    void changeEvent(QEvent* AEvent) override;
    bool event(QEvent* AEvent) override;

private:
    class TFieldLink;
    void InitFrame();
    void BindDataSource(const QString& ADataField, TDataSet* ADataSource);
    void SetForceRawHtml(bool AValue);
    void ApplyMode(bool ARaw);
    void ShowCachedText();
    void UserChanged(const std::optional<QString>& AText);
    // True when the visual editor holds a change it has not told of yet
    // (or did not answer whether it does): it counts as the user's now.
    bool CatchUntoldChange();
    void WriteToField(const QString& AText);
    void LoadFromField();
    void UpdateEnabled();
    void DataEvent(TDataEvent AEvent, qintptr AInfo);
    TDataField* Field() const;

    QWidget* FEditPanel;
    QWidget* FAdditionalControls;
    QCheckBox* FRawHtmlCheck;
    QToolButton* FSpecialChars;
    QToolButton* FWordWrap;
    QPushButton* FEditHtml;
    QPointer<TTinyMceHtmlEditor> FTinyMceHtmlEditor;
    TTbHtmlEdit* FSynEditor = nullptr;
    QTimer FCheckTinyMceHtmlEditorLoaded;

    std::unique_ptr<TFieldLink> FDataLink;
    TDataSet* FDataSet = nullptr;
    QString FDataFieldName;
    int FDataLinkDataChange = 0;
    bool FLinkModified = false;
    bool FIsPostDataReady = false;

    bool FIsCreating = true;
    bool FModeApplied = false;
    bool FForceRawHtml = false;
    bool FRawHtmlMode = false;
    bool FShowRawHtmlCheckBox = true;
    bool FUserChangeData = false;
    int FAccessRule = -1;
    int FSettingsSubscription = 0;
    QString FCachedRawHtmlText;
};

// The shop's form: HTML character references in the stored text are shown
// and read back as the characters they stand for.
class TFrameOCHtmlEditorSimple : public TFrameHtmlEditorSimple {
    Q_OBJECT

public:
    using TFrameHtmlEditorSimple::TFrameHtmlEditorSimple;

protected:
    void DoSetRawHtmlText(const QString& AValue) override;
    std::optional<QString> DoFetchRawHtmlText(QString* AError) override;
};

}  // namespace tb
