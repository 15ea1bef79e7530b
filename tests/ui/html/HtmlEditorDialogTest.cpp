// The HTML editor dialog and the HTML editor frame over the real editor:
// OK gives the text back and Cancel leaves the caller's alone; switching
// between the visual and the source editor keeps the text and the change;
// the frame writes each burst of edits to its field, hands the latest text
// over before the dataset posts and keys typed a moment before a save to
// that save, starts in source mode under
// "g_s_RAW_HTML_EditMode"; uploads accept only images.
#include "foundation/Exception.h"
#include "platform/dataset/MemDataSet.h"
#include "platform/sqledit/TbHtmlEdit.h"
#include "settings/ManagerSettings.h"
#include "support/TinyMceTyping.h"
#include "ui/FrameRawHtmlEditor.h"
#include "ui/html/BaseHtmlEditor.h"
#include "ui/html/FrameHtmlEditorSimple.h"
#include "ui/html/HtmlTestSupport.h"
#include "ui/html/TinyMceHtmlEditor.h"

#include <QtCore/QBuffer>
#include <QtCore/QTimer>
#include <QtGui/QImage>
#include <QtGui/QKeyEvent>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>

namespace tb::htmltest {
namespace {

// Types AText as keys do (characters beyond ASCII too, which QTest's
// key clicks cannot name).
void TypeText(QWidget* ATarget, const QString& AText)
{
    for (const QChar c : AText) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(ATarget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(ATarget, &release);
    }
}

const bool kBrowserAppForDialog = [] {
    TTbCefApplication::CreateGlobalCEFApp();
    return true;
}();

const QString kDescription = QStringLiteral(
    "<h2>Rucksack „Alpin“</h2>\n<p>Leicht &amp; robust: <b>28 L</b>, \"wasserfest\"</p>");

using HtmlEditorDialogTest = HtmlTest;

// Waits in the dialog's modal run until its visual editor is ready.
bool WaitDialogReady(TfmBaseHtmlEditor& ADialog)
{
    return test::SpinUntil(
        [&] {
            return ADialog.EditorsInitialized()
                && (ADialog.RawHtmlMode()
                    || (ADialog.TinyMceHtmlEditor()
                        && ADialog.TinyMceHtmlEditor()->IsTinyMceLoaded()));
        },
        kPageWaitMs);
}

TEST_F(HtmlEditorDialogTest, OkGivesTheTextBackAndCancelLeavesTheCallersText)
{
    ASSERT_TRUE(kBrowserAppForDialog);
    // Visual mode, OK without a change: the text as it was.
    QString text = kDescription;
    bool ready = false;
    WhenModal([&](QWidget* AModal) {
        auto* dialog = qobject_cast<TfmBaseHtmlEditor*>(AModal);
        ASSERT_NE(dialog, nullptr);
        ready = WaitDialogReady(*dialog);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("HTML Editor"));
        dialog->bbOk()->click();
    });
    EXPECT_TRUE(TfmBaseHtmlEditor::RunForString(text, false));
    EXPECT_TRUE(ready);
    EXPECT_EQ(text, kDescription);

    // Source mode: an edit, then Cancel, answered Yes: the caller's text stays.
    bool asked = false;
    WhenModal([&](QWidget* AModal) {
        auto* dialog = qobject_cast<TfmBaseHtmlEditor*>(AModal);
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(WaitDialogReady(*dialog));
        EXPECT_EQ(dialog->FrameRawHtmlEditor()->HtmlString(), kDescription);
        dialog->FrameRawHtmlEditor()->smHtmlEdit()->setFocus();
        TypeText(dialog->FrameRawHtmlEditor()->smHtmlEdit(), QStringLiteral("X"));
        EXPECT_TRUE(dialog->IsHtmlChanged());
        WhenModal([&asked](QWidget* AQuestion) {
            for (QAbstractButton* button : AQuestion->findChildren<QAbstractButton*>()) {
                if (button->text().remove(u'&').startsWith(u"Yes")) {
                    asked = true;
                    button->click();
                    return;
                }
            }
        });
        dialog->BitBtn2()->click();
    });
    EXPECT_FALSE(TfmBaseHtmlEditor::RunForString(text, true));
    EXPECT_TRUE(asked);
    EXPECT_EQ(text, kDescription);

    // Source mode, OK after an edit: the edited text.
    WhenModal([&](QWidget* AModal) {
        auto* dialog = qobject_cast<TfmBaseHtmlEditor*>(AModal);
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(WaitDialogReady(*dialog));
        dialog->FrameRawHtmlEditor()->smHtmlEdit()->SendScintilla(
            QsciScintillaBase::SCI_DOCUMENTEND);
        dialog->FrameRawHtmlEditor()->smHtmlEdit()->insert(QStringLiteral("<p>neu</p>"));
        dialog->bbOk()->click();
    });
    EXPECT_TRUE(TfmBaseHtmlEditor::RunForString(text, true));
    EXPECT_EQ(text, kDescription + QStringLiteral("<p>neu</p>"));
}

TEST_F(HtmlEditorDialogTest, SwitchingModesKeepsTheTextAndTheChange)
{
    TfmBaseHtmlEditor dialog;
    dialog.SetHtmlString(kDescription);
    dialog.show();
    ASSERT_TRUE(WaitDialogReady(dialog));
    EXPECT_FALSE(dialog.RawHtmlMode());
    EXPECT_EQ(dialog.bSwitchMode()->text(), QStringLiteral("Switch to Raw HTML Editor"));
    ASSERT_TRUE(dialog.acChangeToRawHtml()->isEnabled());
    EXPECT_FALSE(dialog.IsHtmlChanged());

    dialog.acChangeToRawHtml()->trigger();
    ASSERT_TRUE(dialog.RawHtmlMode());
    EXPECT_EQ(dialog.FrameRawHtmlEditor()->HtmlString(), kDescription);
    EXPECT_EQ(dialog.bSwitchMode()->text(), QStringLiteral("Switch to WYSIWYG Editor"));
    dialog.FrameRawHtmlEditor()->smHtmlEdit()->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
    dialog.FrameRawHtmlEditor()->smHtmlEdit()->insert(QStringLiteral("\n<p>Zweite Zeile</p>"));
    EXPECT_TRUE(dialog.IsHtmlChanged());

    dialog.acChangeToTinyMce()->trigger();
    ASSERT_FALSE(dialog.RawHtmlMode());
    const std::optional<QString> html = dialog.FetchHtml();
    ASSERT_TRUE(html.has_value());
    EXPECT_EQ(*html, kDescription + QStringLiteral("\n<p>Zweite Zeile</p>"));
    // The change made in the source editor still counts.
    EXPECT_TRUE(dialog.IsHtmlChanged());
    dialog.hide();
}

TDataFieldDef FieldDef(const QString& AName, TFieldType AType)
{
    TDataFieldDef def;
    def.name = AName;
    def.dataType = AType;
    return def;
}

struct DescriptionTable {
    TMemDataSet Data{{FieldDef(QStringLiteral("product_id"), ftInteger),
        FieldDef(QStringLiteral("description"), ftWideMemo)}};
    DescriptionTable()
    {
        Data.appendRecord({1, kDescription});
        Data.appendRecord({2, QString(QChar(0))});
        Data.first();
    }
    QString Description() const { return Data.fieldByName(u"description").asString(); }
};

TEST_F(HtmlEditorDialogTest, FrameWritesEditsToItsFieldAndHandsTheLatestOverBeforeAPost)
{
    DescriptionTable table;
    QWidget window;
    window.resize(700, 450);
    auto* layout = new QVBoxLayout(&window);
    auto* panel = new QWidget(&window);
    layout->addWidget(panel);
    auto* frame =
        TFrameHtmlEditorSimple::CreateFrameDB(panel, QStringLiteral("description"), &table.Data);
    window.show();
    int userChanges = 0;
    frame->OnDataChangedByUser = [&] { ++userChanges; };
    EXPECT_FALSE(frame->RawHtmlMode());
    ASSERT_NE(frame->TinyMceHtmlEditor(), nullptr);
    ASSERT_TRUE(WaitReady(*frame->TinyMceHtmlEditor()));
    EXPECT_EQ(frame->RawHtmlText(), kDescription);
    EXPECT_TRUE(frame->bEditHtml()->isEnabled());

    // A change in the page: written to the field once its HTML arrives.
    Evaluate(*frame->TinyMceHtmlEditor(),
        QStringLiteral("tinymce.activeEditor.setContent('<p>Neu &amp; \"besser\"</p>'); "
                       "tinymce.activeEditor.fire('change'); true"));
    ASSERT_TRUE(test::SpinUntil(
        [&] { return table.Description() == u"<p>Neu &amp; \"besser\"</p>"; }, kPageWaitMs));
    EXPECT_GE(userChanges, 1);
    EXPECT_TRUE(table.Data.isEditing());

    // Typed but not yet told (no change notice): the post fetches it first.
    Evaluate(*frame->TinyMceHtmlEditor(),
        QStringLiteral("tinymce.activeEditor.setContent('<p>Zuletzt</p>'); true"));
    table.Data.post();
    EXPECT_EQ(table.Description(), QStringLiteral("<p>Zuletzt</p>"));

    // Source mode: each edit goes to the field at once.
    frame->cbRawHtml()->setChecked(true);
    ASSERT_TRUE(frame->RawHtmlMode());
    ASSERT_NE(frame->SynEditor(), nullptr);
    EXPECT_EQ(frame->SynEditor()->text(), QStringLiteral("<p>Zuletzt</p>"));
    frame->SynEditor()->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
    frame->SynEditor()->setFocus();
    TypeText(frame->SynEditor(), QStringLiteral("<p>ü</p>"));
    EXPECT_EQ(table.Description(), QStringLiteral("<p>Zuletzt</p><p>ü</p>"));
    table.Data.post();

    // The next record: its text, and a lone NUL counts as empty.
    table.Data.next();
    EXPECT_TRUE(frame->SynEditor()->text().isEmpty());
    table.Data.first();
    EXPECT_EQ(frame->SynEditor()->text(), QStringLiteral("<p>Zuletzt</p><p>ü</p>"));
    frame->UnbindDataSource();
}

TEST_F(HtmlEditorDialogTest, KeysTypedJustBeforeASaveAreHandedOverToIt)
{
    DescriptionTable table;
    QWidget window;
    window.resize(700, 450);
    auto* layout = new QVBoxLayout(&window);
    auto* frame =
        TFrameHtmlEditorSimple::CreateFrameDB(&window, QStringLiteral("description"), &table.Data);
    layout->addWidget(frame);
    window.show();
    int userChanges = 0;
    frame->OnDataChangedByUser = [&] { ++userChanges; };
    TTinyMceHtmlEditor& page = *frame->TinyMceHtmlEditor();
    ASSERT_TRUE(WaitReady(page));
    // Nothing typed: nothing to hand over, the record stays as it is.
    QString error;
    EXPECT_TRUE(frame->PassOnPendingInput(&error)) << error.toStdString();
    EXPECT_FALSE(table.Data.isEditing());
    EXPECT_EQ(userChanges, 0);

    // The save comes at once: the page would tell of the keys 300 ms later.
    test::TypeAtEndOfTinyMce(page, QStringLiteral("Zuletzt"));
    ASSERT_FALSE(frame->IsUserChangedData());
    EXPECT_TRUE(frame->PassOnPendingInput(&error)) << error.toStdString();
    EXPECT_TRUE(table.Description().contains(QStringLiteral("Zuletzt")))
        << table.Description().toStdString();
    EXPECT_TRUE(table.Data.isEditing());
    EXPECT_EQ(userChanges, 1);
    table.Data.post();
    EXPECT_TRUE(table.Description().contains(QStringLiteral("Zuletzt")));
    // The notice the page had due is not sent any more: the text was taken.
    test::SpinFor(700);  // the time is what this checks: past the page's 300 ms
    EXPECT_EQ(userChanges, 1);
    EXPECT_FALSE(frame->IsUserChangedData());
    frame->UnbindDataSource();
}

TEST_F(HtmlEditorDialogTest, PostFailsRatherThanSaveAnOldTextWhenTheEditorGivesNone)
{
    DescriptionTable table;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* frame =
        TFrameHtmlEditorSimple::CreateFrameDB(&window, QStringLiteral("description"), &table.Data);
    layout->addWidget(frame);
    window.show();
    ASSERT_NE(frame->TinyMceHtmlEditor(), nullptr);
    ASSERT_TRUE(WaitReady(*frame->TinyMceHtmlEditor()));
    // The browser goes away: the page's change notice still arrives, its
    // text never does.
    frame->TinyMceHtmlEditor()->CloseBrowser(true);
    frame->TinyMceHtmlEditor()->OnHtmlChange();
    EXPECT_TRUE(frame->IsUserChangedData());
    table.Data.edit();
    table.Data.fieldByName(u"product_id").setValue(7);
    EXPECT_THROW(table.Data.post(), Exception);
    EXPECT_TRUE(table.Data.isEditing());
    EXPECT_EQ(table.Description(), kDescription);
    QString error;
    EXPECT_FALSE(frame->WritePendingChanges(true, &error));
    EXPECT_FALSE(error.isEmpty());
    table.Data.cancel();
    frame->UnbindDataSource();
}

TEST(HtmlWaitTest, AnAnswerThatComesTooLateOrWithAnErrorGivesNoText)
{
    QString error;
    THtmlCallback late;
    EXPECT_FALSE(WaitForHtml([&](THtmlCallback ACallback) { late = ACallback; }, 50, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("did not give its text"))) << error.toStdString();
    late(true, QStringLiteral("<p>late</p>"));  // dropped, nothing to crash on

    EXPECT_FALSE(
        WaitForHtml([](THtmlCallback ACallback) { ACallback(false, QStringLiteral("no editor")); },
            1000, &error));
    EXPECT_EQ(error, QStringLiteral("no editor"));
    // An answer given later, while the events turn.
    const auto text = WaitForHtml(
        [](THtmlCallback ACallback) {
            QTimer::singleShot(20, [ACallback] { ACallback(true, QStringLiteral("<p>ok</p>")); });
        },
        5000);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, QStringLiteral("<p>ok</p>"));
}

TEST_F(HtmlEditorDialogTest, RawModeSettingForcesSourceModeUntilItIsSavedOff)
{
    ManagerSettings().SetBooleanSettings(QStringLiteral("g_s_RAW_HTML_EditMode"), true);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* frame = TFrameHtmlEditorSimple::CreateFrame(&window);
    layout->addWidget(frame);
    window.show();
    EXPECT_TRUE(frame->RawHtmlMode());
    EXPECT_TRUE(frame->ForceRawHtml());
    EXPECT_TRUE(frame->cbRawHtml()->isHidden());
    EXPECT_EQ(frame->TinyMceHtmlEditor(), nullptr);
    frame->SetRawHtmlText(kDescription);
    frame->SetRawHtmlMode(false);
    EXPECT_TRUE(frame->RawHtmlMode());

    ManagerSettings().SetBooleanSettings(QStringLiteral("g_s_RAW_HTML_EditMode"), false);
    ManagerSettings().SaveSettingsNotification().Notify(nullptr);
    EXPECT_FALSE(frame->RawHtmlMode());
    EXPECT_FALSE(frame->cbRawHtml()->isHidden());
    ASSERT_NE(frame->TinyMceHtmlEditor(), nullptr);
    ASSERT_TRUE(WaitReady(*frame->TinyMceHtmlEditor()));
    EXPECT_EQ(frame->RawHtmlText(), kDescription);

    // The shop's form shows character references as characters.
    auto* shop = TFrameHtmlEditorSimple::CreateFrame<TFrameOCHtmlEditorSimple>(&window);
    shop->SetRawHtmlMode(true);
    shop->SetRawHtmlText(QStringLiteral("a &lt; b &amp; c"));
    EXPECT_EQ(shop->SynEditor()->text(), QStringLiteral("a < b & c"));
}

class UploadingEditor : public TfmBaseHtmlEditor {
public:
    using TfmBaseHtmlEditor::UploadBase64Image;
    QStringList Uploaded;

protected:
    bool UploadImageFile(const QString& AFilePath, QString& AUrl) override
    {
        Uploaded << QFileInfo(AFilePath).fileName();
        AUrl = QStringLiteral("image/catalog/") + QFileInfo(AFilePath).fileName();
        return QFileInfo::exists(AFilePath);
    }
};

TEST_F(HtmlEditorDialogTest, UploadsTakeOnlyImagesUnderAPlainName)
{
    for (const auto& [given, safe] : std::initializer_list<std::pair<QString, QString>>{
             {QStringLiteral("photo.JPG"), QStringLiteral("photo.JPG")},
             {QStringLiteral("../../etc/cron.d/x.png"), QStringLiteral("x.png")},
             {QStringLiteral("C:\\Users\\me\\Bild 1.gif"), QStringLiteral("Bild 1.gif")},
             {QStringLiteral("page.html"), QString()},
             {QStringLiteral(".png"), QString()},
             {QStringLiteral("noext"), QString()},
         })
        EXPECT_EQ(TfmBaseHtmlEditor::SafeImageFileName(given), safe) << given.toStdString();

    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "PNG"));
    UploadingEditor dialog;
    QString url;
    EXPECT_TRUE(dialog.UploadBase64Image(
        QString::fromLatin1(png.toBase64()), QStringLiteral("../dot.png"), url));
    EXPECT_EQ(url, QStringLiteral("image/catalog/dot.png"));
    // Bytes that are no picture, or a name without an image extension, go nowhere.
    EXPECT_FALSE(dialog.UploadBase64Image(
        QString::fromLatin1(QByteArray("<?php system($_GET['c']); ?>").toBase64()),
        QStringLiteral("a.png"), url));
    EXPECT_FALSE(dialog.UploadBase64Image(
        QString::fromLatin1(png.toBase64()), QStringLiteral("a.php"), url));
    EXPECT_FALSE(dialog.UploadBase64Image(QStringLiteral("%%%"), QStringLiteral("a.png"), url));
    EXPECT_EQ(dialog.Uploaded, QStringList{QStringLiteral("dot.png")});
}

}  // namespace
}  // namespace tb::htmltest
