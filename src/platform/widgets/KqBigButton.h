#pragma once
// A large command button: a bold caption with a smaller description under
// it (the hint, then the description), optionally with an image on the
// left or right. Clicking runs its action once. GUI thread.

#include <QtCore/QPointer>
#include <QtWidgets/QPushButton>

class QAction;

namespace tb {

class TKqBigButton : public QPushButton {
    Q_OBJECT

public:
    explicit TKqBigButton(QWidget* AParent = nullptr);

    bool HotUnderLine = false;
    bool HotBackgroundOnly = false;
    int CaptionFontSizeAdd() const { return FCaptionFontSizeAdd; }
    void SetCaptionFontSizeAdd(int AValue);
    bool DrawDescription() const { return FDrawDescription; }
    void SetDrawDescription(bool AValue);
    QString Description() const { return FDescription; }
    void SetDescription(const QString& AText);
    void SetAction(QAction* AAction);
    QAction* Action() const { return FAction; }
    void SetImage(const QPixmap& AImage, bool AOnRight = false);

    QRect CaptionRect() const;
    QRect DescriptionRect() const;
    QString DescriptionText() const;

protected:
    void paintEvent(QPaintEvent* AEvent) override;
    void nextCheckState() override;

private:
    QFont CaptionFont() const;
    QPointer<QAction> FAction;
    QPixmap FImage;
    bool FImageOnRight = false;
    int FCaptionFontSizeAdd = 0;
    bool FDrawDescription = true;
    QString FDescription;
};

}  // namespace tb
