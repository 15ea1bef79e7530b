/*
 * Makes big buttons from actions and remembers the last one made. The overload with a caption
 * builds an action, gives it an icon if the resource can be loaded, and hands it to the overload
 * that takes an action, so both end in the same creation step. Exceptions are logged and turned
 * into a false result.
 */
#include "app/BigButtonManager.h"

#include "foundation/LogFacade.h"

#include <QtCore/QFile>
#include <QtGui/QAction>

namespace tb {

TcxBigButton::TcxBigButton(QWidget* AOwner, QAction* AAction) : TKqBigButton(AOwner)
{
    // No skins here: the native face, flat until the mouse comes.
    setFlat(true);
    SetAction(AAction);
}

TcxBigButton* TcxBigButton::CreateBigButton(QWidget* AOwner, QAction* AAction)
{
    return new TcxBigButton(AOwner, AAction);
}

TTbBigButtonManager::TTbBigButtonManager(QObject* AOwner) : QObject(AOwner) { }

bool TTbBigButtonManager::CreateBigButton(QAction* AAction)
{
    try {
        if (!AAction)
            return false;
        // qobject_cast gives null when the manager's parent is not a widget; the button is then
        // created without a parent.
        FCurrentButton = TcxBigButton::CreateBigButton(qobject_cast<QWidget*>(parent()), AAction);
        return true;
    } catch (...) {
        LogException(
            std::current_exception(), QStringLiteral("TTbBigButtonManager.CreateBigButton"));
        return false;
    }
}

bool TTbBigButtonManager::CreateBigButton(const QString& ACaption, const QString& AHint,
    const QString& AIconResName, const std::function<void()>& AOnClick)
{
    try {
        auto* action = new QAction(ACaption, this);
        action->setToolTip(AHint);
        action->setStatusTip(AHint);
        // An empty handler is not connected, because calling an empty std::function throws.
        if (AOnClick)
            connect(action, &QAction::triggered, this, [AOnClick] { AOnClick(); });
        FActionList.append(action);
        const QString resource = QStringLiteral(":/") + AIconResName;
        // A missing or unreadable icon is no failure: the button is made without one.
        if (!AIconResName.isEmpty() && QFile::exists(resource)) {
            QPixmap image;
            if (image.load(resource, "PNG")) {
                // Scaling keeps the proportions, so a 96 by 64 image becomes 48 by 32.
                if (image.size() != QSize(kImageSize, kImageSize))
                    image = image.scaled(
                        kImageSize, kImageSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
                // The index is taken before the append, so the first image gets 0, its place in
                // FImageList.
                action->setProperty("ImageIndex", int(FImageList.size()));
                FImageList.append(image);
                action->setIcon(QIcon(image));
            }
        }
        return CreateBigButton(action);
    } catch (...) {
        LogException(
            std::current_exception(), QStringLiteral("TTbBigButtonManager.CreateBigButton"));
        return false;
    }
}

}  // namespace tb
