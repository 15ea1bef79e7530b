/*
 * Implements the ribbon's popup menu: command buttons on the left, a list with a heading on the
 * right and a button row below. Popup emits aboutToShow before it measures and shows the window,
 * which is the owner's moment to clear and refill the side pane. The buttons run their QActions
 * and close the menu on a click; a side-pane entry closes it and reports its row through
 * sidePaneItemClicked. The owner has to map that row back to its own data, since the list holds
 * only icon, caption and hint.
 */
#include "platform/ribbon/RibbonApplicationMenu.h"

#include <QtGui/QAction>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QToolButton>

namespace tb {

namespace {

// The caption of a large item, with its description on a second line.
class TMenuItemButton : public QToolButton {
public:
    TMenuItemButton(QAction* AAction, const QString& ADescription, QWidget* AParent)
        : QToolButton(AParent), description_(ADescription)
    {
        setDefaultAction(AAction);
        setAutoRaise(true);
        setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        setIconSize(QSize(32, 32));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setMinimumHeight(44);
        // setDefaultAction has just put the action's own text on the button; this replaces it with
        // caption and description.
        UpdateText();
        // When the action changes, the tool button first takes the action's plain text again, so
        // the two-line text has to be set anew each time.
        connect(AAction, &QAction::changed, this, [this] {
            UpdateText();
            setVisible(defaultAction()->isVisible());
        });
    }

private:
    void UpdateText()
    {
        QString text = defaultAction()->text();
        text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
        text.remove(u'&');
        text.replace(QChar(1), u'&');
        setText(description_.isEmpty() ? text : text + u'\n' + description_);
    }
    QString description_;
};

}  // namespace

// The Popup window type makes Qt close the menu on a click outside it, so no code here handles
// that.
TRibbonApplicationMenu::TRibbonApplicationMenu(QWidget* AParent)
    : QFrame(AParent, Qt::Popup | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("ApplicationMenu"));
    setFrameShape(QFrame::Box);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    auto* body = new QHBoxLayout;
    left_ = new QVBoxLayout;
    left_->setSpacing(2);
    body->addLayout(left_, 1);
    auto* right = new QVBoxLayout;
    paneHeader_ = new QLabel(this);
    QFont bold = paneHeader_->font();
    bold.setBold(true);
    paneHeader_->setFont(bold);
    right->addWidget(paneHeader_);
    pane_ = new QListWidget(this);
    pane_->setObjectName(QStringLiteral("SidePane"));
    pane_->setFrameShape(QFrame::NoFrame);
    pane_->setMinimumWidth(240);
    right->addWidget(pane_, 1);
    body->addLayout(right, 1);
    outer->addLayout(body, 1);
    bottom_ = new QHBoxLayout;
    bottom_->addStretch();
    outer->addLayout(bottom_);
    connect(pane_, &QListWidget::itemClicked, this, [this](QListWidgetItem* AItem) {
        // The row is taken before the signal goes out, because a handler may clear the pane and
        // delete AItem. Hiding first means the handler runs with the menu closed, for instance
        // when it opens a dialog.
        const int index = pane_->row(AItem);
        hide();
        emit sidePaneItemClicked(index);
    });
    resize(560, 320);
}

QToolButton* TRibbonApplicationMenu::AddItem(
    QAction* AAction, const QString& ADescription, bool ABeginGroup)
{
    // A separator is drawn only between items, so the flag has no effect on the first one.
    if (ABeginGroup && !items_.isEmpty()) {
        auto* line = new QFrame(this);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        left_->addWidget(line);
    }
    auto* button = new TMenuItemButton(AAction, ADescription, this);
    connect(button, &QToolButton::clicked, this, &QWidget::hide);
    left_->addWidget(button);
    items_.append(button);
    return button;
}

QToolButton* TRibbonApplicationMenu::AddFooterButton(QAction* AAction)
{
    auto* button = new QToolButton(this);
    button->setDefaultAction(AAction);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(button, &QToolButton::clicked, this, &QWidget::hide);
    bottom_->addWidget(button);
    footer_.append(button);
    return button;
}

void TRibbonApplicationMenu::SetSidePaneHeader(const QString& AText)
{
    paneHeader_->setText(AText);
}

QString TRibbonApplicationMenu::SidePaneHeader() const
{
    return paneHeader_->text();
}

void TRibbonApplicationMenu::ClearSidePane()
{
    pane_->clear();
}

void TRibbonApplicationMenu::AddSidePaneItem(
    const QIcon& AIcon, const QString& ACaption, const QString& AHint)
{
    // Constructing the item with the list as parent appends it and makes the list its owner.
    auto* item = new QListWidgetItem(AIcon, ACaption, pane_);
    item->setToolTip(AHint);
}

int TRibbonApplicationMenu::SidePaneCount() const
{
    return pane_->count();
}

QString TRibbonApplicationMenu::SidePaneCaption(int AIndex) const
{
    QListWidgetItem* item = pane_->item(AIndex);
    // QListWidget returns null for a row out of range, which becomes an empty caption.
    return item ? item->text() : QString();
}

void TRibbonApplicationMenu::ClickSidePaneItem(int AIndex)
{
    // Only the signal is sent; unlike a real click, this does not hide the menu.
    if (AIndex >= 0 && AIndex < pane_->count())
        emit sidePaneItemClicked(AIndex);
}

void TRibbonApplicationMenu::Popup(const QPoint& AGlobal)
{
    emit aboutToShow();
    // The size is worked out after aboutToShow, so that it reflects what the handlers have
    // changed.
    adjustSize();
    move(AGlobal);
    show();
}

}  // namespace tb
