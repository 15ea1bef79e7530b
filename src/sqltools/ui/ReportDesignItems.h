#pragma once
// The building blocks of the band designer (ReportDesigner.h): the page view with
// its band and object items, the object inspector and the dialogs for page
// settings and report options. Scene units are pixels at 96 dots per inch
// (kDesignPxPerMm per millimetre), so that fonts given in points look on
// the page as they print. GUI thread.

#include "sqltools/ReportTemplate.h"

#include <QtWidgets/QDialog>
#include <QtWidgets/QGraphicsRectItem>
#include <QtWidgets/QGraphicsView>
#include <QtWidgets/QWidget>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QStackedWidget;
class QToolButton;

namespace tb {

class TfmReportDesigner;

inline constexpr double kDesignPxPerMm = 96.0 / 25.4;
inline constexpr double kDesignBandTitle = 18;  // px above each band's body
inline constexpr double kDesignBandGap = 6;  // px between bands

// The caption of a band kind as the designer shows it ("Master Data").
QString ReportBandKindCaption(TReportBandKind AKind);
// A millimetre value rounded to the designer's grid (0.5 mm).
double SnapToReportGrid(double AMm);

class TReportDesignBandItem : public QGraphicsRectItem {
public:
    // The body is ABodyWidth x the band's height; the title strip lies above it.
    TReportDesignBandItem(
        TfmReportDesigner& ADesigner, const TReportBand& ABand, double ABodyWidth);
    const QString& BandName() const { return FName; }
    QRectF boundingRect() const override;
    // The title strip, the body and the gap under it (where it is resized).
    QPainterPath shape() const override;
    void paint(
        QPainter* APainter, const QStyleOptionGraphicsItem* AOption, QWidget* AWidget) override;

protected:
    void hoverMoveEvent(QGraphicsSceneHoverEvent* AEvent) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* AEvent) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* AEvent) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* AEvent) override;

private:
    bool OnBottomEdge(QPointF APos) const;
    TfmReportDesigner& FDesigner;
    QString FName;
    QString FTitle;
    QColor FColor;
    bool FResizing = false;
    double FGrabOffset = 0;
};

class TReportDesignObjectItem : public QGraphicsRectItem {
public:
    TReportDesignObjectItem(TfmReportDesigner& ADesigner, const TReportObject& AObject);
    const QString& ObjectName() const { return FObject.name; }
    // The object's place in its band as the item now stands (mm, snapped).
    QRectF RectInBandMm() const;
    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(
        QPainter* APainter, const QStyleOptionGraphicsItem* AOption, QWidget* AWidget) override;

protected:
    void hoverMoveEvent(QGraphicsSceneHoverEvent* AEvent) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* AEvent) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* AEvent) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* AEvent) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* AEvent) override;

private:
    bool OnHandle(QPointF APos) const;
    void PaintContent(QPainter& APainter) const;
    TfmReportDesigner& FDesigner;
    TReportObject FObject;
    bool FResizing = false;
    bool FMoved = false;
};

// The page: accepts data fields dropped onto a band; the arrow keys move
// the selection by the grid (with Shift they resize it).
class TReportDesignView : public QGraphicsView {
    Q_OBJECT

public:
    TReportDesignView(TfmReportDesigner& ADesigner, QWidget* AParent);
    double Zoom() const { return FZoom; }
    void SetZoom(double AZoom);

protected:
    void dragEnterEvent(QDragEnterEvent* AEvent) override;
    void dragMoveEvent(QDragMoveEvent* AEvent) override;
    void dropEvent(QDropEvent* AEvent) override;
    void keyPressEvent(QKeyEvent* AEvent) override;
    void showEvent(QShowEvent* AEvent) override;

private:
    TfmReportDesigner& FDesigner;
    double FZoom = 1.0;
    bool FFitted = false;
};

// The object inspector: the selected objects' properties (the first one's
// values shown), or the selected band's, or the page's size.
class TReportDesignInspector : public QWidget {
    Q_OBJECT

public:
    TReportDesignInspector(TfmReportDesigner& ADesigner, QWidget* AParent);
    // Shows the selection as the designer now has it.
    void ShowSelection();

    QPlainTextEdit* ExpressionEdit() const { return FText; }
    QComboBox* HAlignBox() const { return FHAlign; }
    QComboBox* FormatBox() const { return FFormat; }
    QDoubleSpinBox* FontSizeBox() const { return FFontSize; }
    QCheckBox* BoldBox() const { return FBold; }
    QDoubleSpinBox* FrameWidthBox() const { return FFrameWidth; }
    QDoubleSpinBox* BandHeightBox() const { return FBandHeight; }
    QToolButton* LoadPictureButton() const { return FLoadPicture; }
    // Stores the expression being typed (also on leaving the field).
    void CommitExpression();
    // Changes nothing from now on: the designer is going.
    void Freeze() { FShowing = true; }

private:
    void BuildObjectPage();
    void BuildBandPage();
    QToolButton* MakeColorButton(const QString& AName, bool AAllowNone,
        const std::function<void(TReportObject&, const QColor&)>& AApply);
    void ShowColor(QToolButton* AButton, const QColor& AColor);

    TfmReportDesigner& FDesigner;
    bool FShowing = false;
    QStackedWidget* FStack = nullptr;
    QLabel* FNothing = nullptr;
    QFormLayout* FObjectForm = nullptr;
    QLabel* FObjectTitle = nullptr;
    QLineEdit* FName = nullptr;
    QPlainTextEdit* FText = nullptr;
    QComboBox* FDataSet = nullptr;
    QComboBox* FDataField = nullptr;
    QDoubleSpinBox* FLeft = nullptr;
    QDoubleSpinBox* FTop = nullptr;
    QDoubleSpinBox* FWidth = nullptr;
    QDoubleSpinBox* FHeight = nullptr;
    QFontComboBox* FFontFamily = nullptr;
    QDoubleSpinBox* FFontSize = nullptr;
    QCheckBox* FBold = nullptr;
    QCheckBox* FItalic = nullptr;
    QCheckBox* FUnderline = nullptr;
    QToolButton* FFontColor = nullptr;
    QComboBox* FHAlign = nullptr;
    QComboBox* FVAlign = nullptr;
    QCheckBox* FWordWrap = nullptr;
    QCheckBox* FStretch = nullptr;
    QDoubleSpinBox* FFrameWidth = nullptr;
    QToolButton* FFrameColor = nullptr;
    QToolButton* FFillColor = nullptr;
    QComboBox* FFormat = nullptr;
    QSpinBox* FDecimals = nullptr;
    QLineEdit* FPattern = nullptr;
    QComboBox* FBarcodeType = nullptr;
    QCheckBox* FShowBarcodeText = nullptr;
    QLineEdit* FFileName = nullptr;
    QToolButton* FLoadPicture = nullptr;

    QLabel* FBandTitle = nullptr;
    QLineEdit* FBandName = nullptr;
    QDoubleSpinBox* FBandHeight = nullptr;
    QComboBox* FBandDataSet = nullptr;
    QLineEdit* FBandCondition = nullptr;
    QCheckBox* FStartNewPage = nullptr;
    QCheckBox* FPrintOnFirstPage = nullptr;
};

// "Page Settings": the paper, its orientation and the margins of a page.
class TfmReportPageSettings : public QDialog {
    Q_OBJECT

public:
    TfmReportPageSettings(const TReportPage& APage, QWidget* AParent);
    // The page with the dialog's values.
    TReportPage Result(TReportPage APage) const;

private:
    void PaperChosen(int AIndex);
    QComboBox* FPaper = nullptr;
    QDoubleSpinBox* FWidth = nullptr;
    QDoubleSpinBox* FHeight = nullptr;
    QComboBox* FOrientation = nullptr;
    QDoubleSpinBox* FMargins[4] = {};
};

// "Report Options": the template's name, description, author and version.
class TfmReportOptions : public QDialog {
    Q_OBJECT

public:
    TfmReportOptions(const TReportTemplate& ATemplate, QWidget* AParent);
    void ApplyTo(TReportTemplate& ATemplate) const;

private:
    QLineEdit* FName = nullptr;
    QPlainTextEdit* FDescription = nullptr;
    QLineEdit* FAuthor = nullptr;
    QSpinBox* FVersion[4] = {};
};

}  // namespace tb
