#pragma once
// A folder chooser with the last 30 folders as its history (kept in the form
// storage as Base64 of the history's UTF-16 text). GUI thread.

#include "app/CustomBaseFrame.h"
#include "ui/FormStorage.h"

#include <QtCore/QStringList>

class QComboBox;
class QToolButton;

namespace tb {

class TFrameSelectPath : public TCustomBaseFrame, public IFormStorageClient {
    Q_OBJECT

public:
    static constexpr int kHistoryLength = 30;

    explicit TFrameSelectPath(QWidget* AParent = nullptr);

    QString Path() const;
    void SetPath(const QString& APath);
    // An empty path warns and fails; ANeedCreate makes the folders (a failure
    // asks whether to go on), else a missing folder asks whether to go on.
    bool PathIsValid(bool ANeedCreate);
    void EnableFrame(bool AEnabled);
    // The history with APath added first (trimmed, no duplicates, no blanks, at most 30).
    static QStringList AddToHistory(const QStringList& AHistory, const QString& APath);
    QStringList History() const;

    void SaveFormStorage(TFormStorage& AStorage) override;
    void RestoreFormStorage(TFormStorage& AStorage) override;

    QComboBox* editPath() const { return FEdit; }
    QToolButton* btBrowse() const { return FBrowse; }

    // The questions the checks ask (the message boxes unless set).
    std::function<bool(const QString&)> Confirm;
    std::function<void(const QString&)> Warn;

private:
    void Browse();

    QComboBox* FEdit;
    QToolButton* FBrowse;
};

}  // namespace tb
