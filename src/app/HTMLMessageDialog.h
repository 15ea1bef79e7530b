#pragma once
// A dialog that shows a long message: as HTML (rendered without scripts and
// without loading anything from outside: texts from peers are shown here),
// or as plain read-only text. A web page given by address opens in the
// desktop's browser instead (http and https only). GUI thread.

#include "app/DialogBase.h"

class QTextBrowser;
class QPlainTextEdit;

namespace tb {

class TfmHTMLMessageDialog : public TfmDialogBase {
    Q_OBJECT

public:
    enum class TKind { Html, Text };
    explicit TfmHTMLMessageDialog(QWidget* AOwner = nullptr, TKind AKind = TKind::Html);
    static TfmHTMLMessageDialog* CreateTextDialog(QWidget* AOwner = nullptr);

    void SetString(const QString& AString);
    QTextBrowser* Browser() const { return FBrowser; }
    QPlainTextEdit* TextMemo() const { return FTextMemo; }
    // Caption when not blank; the header shows the details, else the caption.
    void Prepare(const QString& ACaption, const QString& AHeaderDetails);

private:
    QTextBrowser* FBrowser = nullptr;
    QPlainTextEdit* FTextMemo = nullptr;
};

void ShowHTMLMessage(const QString& AHtml, const QString& ACaption, const QString& AHeaderLabel,
    const QString& AHeaderLabelDetails, QWidget* AOwner = nullptr);
void ShowTextMessage(const QString& AText, const QString& ACaption, const QString& AHeader,
    QWidget* AOwner = nullptr);
// Nothing for a blank or non-web address; otherwise the desktop's browser.
bool ShowURLDialog(const QString& AUrl, const QString& ACaption = {}, const QString& AHeader = {},
    QWidget* AOwner = nullptr);

}  // namespace tb
