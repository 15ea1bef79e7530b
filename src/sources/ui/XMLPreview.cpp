/*
 * Shows the text of an XML file in a read-only Scintilla editor inside the application's common
 * dialog. The constructor builds the editor with its lexer, fonts and line-number margin. OpenFile
 * then reads the file with the encoding found on opening and passes the text to SetText, which
 * callers may also use directly.
 */
#include "sources/ui/XMLPreview.h"

#include "foundation/Log.h"
#include "foundation/TextFileEncoding.h"
#include "platform/widgets/GradientPanel.h"

#include <Qsci/qscilexerxml.h>
#include <Qsci/qsciscintilla.h>

#include <QtCore/QFile>
#include <QtGui/QFontDatabase>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace tb {

namespace {

constexpr qint64 kXmlPreviewMaxBytes = 2097152;

}  // namespace

TfmXMLPreview::TfmXMLPreview(QWidget* AOwner) : TfmDialogBase(AOwner, QStringLiteral("XML Preview"))
{
    setObjectName(QStringLiteral("fmXMLPreview"));
    SetFormDescription(QStringLiteral("XML File Preview"));
    FEditor = new QsciScintilla(ContentPanel());
    FEditor->setObjectName(QStringLiteral("memXML"));
    const QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    auto* lexer = new QsciLexerXML(FEditor);
    lexer->setDefaultFont(font);
    lexer->setFont(font);
    FEditor->setLexer(lexer);
    FEditor->setReadOnly(true);
    FEditor->setMarginType(0, QsciScintilla::NumberMargin);
    // The width is given as a sample text: the margin is made as wide as six digits in the
    // margin's style.
    FEditor->setMarginWidth(0, QStringLiteral("000000"));
    FEditor->setMarginsFont(font);
    FEditor->setUtf8(true);
    auto* layout = new QVBoxLayout(ContentPanel());
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(FEditor);
    bbOk()->setText(QStringLiteral("&Close"));
    BitBtn2()->hide();
    resize(820, 600);
}

void TfmXMLPreview::OpenFile(const QString& AFileName)
{
    // Exceptions stop here and go to the log, so a caller gets no sign of failure. SetText runs
    // after the read has returned.
    try {
        int encoding = 0;
        const std::unique_ptr<QFile> file = OpenTextFileStream(AFileName, encoding);
        SetText(ReadStreamText(*file, encoding, kXmlPreviewMaxBytes));
    } catch (const std::exception& e) {
        WriteLog(ExceptionText(e), QStringLiteral("TfmXMLPreview.OpenFile"));
    }
}

QString TfmXMLPreview::Text() const
{
    return FEditor->text();
}

void TfmXMLPreview::SetText(const QString& AValue)
{
    FEditor->setText(AValue);
}

}  // namespace tb
