#pragma once
// A panel whose background can be a stepped colour gradient, with optional
// solid bands at either end and optionally mirrored about the middle. The
// gradient settings live in TJDPanelBackGround (the panel's BkGround), set
// one by one by the windows that use the panel. GUI thread.

#include <QtCore/QObject>
#include <QtGui/QColor>
#include <QtWidgets/QWidget>

#include <functional>

class QPainter;

namespace tb {

enum class TJDSideBarFillStyle { bfsNone = 0, bfsHorz = 1, bfsVert = 2 };
enum class TBevelCut { bvNone, bvLowered, bvRaised };

class TJDPanelBackGround {
public:
    TJDPanelBackGround();

    std::function<void()> OnChange;  // after every effective change

    QColor BeginColor() const { return FBeginColor; }
    QColor EndColor() const { return FEndColor; }
    TJDSideBarFillStyle FillStyle() const { return FFillStyle; }
    int Step() const { return FStep; }
    bool Mirrored() const { return FMirrored; }
    bool ForceFill() const { return FForceFill; }
    int BeginColorSolidPart() const { return FBeginColorSolidPart; }
    int EndColorSolidPart() const { return FEndColorSolidPart; }

    void SetBeginColor(const QColor& AValue);
    void SetEndColor(const QColor& AValue);
    void SetFillStyle(TJDSideBarFillStyle AValue);
    void SetStep(int AValue);  // a value of 0 or less is ignored
    void SetMirrored(bool AValue);
    void SetForceFill(bool AValue);
    // Clamped to 0..100, then to 100 minus the other part.
    void SetBeginColorSolidPart(int AValue);
    void SetEndColorSolidPart(int AValue);

    // A direction is set and the two colours differ.
    bool IsUsed() const;

private:
    void Changed();

    QColor FBeginColor;
    QColor FEndColor;
    TJDSideBarFillStyle FFillStyle = TJDSideBarFillStyle::bfsNone;
    int FStep = 2;
    bool FMirrored = false;
    bool FForceFill = false;
    int FBeginColorSolidPart = 0;
    int FEndColorSolidPart = 0;
};

// Fills ARect with bands of AStep pixels from AStart to AEnd colour: top to
// bottom when AVertical, else left to right; the given percentages of the
// extent are painted solid at the two ends first.
void DrawGradient(QPainter& APainter, const QColor& AStart, const QColor& AEnd, QRect ARect,
    bool AVertical, int AStep, int AStartSolidPercent, int AEndSolidPercent);

class TJDGradientPanel : public QWidget {
    Q_OBJECT

public:
    explicit TJDGradientPanel(QWidget* AParent = nullptr);

    TJDPanelBackGround& BkGround() { return FBkGround; }
    const TJDPanelBackGround& BkGround() const { return FBkGround; }

    QColor Color() const { return FColor; }
    void SetColor(const QColor& AColor);
    QString Caption() const { return FCaption; }
    void SetCaption(const QString& ACaption);
    Qt::Alignment Alignment() const { return FAlignment; }
    void SetAlignment(Qt::Alignment AAlignment);
    void SetBevelOuter(TBevelCut AValue);
    void SetBevelInner(TBevelCut AValue);
    void SetBevelWidth(int AValue);
    void SetBorderWidth(int AValue);

protected:
    void paintEvent(QPaintEvent* AEvent) override;

private:
    void PaintBackground(QPainter& APainter, const QRect& AClient);
    void PaintFrames(QPainter& APainter, QRect& ARect);

    TJDPanelBackGround FBkGround;
    QColor FColor;
    QString FCaption;
    Qt::Alignment FAlignment = Qt::AlignHCenter;
    TBevelCut FBevelOuter = TBevelCut::bvNone;
    TBevelCut FBevelInner = TBevelCut::bvNone;
    int FBevelWidth = 1;
    int FBorderWidth = 0;
};

// The same control under the second name some windows use.
class TGradientPanel : public TJDGradientPanel {
    Q_OBJECT

public:
    using TJDGradientPanel::TJDGradientPanel;
};

}  // namespace tb
