#pragma once
// An information panel: an icon and a scrolling rich-text label with
// clickable links, on the info-background colour inside an etched frame.
// Placed on wizard pages, frames and dialogs. A link click goes to
// OnLinkClick; without a handler a link with a target opens in the browser
// (web and mail addresses only). GUI thread.

#include "platform/widgets/KqLinkLabel.h"

#include <QtGui/QColor>
#include <QtGui/QPixmap>
#include <QtWidgets/QWidget>

#include <functional>

class QScrollArea;

namespace tb {

class TKqHintPanel : public QWidget {
    Q_OBJECT

public:
    explicit TKqHintPanel(QWidget* AParent = nullptr);

    QString LabelText() const;
    void SetLabelText(const QString& AText);
    TKqLinkLabel::TLayout LabelLayout() const;
    void SetLabelLayout(TKqLinkLabel::TLayout ALayout);
    QColor ColorBk() const { return FColorBk; }
    void SetColorBk(const QColor& AColor);
    int LabelMarginHeight() const;
    void SetLabelMarginHeight(int AValue);
    int LabelLeftMargin() const { return FLabelLeftMargin; }
    void SetLabelLeftMargin(int AValue);
    bool ShowBorder() const { return FShowBorder; }
    void SetShowBorder(bool AValue);
    bool ShowIcon() const { return FShowIcon; }
    void SetShowIcon(bool AValue);
    void SetImages(const QList<QPixmap>& AImages);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int AIndex);
    QPixmap Icon() const { return FIcon; }
    void SetIcon(const QPixmap& AIcon);
    // The panel's height follows the text.
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool AValue);

    std::function<void(TKqHintPanel* ASender, int ALinkNumber, const QString& ALinkText,
        const QString& ALinkParam)>
        OnLinkClick;
    // Where a link target goes without a handler (the desktop's browser);
    // tests replace it.
    std::function<void(const QString& AUrl)> OnOpenUrl;

    TKqLinkLabel* HintLabel() const { return FHintLabel; }
    QScrollArea* ScrollBox() const { return FScrollBox; }
    // The info icon all panels share, made on first use.
    static const QPixmap& DefaultIcon();
    // A click on link ALinkNumber, as from the mouse.
    void LinkClick(int ALinkNumber);

protected:
    void paintEvent(QPaintEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;
    void changeEvent(QEvent* AEvent) override;

private:
    void UpdateLayout();
    QPixmap CurrentIcon() const;
    int IconWidth() const;

    QPixmap FIcon;
    TKqLinkLabel* FHintLabel;
    QScrollArea* FScrollBox;
    QWidget* FContent;
    QColor FColorBk;
    int FSpaceSize = 4;
    bool FShowBorder = true;
    bool FShowIcon = true;
    QList<QPixmap> FImages;
    int FImageIndex = -1;
    int FLabelLeftMargin = 0;
    bool FAutoSize = false;
    bool FInLayout = false;
};

}  // namespace tb
