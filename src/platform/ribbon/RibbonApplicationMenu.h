#pragma once
// The ribbon's application menu: a popup with large items (caption and
// description) on the left, a side pane of clickable entries with a
// heading on the right, and a row of buttons at the bottom. The owner fills
// the side pane when the menu is about to show. GUI thread.

#include <QtCore/QList>
#include <QtGui/QIcon>
#include <QtWidgets/QFrame>

class QAction;
class QLabel;
class QListWidget;
class QVBoxLayout;
class QHBoxLayout;
class QToolButton;

namespace tb {

class TRibbonApplicationMenu : public QFrame {
    Q_OBJECT

public:
    explicit TRibbonApplicationMenu(QWidget* AParent = nullptr);

    QToolButton* AddItem(QAction* AAction, const QString& ADescription, bool ABeginGroup = false);
    QToolButton* AddFooterButton(QAction* AAction);
    QList<QToolButton*> Items() const { return items_; }
    QList<QToolButton*> FooterButtons() const { return footer_; }

    void SetSidePaneHeader(const QString& AText);
    QString SidePaneHeader() const;
    void ClearSidePane();
    void AddSidePaneItem(const QIcon& AIcon, const QString& ACaption, const QString& AHint);
    int SidePaneCount() const;
    QString SidePaneCaption(int AIndex) const;
    // Runs what a click on side-pane entry AIndex does.
    void ClickSidePaneItem(int AIndex);

    // Shows the menu with its top-left corner at AGlobal.
    void Popup(const QPoint& AGlobal);

signals:
    void aboutToShow();
    void sidePaneItemClicked(int AIndex);

private:
    QVBoxLayout* left_;
    QHBoxLayout* bottom_;
    QLabel* paneHeader_;
    QListWidget* pane_;
    QList<QToolButton*> items_;
    QList<QToolButton*> footer_;
};

}  // namespace tb
