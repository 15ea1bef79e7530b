#pragma once
// The program's message box: an icon, the text and one push button per
// button kind (each named after its kind: "Yes", "No", "OK" ...), and the
// builder CreateMessageDialogEx that gives buttons their own captions and
// self-pressing countdowns and lays them out. The box's result is the
// modal result of the pressed button. GUI thread.

#include "app/MsgDlgBtnEx.h"

#include <QtWidgets/QDialog>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;

namespace tb {

class TKqMessageDialog : public QDialog {
    Q_OBJECT

public:
    TKqMessageDialog(const QString& AMessage, TMsgDlgType ADlgType, TMsgDlgButtons AButtons,
        TMsgDlgBtn ADefaultButton, QWidget* AParent = nullptr);

    QLabel* Image() const { return FImage; }  // null for a custom box
    QLabel* Message() const { return FMessage; }
    QPushButton* Button(TMsgDlgBtn AKind) const;
    // Called by the button named "Help" (the box stays open).
    std::function<void()> OnHelp;
    // Refuses to close with this result (mrNone: allow all).
    int RefusedCloseResult = -1;
    // What Escape (and the title-bar close) ends the box with.
    int EscapeResult = mrCancel;

    // The standard titles ("Warning", "Error", "Information", "Confirm");
    // TranslateVclDialogTexts replaces them.
    static QString Title(TMsgDlgType ADlgType);
    // All four titles become ATitle; an empty one gives the built-in back.
    static void SetMessageBoxTitles(const QString& ATitle);

    void done(int AResult) override;
    void reject() override { done(EscapeResult); }

protected:
    void showEvent(QShowEvent* AEvent) override;
    void closeEvent(QCloseEvent* AEvent) override;

private:
    QLabel* FImage = nullptr;
    QLabel* FMessage = nullptr;
};

// The default button is the first OK or Yes of the array, else Retry.
std::unique_ptr<TKqMessageDialog> CreateMessageDialogEx(
    const QString& AMsg, TMsgDlgType ADlgType, const TMsgDlgBtnExArray& AButtons);
std::unique_ptr<TKqMessageDialog> CreateMessageDialogEx(const QString& AMsg, TMsgDlgType ADlgType,
    const TMsgDlgBtnExArray& AButtons, TMsgDlgBtn ADefaultButton);

struct TMessageMethodClass {
    // Starts every countdown timer owned by a button of the box.
    static void OnShowDialog(QWidget* ASender);
};

}  // namespace tb
