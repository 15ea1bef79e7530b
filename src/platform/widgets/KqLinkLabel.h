#pragma once
// A label with a small markup and clickable links: <b> <i> <u> and their
// closing tags, <color=clName> .. </color> (a standard colour name, or
// #rrggbb), <br>, and <link>text</link> or <link=target>text</link>.
// Everything else is shown as it stands (no HTML of its own gets through).
// A click on a link reports its number (from 0, in text order), its text
// and its target; the label itself opens nothing. GUI thread.

#include <QtCore/QList>
#include <QtGui/QColor>
#include <QtWidgets/QLabel>

#include <functional>

namespace tb {

class TKqLinkLabel : public QLabel {
    Q_OBJECT

public:
    struct TLink {
        QString Text;
        QString Param;
    };
    enum class TLayout { tlTop, tlCenter, tlBottom };

    explicit TKqLinkLabel(QWidget* AParent = nullptr);

    QString Caption() const { return FCaption; }
    void SetCaption(const QString& AMarkup);
    const QList<TLink>& Links() const { return FLinks; }
    QColor LinkColor() const { return FLinkColor; }
    void SetLinkColor(const QColor& AColor);
    int MarginHeight() const { return FMarginHeight; }
    void SetMarginHeight(int AValue);
    TLayout Layout() const { return FLayout; }
    void SetLayout(TLayout ALayout);
    // The height the text takes at AWidth, margins included.
    int TextHeight(int AWidth) const;

    std::function<void(int ALinkNumber, const QString& ALinkText, const QString& ALinkParam)>
        OnLinkClick;
    std::function<void()> OnCaptionChanged;

    // The markup as the rich text the label draws.
    static QString MarkupToRichText(
        const QString& AMarkup, const QColor& ALinkColor, QList<TLink>* ALinks = nullptr);

protected:
    void changeEvent(QEvent* AEvent) override;

private:
    void Render();
    QString FCaption;
    QList<TLink> FLinks;
    QColor FLinkColor{49, 106, 197};
    int FMarginHeight = 2;
    TLayout FLayout = TLayout::tlTop;
};

}  // namespace tb
