// The splash's snake game on a hand-stepped clock: the border, moves and
// turns, growth and speed, the walls and the snake's own body, the end
// picture and the clean-up, and the splash handing its keys over.

#include "AppTestSupport.h"

#include "app/Snake.h"
#include "app/SplashOpenCart.h"
#include "app/UiClock.h"

#include <QtCore/QQueue>
#include <QtCore/QSet>

#include <memory>

namespace tb {

namespace {

// Plays TSnake inside a host widget on a TManualClock, so the game moves when a test advances the
// clock. A game passes from drawing the border to play, then to removing the snake, drawing the
// end picture, a wait and the clearing of all cells; the tests check the length and result of
// these phases. NewGame starts one, DrawBorder brings it to play, Step advances by the current
// interval and Press sends keys to the host. Terminated counts the calls of the game's end
// callback.
constexpr int kSnakeIcon = 41;
constexpr int kGameOverIcon = 28;
// The tests tell border cells and letters apart by these indexes, so the values must differ from
// each other and from the food icons.
constexpr int kBorderIcon = 48;

class SnakeTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        Clock = std::make_unique<tb::TManualClock>();
        Host = std::make_unique<QWidget>();
        // With a grid step of 16 this size gives MaxX = 499 / 16 - 1 = 30 and MaxY = 298 / 16 + 1
        // = 19; the numbers in the comments below rest on it.
        Host->resize(499, 298);
        Host->show();
    }
    void TearDown() override
    {
        // The host goes first, while the clock still exists. Deferred deletions are then delivered
        // by hand, since no event loop runs here to do it, and the clock follows.
        Host.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Clock.reset();
        AppTest::TearDown();
    }
    // The caller must not delete the result, because a game frees itself when it ends; hold it in
    // a QPointer to look at it afterwards. The counter restarts with each game, and the fixed seed
    // makes the food positions repeatable.
    TSnake* NewGame()
    {
        Terminated = 0;
        auto* game = new TSnake(
            Host.get(), nullptr, SnakeSmallImages(), [this] { ++Terminated; }, kSnakeIcon,
            kGameOverIcon, kBorderIcon);
        game->SetRandomSeed(20240611);
        return game;
    }
    // Steps the clock through the border animation.
    static void DrawBorder(TSnake* AGame)
    {
        // The limit keeps a game stuck in this state from hanging the test; the fixture's host
        // needs 98 ticks. Current() is used because the method is static.
        for (int i = 0; i < 2000 && AGame->GameState() == TGameState::gsBorderCreate; ++i)
            tb::TManualClock::Current()->Advance(20);
    }
    // Reads the interval anew each time, since it shrinks as the snake eats; one call is one move
    // while playing.
    void Step(TSnake* AGame) { Clock->Advance(quint64(AGame->Interval())); }
    // The key goes to the host, from which the game takes it. sendEvent delivers at once, so the
    // effect can be checked on the next line.
    void Press(int AKey)
    {
        QKeyEvent press(QEvent::KeyPress, AKey, Qt::NoModifier);
        QApplication::sendEvent(Host.get(), &press);
    }
    // Both ends are included, and the cells run left to right, which matches SnakeCells() for a
    // snake heading right: tail first, head last.
    static QList<QPoint> Row(int AFrom, int ATo, int ARow)
    {
        QList<QPoint> cells;
        for (int x = AFrom; x <= ATo; ++x)
            cells << QPoint(x, ARow);
        return cells;
    }
    // The key of the first step of a shortest way from the head to the food
    // around the body; 0 when there is none.
    static int KeyTowardsFood(const TSnake* AGame)
    {
        const QList<QPoint> body = AGame->SnakeCells();
        const QPoint head = body.last();
        const QPoint food = AGame->Food();
        QSet<quint64> blocked;
        // Packs x into the upper and y into the lower 32 bits. The quint32 casts keep a negative
        // coordinate from spilling into the other half.
        auto key = [](const QPoint& p) { return (quint64(quint32(p.x())) << 32) | quint32(p.y()); };
        for (int i = 1; i < body.size(); ++i)  // the tail moves out of the way
            blocked.insert(key(body.at(i)));
        const QList<std::pair<QPoint, int>> moves = {{{1, 0}, Qt::Key_Right},
            {{-1, 0}, Qt::Key_Left}, {{0, -1}, Qt::Key_Up}, {{0, 1}, Qt::Key_Down}};
        // Serves both as the set of visited cells and as the memory of which key began the way to
        // each. As the search goes breadth first, the first way to reach a cell is a shortest one.
        QHash<quint64, int> firstKey;
        QQueue<QPoint> queue;
        queue.enqueue(head);
        firstKey.insert(key(head), 0);
        while (!queue.isEmpty()) {
            const QPoint at = queue.dequeue();
            if (at == food)
                return firstKey.value(key(at));
            for (const auto& [delta, pressed] : moves) {
                const QPoint next = at + delta;
                // The snake may use columns 1 to MaxX - 1 and rows 1 to MaxY - 1; the cells around
                // them are the wall.
                if (next.x() < 1 || next.x() > AGame->MaxX() - 1 || next.y() < 1
                    || next.y() > AGame->MaxY() - 1 || blocked.contains(key(next))
                    || firstKey.contains(key(next)))
                    continue;
                // A neighbour of the head records its own key, and cells further on inherit it.
                // With the head at (3,18) and food at (5,17), (4,18) gets Key_Right, (5,18)
                // inherits it and so does (5,17), so Key_Right is returned.
                firstKey.insert(key(next), at == head ? pressed : firstKey.value(key(at)));
                queue.enqueue(next);
            }
        }
        return 0;
    }

    std::unique_ptr<tb::TManualClock> Clock;
    std::unique_ptr<QWidget> Host;
    int Terminated = 0;
};

TEST_F(SnakeTest, BorderIsDrawnClockwiseThenTheSnakeStartsBottomLeft)
{
    TSnake* game = NewGame();
    EXPECT_EQ(game->GridStep(), 16);
    EXPECT_EQ(game->MaxX(), 499 / 16 - 1);
    EXPECT_EQ(game->MaxY(), 298 / 16 + 1);
    // The 31 columns take 496 of the 499 pixels, and half of the remaining 3 gives an offset of 1.
    EXPECT_EQ(game->OffsetX(), (499 - (game->MaxX() + 1) * 16) / 2);
    EXPECT_EQ(game->Interval(), 20);
    EXPECT_EQ(Host->palette().color(QPalette::Window), QColor(Qt::white));

    // One cell appears per 20 ms tick, from the top left corner to the right.
    Clock->Advance(20 * 3);
    ASSERT_EQ(game->Shapes().size(), 3);
    EXPECT_EQ(game->Shapes().at(0)->Cell(), QPoint(0, 0));
    EXPECT_EQ(game->Shapes().at(2)->Cell(), QPoint(2, 0));

    // 2 * 30 + 2 * 19 = 98 cells. The grid is MaxX + 1 by MaxY + 1, so this counts each corner
    // once.
    const int perimeter = 2 * game->MaxX() + 2 * game->MaxY();
    // Three cells are there already; 94 more make 97 of 98.
    Clock->Advance(20 * quint64(perimeter - 4));
    EXPECT_EQ(game->GameState(), TGameState::gsBorderCreate) << "one cell still to come";
    Clock->Advance(20);
    EXPECT_EQ(game->GameState(), TGameState::gsGamePlay);
    EXPECT_EQ(game->Interval(), 250);

    QSet<quint64> border;
    for (TShape* shape : game->Shapes()) {
        if (shape->IconIndex != kBorderIcon)
            continue;
        const QPoint c = shape->Cell();
        EXPECT_TRUE(c.x() == 0 || c.x() == game->MaxX() || c.y() == 0 || c.y() == game->MaxY())
            << c.x() << "," << c.y();
        // Rows are one pixel closer than columns.
        EXPECT_EQ(shape->pos(), QPoint(c.x() * 16 + game->OffsetX(), c.y() * 15));
        border.insert((quint64(c.x()) << 32) | quint32(c.y()));
    }
    EXPECT_EQ(border.size(), perimeter) << "every border cell once";
    EXPECT_EQ(game->SnakeCells(), Row(1, 3, game->MaxY() - 1));
    // Food() returns (-1, -1) when there is no food on the board.
    EXPECT_NE(game->Food(), QPoint(-1, -1));
}

TEST_F(SnakeTest, MovesTurnsAndTurningBackLetsTheTailLead)
{
    TSnake* game = NewGame();
    DrawBorder(game);
    const int row = game->MaxY() - 1;
    Step(game);
    EXPECT_EQ(game->SnakeCells(), Row(2, 4, row));
    Step(game);
    Step(game);
    ASSERT_EQ(game->SnakeCells(), Row(4, 6, row));

    // Turning back is held as dReverse until the next step resolves it. The cells 4, 5, 6 are then
    // led from 4, so the step drops 6 and adds 3, leaving 5, 4, 3 with the head last.
    Press(Qt::Key_Left);  // moving right: turn back
    EXPECT_EQ(game->Dimension(), TDimension::dReverse);
    Step(game);
    EXPECT_EQ(game->Dimension(), TDimension::dLeft);
    EXPECT_EQ(game->SnakeCells(), (QList<QPoint>{{5, row}, {4, row}, {3, row}}))
        << "the old tail leads, away from the old head";

    // Two keys in one step: only the first counts.
    Press(Qt::Key_Up);
    // Ignored, because a turn is already waiting for the step; Dimension() stays dUp.
    Press(Qt::Key_Right);
    EXPECT_EQ(game->Dimension(), TDimension::dUp);
    Step(game);
    EXPECT_EQ(game->SnakeCells().last(), QPoint(3, row - 1));
    Press(Qt::Key_Right);
    Step(game);
    EXPECT_EQ(game->SnakeCells().last(), QPoint(4, row - 1)) << "keys count again after a step";

    // Pause: the clock ticks, nothing moves; Space again goes on.
    Press(Qt::Key_Space);
    EXPECT_EQ(game->GameState(), TGameState::gsPause);
    const QList<QPoint> paused = game->SnakeCells();
    // Long enough for twenty moves at 250 ms.
    Clock->Advance(5000);
    EXPECT_EQ(game->SnakeCells(), paused);
    // Return takes the game out of the pause too.
    Press(Qt::Key_Return);
    EXPECT_EQ(game->GameState(), TGameState::gsGamePlay);
    Step(game);
    EXPECT_EQ(game->SnakeCells().last(), QPoint(5, row - 1));
}

TEST_F(SnakeTest, EatingGrowsTheTailAndSpeedsUpDownToOneHundredMilliseconds)
{
    TSnake* game = NewGame();
    DrawBorder(game);
    int eaten = 0;
    // Going from 250 to 100 takes 15 foods; two more show that the interval stays at its floor.
    // The step limit ends the loop if the food is never reached.
    for (int step = 0; step < 5000 && eaten < 17; ++step) {
        ASSERT_EQ(game->GameState(), TGameState::gsGamePlay) << "lost after " << eaten;
        // A result of 0 means the body blocks every way, so the snake keeps its direction for this
        // step.
        if (const int key = KeyTowardsFood(game))
            Press(key);
        // Taken before the step, which replaces the food and shortens the interval when the snake
        // eats.
        const QList<QPoint> before = game->SnakeCells();
        const QPoint food = game->Food();
        const int interval = game->Interval();
        Step(game);
        const QList<QPoint> after = game->SnakeCells();
        // The head standing on the old food cell is the sign that this step was a meal.
        if (after.last() != food) {
            EXPECT_EQ(after.size(), before.size());
            continue;
        }
        ++eaten;
        SCOPED_TRACE(eaten);
        ASSERT_EQ(after.size(), before.size() + 1);
        EXPECT_EQ(after.first(), before.first()) << "the new cell sits where the tail was";
        // 250 gives 240, 110 gives 100, and from 100 on nothing is taken off.
        EXPECT_EQ(game->Interval(), std::max(100, interval - (interval > 100 ? 10 : 0)));
        EXPECT_NE(game->Food(), food) << "new food";
        EXPECT_FALSE(after.contains(game->Food()));
    }
    ASSERT_EQ(eaten, 17);
    EXPECT_EQ(game->Interval(), 100) << "250 less 10 a food, never below 100";
    EXPECT_EQ(game->SnakeCells().size(), 3 + 17);

    // Into its own body: up, left, down with five cells or more.
    const QList<int> keys =
        game->Dimension() == TDimension::dUp || game->Dimension() == TDimension::dDown
        ? QList<int>{Qt::Key_Right, Qt::Key_Up, Qt::Key_Left, Qt::Key_Down}
        : QList<int>{Qt::Key_Up, Qt::Key_Left, Qt::Key_Down, Qt::Key_Right};
    // The first key is at right angles to the movement, so it is a turn and not a reversal. The
    // keys walk a two by two square: heading right, up, left and down already lead back into the
    // body, while heading left it takes the fourth key.
    for (int key : keys) {
        if (game->GameState() != TGameState::gsGamePlay)
            break;
        Press(key);
        Step(game);
    }
    EXPECT_EQ(game->GameState(), TGameState::gsSnakeFree) << "the head met the body";
    const QList<QPoint> cells = game->SnakeCells();
    const QPoint at = cells.last();
    EXPECT_TRUE(
        at.x() >= 1 && at.x() <= game->MaxX() - 1 && at.y() >= 1 && at.y() <= game->MaxY() - 1)
        << "not the wall";
    // The head is listed on top of the body cell it ran into, so that point occurs twice.
    EXPECT_EQ(cells.count(at), 2);
}

TEST_F(SnakeTest, FoodIsNeverNextToTheFarBorderNorOnTheSnake)
{
    TSnake* game = NewGame();
    DrawBorder(game);
    const QList<QPoint> snake = game->SnakeCells();
    // Positions are random, so many draws are needed to test the limits; the snake does not move
    // meanwhile.
    for (int i = 0; i < 3000; ++i) {
        game->PlaceFood();
        const QPoint food = game->Food();
        ASSERT_GE(food.x(), 1);
        // One column short of the last playable one: 28 where the snake can reach 29. Rows stop at
        // 17 in the same way.
        ASSERT_LE(food.x(), game->MaxX() - 2);
        ASSERT_GE(food.y(), 1);
        ASSERT_LE(food.y(), game->MaxY() - 2);
        ASSERT_FALSE(snake.contains(food));
        const int icon = game->FoodIconIndex();
        ASSERT_TRUE(icon != kSnakeIcon && icon != kGameOverIcon && icon != kBorderIcon) << icon;
    }
    // 98 border cells, 3 of the snake and 1 food make 102, however often food was placed.
    EXPECT_EQ(game->Shapes().size(), 2 * game->MaxX() + 2 * game->MaxY() + 3 + 1)
        << "the old food goes when new food comes";
}

TEST_F(SnakeTest, TheWallEndsTheGameThenGameOverIsDrawnAndEverythingVanishes)
{
    TSnake* game = NewGame();
    // Becomes null when the game is deleted, which lets the end of the test check that without
    // touching a dead object.
    QPointer<TSnake> guard(game);
    DrawBorder(game);
    const int border = 2 * game->MaxX() + 2 * game->MaxY();
    // Straight on to the right: column MaxX is the wall.
    while (game->GameState() == TGameState::gsGamePlay)
        Step(game);
    EXPECT_EQ(game->GameState(), TGameState::gsSnakeFree);
    EXPECT_EQ(game->SnakeCells().last().x(), game->MaxX());
    EXPECT_EQ(game->Food(), QPoint(-1, -1)) << "the food goes at once";

    // Stopping one millisecond short and then adding it pins the delay to exactly 500 ms.
    Clock->Advance(499);
    EXPECT_EQ(game->SnakeCells().size(), 3) << "half a second before the snake goes";
    Clock->Advance(1);
    EXPECT_EQ(game->SnakeCells().size(), 2) << "the head first";
    EXPECT_EQ(game->SnakeCells().last().x(), game->MaxX() - 1);
    // The other two cells follow at 20 ms each.
    Clock->Advance(20 * 2);
    EXPECT_TRUE(game->SnakeCells().isEmpty());
    EXPECT_EQ(game->GameState(), TGameState::gsGameOverCreate);

    // The picture has 96 cells, one per tick, so after 95 ticks it is still being drawn.
    Clock->Advance(20 * 95);
    EXPECT_EQ(game->GameState(), TGameState::gsGameOverCreate);
    Clock->Advance(20);
    EXPECT_EQ(game->GameState(), TGameState::gsBeforeDisappear);
    EXPECT_EQ(game->Interval(), 1000);
    // Centres a picture whose last column is 20 and last row 10: (30 - 20) / 2 = 5 and (19 - 10) /
    // 2 = 4. Taking the shift off again lets the cells be compared with the unshifted points.
    const QPoint shift((game->MaxX() - 20) / 2, (game->MaxY() - 10) / 2);
    QList<QPoint> letters;
    for (TShape* shape : game->Shapes()) {
        if (shape->IconIndex == kGameOverIcon)
            letters << shape->Cell() - shift;
    }
    // Compares lists, so the order of drawing counts as well as the cells.
    EXPECT_EQ(letters, TSnake::GameOverPoints());
    ASSERT_EQ(letters.size(), 96);
    // The picture reads GAME above OVER.
    const QStringList picture = {QStringLiteral(".###...##..#...#.####"),
        QStringLiteral("#.....#..#.##.##.#..."), QStringLiteral("#..##.#..#.#.#.#.###."),
        QStringLiteral("#...#.####.#...#.#..."), QStringLiteral(".###..#..#.#...#.####"),
        QStringLiteral("....................."), QStringLiteral(".###..#...#.####.###."),
        QStringLiteral("#...#.#...#.#....#..#"), QStringLiteral("#...#.#...#.###..#..#"),
        QStringLiteral("#...#..#.#..#....###."), QStringLiteral(".###....#...####.#..#")};
    for (int y = 0; y < picture.size(); ++y) {
        for (int x = 0; x < 21; ++x)
            EXPECT_EQ(letters.contains(QPoint(x, y)), picture.at(y).at(x) == QLatin1Char('#'))
                << x << "," << y;
    }
    EXPECT_EQ(Terminated, 0);
    SaveScreenshot(Host.get(), QStringLiteral("snake-game-over"));

    Clock->Advance(1000);
    EXPECT_EQ(game->GameState(), TGameState::gsAllDisappear);
    // Ten milliseconds take ten cells: 98 + 96 - 10 = 184 are left.
    Clock->Advance(10);
    EXPECT_EQ(game->Shapes().size(), border + 96 - 10) << "one cell a millisecond, at random";
    // Ten milliseconds more than the remaining cells need, so a second call of the end callback
    // would show.
    Clock->Advance(quint64(border + 96));
    EXPECT_EQ(Terminated, 1) << "told once";
    EXPECT_TRUE(Host->findChildren<TShape*>().isEmpty());
    // The game's deletion is deferred, so the guard clears once these events are delivered.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull()) << "the game frees itself";
}

TEST_F(SnakeTest, EscapeOrAnyKeyAtTheEndLeavesAtOnceAndGivesTheKeysBack)
{
    struct Case {
        const char* Name;
        // The border needs 98 ticks, so 10 fall within it. 200 ticks are 4000 ms, of which 2040
        // remain for play: eight moves, which bring the head from column 3 to 11, far from the
        // wall.
        int Ticks;  // of 20 ms before the key
        int Key;
        bool Ends;
    };
    const Case cases[] = {
        {"escape while the border is drawn", 10, Qt::Key_Escape, true},
        {"another key while the border is drawn", 10, Qt::Key_A, false},
        {"escape while playing", 200, Qt::Key_Escape, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TSnake* game = NewGame();
        QPointer<TSnake> guard(game);
        Clock->Advance(20 * quint64(c.Ticks));
        Press(c.Key);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(guard.isNull(), c.Ends);
        EXPECT_EQ(Terminated, c.Ends ? 1 : 0);
        if (!c.Ends) {
            // The game that ignored the key is ended by hand, so it does not live on into the next
            // case.
            game->Terminate();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        EXPECT_TRUE(Host->findChildren<TShape*>().isEmpty());
    }

    // The host gets its own keys back once the game is gone.
    struct KeyProbe : QObject {
        int Keys = 0;
        bool eventFilter(QObject*, QEvent* AEvent) override
        {
            if (AEvent->type() == QEvent::KeyPress)
                ++Keys;
            return false;
        }
    } probe;
    // Qt runs the filter installed last first, so the probe goes in before the game is made and
    // counts the keys the game lets through.
    Host->installEventFilter(&probe);
    TSnake* game = NewGame();
    Press(Qt::Key_Left);
    EXPECT_EQ(probe.Keys, 0) << "the game takes the host's keys";
    game->Terminate();
    // No deferred deletion has been delivered since Terminate(), so the host must get its keys
    // back at once.
    Press(Qt::Key_Left);
    EXPECT_EQ(probe.Keys, 1);
}

TEST_F(SnakeTest, CtrlSOnTheSplashStartsTheGameAndEscapeGivesThePanelBack)
{
    TfmSplashOpenCart::Register();
    ASSERT_TRUE(TfmSplash::ShowSplash(-1, false));
    TfmSplash* splash = TfmSplash::Instance();
    // Leaves the splash on screen with its close timer running, the state from which the game is
    // started.
    ASSERT_TRUE(TfmSplash::HideSplash(false, 5000));
    ASSERT_TRUE(splash->tSplash.isActive());

    QKeyEvent ctrlS(QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier);
    QApplication::sendEvent(splash, &ctrlS);
    ASSERT_NE(splash->Snake(), nullptr);
    EXPECT_TRUE(splash->Panel1()->isHidden());
    EXPECT_FALSE(splash->tSplash.isActive()) << "the splash waits while the game runs";

    DrawBorder(splash->Snake());
    for (int i = 0; i < 6; ++i)
        Clock->Advance(250);
    SaveScreenshot(splash, QStringLiteral("snake-game"));

    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Here the key goes to the splash, which is the game's host. Snake() must be null at once,
    // before any deferred deletion is delivered.
    QApplication::sendEvent(splash, &esc);
    EXPECT_EQ(splash->Snake(), nullptr);
    EXPECT_FALSE(splash->Panel1()->isHidden());
    EXPECT_TRUE(splash->tSplash.isActive()) << "its close comes again";
    EXPECT_TRUE(splash->findChildren<TShape*>().isEmpty());

    // Makes the waiting close due immediately; Spin() then lets the timer fire, and the deferred
    // deletion after it removes the splash.
    splash->tSplash.setInterval(0);
    Spin(30);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(TfmSplash::Instance(), nullptr);

    // The splash closing in the middle of a game takes the game with it.
    ASSERT_TRUE(TfmSplash::ShowSplash(-1, false));
    // Fetched anew, because the earlier splash has been deleted.
    splash = TfmSplash::Instance();
    splash->StartSnakeGame();
    QPointer<TSnake> game = splash->Snake();
    ASSERT_FALSE(game.isNull());
    Clock->Advance(200);
    ASSERT_TRUE(TfmSplash::HideSplash(true, -1));
    // A running game keeps this timer stopped, as checked above, so the close has to be started by
    // hand here.
    splash->tSplash.setInterval(0);
    splash->tSplash.start();
    Spin(30);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(TfmSplash::Instance(), nullptr);
    EXPECT_TRUE(game.isNull());
}

}  // namespace

}  // namespace tb
