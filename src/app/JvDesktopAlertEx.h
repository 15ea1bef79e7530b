#pragma once
// A desktop alert: a small frameless tool window at the bottom right of the
// screen with an icon, a header and the message, that closes by itself
// after its display time and frees itself a second later. With a click
// handler a click on it calls the handler and closes it. GUI thread.

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QIcon>
#include <QtWidgets/QWidget>

#include <functional>

class QLabel;

namespace tb {

enum class TJvDesktopAlertIcon { Custom, None, Application, Error, Information, Question, Warning };

// The icon of a kind: the application's icon, the standard message icons,
// none for None and Custom.
QIcon AlertIcon(TJvDesktopAlertIcon AIcon);

class TJvDesktopAlertEx : public QWidget {
    Q_OBJECT

public:
    explicit TJvDesktopAlertEx(QWidget* AParent = nullptr);

    void SetHeader(const QString& AHeader);
    void SetMessageText(const QString& AText);
    void SetIcon(const QIcon& AIcon);
    void SetDisplayTime(int AMilliseconds) { FDisplayTime = AMilliseconds; }
    int DisplayTime() const { return FDisplayTime; }
    std::function<void()> OnAlertMessageClick;

    QString Header() const;
    QString MessageText() const;
    QLabel* MessageLabel() const { return FMessage; }

    // Sizes and places the alert, shows it and starts its display time.
    void Execute();
    // Ends the display (also by the user): hides now, frees a second later.
    void CloseAlert();
    bool Closed() const { return FClosed; }

    // The alerts on screen now, oldest first.
    static QList<TJvDesktopAlertEx*> ShownAlerts();

protected:
    void mouseReleaseEvent(QMouseEvent* AEvent) override;
    void paintEvent(QPaintEvent* AEvent) override;

private:
    QLabel* FIcon;
    QLabel* FHeader;
    QLabel* FMessage;
    QTimer FDisplayTimer;
    QTimer FAlertFreeTimer;
    int FDisplayTime = 5000;
    bool FClosed = false;
};

}  // namespace tb
