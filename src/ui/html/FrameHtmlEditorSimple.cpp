/*
 * Edits the HTML of one dataset field in either of two editors, a source editor for raw mode or a
 * TinyMCE page, and keeps field and editor in step. FCachedRawHtmlText is the text both editors
 * share: a load from the field fills it and shows it, and a fetch from the shown editor refreshes
 * it before it is written back. The page answers asynchronously, so reading goes through
 * callbacks, with a blocking wait where a caller needs the text at once, as in a post.
 * FDataLinkDataChange, a nesting counter, marks work done by the frame itself, so that neither a
 * load counts as typing nor a write comes back as a load. FUserChangeData means typed text has not
 * reached the field yet, FLinkModified that the field was written since the last completed
 * deUpdateRecord. InitFrame must run after construction, as it puts the first editor in place.
 */
#include "ui/html/FrameHtmlEditorSimple.h"

#include "app/MessageDialogs.h"
#include "foundation/DataFolder.h"
#include "foundation/Exception.h"
#include "foundation/LogFacade.h"
#include "foundation/ScopeGuard.h"
#include "foundation/TextUtils.h"
#include "foundation/UserAccess.h"
#include "platform/dataset/DataField.h"
#include "platform/dataset/DataSet.h"
#include "platform/sqledit/TbHtmlEdit.h"
#include "settings/ManagerSettings.h"
#include "ui/html/BaseHtmlEditor.h"
#include "ui/html/TinyMceHtmlEditor.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QIcon>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace tb {

namespace {

// An event type of the frame's own, counted up from QEvent::User; the sum has to stay within
// QEvent::MaxUser. EditHtml posts it and event() takes it.
const QEvent::Type kEditHtmlEvent =
    QEvent::Type(QEvent::User + TFrameHtmlEditorSimple::kEditHtmlMessage);

bool RawModeSetting()
{
    return ManagerSettings().BooleanSettingsDef(QStringLiteral("g_s_RAW_HTML_EditMode"), false);
}

// The row under the editor: the raw-mode check and its two buttons on the
// left, "Edit HTML" on the right; where the frame is narrower than the
// row, "Edit HTML" goes under them, so that the frame can share a tab with
// a field grid on a small screen.
class TControlsRow : public QObject {
public:
    // The row owns this object as its QObject parent and the layout as its own, so the references
    // held here last as long as they are used.
    TControlsRow(QWidget& ARow, QList<QWidget*> ALeft, QWidget& ARight)
        : QObject(&ARow), row_(ARow), left_(std::move(ALeft)), right_(ARight),
          layout_(new QGridLayout(&ARow))
    {
        layout_->setContentsMargins(2, 2, 2, 2);
        for (int i = 0; i < left_.size(); ++i)
            layout_->addWidget(left_.at(i), 0, i);
        // The empty column after the left widgets takes all spare width and pushes the right
        // widget to the edge. With three widgets, column 3 stretches and the right one sits in
        // column 4.
        layout_->setColumnStretch(int(left_.size()), 1);
        Place(false);
        ARow.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override
    {
        if (AWatched == &row_
            && (AEvent->type() == QEvent::Resize || AEvent->type() == QEvent::LayoutRequest
                || AEvent->type() == QEvent::Show))
            Arrange();
        // False lets the row handle the event itself as well; the filter just watches.
        return false;
    }

private:
    // Example with spacing 6: left hints of 100, 20 and 20 give 106 + 26 + 26 = 158, the right one
    // is 80, the margins 2 + 2. The row then needs 242 to stay on one line and wraps below that,
    // while its minimum width is 158 + 4 = 162.
    void Arrange()
    {
        // A layout may report -1 when the style gives no single spacing, hence the lower bound of
        // 0.
        const int spacing = std::max(0, layout_->horizontalSpacing());
        int left = 0;
        for (const QWidget* widget : std::as_const(left_))
            if (!widget->isHidden())
                left += widget->sizeHint().width() + spacing;
        const int margins = layout_->contentsMargins().left() + layout_->contentsMargins().right();
        const int right = right_.isHidden() ? 0 : right_.sizeHint().width();
        // The least width is that of the wrapped row.
        row_.setMinimumWidth(std::max(left, right) + margins);
        Place(row_.width() < left + right + margins);
    }
    void Place(bool AWrapped)
    {
        // Moving the widget invalidates the layout, which brings another LayoutRequest and so
        // another Arrange; returning when nothing changes ends that circle. The indexOf test lets
        // the constructor's first call through, where wrapped_ is already false but the widget is
        // not placed yet.
        if (AWrapped == wrapped_ && layout_->indexOf(&right_) >= 0)
            return;
        wrapped_ = AWrapped;
        layout_->removeWidget(&right_);
        if (AWrapped)
            layout_->addWidget(&right_, 1, 0, 1, int(left_.size()) + 1, Qt::AlignRight);
        else
            layout_->addWidget(&right_, 0, int(left_.size()) + 1);
    }

    QWidget& row_;
    QList<QWidget*> left_;
    QWidget& right_;
    QGridLayout* layout_;
    bool wrapped_ = false;
};

}  // namespace

// Passes the dataset's events on to the frame. The frame owns the link and takes it off the
// dataset before deleting it, so FOwner outlives it.
class TFrameHtmlEditorSimple::TFieldLink : public TDataLink {
public:
    explicit TFieldLink(TFrameHtmlEditorSimple& AOwner) : FOwner(AOwner) { }
    void dataEvent(TDataEvent AEvent, qintptr AInfo) override { FOwner.DataEvent(AEvent, AInfo); }

private:
    TFrameHtmlEditorSimple& FOwner;
};

// Builds the panel and the control row but neither editor: ApplyMode makes each one the first time
// its mode is used.
TFrameHtmlEditorSimple::TFrameHtmlEditorSimple(QWidget* AParent)
    : TCustomBaseFrame(AParent), FEditPanel(new QWidget(this)),
      FAdditionalControls(new QWidget(this)),
      FRawHtmlCheck(new QCheckBox(tr("Raw HTML edit mode"), FAdditionalControls)),
      FSpecialChars(new QToolButton(FAdditionalControls)),
      FWordWrap(new QToolButton(FAdditionalControls)),
      FEditHtml(new QPushButton(tr("Edit HTML"), FAdditionalControls))
{
    setObjectName(QStringLiteral("FrameHtmlEditorSimple"));
    FEditPanel->setObjectName(QStringLiteral("pnlEdit"));
    FAdditionalControls->setObjectName(QStringLiteral("lgAdditonalControls"));
    FRawHtmlCheck->setObjectName(QStringLiteral("cbRawHtml"));
    FRawHtmlCheck->setToolTip(tr("When option is checked all modifications to HTML will be saved "
                                 "\"as is\" without any corrections by ActiveX"));
    FSpecialChars->setObjectName(QStringLiteral("bSpecialChars"));
    FSpecialChars->setToolTip(tr("EOL"));
    FSpecialChars->setText(QStringLiteral("¶"));
    FSpecialChars->setCheckable(true);
    FWordWrap->setObjectName(QStringLiteral("bWordWrap"));
    FWordWrap->setToolTip(tr("Word wrap "));
    FWordWrap->setIcon(QIcon::fromTheme(QStringLiteral("text-wrap")));
    FWordWrap->setText(QStringLiteral("↵"));
    FWordWrap->setCheckable(true);
    FWordWrap->setChecked(true);
    FEditHtml->setObjectName(QStringLiteral("bEditHtml"));

    auto* editLayout = new QVBoxLayout(FEditPanel);
    editLayout->setContentsMargins(0, 0, 0, 0);
    // Not stored, because the row widget owns and deletes it.
    new TControlsRow(*FAdditionalControls, {FRawHtmlCheck, FSpecialChars, FWordWrap}, *FEditHtml);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(FEditPanel, 1);
    layout->addWidget(FAdditionalControls);

    FCheckTinyMceHtmlEditorLoaded.setInterval(kCheckLoadedMs);
    // Polls until the page reports its editor loaded, then stops itself. ApplyMode starts it again
    // if the editor is shown while still loading.
    connect(&FCheckTinyMceHtmlEditorLoaded, &QTimer::timeout, this, [this] {
        if (FTinyMceHtmlEditor && FTinyMceHtmlEditor->IsTinyMceLoaded()) {
            FCheckTinyMceHtmlEditorLoaded.stop();
            UpdateEnabled();
        }
    });
    connect(FRawHtmlCheck, &QCheckBox::toggled, this, [this](bool AChecked) {
        // Passes on just a real change by the user: nothing during InitFrame, and nothing when the
        // check is merely brought in line with the mode.
        if (FIsCreating || AChecked == FRawHtmlMode)
            return;
        SetRawHtmlMode(AChecked);
        if (OnRawHtmlModeChange)
            OnRawHtmlModeChange();
    });
    connect(FSpecialChars, &QToolButton::toggled, this, [this](bool AOn) {
        // Without a source editor the button simply keeps its state, which ApplyMode hands over
        // when raw mode is entered.
        if (FSynEditor)
            FSynEditor->SetShowSpecialChars(AOn);
    });
    connect(FWordWrap, &QToolButton::toggled, this, [this](bool AOn) {
        if (FSynEditor)
            FSynEditor->SetWordWrap(AOn);
    });
    connect(FEditHtml, &QPushButton::clicked, this, &TFrameHtmlEditorSimple::EditHtml);
}

TFrameHtmlEditorSimple::~TFrameHtmlEditorSimple()
{
    // An exception must not leave a destructor, so it is logged here. The data link and the
    // subscription both lead back to this frame and have to go with it.
    try {
        UnbindDataSource();
        if (FSettingsSubscription)
            ManagerSettings().SaveSettingsNotification().Unsubscribe(FSettingsSubscription);
    } catch (...) {
        LogException(std::current_exception(), QStringLiteral("TFrameHtmlEditorSimple.Destroy"));
    }
}

void TFrameHtmlEditorSimple::InitFrame()
{
    FIsCreating = true;
    FUserChangeData = false;
    FAccessRule = -1;
    QPointer<TFrameHtmlEditorSimple> self(this);
    FSettingsSubscription =
        ManagerSettings().SaveSettingsNotification().Subscribe([self](TConfigItem*) {
            if (self)
                self->SetForceRawHtml(RawModeSetting());
        });
    FForceRawHtml = RawModeSetting();
    FRawHtmlCheck->setVisible(FShowRawHtmlCheckBox && !FForceRawHtml);
    // Called directly, since SetForceRawHtml returns early for an unchanged value and would then
    // leave the frame without an editor.
    ApplyMode(FForceRawHtml);
    FIsCreating = false;
}

// Replaces an earlier binding. A null dataset just leaves the frame unbound, with its text as it
// was.
void TFrameHtmlEditorSimple::BindDataSource(const QString& ADataField, TDataSet* ADataSource)
{
    UnbindDataSource();
    FDataFieldName = ADataField;
    FDataSet = ADataSource;
    if (!FDataSet)
        return;
    FDataLink = std::make_unique<TFieldLink>(*this);
    FDataSet->addDataLink(FDataLink.get());
    setEnabled(FDataSet->isOpen());
    // The record is already current when the link is added, so its text is loaded here and not
    // left to a later event.
    LoadFromField();
}

// The link is taken off the dataset before it is deleted, otherwise the dataset would send events
// to a dead object. Calling it while unbound does nothing.
void TFrameHtmlEditorSimple::UnbindDataSource()
{
    if (FDataSet && FDataLink)
        FDataSet->removeDataLink(FDataLink.get());
    FDataLink.reset();
    FDataSet = nullptr;
}

// Null while unbound, while the dataset is closed or when no field name is set; callers take that
// as nothing to load or write.
TDataField* TFrameHtmlEditorSimple::Field() const
{
    if (!FDataSet || !FDataSet->isOpen() || FDataFieldName.isEmpty())
        return nullptr;
    return FDataSet->findField(FDataFieldName);
}

void TFrameHtmlEditorSimple::SetForceRawHtml(bool AValue)
{
    if (AValue == FForceRawHtml)
        return;
    // Set before SetRawHtmlMode, which works out its target from this flag. Turning the force off
    // therefore also leaves raw mode.
    FForceRawHtml = AValue;
    FRawHtmlCheck->setVisible(FShowRawHtmlCheckBox && !FForceRawHtml);
    SetRawHtmlMode(AValue);
}

void TFrameHtmlEditorSimple::SetShowRawHtmlCheckBox(bool AValue)
{
    FShowRawHtmlCheckBox = AValue;
    FRawHtmlCheck->setVisible(AValue && !FForceRawHtml);
}

bool TFrameHtmlEditorSimple::VisibleAdditonalControls() const
{
    return !FAdditionalControls->isHidden();
}

void TFrameHtmlEditorSimple::SetVisibleAdditonalControls(bool AValue)
{
    FAdditionalControls->setVisible(AValue);
}

void TFrameHtmlEditorSimple::SetRawHtmlMode(bool AValue)
{
    // The force wins: a request for false still gives raw mode while FForceRawHtml is set.
    const bool target = AValue || FForceRawHtml;
    if (FModeApplied && target == FRawHtmlMode)
        return;
    // What the user typed reaches the field before the other editor shows it.
    if (FModeApplied && FUserChangeData)
        WritePendingChanges(false);
    ApplyMode(target);
}

// Switches editors unconditionally. The editor left behind is hidden, not deleted, so coming back
// needs only the cached text. The mode flag is set first because ShowCachedText and UpdateEnabled
// read it.
void TFrameHtmlEditorSimple::ApplyMode(bool ARaw)
{
    FModeApplied = true;
    FRawHtmlMode = ARaw;
    setUpdatesEnabled(false);
    if (ARaw) {
        if (FTinyMceHtmlEditor)
            FTinyMceHtmlEditor->hide();
        FCheckTinyMceHtmlEditorLoaded.stop();
        if (!FSynEditor) {
            FSynEditor = new TTbHtmlEdit(FEditPanel);
            FSynEditor->setObjectName(QStringLiteral("FSynEditor"));
            FSynEditor->setFrameShape(QFrame::NoFrame);
            FEditPanel->layout()->addWidget(FSynEditor);
            connect(FSynEditor, &QsciScintilla::textChanged, this, [this] {
                // textChanged also fires when ShowCachedText sets the text; the counter keeps that
                // from being taken for typing.
                if (FDataLinkDataChange == 0 && FSynEditor->isModified())
                    UserChanged(std::nullopt);
            });
        }
        FSynEditor->SetWordWrap(FWordWrap->isChecked());
        FSynEditor->SetShowSpecialChars(FSpecialChars->isChecked());
        FSynEditor->show();
    } else {
        if (FSynEditor)
            FSynEditor->hide();
        if (!FTinyMceHtmlEditor) {
            auto* editor = new TTinyMceHtmlEditor(FEditPanel, GetUserDataDir(true));
            FTinyMceHtmlEditor = editor;
            // The page is made before LoadEditor, and the handlers and options below are set
            // before it too, so that they are in place when loading begins.
            editor->CreateBrowser();
            editor->OnHtmlChange = [this] {
                if (FDataLinkDataChange == 0)
                    UserChanged(std::nullopt);
            };
            editor->OnEditorReady = [this] { UpdateEnabled(); };
            editor->BaseUrl = GetBaseUrl();
            const QString css =
                ManagerSettings().StringSettingsDef(QStringLiteral("DHTML_CssPath"), {}).trimmed();
            // The path was trimmed, so a setting of blanks alone also falls back to the default
            // style sheet.
            editor->CssUrl = css.isEmpty() ? GetDefaultCssUrl() : css;
            editor->IsFullPageEditor = ManagerSettings().BooleanSettingsDef(
                QStringLiteral("DHTML_FullHTMLDocument"), false);
            editor->LoadEditor();
        }
        FTinyMceHtmlEditor->show();
        if (!FTinyMceHtmlEditor->IsTinyMceLoaded())
            FCheckTinyMceHtmlEditorLoaded.start();
    }
    FSpecialChars->setVisible(ARaw);
    FWordWrap->setVisible(ARaw);
    ShowCachedText();
    {
        const QSignalBlocker block(FRawHtmlCheck);
        FRawHtmlCheck->setChecked(ARaw);
    }
    UpdateEnabled();
    setUpdatesEnabled(true);
}

void TFrameHtmlEditorSimple::ShowCachedText()
{
    ++FDataLinkDataChange;
    if (FRawHtmlMode && FSynEditor) {
        FSynEditor->setText(FCachedRawHtmlText);
        // Undo must not reach back past this point, or it would bring up the text of the previous
        // record or mode.
        FSynEditor->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
        FSynEditor->setModified(false);
    } else if (!FRawHtmlMode && FTinyMceHtmlEditor) {
        FTinyMceHtmlEditor->SetHtmlString(FCachedRawHtmlText);
    }
    --FDataLinkDataChange;
}

void TFrameHtmlEditorSimple::DoSetRawHtmlText(const QString& AValue)
{
    // Setting an equal text again would cost the user the caret and undo steps, so it is skipped.
    // With a change pending the editor may differ from the cache, so then the text is shown even
    // if equal.
    if (AValue == FCachedRawHtmlText && !FUserChangeData)
        return;
    FCachedRawHtmlText = AValue;
    ShowCachedText();
}

// In raw mode, or without an editor, ACallback runs before this returns; with the page it runs
// later. When AOk is false AText holds the error, not HTML, and the cache stays. The answer is
// passed on even if the frame has died meanwhile, so callbacks guard their own use of it. An empty
// callback just clears the cache.
void TFrameHtmlEditorSimple::DoRequestHtml(THtmlCallback ACallback)
{
    if (!ACallback) {
        FCachedRawHtmlText.clear();
        return;
    }
    if (FRawHtmlMode && FSynEditor) {
        FCachedRawHtmlText = FSynEditor->text();
        ACallback(true, FCachedRawHtmlText);
        return;
    }
    if (!FRawHtmlMode && FTinyMceHtmlEditor) {
        QPointer<TFrameHtmlEditorSimple> self(this);
        FTinyMceHtmlEditor->GetHtmlString_([self, ACallback](bool AOk, const QString& AText) {
            if (self && AOk)
                self->FCachedRawHtmlText = AText;
            ACallback(AOk, AText);
        });
        return;
    }
    FCachedRawHtmlText.clear();
    ACallback(true, QString());
}

// Turns the callback into a wait of at most kWaitForHtmlMs; nullopt means no text was obtained,
// which differs from an empty text.
std::optional<QString> TFrameHtmlEditorSimple::DoFetchRawHtmlText(QString* AError)
{
    return WaitForHtml([this](THtmlCallback ACallback) { DoRequestHtml(std::move(ACallback)); },
        kWaitForHtmlMs, AError);
}

std::optional<QString> TFrameHtmlEditorSimple::FetchRawHtmlText(QString* AError)
{
    return DoFetchRawHtmlText(AError);
}

QString TFrameHtmlEditorSimple::RawHtmlText()
{
    // Taken first because the fetch overwrites the cache; it is the result when the editor gives
    // no answer.
    const QString previous = FCachedRawHtmlText;
    const std::optional<QString> text = FetchRawHtmlText();
    return text ? *text : previous;
}

void TFrameHtmlEditorSimple::UserChanged(const std::optional<QString>& AText)
{
    const bool wasChanged = FUserChangeData;
    FUserChangeData = true;
    // Just the first change after a write starts a fetch. Changes made while the page's answer is
    // pending find the flag set and start no second one; WriteToField clears it, and the next
    // change fetches again.
    if (!wasChanged && FDataLink) {
        if (AText) {
            WriteToField(*AText);
        } else {
            QPointer<TFrameHtmlEditorSimple> self(this);
            DoRequestHtml([self](bool AOk, const QString& AHtml) {
                // No answer: the flag stays, the next change or the post tries again.
                if (self && AOk)
                    self->WriteToField(AHtml);
            });
        }
    }
    if (OnDataChangedByUser)
        OnDataChangedByUser();
}

void TFrameHtmlEditorSimple::WriteToField(const QString& AText)
{
    FCachedRawHtmlText = AText;
    if (FDataLink) {
        // edit() and setValue() can raise data events; with the counter up LoadFromField ignores
        // them, so the editor is not reset under the user's hands.
        ++FDataLinkDataChange;
        const TScopeExit resume([this] { --FDataLinkDataChange; });
        TDataField* field = Field();
        if (field) {
            if (!FDataSet->isEditing())
                FDataSet->edit();
            // Asked again because edit() may leave the dataset outside edit state.
            if (FDataSet->isEditing()) {
                if (OnBeforeWriteToField)
                    OnBeforeWriteToField();
                // An equal text is not written, so the field is not touched needlessly. A null
                // field is the exception: it gets even an empty text as a value.
                if (field->asString() != AText || field->isNull())
                    field->setValue(AText);
            }
        }
        FLinkModified = true;
    }
    FUserChangeData = false;
    FIsPostDataReady = true;
}

// Asks the page about a change it has not announced yet; raw mode needs no such question, as its
// notices come directly. True means this call raised FUserChangeData, either on a yes or for want
// of an answer.
bool TFrameHtmlEditorSimple::CatchUntoldChange()
{
    if (FUserChangeData || FRawHtmlMode || !FTinyMceHtmlEditor)
        return false;
    const std::optional<bool> changed = FTinyMceHtmlEditor->HasUntakenChange(kWaitForHtmlMs);
    if (changed && !*changed)
        return false;
    // Without an answer the fetch that follows decides: it gives the text
    // or the save fails, and no older text is saved in its place.
    FUserChangeData = true;
    return true;
}

bool TFrameHtmlEditorSimple::WritePendingChanges(bool AForce, QString* AError)
{
    // Must come before the flag is tested, as it may raise it. A forced write fetches in any case
    // and skips the question.
    const bool untold = !AForce && CatchUntoldChange();
    if (!AForce && !FUserChangeData)
        return true;
    // Stays false if the fetch fails, and so does the write: FUserChangeData is kept for another
    // try. WriteToField sets it to true.
    FIsPostDataReady = false;
    const std::optional<QString> text = DoFetchRawHtmlText(AError);
    if (!text)
        return false;
    WriteToField(*text);
    // What the change notice would have done, had it come first.
    if (untold && OnDataChangedByUser)
        OnDataChangedByUser();
    return true;
}

void TFrameHtmlEditorSimple::LoadFromField()
{
    // The event comes from the frame's own write or load, so the editor already has the text.
    if (FDataLinkDataChange > 0)
        return;
    TDataField* field = Field();
    if (!field)
        return;
    ++FDataLinkDataChange;
    const TScopeExit resume([this] { --FDataLinkDataChange; });
    QString text = field->asString();
    // A field holding a single NUL character counts as empty.
    if (text == QString(QChar(0)))
        text.clear();
    SetRawHtmlText(text);
}

void TFrameHtmlEditorSimple::DataEvent(TDataEvent AEvent, qintptr AInfo)
{
    switch (AEvent) {
    case deFieldChange:
        // AInfo is the changed field's address, or 0 for no particular field; changes to other
        // fields are ignored.
        if (AInfo == 0 || reinterpret_cast<TDataField*>(AInfo) == Field())
            LoadFromField();
        break;
    case deRecordChange:
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange:
        LoadFromField();
        break;
    case deUpdateState:
        setEnabled(FDataSet && FDataSet->isOpen());
        break;
    case deUpdateRecord: {
        // The dataset posts: it gets the latest text, or the post fails.
        if (!FLinkModified && !FUserChangeData)
            break;
        QString error;
        // Forced, because FLinkModified alone may have led here: the text is then fetched afresh
        // even with no change flagged. Throwing is what stops the post.
        if (!WritePendingChanges(true, &error))
            throw Exception(tr("The description was not saved: %1").arg(error));
        // Cleared last, since WriteToField has just set it. After a failure it keeps its value, so
        // the next post tries again.
        FLinkModified = false;
        break;
    }
    default:
        break;
    }
}

void TFrameHtmlEditorSimple::SetAccessRule(int AValue)
{
    FAccessRule = AValue;
    UpdateEnabled();
}

// Edit HTML needs an enabled frame, a granted access rule and, outside raw mode, a loaded page
// editor. A negative rule such as the initial -1 skips the access check.
void TFrameHtmlEditorSimple::UpdateEnabled()
{
    bool edit = isEnabled();
    if (edit && FAccessRule >= 0)
        edit = AccessGranted(FAccessRule);
    if (edit && !FRawHtmlMode)
        edit = FTinyMceHtmlEditor && FTinyMceHtmlEditor->IsTinyMceLoaded();
    FEditHtml->setEnabled(edit);
}

void TFrameHtmlEditorSimple::changeEvent(QEvent* AEvent)
{
    TCustomBaseFrame::changeEvent(AEvent);
    // Qt also sends this when a parent is enabled or disabled, so the button follows changes made
    // outside the frame.
    if (AEvent->type() == QEvent::EnabledChange)
        UpdateEnabled();
}

void TFrameHtmlEditorSimple::SetFocusToEditor()
{
    // The source editor outlives a switch to the page editor, so its existence does not show which
    // one is in use; its visibility does.
    if (FSynEditor && FSynEditor->isVisible() && FSynEditor->isEnabled())
        FSynEditor->setFocus();
    else if (FTinyMceHtmlEditor)
        FTinyMceHtmlEditor->setFocus();
}

void TFrameHtmlEditorSimple::ShowWarningHint(const QString& AHintTitle, const QString& AHintText,
    int ATimeToCloseInSeconds, bool AHighlightControlFrame)
{
    QWidget* target = FSynEditor ? static_cast<QWidget*>(FSynEditor)
                                 : static_cast<QWidget*>(FTinyMceHtmlEditor.data());
    ShowHintWarning(target ? target : this, AHintTitle, AHintText, AHighlightControlFrame,
        ATimeToCloseInSeconds);
}

void TFrameHtmlEditorSimple::EditHtml()
{
    QPointer<TFrameHtmlEditorSimple> self(this);
    DoRequestHtml([self](bool AOk, const QString& AText) {
        if (!self)
            return;
        if (!AOk) {
            ShowMessageError(tr("The text could not be taken from the editor: %1").arg(AText));
            return;
        }
        self->FCachedRawHtmlText = AText;
        // Opened from the event loop, not from inside the browser's answer.
        QCoreApplication::postEvent(self, new QEvent(kEditHtmlEvent));
    });
}

bool TFrameHtmlEditorSimple::RunHtmlEditorDialog(QString& AText)
{
    return TfmBaseHtmlEditor::RunForString(AText, FRawHtmlMode, nullptr, window());
}

bool TFrameHtmlEditorSimple::event(QEvent* AEvent)
{
    if (AEvent->type() != kEditHtmlEvent)
        return TCustomBaseFrame::event(AEvent);
    // Qt does not support exceptions passing through its event loop, so they end here.
    try {
        QString text = FCachedRawHtmlText;
        if (RunHtmlEditorDialog(text)) {
            SetRawHtmlText(text);
            // The order matters: SetRawHtmlText still sees a pending change and shows the text
            // again, then the cleared flag makes UserChanged take this as a first change and write
            // the dialog's text at once.
            FUserChangeData = false;
            UserChanged(text);
        }
    } catch (...) {
        LogException(std::current_exception(), QStringLiteral("TFrameHtmlEditorSimple.EditHtml"));
    }
    return true;
}

// The OC variant runs the text through DecodeHtmlEntities before it is cached and shown, and again
// when it is fetched.
void TFrameOCHtmlEditorSimple::DoSetRawHtmlText(const QString& AValue)
{
    TFrameHtmlEditorSimple::DoSetRawHtmlText(DecodeHtmlEntities(AValue));
}

std::optional<QString> TFrameOCHtmlEditorSimple::DoFetchRawHtmlText(QString* AError)
{
    std::optional<QString> text = TFrameHtmlEditorSimple::DoFetchRawHtmlText(AError);
    // A failed fetch stays nullopt, so it cannot pass for an empty text and overwrite the field.
    if (text)
        text = DecodeHtmlEntities(*text);
    return text;
}

}  // namespace tb
