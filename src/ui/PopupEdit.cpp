/*
 * Shows a value as read-only text in an edit whose popup hosts a panel supplied by a controller.
 * On drop-down the edit hands its value to the controller and borrows the panel; when the window
 * hides, it takes the value back and releases the panel. A changed value is held as pending and is
 * posted once the focus leaves the edit. The properties object connects the edit with its
 * controller, and a wrapping controller adds a cache of display texts and a remembered window
 * size.
 */
#include "ui/PopupEdit.h"

#include <QtGui/QFocusEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace tb {

namespace {

QString PopupValueText(const QVariant& AValue)
{
    // Null and empty text become the same string, so they count as equal when a change is looked
    // for and share one entry in the display-text cache.
    return AValue.isNull() || !AValue.isValid() ? QString() : AValue.toString();
}

// Top or left puts the child before everything already in the box, so of two such children the
// later one comes first. Bottom or right appends it at its natural size, and other alignments
// append it with stretch 1 to fill the rest. Top or left wins when flags are combined. Without a
// parent nothing is placed.
void PlaceInParent(QWidget* AParent, QWidget* AChild, Qt::Alignment AAlign)
{
    if (!AParent)
        return;
    QLayout* layout = AParent->layout();
    if (!layout) {
        layout = new QVBoxLayout(AParent);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    if (auto* box = qobject_cast<QBoxLayout*>(layout)) {
        if (AAlign & (Qt::AlignTop | Qt::AlignLeft))
            box->insertWidget(0, AChild);
        else if (AAlign & (Qt::AlignBottom | Qt::AlignRight))
            box->addWidget(AChild);
        else
            box->addWidget(AChild, 1);
    } else {
        layout->addWidget(AChild);
    }
}

}  // namespace

TTbPopupEditProperties::TTbPopupEditProperties() = default;
TTbPopupEditProperties::~TTbPopupEditProperties() = default;

void TTbPopupEditProperties::InitDefaultController()
{
    if (auto controller = GetDefaultPropertiesController())
        SetPropertiesController(std::move(controller));
}

void TTbPopupEditProperties::SetPropertiesController(
    std::shared_ptr<ITbPopupEditPropertiesController> AController)
{
    // The controller is stored before Initialize runs, so it already finds itself attached and may
    // replace itself, as AssignProperties does through SetControllerOnly.
    FPropertiesController = std::move(AController);
    if (FPropertiesController)
        FPropertiesController->Initialize(this);
}

void TTbPopupEditProperties::PopupWindowShowing(TTbPopupEdit* AEdit) const
{
    if (FOnPopupWindowShowing)
        FOnPopupWindowShowing(AEdit);
}

void TTbPopupEditProperties::PopupWindowClosing(TTbPopupEdit* AEdit) const
{
    if (FOnPopupWindowClosing)
        FOnPopupWindowClosing(AEdit);
}

void TTbPopupEditProperties::Assign(const TTbPopupEditProperties& ASource)
{
    // The controller is shared, not copied, and Initialize is not run again. Edits of both
    // properties objects therefore work with the same controller and the same panel.
    FPropertiesController = ASource.FPropertiesController;
    FOnPopupWindowShowing = ASource.FOnPopupWindowShowing;
    FOnPopupWindowClosing = ASource.FOnPopupWindowClosing;
    FPopupMinWidth = ASource.FPopupMinWidth;
}

QString TTbPopupEditProperties::displayText(const QVariant& AValue) const
{
    // The base class's text is the starting value; it stays when the controller leaves the text
    // alone.
    QString text = TTbEditProperties::displayText(AValue);
    if (FPropertiesController)
        FPropertiesController->GetDisplayText(AValue, text);
    return text;
}

QWidget* TTbPopupEditProperties::createEditor(QWidget* AParent) const
{
    return new TTbPopupEdit(AParent, this);
}

void TTbPopupEditProperties::setEditorValue(QWidget* AEditor, const QVariant& AValue) const
{
    if (auto* edit = qobject_cast<TTbPopupEdit*>(AEditor))
        edit->SetEditValue(AValue);
}

QVariant TTbPopupEditProperties::editorValue(QWidget* AEditor) const
{
    auto* edit = qobject_cast<TTbPopupEdit*>(AEditor);
    return edit ? edit->EditValue() : QVariant();
}

TTbPopupWindow::TTbPopupWindow(QWidget* AParent) : QFrame(AParent, Qt::Popup)
{
    setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
}

// Each way of closing the popup, be it a click outside or ClosePopup, ends in this event, so the
// value is taken over in one place.
void TTbPopupWindow::hideEvent(QHideEvent* AEvent)
{
    QFrame::hideEvent(AEvent);
    if (OnHidden)
        OnHidden();
}

TTbPopupEdit::TTbPopupEdit(QWidget* AParent, const TTbPopupEditProperties* AProperties)
    : QWidget(AParent), FProperties(AProperties)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FInnerEdit = new QLineEdit(this);
    FInnerEdit->setReadOnly(true);
    // The caret would suggest typing; the text is a display text only.
    FInnerEdit->setCursor(Qt::ArrowCursor);
    FInnerEdit->installEventFilter(this);
    layout->addWidget(FInnerEdit, 1);
    FButton = new QToolButton(this);
    FButton->setArrowType(Qt::DownArrow);
    FButton->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(FButton);
    connect(FButton, &QToolButton::clicked, this, [this] { DropDown(); });
    // Focus given to the edit lands in the line edit, which is why leaving it is watched in
    // eventFilter as well as in focusOutEvent.
    setFocusProxy(FInnerEdit);
    FPopupWindow = new TTbPopupWindow(this);
    FPopupWindow->OnHidden = [this] { PopupClosed(); };
    SetTextToDisplay(QStringLiteral("..."));
}

TTbPopupEdit::~TTbPopupEdit()
{
    // The helper's panel is the helper's: it leaves with the helper, not with the edit.
    if (FPanel && FPanel->parent() == FPopupWindow) {
        // The window is a child of this edit and goes after this body has run. OnHidden is cleared
        // first so that hiding cannot call PopupClosed on an edit being destroyed, and the panel
        // is detached so that the window does not delete it.
        FPopupWindow->OnHidden = nullptr;
        FPanel->hide();
        FPanel->setParent(nullptr);
    }
    if (FPopupWindow)
        FPopupWindow->OnHidden = nullptr;
}

void TTbPopupEdit::SetTextToDisplay(const QString& A)
{
    FTextToDisplay = A;
    FInnerEdit->setText(A);
}

void TTbPopupEdit::SetEditValue(const QVariant& AValue)
{
    // A value set from outside counts as neither modified nor pending, so leaving the edit does
    // not post it.
    FActualValue = AValue;
    SetTextToDisplay(FProperties ? FProperties->displayText(AValue) : QStringLiteral("..."));
}

bool TTbPopupEdit::PopupVisible() const
{
    return FPopupWindow->isVisible();
}

void TTbPopupEdit::DropDown()
{
    if (PopupVisible() || !FProperties)
        return;
    const auto controller = FProperties->PropertiesController();
    if (controller) {
        // The controller gets the value before its panel is asked for and shown.
        controller->SetValue(FActualValue);
        // The controller may outlive this edit, so the callback checks a guarded pointer before it
        // closes anything.
        QPointer<TTbPopupEdit> self(this);
        controller->SetClosePopupCallBack([self] {
            if (self && self->PopupVisible())
                self->ClosePopup();
        });
        QWidget* panel = controller->PopupControl();
        if (panel && panel != FPanel) {
            // A panel is detached only while it still sits in this window; a controller shared
            // between edits may have lent it to another one meanwhile.
            if (FPanel && FPanel->parent() == FPopupWindow)
                FPanel->setParent(nullptr);
            FPanel = panel;
        }
        if (FPanel) {
            FPanel->setParent(FPopupWindow);
            FPopupWindow->layout()->addWidget(FPanel);
            FPanel->show();
        }
    }
    // The default size comes before the showing handler, which may replace it with a remembered
    // one. An edit 120 wide with a popup minimum of 200 opens 200 by 250; a remembered height of
    // 400 then makes it 200 by 400.
    FPopupWindow->resize(std::max(width(), FProperties->PopupMinWidth()), 250);
    FPopupWindow->setMinimumWidth(FProperties->PopupMinWidth());
    FProperties->PopupWindowShowing(this);
    FPopupWindow->move(mapToGlobal(QPoint(0, height())));
    FPopupWindow->show();
}

void TTbPopupEdit::ClosePopup()
{
    if (PopupVisible())
        FPopupWindow->hide();  // the hide event takes the value
}

void TTbPopupEdit::PopupClosed()
{
    if (FClosing || !FProperties)
        return;
    // Guards against a nested call while the closing handler runs or the panel is hidden and
    // detached.
    FClosing = true;
    const auto controller = FProperties->PropertiesController();
    if (controller) {
        QVariant value;
        controller->GetValue(value);
        QString text;
        controller->GetDisplayText(value, text);
        controller->SetClosePopupCallBack({});
        FProperties->PopupWindowClosing(this);
        // Values are compared as text, so the number 5 and the text "5" are no change. Once set,
        // the flag lasts until DoExit: after going from 3 to 5, a second drop-down that leaves 5
        // alone must not lose the pending post.
        if (!FNeedPost)
            FNeedPost = PopupValueText(value) != PopupValueText(FActualValue);
        if (FNeedPost) {
            FActualValue = value;
            FModified = true;
        }
        SetTextToDisplay(FNeedPost ? text : FProperties->displayText(FActualValue));
    }
    // The panel goes back to its helper until the next drop-down.
    if (FPanel && FPanel->parent() == FPopupWindow) {
        // Detaching keeps the panel out of the window's ownership between drop-downs; DropDown
        // puts it back in each time.
        FPanel->hide();
        FPanel->setParent(nullptr);
    }
    FClosing = false;
}

void TTbPopupEdit::DoExit()
{
    if (FNeedPost) {
        FModified = true;
        const QVariant value = FActualValue;
        // The flag is cleared before the handlers run, because a handler that moves the focus
        // could bring DoExit in again and post twice. The local copy keeps the posted value the
        // same for both receivers, even if the first sets a new one.
        FNeedPost = false;
        if (FOnPost)
            FOnPost(value);
        emit posted(value);
    }
    FNeedPost = false;
}

bool TTbPopupEdit::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AWatched == FInnerEdit) {
        if (AEvent->type() == QEvent::MouseButtonPress) {
            DropDown();  // a click anywhere on the edit opens the popup
            // The press is consumed, so the line edit does not begin a text selection under the
            // popup.
            return true;
        }
        if (AEvent->type() == QEvent::FocusOut && !PopupVisible()) {
            auto* focus = static_cast<QFocusEvent*>(AEvent);
            // Losing the focus to a popup is not leaving the edit; posting then would end the edit
            // before a value is chosen.
            if (focus->reason() != Qt::PopupFocusReason)
                DoExit();
        }
    }
    return QWidget::eventFilter(AWatched, AEvent);
}

void TTbPopupEdit::focusOutEvent(QFocusEvent* AEvent)
{
    QWidget::focusOutEvent(AEvent);
    if (!PopupVisible() && AEvent->reason() != Qt::PopupFocusReason)
        DoExit();
}

TTbPopupEditPropertiesController::TTbPopupEditPropertiesController(
    ITbPopupEditPropertiesController* AInternal)
    : FInternalPropertiesController(AInternal)
{
}

void TTbPopupEditPropertiesController::GetValue(QVariant& AValue)
{
    // Without an inner controller AValue stays as the caller passed it.
    if (FInternalPropertiesController)
        FInternalPropertiesController->GetValue(AValue);
}

void TTbPopupEditPropertiesController::SetValue(const QVariant& AValue)
{
    if (FInternalPropertiesController)
        FInternalPropertiesController->SetValue(AValue);
}

void TTbPopupEditPropertiesController::GetDisplayText(const QVariant& AValue, QString& AText)
{
    const QString key = PopupValueText(AValue);
    const auto found = FDisplayTextMap.constFind(key);
    if (found != FDisplayTextMap.constEnd()) {
        // A hit answers without asking the inner controller, so a text that changes there for the
        // same value is not seen while the entry exists. FComputed counts the misses that were
        // passed on.
        AText = *found;
        return;
    }
    if (!FInternalPropertiesController)
        return;
    FInternalPropertiesController->GetDisplayText(AValue, AText);
    ++FComputed;
    FDisplayTextMap.insert(key, AText);
}

void TTbPopupEditPropertiesController::Initialize(TTbPopupEditProperties* AEditProperties)
{
    if (FInternalPropertiesController)
        FInternalPropertiesController->Initialize(AEditProperties);
}

void TTbPopupEditPropertiesController::SetClosePopupCallBack(std::function<void()> ACallBack)
{
    FClosePopupCallBack = std::move(ACallBack);
}

QWidget* TTbPopupEditPropertiesController::PopupControl()
{
    return FInternalPropertiesController ? FInternalPropertiesController->PopupControl() : nullptr;
}

void TTbPopupEditPropertiesController::AssignProperties(TTbPopupEditProperties* AProperties,
    const std::shared_ptr<TTbPopupEditPropertiesController>& ASelf)
{
    if (!AProperties)
        return;
    // Not through SetPropertiesController: the helper is attaching the properties right now.
    AProperties->SetControllerOnly(ASelf);
    // The handlers hold a weak pointer so that they do not keep the controller alive after the
    // properties have been given another one; once it is gone they do nothing.
    const std::weak_ptr<TTbPopupEditPropertiesController> self = ASelf;
    AProperties->SetOnPopupWindowShowing([self](TTbPopupEdit* edit) {
        if (auto controller = self.lock())
            controller->OnTbPopupPopupWindowShowing(edit);
    });
    AProperties->SetOnPopupWindowClosing([self](TTbPopupEdit* edit) {
        if (auto controller = self.lock())
            controller->OnTbPopupPopupWindowClosing(edit);
    });
}

void TTbPopupEditPropertiesController::OnTbPopupPopupWindowShowing(TTbPopupEdit* ATbPopupEdit)
{
    if (!ATbPopupEdit)
        return;
    TTbPopupWindow* window = ATbPopupEdit->PopupWindow();
    // A negative size means none is remembered. Height and width are applied separately, so one
    // can be restored while the other keeps the default from DropDown.
    if (FPopupWindowHeight >= 0)
        window->resize(window->width(), FPopupWindowHeight);
    if (FPopupWindowWidth >= 0)
        window->resize(FPopupWindowWidth, window->height());
}

void TTbPopupEditPropertiesController::OnTbPopupPopupWindowClosing(TTbPopupEdit* ATbPopupEdit)
{
    if (!ATbPopupEdit)
        return;
    // The window is already hidden at this point, but a hidden widget keeps its size.
    FPopupWindowHeight = ATbPopupEdit->PopupWindow()->height();
    FPopupWindowWidth = ATbPopupEdit->PopupWindow()->width();
}

QString TTbPopupEditPropertiesController::Settings() const
{
    // Height comes first: a popup 400 high and 300 wide gives "400,300". SetSettings reads the
    // same order.
    return QString::number(FPopupWindowHeight) + QLatin1Char(',')
        + QString::number(FPopupWindowWidth);
}

void TTbPopupEditPropertiesController::SetSettings(const QString& AValue)
{
    const QStringList parts = AValue.split(QLatin1Char(','));
    // Text with fewer than two parts changes nothing. Otherwise each part stands alone: "400,abc"
    // sets the height to 400 and the width to -1, which leaves the default width in place.
    if (parts.size() < 2)
        return;
    bool ok = false;
    const int height = parts.at(0).trimmed().toInt(&ok);
    FPopupWindowHeight = ok ? height : -1;
    const int width = parts.at(1).trimmed().toInt(&ok);
    FPopupWindowWidth = ok ? width : -1;
}

void TTbPopupEditPropertiesController::CloseTbPopup()
{
    if (FClosePopupCallBack)
        FClosePopupCallBack();
}

QWidget* CreateAlignedPanel(QWidget* AParent, Qt::Alignment AAlign, QObject* AOwner)
{
    auto* panel = new QFrame(AParent);
    // With a parent, Qt's ownership deletes the panel. Without one, the owner's end does, and the
    // connection goes away by itself if the panel is deleted first.
    if (!AParent && AOwner)
        // The owner may go from inside an event of the panel's own.
        QObject::connect(AOwner, &QObject::destroyed, panel, &QObject::deleteLater);
    PlaceInParent(AParent, panel, AAlign);
    return panel;
}

QPushButton* CreateGlyphButton(QWidget* AParent, Qt::Alignment AAlign, QObject* AOwner,
    const QString& AGlyph, std::function<void()> AOnClick, const QString& ACaption)
{
    auto* button = new QPushButton(ACaption, AParent);
    if (!AParent && AOwner)
        // The owner may go from inside the button's own click.
        QObject::connect(AOwner, &QObject::destroyed, button, &QObject::deleteLater);
    // The glyph is stored only as a dynamic property of the button; a blank name leaves the
    // property unset.
    if (!AGlyph.trimmed().isEmpty())
        button->setProperty("iconName", AGlyph);
    // The button is the context of the connection, so the handler goes with it. What the handler
    // captures has to live as long as the button can be clicked.
    if (AOnClick)
        QObject::connect(button, &QPushButton::clicked, button, std::move(AOnClick));
    PlaceInParent(AParent, button, AAlign);
    return button;
}

}  // namespace tb
