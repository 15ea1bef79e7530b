#pragma once
// The backup engine's progress in the program's progress window: the first
// bar follows the phase (the tables of a backup, the bytes of a restore,
// then the swap of the restored tables), the second the rows of the table
// being written; each bar shows its time spent and the time left. Cancel
// asks the engine to stop. GUI thread.

#include "automation/BackupProgress.h"

namespace tb {

class TfmProgressDual;

class TBackupProgressWindow : public TBackupProgress {
public:
    TBackupProgressWindow();
    ~TBackupProgressWindow() override;
    TBackupProgressWindow(const TBackupProgressWindow&) = delete;
    TBackupProgressWindow& operator=(const TBackupProgressWindow&) = delete;

    void start(const QString& caption, qint64 maximum) override;
    void setPosition(qint64 position) override;
    void setText(const QString& text) override;
    void setDetail(const QString& text) override;
    void setRows(qint64 done, qint64 total) override;
    bool processEvents() override;
    void finish() override;

    TfmProgressDual* form() const { return form_; }

private:
    TfmProgressDual* form_;
    QString text_;
    qint64 position_ = 0;
    qint64 rowsTotal_ = -1;  // of the table on the second bar
};

}  // namespace tb
