#pragma once
// The "Cloud Storages" page of the preferences: the accounts with their
// e-mail, a button to sign each in again and one to remove it (after a
// confirmation; the account's access is revoked at Google), and "Add Cloud
// Account". Registered with the preferences dialog at start; the shop build
// keeps the page hidden. Main thread.

#include <QtWidgets/QWidget>

#include <memory>

class QPushButton;
class QTableWidget;

namespace tb {

class TCloudStorageService;

class TFrameCloudStorage : public QWidget {
    Q_OBJECT
public:
    enum TCloudStorageColumn { ccIcon, ccName, ccEdit, ccDelete };

    explicit TFrameCloudStorage(QWidget* AParent = nullptr);

    // Fills the list from the account list again.
    void RefillGrid();
    void FillRows(const QList<std::shared_ptr<TCloudStorageService>>& AAccounts);
    // What a click on the row's edit or delete cell does (also after the
    // click itself has been handled by the grid).
    void ServiceItemCellClick(int ARow, int AColumn);

    QTableWidget* Grid() const { return FGrid; }
    QPushButton* AddButton() const { return FAdd; }

    static QString DeleteQuestion(const QString& AName);

private:
    QTableWidget* FGrid;
    QPushButton* FAdd;
};

// Registers the page with the preferences dialog and the sign-in's waiting
// dialog and browser.
void RegisterCloudStorageWindows();

}  // namespace tb
