#include "automation/ui/BackupProgressWindow.h"

#include "app/ProgressDual.h"

#include <QtCore/QCoreApplication>

namespace tb {

namespace {

const QString kRowsTemplate = QStringLiteral("Rows %d out of %d");

// The window's labels are format templates: a text of ours (a table's
// name) is shown as it is.
QString asTemplate(QString text)
{
    return text.replace(u'%', QStringLiteral("%%"));
}

}  // namespace

TBackupProgressWindow::TBackupProgressWindow()
    : form_(TfmProgressDual::CreateForm_2Progress(QString(), QString()))
{
    // A window closed by someone else is forgotten before any other
    // listener hears of it (a widget tells of its end before its guards
    // are cleared).
    QObject::connect(form_, &QObject::destroyed, [this] { form_ = nullptr; });
}

TBackupProgressWindow::~TBackupProgressWindow()
{
    delete form_;
}

void TBackupProgressWindow::start(const QString& caption, qint64 maximum)
{
    text_ = caption;
    position_ = 0;
    rowsTotal_ = -1;
    if (!form_)
        return;
    form_->setWindowTitle(caption);
    if (maximum > 0)
        form_->StartFirstProcess(maximum, 0, asTemplate(caption));
    else
        form_->StartMarqueeFirstProcess(0, asTemplate(caption));
    form_->SetProgressVisible(TProgressBarNumbers::pbnSecond, false);
}

void TBackupProgressWindow::setPosition(qint64 position)
{
    position_ = position;
    if (form_ && !form_->IsMarquee(TProgressBarNumbers::pbnFirst))
        form_->ChangeProgressFirst(position, asTemplate(text_));
}

void TBackupProgressWindow::setText(const QString& text)
{
    if (text == text_)
        return;
    text_ = text;
    // A new table: its rows come on the second bar once they are counted.
    rowsTotal_ = -1;
    if (!form_)
        return;
    form_->SetProgressVisible(TProgressBarNumbers::pbnSecond, false);
    if (form_->IsMarquee(TProgressBarNumbers::pbnFirst))
        form_->IncMarqueeFirst(0, asTemplate(text), true);
    else
        form_->ChangeProgressFirst(position_, asTemplate(text), true);
}

void TBackupProgressWindow::setDetail(const QString& text)
{
    // Rows have their own bar; bytes are the first bar's.
    if (form_ && rowsTotal_ < 0 && !form_->IsMarquee(TProgressBarNumbers::pbnFirst))
        form_->ChangeProgressFirst(position_, asTemplate(text_ + QStringLiteral(" - ") + text));
}

void TBackupProgressWindow::setRows(qint64 done, qint64 total)
{
    if (!form_ || total <= 0)
        return;
    if (total != rowsTotal_) {
        rowsTotal_ = total;
        form_->SetProgressVisible(TProgressBarNumbers::pbnSecond, true);
        form_->StartSecondProcess(total, done, kRowsTemplate);
    }
    form_->ChangeProgressSecond(done, kRowsTemplate);
}

bool TBackupProgressWindow::processEvents()
{
    QCoreApplication::processEvents();
    return !form_ || form_->CancelButtonPressed();
}

void TBackupProgressWindow::finish()
{
    if (form_)
        form_->hide();
}

}  // namespace tb
