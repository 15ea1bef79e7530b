#pragma once
// The header strip at the top of dialogs and wizards: a bold caption, an
// optional second line, an optional image, on a colour or a stretched
// picture. GUI thread.

#include <QtGui/QColor>
#include <QtGui/QPixmap>
#include <QtWidgets/QWidget>

#include <functional>

namespace tb {

class TKqWizardHeader : public QWidget {
    Q_OBJECT

public:
    explicit TKqWizardHeader(QWidget* AParent = nullptr);

    QString Text() const { return FText; }
    void SetText(const QString& AText);
    QString Detail() const { return FDetail; }
    void SetDetail(const QString& ADetail);
    QColor ColorBk() const { return FColorBk; }
    void SetColorBk(const QColor& AColor);  // invalid: the parent's background shows
    void SetImages(const QList<QPixmap>& AImages);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int AIndex);
    int TextFontSizeInc() const { return FTextFontSizeInc; }
    void SetTextFontSizeInc(int AValue);
    void SetBackground(const QPixmap& APicture);
    std::function<void(QPainter& APainter, const QRect& ARect)> OnCustomDrawBackground;

    // Where the caption and the detail are drawn (their measured boxes).
    QRect CaptionRect() const;
    QRect DetailRect() const;

protected:
    void paintEvent(QPaintEvent* AEvent) override;

private:
    void Layout(QRect& ACaption, QRect& ADetail, QRect& AImage) const;
    QFont CaptionFont() const;
    QString FText;
    QString FDetail;
    QColor FColorBk = Qt::white;
    QList<QPixmap> FImages;
    int FImageIndex = -1;
    int FTextFontSizeInc = 4;
    QPixmap FBackground;
};

}  // namespace tb
