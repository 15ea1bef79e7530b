/*
 * Runs a snake game on top of a host window, with a small label for each cell. One timer drives a
 * chain of states: the border is laid, the snake moves, and after a loss the snake is removed, the
 * game-over text is drawn and the labels vanish at random until Terminate ends it. Keys arrive
 * through an application-wide event filter and mostly set a direction or state that the next tick
 * acts on. FShapes owns the labels, while the snake list and the food merely point at them, so a
 * label is released through FreeShape or Terminate.
 */
#include "app/Snake.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>

#include <algorithm>

namespace tb {

namespace {

constexpr int kBorderInterval = 20;
// Play starts at 250 and loses 10 with each food down to 100, so the top speed is reached after 15
// foods.
constexpr int kStartInterval = 250;
constexpr int kLowestInterval = 100;
constexpr int kIntervalStep = 10;
constexpr int kFreeInterval = 20;
// Used for one tick after a loss; the first freeing tick then switches to kFreeInterval.
constexpr int kLossPause = 500;
constexpr int kBeforeDisappearInterval = 1000;
constexpr int kDisappearInterval = 1;

}  // namespace

TShape::TShape(QWidget* AParent, int AGridStep, int AOffsetX, int AOffsetY)
    : QLabel(AParent), FGridStep(AGridStep), FOffsetX(AOffsetX), FOffsetY(AOffsetY)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // Lets mouse events through to the widgets beneath the labels.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    resize(AGridStep, AGridStep);
}

// FX counts grid columns, not pixels. With a step of 16 and an offset of 5, column 3 lies at 3 *
// 16 + 5 = 53.
void TShape::SetX(int AValue)
{
    FX = AValue;
    move(FX * FGridStep + FOffsetX, y());
}

// With a step of 16 the rows are 15 pixels apart, so labels one above the other overlap by a
// pixel.
void TShape::SetY(int AValue)
{
    FY = AValue;
    // Rows sit one pixel closer than columns.
    move(x(), FY * (FGridStep - 1) + FOffsetY);
}

void TShape::SetCell(const QPoint& ACell)
{
    SetX(ACell.x());
    SetY(ACell.y());
}

// AParentForm must not be null; ABGImage may be. The field is measured once from the form's
// present size, so the form should have its final size by now.
TSnake::TSnake(QWidget* AParentForm, QWidget* ABGImage, const QList<QPixmap>& AImageList,
    std::function<void()> AOnTerminateGame, int ASnakeIconIndex, int AGameOverIndex,
    int ABorderIconIndex)
    : QObject(AParentForm), FParentForm(AParentForm), FBGImage(ABGImage), FImageList(AImageList),
      FSnakeIconIndex(ASnakeIconIndex), FGameOverIconIndex(AGameOverIndex),
      FBorderIconIndex(ABorderIconIndex), FOnTerminateGame(std::move(AOnTerminateGame)),
      FRandom(QRandomGenerator::securelySeeded())
{
    // Keys of the host window come here first (and stay here).
    qApp->installEventFilter(this);
    FParentForm->setAutoFillBackground(true);
    QPalette white = FParentForm->palette();
    white.setColor(QPalette::Window, Qt::white);
    FParentForm->setPalette(white);
    const QRect client = FParentForm->rect();
    if (FBGImage) {
        FBGImage->move(client.center() - FBGImage->rect().center());
        FBGImage->show();
    }
    // All icons of the list have one size.
    const int size = FImageList.isEmpty()
        ? 16
        : std::max(FImageList.first().width(), FImageList.first().height());
    // At least 2, so that the divisions below have a divisor and the row distance, one less than
    // the step, does not become 0.
    FGridStep = std::max(2, size);
    // Highest column and row numbers, counted from 0. A 400 by 300 client with a step of 16 gives
    // 24 and 19, that is 25 columns and 20 rows; the extra row is possible because rows lie closer
    // together.
    FMaxX = client.width() / FGridStep - 1;
    FMaxY = client.height() / FGridStep + 1;
    FOffsetX = (client.width() - (FMaxX + 1) * FGridStep) / 2;
    FOffsetY = 0;
    FDimension = TDimension::dRight;
    // Minus the number of border cells, counted up to 0 by BorderStep. For 24 and 19 that is -86,
    // the rim of a 25 by 20 grid.
    FAnimationStateIndex = -(2 * FMaxX + 2 * FMaxY);
    // One cell left of the corner, because BorderStep moves before it draws; its first label then
    // lands on (0, 0).
    FLastBorderX = -1;
    FLastBorderY = 0;
    FGameState = TGameState::gsBorderCreate;
    connect(&FSnakeTimer, &tb::TUiTimer::timeout, this, &TSnake::OnSnakeTimer);
    FSnakeTimer.SetInterval(kBorderInterval);
    FSnakeTimer.Start();
}

// Covers deletion from outside, for instance along with the parent form: the event filter and the
// labels must still go. After a normal end the call returns at once.
TSnake::~TSnake()
{
    Terminate();
}

void TSnake::Terminate()
{
    if (FTerminated)
        return;
    // Set before anything else, so that a call arriving through the callback below finds the work
    // already claimed.
    FTerminated = true;
    if (FBGImage)
        FBGImage->hide();
    FSnakeTimer.Stop();
    FSnakeList.clear();
    qApp->removeEventFilter(this);
    if (FFood)
        FreeShape(FFood);
    // Runs while this object and the remaining labels still exist. The callback must not delete
    // the object, as its members are used right after.
    if (FOnTerminateGame)
        FOnTerminateGame();
    // Swapped out first, so FShapes is already empty while the labels are being destroyed.
    std::list<TOwnedObject<TShape>> shapes;
    shapes.swap(FShapes);
    shapes.clear();
    // Called from our own tick or key handler: go once it has returned.
    deleteLater();
}

// The returned pointer is borrowed: FShapes keeps the label. An icon index outside the list gives
// a label without a picture instead of an error.
TShape* TSnake::NewShape(int AIconIndex, const QPoint& ACell)
{
    auto* shape = new TShape(FParentForm, FGridStep, FOffsetX, FOffsetY);
    shape->IconIndex = AIconIndex;
    if (AIconIndex >= 0 && AIconIndex < FImageList.size())
        shape->setPixmap(FImageList.at(AIconIndex));
    shape->SetCell(ACell);
    // A child added to a window that is already visible stays hidden until it is shown.
    shape->show();
    shape->raise();
    // Sweeps out entries that no longer hold a label, so the list does not collect empty ones.
    FShapes.remove_if([](const TOwnedObject<TShape>& AShape) { return !AShape; });
    FShapes.emplace_back(shape);
    return shape;
}

void TSnake::FreeShape(TShape* AShape)
{
    FShapes.remove_if(
        [AShape](const TOwnedObject<TShape>& AOwned) { return AOwned.get() == AShape; });
}

// Ordered from tail to head, the order FSnakeList keeps throughout.
QList<QPoint> TSnake::SnakeCells() const
{
    QList<QPoint> cells;
    for (const auto& cell : FSnakeList) {
        if (cell)
            cells << cell->Cell();
    }
    return cells;
}

// (-1, -1) lies outside the grid and so cannot be mistaken for a real cell.
QPoint TSnake::Food() const
{
    return FFood ? FFood->Cell() : QPoint(-1, -1);
}

int TSnake::FoodIconIndex() const
{
    return FFood ? FFood->IconIndex : -1;
}

QList<TShape*> TSnake::Shapes() const
{
    QList<TShape*> shapes;
    for (const auto& shape : FShapes) {
        if (shape)
            shapes << shape.get();
    }
    return shapes;
}

bool TSnake::OnSnake(const QPoint& ACell) const
{
    return std::any_of(FSnakeList.cbegin(), FSnakeList.cend(),
        [&ACell](const QPointer<TShape>& cell) { return cell && cell->Cell() == ACell; });
}

void TSnake::PlaceFood()
{
    // Never next to the border's far side, never on the snake.
    const int columns = std::max(1, FMaxX - 2);
    // With FMaxY at 19 this is 17, and the draw below gives rows 1 to 17; the border is on 0 and
    // 19. The lower limit of 1 keeps the random range from being empty on a tiny field.
    const int rows = std::max(1, FMaxY - 2);
    QPoint cell;
    for (int attempt = 0;; ++attempt) {
        cell = QPoint(1 + int(FRandom.bounded(columns)), 1 + int(FRandom.bounded(rows)));
        // The limit on attempts ends the search when the snake leaves no free cell; the food may
        // then lie on the snake.
        if (!OnSnake(cell) || attempt > 100000)
            break;
    }
    int icon = 0;
    // With more than three icons at least one is not reserved, so the loop is sure to have a
    // candidate. Shorter lists use icon 0.
    if (FImageList.size() > 3) {
        do
            icon = int(FRandom.bounded(int(FImageList.size())));
        while (icon == FSnakeIconIndex || icon == FGameOverIconIndex || icon == FBorderIconIndex);
    }
    if (FFood)
        FreeShape(FFood);
    FFood = NewShape(icon, cell);
}

void TSnake::OnSnakeTimer()
{
    if (FTerminated)
        return;
    switch (FGameState) {
    case TGameState::gsBorderCreate:
        BorderStep();
        break;
    case TGameState::gsGamePlay:
        PlayStep();
        break;
    // The timer keeps running during a pause and its ticks do nothing, so play resumes with the
    // first tick after the key.
    case TGameState::gsPause:
        break;
    case TGameState::gsSnakeFree:
        if (FSnakeTimer.Interval() != kFreeInterval)
            FSnakeTimer.SetInterval(kFreeInterval);  // the pause after the loss is over
        if (!FSnakeList.isEmpty()) {
            // The head is last in the list, so the snake vanishes from the head backwards, one
            // cell a tick.
            TShape* head = FSnakeList.takeLast();
            if (head)
                FreeShape(head);
        }
        if (FSnakeList.isEmpty()) {
            if (FBGImage)
                FBGImage->hide();
            // Counts from 1 here: state n draws point n - 1.
            FAnimationStateIndex = 1;
            FGameState = TGameState::gsGameOverCreate;
        }
        break;
    case TGameState::gsGameOverCreate: {
        const QList<QPoint>& points = GameOverPoints();
        // The text spans columns 0 to 20 and rows 0 to 10, and this centres it. For a field of 24
        // and 19 the shift is (2, 4).
        const QPoint shift((FMaxX - 20) / 2, (FMaxY - 10) / 2);
        if (FAnimationStateIndex >= 1 && FAnimationStateIndex <= points.size())
            NewShape(FGameOverIconIndex, points.at(FAnimationStateIndex - 1) + shift);
        ++FAnimationStateIndex;
        if (FAnimationStateIndex > points.size()) {
            FGameState = TGameState::gsBeforeDisappear;
            // A single long tick keeps the finished text on view before the labels start to go.
            FSnakeTimer.SetInterval(kBeforeDisappearInterval);
        }
        break;
    }
    case TGameState::gsBeforeDisappear:
        FSnakeTimer.SetInterval(kDisappearInterval);
        FGameState = TGameState::gsAllDisappear;
        break;
    case TGameState::gsAllDisappear: {
        const QList<TShape*> shapes = Shapes();
        // Checked before the draw, which needs at least one label to choose from.
        if (shapes.isEmpty()) {
            Terminate();
            break;
        }
        FreeShape(shapes.at(int(FRandom.bounded(int(shapes.size())))));
        if (Shapes().isEmpty())
            Terminate();
        break;
    }
    }
}

// The corners decide the branch, and the counter ends the round before it would start over. For 24
// and 19: 25 cells along the top, 19 down, 24 to the left and 18 up make 86, ending at (0, 1).
void TSnake::BorderStep()
{
    // Clockwise from the top-left corner, one cell a tick.
    if (FLastBorderY == 0 && FLastBorderX < FMaxX)
        ++FLastBorderX;
    else if (FLastBorderX == FMaxX && FLastBorderY < FMaxY)
        ++FLastBorderY;
    else if (FLastBorderY == FMaxY && FLastBorderX > 0)
        --FLastBorderX;
    else
        --FLastBorderY;
    NewShape(FBorderIconIndex, QPoint(FLastBorderX, FLastBorderY));
    ++FAnimationStateIndex;
    if (FAnimationStateIndex < 0)
        return;
    // Appended from left to right, so column 3 becomes the head and fits the initial direction,
    // right.
    for (int column = 1; column <= 3; ++column)
        FSnakeList.append(NewShape(FSnakeIconIndex, QPoint(column, FMaxY - 1)));
    // Must follow the snake's creation, because PlaceFood avoids the cells already in FSnakeList.
    PlaceFood();
    FSnakeTimer.SetInterval(kStartInterval);
    FGameState = TGameState::gsGamePlay;
}

void TSnake::PlayStep()
{
    // Labels can be gone without the list knowing; the code below uses the entries unchecked.
    FSnakeList.removeAll(nullptr);
    if (FSnakeList.isEmpty())
        return;
    // Example: cells 5, 6, 7 in a row moving right. The old tail 5 is left of 6, so the direction
    // becomes left, the list turns into 7, 6, 5, and the move below gives 6, 5, 4.
    if (FDimension == TDimension::dReverse && FSnakeList.size() > 1) {
        // The tail leads from now on, away from the cell next to it.
        const QPoint oldTail = FSnakeList.first()->Cell();
        const QPoint second = FSnakeList.at(1)->Cell();
        if (oldTail.x() == second.x() + 1)
            FDimension = TDimension::dRight;
        else if (oldTail.x() == second.x() - 1)
            FDimension = TDimension::dLeft;
        else if (oldTail.y() == second.y() + 1)
            FDimension = TDimension::dDown;
        else
            FDimension = TDimension::dUp;
        std::reverse(FSnakeList.begin(), FSnakeList.end());
    }
    // Taken after a turn back, so that a food eaten on that very step grows
    // the snake at its new tail, not beside its head.
    const QPoint tail = FSnakeList.first()->Cell();
    // Runs from the tail upwards, so each cell copies its neighbour's place before the neighbour
    // moves. The head goes last, by direction.
    for (int i = 0; i + 1 < FSnakeList.size(); ++i)
        FSnakeList[i]->SetCell(FSnakeList.at(i + 1)->Cell());
    TShape* head = FSnakeList.last();
    switch (FDimension) {
    case TDimension::dRight:
        head->SetX(head->X() + 1);
        break;
    case TDimension::dLeft:
        head->SetX(head->X() - 1);
        break;
    case TDimension::dUp:
        head->SetY(head->Y() - 1);
        break;
    case TDimension::dDown:
    case TDimension::dReverse:
        head->SetY(head->Y() + 1);
        break;
    }
    FKeyPressed = false;
    if (FFood && head->Cell() == FFood->Cell()) {
        // The new cell fills the place the tail has just left, so the snake grows without a gap.
        // It is added before PlaceFood so that the new food avoids it.
        FSnakeList.prepend(NewShape(FSnakeIconIndex, tail));
        PlaceFood();
        if (FSnakeTimer.Interval() > kLowestInterval)
            FSnakeTimer.SetInterval(FSnakeTimer.Interval() - kIntervalStep);
    }
    const QPoint at = head->Cell();
    // The border occupies 0 and the maximum on both axes; with FMaxX at 24 the columns 1 to 23 are
    // open.
    const bool inside = at.x() >= 1 && at.x() <= FMaxX - 1 && at.y() >= 1 && at.y() <= FMaxY - 1;
    // The head always matches itself, so 1 is normal and 2 means it has run into the body.
    // Counting after the move lets the head enter the cell the tail has just left.
    int sharing = 0;
    for (const auto& cell : std::as_const(FSnakeList)) {
        if (cell && cell->Cell() == at)
            ++sharing;
    }
    if (!inside || sharing > 1)
        GameLost();
}

void TSnake::GameLost()
{
    FSnakeTimer.Stop();
    // The pause before the snake goes runs on the clock instead of holding
    // the whole program still: the first freeing tick comes after it.
    FSnakeTimer.SetInterval(kLossPause);
    if (FFood)
        FreeShape(FFood);
    FGameState = TGameState::gsSnakeFree;
    FSnakeTimer.Start();
}

// Escape ends the game in any state. Otherwise keys matter during play, during a pause and while
// the labels disappear, when any key ends the game at once.
bool TSnake::ParentFormKeyDown(int AKey)
{
    if (FTerminated)
        return false;
    if (AKey == Qt::Key_Escape) {
        Terminate();
        return true;
    }
    const bool pauseKey = AKey == Qt::Key_Space || AKey == Qt::Key_Return || AKey == Qt::Key_Enter;
    switch (FGameState) {
    case TGameState::gsGamePlay:
        if (pauseKey) {
            FGameState = TGameState::gsPause;
            break;
        }
        // Later keys in the same step are dropped, not queued. After a turn back from right to
        // left, a second Left would replace dReverse with plain dLeft and drive the head into its
        // own neck.
        if (FKeyPressed)
            break;
        // One key a step: further keys wait for the next move.
        FKeyPressed = true;
        switch (AKey) {
        case Qt::Key_Left:
            // The key opposite to the movement asks for a turn back, which PlayStep resolves into
            // a real direction at the next tick.
            FDimension =
                FDimension == TDimension::dRight ? TDimension::dReverse : TDimension::dLeft;
            break;
        case Qt::Key_Up:
            FDimension = FDimension == TDimension::dDown ? TDimension::dReverse : TDimension::dUp;
            break;
        case Qt::Key_Right:
            FDimension =
                FDimension == TDimension::dLeft ? TDimension::dReverse : TDimension::dRight;
            break;
        case Qt::Key_Down:
            FDimension = FDimension == TDimension::dUp ? TDimension::dReverse : TDimension::dDown;
            break;
        default:
            break;
        }
        break;
    case TGameState::gsPause:
        if (pauseKey)
            FGameState = TGameState::gsGamePlay;
        break;
    case TGameState::gsAllDisappear:
        Terminate();
        break;
    default:
        break;
    }
    return true;
}

bool TSnake::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    // Both events of a key press are held back from the host window, but the game reacts to
    // KeyPress alone, so one press counts once.
    if (AEvent->type() == QEvent::KeyPress || AEvent->type() == QEvent::ShortcutOverride) {
        auto* widget = qobject_cast<QWidget*>(AWatched);
        // Comparing top-level windows includes the host's child widgets, whichever has the focus,
        // and leaves keys meant for other windows alone.
        if (widget && FParentForm && widget->window() == FParentForm->window()) {
            if (AEvent->type() == QEvent::KeyPress)
                ParentFormKeyDown(static_cast<QKeyEvent*>(AEvent)->key());
            return true;
        }
    }
    return QObject::eventFilter(AWatched, AEvent);
}

const QList<QPoint>& TSnake::GameOverPoints()
{
    // Flat x, y pairs in drawing order, since one point is drawn per tick. The centring in
    // OnSnakeTimer relies on the extent of 20 by 10, so a change in size must be made there too.
    static const QList<QPoint> points = [] {
        static const int pairs[] = {3, 0, 2, 0, 1, 0, 0, 1, 0, 2, 0, 3, 1, 4, 2, 4, 3, 4, 4, 3, 4,
            2, 3, 2, 6, 4, 6, 3, 6, 2, 6, 1, 7, 0, 8, 0, 9, 1, 9, 2, 9, 3, 9, 4, 8, 3, 7, 3, 11, 4,
            11, 3, 11, 2, 11, 1, 11, 0, 12, 1, 13, 2, 14, 1, 15, 0, 15, 1, 15, 2, 15, 3, 15, 4, 20,
            4, 19, 4, 18, 4, 17, 4, 17, 3, 17, 2, 17, 1, 17, 0, 18, 0, 19, 0, 20, 0, 18, 2, 19, 2,
            0, 7, 0, 8, 0, 9, 1, 10, 2, 10, 3, 10, 4, 9, 4, 8, 4, 7, 3, 6, 2, 6, 1, 6, 6, 6, 6, 7,
            6, 8, 7, 9, 8, 10, 9, 9, 10, 8, 10, 7, 10, 6, 15, 10, 14, 10, 13, 10, 12, 10, 12, 9, 12,
            8, 12, 7, 12, 6, 13, 6, 14, 6, 15, 6, 13, 8, 14, 8, 17, 10, 17, 9, 17, 8, 17, 7, 17, 6,
            18, 6, 19, 6, 20, 7, 20, 8, 19, 9, 18, 9, 20, 10};
        QList<QPoint> list;
        for (size_t i = 0; i + 1 < std::size(pairs); i += 2)
            list << QPoint(pairs[i], pairs[i + 1]);
        return list;
    }();
    return points;
}

// Painted once, on the first call, which needs a running GUI application because pixmaps are
// created. Each icon is 16 by 16, and TSnake takes its grid step from the first one.
const QList<QPixmap>& SnakeSmallImages()
{
    static const QList<QPixmap> images = [] {
        QList<QPixmap> list;
        for (int i = 0; i < 49; ++i) {
            QPixmap icon(16, 16);
            icon.fill(Qt::transparent);
            QPainter painter(&icon);
            painter.setRenderHint(QPainter::Antialiasing);
            // Steps of 47 degrees keep neighbouring icons apart in hue: 0, 47, 94, and at index 8
            // the hue wraps to 16.
            QColor colour = QColor::fromHsv((i * 47) % 360, 170, 220);
            // Indexes 41, 28 and 48 get their own colours and shapes, so a caller using this list
            // should pass the same numbers to TSnake as snake, game-over and border icons.
            if (i == 41)
                colour = QColor(46, 160, 67);  // the snake
            else if (i == 28)
                colour = QColor(200, 40, 40);  // GAME OVER
            else if (i == 48)
                colour = QColor(110, 120, 135);  // the border
            painter.setPen(colour.darker(140));
            painter.setBrush(colour);
            if (i == 48)
                painter.drawRect(QRectF(1.5, 1.5, 13, 13));
            else if (i == 41 || i == 28)
                painter.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 4, 4);
            else
                painter.drawEllipse(QRectF(2.5, 2.5, 11, 11));
            list << icon;
        }
        return list;
    }();
    return images;
}

}  // namespace tb
