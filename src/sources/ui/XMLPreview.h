#pragma once
// The XML preview dialog (TfmXMLPreview): an XML text file shown read-only
// with XML highlighting and line numbers in the system's monospace font,
// at most its first 2 MB. GUI thread.

#include "app/DialogBase.h"

#include <Qsci/qsciscintilla.h>

namespace tb {

class TfmXMLPreview : public TfmDialogBase {
    Q_OBJECT

public:
    explicit TfmXMLPreview(QWidget* AOwner = nullptr);

    // Shows the file; a failure is logged and leaves the text as it was.
    void OpenFile(const QString& AFileName);
    QString Text() const;
    void SetText(const QString& AValue);
    QsciScintilla* Editor() const { return FEditor; }

private:
    QsciScintilla* FEditor = nullptr;
};

}  // namespace tb
