/*
 * Holds the main window's MDI area, from which opening child windows, restoring the main window
 * and finding the active form start; until SetMainMdiArea has run they do nothing or return false
 * or null. The object searches share one recursive walk, FindDeep, and differ only in the test
 * they pass to it. The list helpers change the caller's list in place, and SplitToStringList picks
 * between the quote-aware ReadCommaText and a plain split.
 */
#include "app/ComponentUtils.h"

#include "foundation/KqObject.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QLocale>
#include <QtCore/QMetaProperty>
#include <QtCore/QPointer>
#include <QtCore/QThread>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>

namespace tb {

namespace {

// A QPointer, so it turns null by itself when the area is destroyed and callers see no main window
// instead of a dangling pointer.
QPointer<QMdiArea> gMdiArea;

// The ranges are spelled out because QChar's own letter test also accepts letters such as "é",
// which must become "_".
bool IsAsciiNameChar(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')
        || c == u'_';
}

// ARoot itself is not tested, only what lies below it. The walk stops at the first match, so with
// duplicates the earlier branch wins even if a later match lies less deep.
QObject* FindDeep(const QObject* ARoot, const std::function<bool(const QObject*)>& AMatch)
{
    if (!ARoot)
        return nullptr;
    for (QObject* child : ARoot->children()) {
        if (AMatch(child))
            return child;
        if (QObject* found = FindDeep(child, AMatch))
            return found;
    }
    return nullptr;
}

// Keeps a window from closing while it is being arranged.
class TRefuseClose : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* AEvent) override
    {
        if (AEvent->type() == QEvent::Close) {
            // Ignoring the event tells the sender that the close was refused; returning true keeps
            // it from reaching the window at all.
            AEvent->ignore();
            return true;
        }
        return false;
    }
};

}  // namespace

void SetMainMdiArea(QMdiArea* AArea)
{
    gMdiArea = AArea;
}

QMdiArea* MainMdiArea()
{
    return gMdiArea.data();
}

// AWindow is the singleton's memory: the caller keeps it between calls, and it turns null when the
// child window is destroyed, so the next call creates a new one. A child that is already active is
// left as it is, without maximising it again.
bool ShowMDIChildSingleton(
    const std::function<QWidget*()>& ACreate, QPointer<QMdiSubWindow>& AWindow)
{
    QMdiArea* area = MainMdiArea();
    if (!area)
        return false;
    area->setUpdatesEnabled(false);
    // Switches painting back on at every way out, including the early return for missing content
    // and an exception from ACreate.
    struct Unlock {
        QMdiArea* area;
        ~Unlock() { area->setUpdatesEnabled(true); }
    } unlock{area};
    const bool isNew = AWindow.isNull();
    if (isNew) {
        QWidget* content = ACreate();
        if (!content)
            return false;
        AWindow = area->addSubWindow(content);
    }
    QMdiSubWindow* window = AWindow.data();
    TRefuseClose guard;
    window->installEventFilter(&guard);
    if (isNew) {
        window->showMaximized();
        // Lets the new window handle its pending events while the guard is still installed, so a
        // close request arriving among them is refused.
        QCoreApplication::processEvents();
    } else if (area->activeSubWindow() != window) {
        window->showMaximized();
        area->setActiveSubWindow(window);
    }
    window->removeEventFilter(&guard);
    return true;
}

void PostMessageToAllForms(const std::function<QEvent*()>& AMake)
{
    // AMake runs once per window because postEvent takes ownership of the event and deletes it
    // after delivery; one shared event would be deleted several times. It must therefore return a
    // new heap object each time.
    for (QWidget* widget : QApplication::topLevelWidgets())
        QCoreApplication::postEvent(widget, AMake());
}

void ProcessMessagesDelay(int AMilliseconds)
{
    QElapsedTimer clock;
    clock.start();
    // 100 ms gives 4 rounds. Anything below 50, even 0 or a negative value, gives one round, so a
    // call sleeps for at least 25 ms. The clock ends the loop sooner when handling the events took
    // long.
    const int rounds = qMax(1, AMilliseconds / 25);
    for (int i = 0; i < rounds; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(25);
        if (clock.elapsed() >= AMilliseconds)
            break;
    }
}

void RestoreApplication()
{
    QWidget* main = MainMdiArea() ? MainMdiArea()->window() : nullptr;
    // A main window that closed stays closed: a wizard its close cancelled
    // returns from its run after the window went.
    if (!main || main->property("tbClosed").toBool())
        return;
    // Clears only the minimised bit, so a window that was maximised before comes back maximised.
    main->setWindowState(main->windowState() & ~Qt::WindowMinimized);
    main->show();
    main->raise();
    main->activateWindow();
}

QWidget* FindWindowByClassAndTitle(const QString& ATitlePart, const QString& AClassName)
{
    // An empty title part is contained in every title, so it finds the first window of the class.
    const QString part = ATitlePart.trimmed().toLower();
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (AClassName.compare(MetaClassName(widget), Qt::CaseInsensitive) != 0)
            continue;
        if (widget->windowTitle().left(256).trimmed().toLower().contains(part))
            return widget;
    }
    return nullptr;
}

QWidget* GetActiveDialogForm()
{
    QMdiArea* area = MainMdiArea();
    QWidget* focused = QApplication::activeWindow();
    if (!area || !focused)
        return nullptr;
    // The main window is returned as itself even while it has an active MDI child. The child is
    // returned only when some other, non-modal window is active.
    if (focused == area->window() || focused->isModal())
        return focused;
    if (QMdiSubWindow* sub = area->activeSubWindow())
        return sub;
    return nullptr;
}

QPixmap CaptureDesktop()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    // The virtual geometry can start at negative coordinates, when a screen lies left of or above
    // the primary one, so its own origin is passed rather than 0, 0.
    const QRect all = screen->virtualGeometry();
    return screen->grabWindow(0, all.x(), all.y(), all.width(), all.height());
}

QString MakeValidComponentName(const QString& AText)
{
    QString result = AText;
    for (QChar& c : result)
        if (!IsAsciiNameChar(c))
            c = u'_';
    // Runs after the replacement, so only 0 to 9 can still count as a digit here. "2nd item"
    // becomes "2nd_item" and then "_2nd_item"; an empty text stays empty.
    if (!result.isEmpty() && result.at(0).isDigit())
        result.prepend(u'_');
    return result;
}

QString UniqueComponentName(const QObject* AOwner, const QString& ABase)
{
    const QString valid = MakeValidComponentName(ABase);
    // Looks at direct children only and ignores letter case: with a child "grid", the base "Grid"
    // gives "Grid0". Without an owner no name is taken.
    auto taken = [AOwner](const QString& AName) {
        if (!AOwner)
            return false;
        for (const QObject* child : AOwner->children())
            if (child->objectName().compare(AName, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    if (!taken(valid))
        return valid;
    for (int i = 0;; ++i) {
        const QString candidate = valid + QString::number(i);
        if (!taken(candidate))
            return candidate;
    }
}

QObject* FindComponentByNameDeep(const QObject* ARoot, const QString& AName)
{
    // An empty name matches the first descendant that has no object name.
    const QString name = AName.trimmed().toLower();
    return FindDeep(ARoot, [&name](const QObject* AObject) {
        return AObject->objectName().trimmed().toLower() == name;
    });
}

QObject* FindComponentByClassNameDeep(const QObject* ARoot, const QString& AClassName)
{
    const QString name = AClassName.trimmed().toLower();
    return FindDeep(ARoot, [&name](const QObject* AObject) {
        return MetaClassName(AObject).trimmed().toLower() == name;
    });
}

void SetEnumPropIfExists(QObject* AObject, const char* AProperty, int AValue)
{
    if (!AObject)
        return;
    const QMetaObject* meta = AObject->metaObject();
    const int index = meta->indexOfProperty(AProperty);
    // An unknown property or one of another type is skipped silently, so callers can try a
    // property on objects of any class.
    if (index >= 0 && meta->property(index).isEnumType())
        meta->property(index).write(AObject, AValue);
}

QString GetStrPropIfExists(const QObject* AObject, const char* AProperty)
{
    if (!AObject)
        return {};
    const QMetaObject* meta = AObject->metaObject();
    const int index = meta->indexOfProperty(AProperty);
    if (index < 0 || meta->property(index).metaType().id() != QMetaType::QString)
        return {};
    return meta->property(index).read(AObject).toString();
}

// Returns the blocking state from before; handing it to RestoreEventHandlers keeps an object
// blocked if an outer caller had already blocked it.
bool SaveEventHandlers(const QObject* AObject)
{
    return AObject && AObject->signalsBlocked();
}

void ClearEventHandlers(QObject* AObject)
{
    if (AObject)
        AObject->blockSignals(true);
}

void RestoreEventHandlers(QObject* AObject, bool ASaved)
{
    if (AObject)
        AObject->blockSignals(ASaved);
}

void SplitText(const QString& AText, QChar ASeparator, QStringList& AList, bool AClear, bool ATrim)
{
    if (AClear)
        AList.clear();
    // Empty pieces are kept, so "a,,b" adds three items, the middle one empty.
    for (const QString& part : AText.split(ASeparator))
        AList << (ATrim ? part.trimmed() : part);
}

void SetListValue(QStringList& AList, const QString& AName, const QString& AValue)
{
    // The "=" belongs to the prefix so that "Rate" does not match a line "RateMax=5". Only the
    // first matching line is replaced, and it takes the spelling of AName.
    const QString prefix = AName + u'=';
    for (QString& line : AList) {
        if (line.startsWith(prefix, Qt::CaseInsensitive)) {
            line = prefix + AValue;
            return;
        }
    }
    AList << prefix + AValue;
}

void AddRegionalSeparators(QStringList& AList)
{
    const QLocale locale;
    const QString decimal = locale.decimalPoint();
    SetListValue(AList, QStringLiteral("Current_DecimalSeparator"), decimal);
    SetListValue(AList, QStringLiteral("Current_ThousandSeparator"), locale.groupSeparator());
    // The list separator follows the decimal one, as spreadsheets do.
    SetListValue(AList, QStringLiteral("Current_ListSeparator"),
        decimal == QLatin1String(",") ? QStringLiteral(";") : QStringLiteral(","));
}

void TrimTrailingEmptyLines(QStringList& AList)
{
    while (!AList.isEmpty() && AList.last().trimmed().isEmpty())
        AList.removeLast();
}

namespace {

// Comma text: items separated by commas or blanks; a double-quoted item may
// hold both, "" standing for one quote.
QStringList ReadCommaText(const QString& AText)
{
    QStringList items;
    qsizetype i = 0;
    const qsizetype n = AText.size();
    auto skipBlanks = [&] {
        while (i < n && AText.at(i) <= u' ')
            ++i;
    };
    skipBlanks();
    // Each pass starts on a non-blank character and reads one item, then at most one comma. "a,,b"
    // therefore gives an empty middle item, while "a b" gives two items.
    while (i < n) {
        QString item;
        if (AText.at(i) == u'"') {
            ++i;
            while (i < n) {
                if (AText.at(i) == u'"') {
                    // A doubled quote adds one quote and the item goes on; a single one ends it.
                    // Thus "x ""y"", z" in quotes reads as the one item x "y", z. Without a
                    // closing quote the item runs to the end of the text.
                    if (i + 1 < n && AText.at(i + 1) == u'"') {
                        item += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += AText.at(i++);
            }
        } else {
            while (i < n && AText.at(i) > u' ' && AText.at(i) != u',')
                item += AText.at(i++);
        }
        items << item;
        skipBlanks();
        if (i < n && AText.at(i) == u',') {
            ++i;
            skipBlanks();
        }
    }
    return items;
}

}  // namespace

void SplitToStringList(const QString& AText, QStringList& AList, const QString& ADelimiter)
{
    AList.clear();
    // An empty delimiter also means a comma, but splits plainly: "a b,c" gives "a b" and "c",
    // whereas the delimiter "," gives "a", "b" and "c".
    const QStringList parts = ADelimiter == QLatin1String(",")
        ? ReadCommaText(AText)
        : AText.split(ADelimiter.isEmpty() ? QStringLiteral(",") : ADelimiter);
    for (const QString& part : parts)
        if (!part.trimmed().isEmpty())
            AList << part.trimmed();
}

QString JoinStringList(const QStringList& AList, bool AQuote)
{
    QStringList items;
    for (const QString& item : AList) {
        // Blank items are dropped before joining, so no two commas meet: " id ", "" and "name"
        // give id,name.
        const QString trimmed = item.trimmed();
        if (!trimmed.isEmpty())
            items << (AQuote ? u'`' + trimmed + u'`' : trimmed);
    }
    return items.join(u',');
}

}  // namespace tb
