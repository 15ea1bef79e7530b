#pragma once
// A label that understands a few inline tags: <B> <I> <U>, <BIG> <SMALL>
// (and their closing tags), <COLOR=name> (a standard colour name without
// "cl"), <A attr>..</A> links, <VAR>name</VAR> parameters filled by its
// owner, <TAB> and <BR>. It can draw the text sunken (3D) or inside a
// bevel, and records where each link was drawn so that clicks can be
// routed. Links of type HREF open through the desktop, only for http,
// https and mailto addresses. GUI thread.

#include <QtCore/QList>
#include <QtCore/QRect>
#include <QtCore/QStringList>
#include <QtGui/QFont>
#include <QtWidgets/QLabel>

#include <functional>
#include <memory>
#include <vector>

class QPainter;

namespace tb {

enum class TEllipsisType { etNone, etPath, etEnd };

class TAnchorInfo {
public:
    QString LinkType;
    QString LinkName;
    // Adds ARect unless an equal rectangle is there; always true.
    bool AddRectInfo(const QRect& ARect);
    int RectCount() const { return int(FRectList.size()); }
    QRect RectList(int AIndex) const { return FRectList.at(AIndex); }
    void SetRectList(int AIndex, const QRect& ARect) { FRectList[AIndex] = ARect; }

private:
    QList<QRect> FRectList;
};

class TFormatLabel : public QLabel {
    Q_OBJECT

public:
    explicit TFormatLabel(QWidget* AParent = nullptr);
    ~TFormatLabel() override;

    QStringList CaptionStrings() const { return FCaptionStrings; }
    void SetCaptionStrings(const QStringList& ALines);
    TEllipsisType EllipsisType() const { return FEllipsisType; }
    void SetEllipsisType(TEllipsisType AValue);
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool AValue);
    bool ShowText3D() const { return FShowText3D; }
    void SetShowText3D(bool AValue);
    bool ShowBeveled() const { return FShowBeveled; }
    void SetShowBeveled(bool AValue);
    void SetCaption(const QString& ACaption);

    std::function<void(TFormatLabel* ASender, const QString& ALinkName)> OnAnchorClick;
    std::function<void(TFormatLabel* ASender, QString& AParameter)> OnGetParameter;
    // Where an HREF link goes (the desktop's handler by default, for http,
    // https and mailto only); tests replace it.
    std::function<void(const QString& AUrl)> OnOpenUrl;

    // The text both drawings use: caption or lines, parameters filled,
    // <TAB>/<BR> turned into tab and carriage return, no empty middle lines.
    QString LabelText();
    // Draws (or with AMeasureOnly only measures) the text into ARect;
    // returns the rectangle the text takes.
    QRect DoDrawText(QPainter& APainter, const QRect& ARect, bool AMeasureOnly);

    const std::vector<std::unique_ptr<TAnchorInfo>>& AnchorInfoList() const
    {
        return FAnchorInfoList;
    }
    int ActiveAnchor() const { return FActAnchorItem; }
    // The link under a point of the label, -1 for none; updates the cursor.
    int AnchorAt(const QPoint& APoint);
    // A click at APoint: opens or reports the link there.
    void ClickAt(const QPoint& APoint);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static bool IsAllowedLinkUrl(const QString& AUrl);

protected:
    void paintEvent(QPaintEvent* AEvent) override;
    void mouseMoveEvent(QMouseEvent* AEvent) override;
    void leaveEvent(QEvent* AEvent) override;
    void mouseReleaseEvent(QMouseEvent* AEvent) override;

private:
    struct DrawState;
    void DrawLine(QPainter& APainter, DrawState& AState, const QString& ALine, int ALeft, int ATop,
        bool AMeasure, int& AWidth, int& AHeight);
    void ApplyTag(
        QPainter& APainter, DrawState& AState, int ATag, const QString& AArg, bool AMeasure);
    void DrawPiece(QPainter& APainter, DrawState& AState, QString APiece, bool AMeasure);
    void Changed();

    QStringList FCaptionStrings;
    TEllipsisType FEllipsisType = TEllipsisType::etNone;
    bool FAutoSize = false;
    bool FShowText3D = false;
    bool FShowBeveled = false;
    bool FColorEnabled = true;
    int FActAnchorItem = -1;
    std::vector<std::unique_ptr<TAnchorInfo>> FAnchorInfoList;
    std::unique_ptr<TAnchorInfo> FActAnchorInfo;
};

}  // namespace tb
