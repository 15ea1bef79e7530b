#pragma once
// The three small dialogs of searching in the SQL and text editors:
// "Search Text" (the text with its history, the options and the direction),
// "Replace text" (the same with the replacement and its history) and
// "Confirm replace", asked once per occurrence. The dialogs keep their
// position under "TextSearchDialog\" and "TextReplaceDialog\"; what they
// search with is the editors' shared search state (SqlEditSearch.h).
// GUI thread.

#include "app/DialogBase.h"

#include <QtWidgets/QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace tb {

class TTextSearchDialog : public TfmDialogBase {
    Q_OBJECT

public:
    explicit TTextSearchDialog(QWidget* AOwner = nullptr);

    bool SearchBackwards() const;
    void SetSearchBackwards(bool AValue);
    bool SearchCaseSensitive() const;
    void SetSearchCaseSensitive(bool AValue);
    bool SearchFromCursor() const;
    void SetSearchFromCursor(bool AValue);
    bool SearchInSelectionOnly() const;
    void SetSearchInSelectionOnly(bool AValue);
    bool SearchWholeWords() const;
    void SetSearchWholeWords(bool AValue);
    bool SearchRegularExpression() const;
    void SetSearchRegularExpression(bool AValue);
    QString SearchText() const;
    void SetSearchText(const QString& AValue);
    // Newest first.
    QStringList SearchTextHistory() const;
    void SetSearchTextHistory(const QStringList& AValue);

    QComboBox* cbSearchText() const { return FSearchText; }

protected:
    // The replace dialog's row comes between the text and the options.
    TTextSearchDialog(QWidget* AOwner, const QString& ACaption, bool AWithReplace);
    // OK moves the entered texts to the top of their lists.
    bool Finalize() override;
    QComboBox* FReplaceText = nullptr;

private:
    QComboBox* FSearchText;
    QCheckBox* FCaseSensitive;
    QCheckBox* FWholeWords;
    QCheckBox* FFromCursor;
    QCheckBox* FSelectedOnly;
    QCheckBox* FRegularExpression;
    QRadioButton* FForward;
    QRadioButton* FBackward;
};

class TTextReplaceDialog : public TTextSearchDialog {
    Q_OBJECT

public:
    explicit TTextReplaceDialog(QWidget* AOwner = nullptr);

    QString ReplaceText() const;
    void SetReplaceText(const QString& AValue);
    QStringList ReplaceTextHistory() const;
    void SetReplaceTextHistory(const QStringList& AValue);

    QComboBox* cbReplaceText() const { return FReplaceText; }
};

// "Replace this occurrence of "..."?" with "&Yes" (the default), "&No",
// "Cancel" (Escape, also closing) and "Yes to &all"; exec() gives the answer.
class TConfirmReplaceDialog : public QDialog {
    Q_OBJECT

public:
    enum TAnswer { Cancel = 0, Yes, No, YesToAll };

    explicit TConfirmReplaceDialog(QWidget* AOwner = nullptr);
    // The question about the occurrence AText.
    void PrepareShow(const QString& AText);
    QString Message() const;

private:
    QLabel* FMessage;
};

}  // namespace tb
