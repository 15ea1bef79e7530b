#pragma once
// The progress window with a detail log: the two-bar progress window and,
// below it, a list that says per record what happened (added, modified,
// skipped, failed ...), with a child line per detail. Every line is kept
// while the list is hidden; hiding only hides the view. The log can be
// read as text (GetResultLog) or saved as an HTML file with its icons.
// GUI thread; other threads add lines through AddItemToListFromThread.

#include "app/ProgressDual.h"
#include "importexport/ProgressImageType.h"

#include <QtCore/QDateTime>
#include <QtCore/QPersistentModelIndex>
#include <QtCore/QPointer>
#include <QtGui/QIcon>
#include <QtGui/QStandardItem>

class QCheckBox;
class QStandardItemModel;
class QTimer;
class QTreeView;

namespace tb {

// One line of the detail list; its kind is its image index. AIcon, when
// given, is the kind's icon shared by the lines of a window (an icon of its
// own costs a line more than its text does).
class TProgressNode : public QStandardItem {
public:
    TProgressNode(const QString& ACaption, int AImageIndex, const QString& AUrl,
        const QIcon* AIcon = nullptr);
    int ImageIndex() const { return FImageIndex; }
    QString Url;
    QString LogItemFooter;

private:
    int FImageIndex;
};

class IProgressListInfo : public virtual IProgressDual {
public:
    virtual TProgressNode* AddItemToList(
        const QString& ACaption, TProgressImageType AImageType, const QString& AUrl = {}) = 0;
    virtual TProgressNode* AddSubItemToList(
        const QString& ACaption, TProgressImageType AImageType, const QString& AUrl = {}) = 0;
    virtual void ShowCloseButton() = 0;
    virtual void HideSecondProgress() = 0;
    virtual void CloseProgress() = 0;
};

class TfmProgressListInfo : public TfmProgressDual, public IProgressListInfo {
    Q_OBJECT

public:
    explicit TfmProgressListInfo(QWidget* AOwner = nullptr);

    // Cancel enabled, not closable by the user while running; a non-blank
    // AFirstStr is the hint and the log's first line.
    static TfmProgressListInfo* CreateProgress(const QString& AFirstStr, QWidget* AOwner = nullptr);

    TProgressNode* AddItemToList(
        const QString& ACaption, TProgressImageType AImageType, const QString& AUrl = {}) override;
    TProgressNode* AddSubItemToList(
        const QString& ACaption, TProgressImageType AImageType, const QString& AUrl = {}) override;
    // Callable from any thread: the line arrives as a queued call, in the
    // order sent. AKindCode is the image index (0 to 10); others give piNone.
    void AddItemToListFromThread(const QString& ACaption, int AKindCode);
    // Callable from any thread: refreshes the first bar's elapsed time.
    void ChangeSpentTimeFromThread();
    void ShowCloseButton() override;
    void HideSecondProgress() override;
    void CloseProgress() override;

    void StartProcess(TProgressBarNumbers ABar, qint64 AProgressMax, qint64 AProgressPosition,
        const QString& AMessageTemplate) override;
    void ProgressBarDone() override;

    bool VisibleDetailList() const { return FDetailsVisible; }
    void SetVisibleDetailList(bool AValue);
    int CalcDialogHeight() const override;

    QString GetResultLog() const;
    // Writes the HTML log and, beside it, images/ with the icons missing there.
    bool SaveHtmlLogToFile(
        const QString& AFileName, const QString& ALogHeader, const QString& AHtmlLogSummary);
    // The HTML log itself, for the given start and finish times.
    QByteArray HtmlLog(const QString& ALogHeader, const QString& AHtmlLogSummary) const;
    static int GetImageIndex(TProgressImageType AImageType);
    static QString KindWord(int AImageIndex);
    static constexpr int ImageCount = 11;

    QTreeView* InfoTree() const { return FTree; }
    QStandardItemModel* InfoModel() const { return FModel; }
    QPushButton* DetailsBtn() const { return FDetailsBtn; }
    QCheckBox* AutoScrollCB() const { return FAutoScroll; }
    QPushButton* CloseBtn() const { return FCloseBtn; }
    QDateTime ProcessStart() const { return FProcessStart; }
    QDateTime ProcessFinish() const { return FProcessFinish; }
    void SetProcessTimes(const QDateTime& AStart, const QDateTime& AFinish)
    {
        FProcessStart = AStart;
        FProcessFinish = AFinish;
    }

    // Escape is Cancel while running and Close once the run is over.
    void reject() override;

protected:
    void resizeEvent(QResizeEvent* AEvent) override;

private:
    void PlaceDetails();
    void Reveal(TProgressNode* ANode);

    QStandardItemModel* FModel;
    QTreeView* FTree;
    QPushButton* FDetailsBtn;
    QCheckBox* FAutoScroll;
    QPushButton* FCloseBtn;
    TProgressNode* FLastRootNode = nullptr;
    // Auto scroll goes to the newest line at most every tenth of a second:
    // each scroll lays out the whole list, and a run may add a line for
    // each of 100k records.
    QTimer* FRevealTimer;
    // Each kind's icon, shared by its lines.
    QList<QIcon> FKindIcons;
    QPersistentModelIndex FRevealIndex;
    int FSavedListHeight = 0;
    bool FDetailsVisible = true;
    QDateTime FProcessStart;
    QDateTime FProcessFinish;
};

// The older windows' multi-row post shows its ids in this window
// (ui/ControllerServices.h). Called at start.
void RegisterPostProgressList();

// Freezes painting of a window while it is rebuilt; nested locks freeze
// once and release once.
class TWindowDrawLock : public QObject {
public:
    TWindowDrawLock(QObject* AOwner, QWidget* AWindow);
    void Lock();
    void UnLock();
    int LockCount() const { return FLockCount; }

private:
    QPointer<QWidget> FWindow;
    int FLockCount = 0;
};

}  // namespace tb
