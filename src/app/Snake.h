#pragma once
// The little snake game of the start splash (Ctrl+S while it shows): a
// border of icons drawn cell by cell, a snake of icons steered with the
// arrow keys towards food icons, faster with every food eaten, and the
// words GAME OVER made of icons at the end, after which everything it drew
// vanishes piece by piece and the host gets its keys back. All pieces are
// small picture cells on a grid; rows are one pixel closer than columns.
// Runs on the UI clock (TUiTimer), so tests step it by hand. GUI thread.

#include "app/UiClock.h"
#include "foundation/OwnedObject.h"

#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QRandomGenerator>
#include <QtGui/QPixmap>
#include <QtWidgets/QLabel>

#include <functional>
#include <list>

namespace tb {

// One grid cell with a picture.
class TShape : public QLabel {
    Q_OBJECT

public:
    TShape(QWidget* AParent, int AGridStep, int AOffsetX, int AOffsetY);

    int X() const { return FX; }
    int Y() const { return FY; }
    void SetX(int AValue);
    void SetY(int AValue);
    QPoint Cell() const { return {FX, FY}; }
    void SetCell(const QPoint& ACell);
    int IconIndex = -1;

private:
    int FX = 0;
    int FY = 0;
    int FGridStep;
    int FOffsetX;
    int FOffsetY;
};

enum class TDimension { dRight, dLeft, dUp, dDown, dReverse };

enum class TGameState {
    gsBorderCreate,
    gsGamePlay,
    gsPause,
    gsSnakeFree,
    gsGameOverCreate,
    gsBeforeDisappear,
    gsAllDisappear
};

class TSnake : public QObject {
    Q_OBJECT

public:
    // Owned by AParentForm; takes over its keys until it is gone. ABGImage
    // (may be null) is centred and shown during the game.
    TSnake(QWidget* AParentForm, QWidget* ABGImage, const QList<QPixmap>& AImageList,
        std::function<void()> AOnTerminateGame, int ASnakeIconIndex, int AGameOverIndex,
        int ABorderIconIndex);
    ~TSnake() override;

    // One tick of the game clock.
    void OnSnakeTimer();
    // A key pressed on the host; true when the game took it.
    bool ParentFormKeyDown(int AKey);
    // Ends the game now: the host is restored and told; the object itself
    // goes once the current event has returned.
    void Terminate();

    TGameState GameState() const { return FGameState; }
    TDimension Dimension() const { return FDimension; }
    int MaxX() const { return FMaxX; }
    int MaxY() const { return FMaxY; }
    int GridStep() const { return FGridStep; }
    int OffsetX() const { return FOffsetX; }
    int Interval() const { return FSnakeTimer.Interval(); }
    bool TimerActive() const { return FSnakeTimer.IsActive(); }
    // The snake from tail to head.
    QList<QPoint> SnakeCells() const;
    // The food's cell, (-1, -1) when there is none.
    QPoint Food() const;
    int FoodIconIndex() const;
    // Every cell the game has on the host now (border, snake, food, letters).
    QList<TShape*> Shapes() const;
    // Puts the food on a free random cell (also on every food eaten).
    void PlaceFood();
    // The same seed gives the same food cells (a replayable game).
    void SetRandomSeed(quint32 ASeed) { FRandom.seed(ASeed); }

    // The 96 points of the end picture, in drawing order.
    static const QList<QPoint>& GameOverPoints();

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    TShape* NewShape(int AIconIndex, const QPoint& ACell);
    void FreeShape(TShape* AShape);
    void BorderStep();
    void PlayStep();
    void GameLost();
    bool OnSnake(const QPoint& ACell) const;

    QPointer<QWidget> FParentForm;
    QPointer<QWidget> FBGImage;
    QList<QPixmap> FImageList;
    int FSnakeIconIndex;
    int FGameOverIconIndex;
    int FBorderIconIndex;
    std::function<void()> FOnTerminateGame;
    tb::TUiTimer FSnakeTimer;
    QList<QPointer<TShape>> FSnakeList;
    QPointer<TShape> FFood;  // one of FShapes
    // Every piece drawn, owned here (the form may take them down first).
    std::list<TOwnedObject<TShape>> FShapes;
    int FGridStep = 16;
    int FMaxX = 0;
    int FMaxY = 0;
    int FOffsetX = 0;
    int FOffsetY = 0;
    TDimension FDimension = TDimension::dRight;
    TGameState FGameState = TGameState::gsBorderCreate;
    int FAnimationStateIndex = 0;
    int FLastBorderX = -1;
    int FLastBorderY = 0;
    bool FKeyPressed = false;
    bool FTerminated = false;
    QRandomGenerator FRandom;
};

// The small icons the splash plays with, drawn here: 49 of 16 x 16, the
// snake at 41, the end picture at 28 and the border at 48.
const QList<QPixmap>& SnakeSmallImages();

}  // namespace tb
