#pragma once
// Big command buttons made from actions, for wizard pages, connection
// frames and choice dialogs: TcxBigButton is the flat big button of an
// action; TTbBigButtonManager owns the actions it makes for buttons that
// are given only a caption, a hint, an icon name and a click handler, and
// their 48-pixel images. GUI thread.

#include "platform/widgets/KqBigButton.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtGui/QPixmap>

#include <functional>

class QAction;

namespace tb {

class TcxBigButton : public TKqBigButton {
    Q_OBJECT

public:
    TcxBigButton(QWidget* AOwner, QAction* AAction);
    static TcxBigButton* CreateBigButton(QWidget* AOwner, QAction* AAction);
};

class TTbBigButtonManager : public QObject {
    Q_OBJECT

public:
    // Buttons made by the manager belong to AOwner (when it is a widget).
    explicit TTbBigButtonManager(QObject* AOwner = nullptr);

    // A button for AAction; it becomes CurrentButton. False on any error.
    bool CreateBigButton(QAction* AAction);
    // A button for a new action of the manager with this caption, hint and
    // click handler; the icon is the PNG resource ":/<AIconResName>" when
    // there is one.
    bool CreateBigButton(const QString& ACaption, const QString& AHint, const QString& AIconResName,
        const std::function<void()>& AOnClick);

    TcxBigButton* CurrentButton() const { return FCurrentButton; }
    const QList<QAction*>& ActionList() const { return FActionList; }
    const QList<QPixmap>& ImageList() const { return FImageList; }
    static constexpr int kImageSize = 48;

private:
    QList<QAction*> FActionList;  // children of the manager
    QList<QPixmap> FImageList;
    QPointer<TcxBigButton> FCurrentButton;
};

}  // namespace tb
