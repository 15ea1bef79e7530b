#pragma once
// Balloon hints pointing at a control: a popup of our own with an icon, a
// header, the text and a close button, that closes by itself after its
// time. THintController keeps the open ones and closes them all on any key
// or mouse press in the application, when the application loses the focus
// and when a modal window ends. GUI thread.

#include "app/JvDesktopAlertEx.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QWidget>

#include <functional>

class QLabel;

namespace tb {

class TBalloonHint : public QWidget {
    Q_OBJECT

public:
    TBalloonHint();

    std::function<void()> OnCloseBtnClick;
    // Shows the hint below (or above, near the screen's bottom) AAnchor, a
    // rectangle in screen coordinates, for ADuration milliseconds.
    void ShowHint(const QRect& AAnchor, const QString& AHeader, const QString& AText,
        TJvDesktopAlertIcon AIcon, int ADuration);
    QString Header() const;
    QString Text() const;

protected:
    void paintEvent(QPaintEvent* AEvent) override;

private:
    QLabel* FIcon;
    QLabel* FHeader;
    QLabel* FText;
    QTimer FTimer;
};

class THintController : public QObject {
    Q_OBJECT

public:
    static THintController& Instance();

    TBalloonHint* NewHint();
    void CloseAll();
    // A modal run that is not a Qt modal window (a dialog kept on screen by
    // its caller) tells of its end here.
    void ModalEnded() { CloseAll(); }
    QList<TBalloonHint*> OpenHints() const;

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    THintController();
    QList<QPointer<TBalloonHint>> FHintList;
};

}  // namespace tb
