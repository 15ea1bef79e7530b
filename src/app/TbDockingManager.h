#pragma once
// Keeps each window's dock arrangement between sessions (one ini file per
// window, "DockingSettings/<name>_ds.ini" in the data folder), remembers
// the arrangement a window had when it loaded its layout so that the user
// can go back to it, and makes every dock panel closable, telling the
// button owner when one is closed (so it can show where to get it back).
// Windows are QMainWindows with QDockWidgets. GUI thread.

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QPointer>

class QDockWidget;
class QMainWindow;

namespace tb {

class IRestoreDefaultLayoutButtonOwner {
public:
    virtual ~IRestoreDefaultLayoutButtonOwner() = default;
    virtual void ShowRestoreDefaultLayoutButton() = 0;
};

class TTbDockingManager : public QObject {
    Q_OBJECT

public:
    // ADataDir: the data folder ("DockingSettings" is made in it).
    explicit TTbDockingManager(const QString& ADataDir, QObject* AOwner = nullptr);
    ~TTbDockingManager() override;

    IRestoreDefaultLayoutButtonOwner* RestoreDefaultLayoutButtonOwner() const
    {
        return FButtonOwner;
    }
    void SetRestoreDefaultLayoutButtonOwner(IRestoreDefaultLayoutButtonOwner* AOwner)
    {
        FButtonOwner = AOwner;
    }

    void LoadDockingLayout(QMainWindow* AForm);
    void SaveDockingLayout(QMainWindow* AForm);
    // Null: every window that has a stored default layout.
    void RestoreDefaultDockingLayout(QMainWindow* AForm);
    void ShowDockControl(QDockWidget* AControl, bool AFocus);

    QString LayoutFileName(const QMainWindow* AForm) const;
    bool HasDefaultLayout(const QMainWindow* AForm) const;

    // The process-wide manager the windows use; null until the core made it.
    static TTbDockingManager* Instance();
    static void SetInstance(TTbDockingManager* AManager);

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void PrepareDockControls(QMainWindow* AForm);
    QString FDockDir;
    QHash<QMainWindow*, QByteArray> FForms;
    IRestoreDefaultLayoutButtonOwner* FButtonOwner = nullptr;
};

}  // namespace tb
