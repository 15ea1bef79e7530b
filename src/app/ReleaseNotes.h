#pragma once
// The "Release Notes" window: the notes the update service sent with a new
// version, shown as plain rich text (no scripts, nothing loaded from
// anywhere; links open in the desktop's web browser), with the buttons
// "Download New Version" and "Cancel". A borderless modal window that the
// user drags by its header. GUI thread.

#include <QtWidgets/QDialog>

#include <functional>

class QLabel;
class QPushButton;
class QTextBrowser;

namespace tb {

class TfmReleaseNotes : public QDialog {
    Q_OBJECT

public:
    explicit TfmReleaseNotes(QWidget* AParent = nullptr);

    // Shows the notes modally; "Download New Version" runs ADownloadEvent
    // and closes the window.
    static void ShowReleaseNotes(
        const QString& AReleaseNotes, std::function<void()> ADownloadEvent);

    void SetReleaseNotes(const QString& AHtml);
    void SetDownloadEvent(std::function<void()> ADownloadEvent);
    // Opens a web address (the desktop's browser; tests record it instead).
    std::function<bool(const QString&)> OnOpenUrl;

    QTextBrowser* WebBrowser() const { return FWebBrowser; }
    QLabel* lblSiteUrl() const { return FSiteUrl; }
    QPushButton* sbDownload() const { return FDownload; }
    QPushButton* sbCancel() const { return FCancel; }
    // A click on the site link with this parameter (normalised, then opened;
    // nothing for an empty one).
    void SiteUrlClick(const QString& ALink);

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void OpenLink(const QString& ALink);

    QTextBrowser* FWebBrowser;
    QLabel* FSiteUrl;
    QPushButton* FDownload;
    QPushButton* FCancel;
    std::function<void()> FDownloadEvent;
    QPoint FDragOffset;
    bool FDragging = false;
};

}  // namespace tb
