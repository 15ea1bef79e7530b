#pragma once
// The progress display a backup or restore reports to. The window belongs
// to the application layer, which implements this interface; the engine
// works without one. Called on the thread that runs the operation.

#include <QtCore/QLocale>
#include <QtCore/QString>

namespace tb {

class TBackupProgress {
public:
    virtual ~TBackupProgress() = default;
    virtual void start(const QString& caption, qint64 maximum) = 0;
    virtual void setPosition(qint64 position) = 0;
    virtual void setText(const QString& text) = 0;
    virtual void setDetail(const QString& text) = 0;  // second label: rows, bytes
    // Rows of the current table written so far, of its rows in all; by
    // default the detail "Rows <done> out of <total>".
    virtual void setRows(qint64 done, qint64 total)
    {
        const QLocale locale;
        setDetail(
            QStringLiteral("Rows %1 out of %2").arg(locale.toString(done), locale.toString(total)));
    }
    // Lets the window breathe; answers whether the user pressed cancel.
    virtual bool processEvents() = 0;
    virtual void finish() = 0;
};

}  // namespace tb
