/*
 * Puts a small button inside a text field and opens a menu whose chosen text goes into that field.
 * The constructor builds and connects the parts, placeButton keeps the button at the right edge on
 * each resize, and MenuItemClick writes the text. The field and the button are held by guarded
 * pointers that turn null when Qt deletes them, so the methods test them before use.
 */
#include "ui/EditPopupButton.h"

#include <QtCore/QEvent>
#include <QtGui/QAction>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolButton>

namespace tb {

namespace {
// Calls back whenever the field changes its size.
class TResizeFollower : public QObject {
public:
    TResizeFollower(QObject* parent, std::function<void()> onResize)
        : QObject(parent), onResize_(std::move(onResize))
    {
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize && onResize_)
            onResize_();
        // False passes the event on, so the field still handles its own resize.
        return false;
    }

private:
    std::function<void()> onResize_;
};
}  // namespace

TTbEditPopupButton::TTbEditPopupButton(QLineEdit* AControl)
    : FControl(AControl), FPopupMenu(new QMenu())
{
    // Without a field there is a menu but no button, and the chained setters can still be called.
    if (!AControl)
        return;
    FButton = new QToolButton(AControl);
    FButton->setObjectName(QStringLiteral("EditPopupButton"));
    FButton->setText(QStringLiteral("\u2026"));
    FButton->setCursor(Qt::ArrowCursor);
    // A click leaves the focus in the field, so its caret and selection stay where the snippet is
    // to go.
    FButton->setFocusPolicy(Qt::NoFocus);
    FButton->setAutoRaise(true);
    FButton->setFixedWidth(18);
    QObject::connect(FButton, &QToolButton::clicked, FButton, [this] {
        if (FControl && FButton)
            FPopupMenu->popup(FButton->mapToGlobal(QPoint(0, FButton->height())));
    });
    QObject::connect(
        FPopupMenu, &QMenu::triggered, FPopupMenu, [this](QAction* item) { MenuItemClick(item); });
    // The follower is a child of the button, so deleting the button also ends the resize
    // callbacks.
    AControl->installEventFilter(new TResizeFollower(FButton, [this] { placeButton(); }));
    placeButton();
}

TTbEditPopupButton::~TTbEditPopupButton()
{
    // The button lives in the field and its resize follower calls back into
    // this object: both go with it.
    delete FButton.data();
}

void TTbEditPopupButton::placeButton()
{
    if (!FControl || !FButton)
        return;
    const int width = FButton->width();
    // One pixel stays free above, below and to the right: in a field of 200 by 24 an 18 wide
    // button is 22 high and sits at x 181, y 1.
    FButton->setFixedHeight(std::max(0, FControl->height() - 2));
    FButton->move(FControl->width() - width - 1, 1);
    // The text area ends before the button, so long text does not run beneath it; 18 wide gives a
    // margin of 20.
    FControl->setTextMargins(0, 0, width + 2, 0);
}

TTbEditPopupButton& TTbEditPopupButton::SetButtonCaption(const QString& ACaption)
{
    if (FButton) {
        FButton->setText(ACaption);
        FButton->setFixedWidth(FButton->fontMetrics().horizontalAdvance(ACaption) + 10);
        // The new width changes both the button's left edge and the text margin.
        placeButton();
    }
    return *this;
}

TTbEditPopupButton& TTbEditPopupButton::SetAsControlPopup()
{
    if (FControl) {
        // This policy replaces the field's standard edit menu with the signal handled below.
        FControl->setContextMenuPolicy(Qt::CustomContextMenu);
        QObject::connect(
            FControl, &QWidget::customContextMenuRequested, FPopupMenu, [this](const QPoint& at) {
                if (FControl)
                    FPopupMenu->popup(FControl->mapToGlobal(at));
            });
    }
    return *this;
}

TTbEditPopupButton& TTbEditPopupButton::SetMenuItems(const QStringList& AItems)
{
    for (const QString& item : AItems)
        FPopupMenu->addAction(item);
    return *this;
}

TTbEditPopupButton& TTbEditPopupButton::SetOverwriteText(bool AOverwrite)
{
    FIsOverwrite = AOverwrite;
    return *this;
}

void TTbEditPopupButton::MenuItemClick(QAction* AItem)
{
    if (!AItem || !FControl)
        return;
    QString snippet = AItem->text();
    // Qt menus mark a shortcut letter with "&", so "&Title" is written as "Title".
    snippet.remove(QLatin1Char('&'));
    // setText also clears the field's undo history, while insert can be undone by the user.
    if (FIsOverwrite)
        FControl->setText(snippet);
    else
        FControl->insert(snippet);  // replaces the selection, or goes in at the caret
}

}  // namespace tb
