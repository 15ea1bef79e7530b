#pragma once
// The HTML editor tests' setting: the browser's application object made
// before the test program's QApplication (a static object of the program),
// a private data folder and settings store per test, and waits on the
// real editor page (offscreen, in Qt WebEngine's own processes).

#include "app/AppTestSupport.h"
#include "support/WaitUntil.h"
#include "ui/html/TbCefApplication.h"
#include "ui/html/TinyMceHtmlEditor.h"

#include <QtWebEngineCore/QWebEnginePage>
#include <QtWebEngineWidgets/QWebEngineView>
#include <QtWidgets/QVBoxLayout>

#include <memory>

namespace tb::htmltest {

// The page's script says when its editor is ready; the first start of the
// browser takes a few seconds.
constexpr int kPageWaitMs = 60000;

class HtmlTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        ASSERT_NE(TTbCefApplication::GlobalCEFApp(), nullptr);
        TTbCefApplication::GlobalCEFApp()->StartMainProcess();
    }

    // An editor on a shown window, its page loading.
    std::unique_ptr<QWidget> NewEditorWindow(
        TTinyMceHtmlEditor*& AEditor, const std::function<void(TTinyMceHtmlEditor&)>& AOptions = {})
    {
        auto window = std::make_unique<QWidget>();
        window->resize(700, 450);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        AEditor = new TTinyMceHtmlEditor(window.get(), DataDir());
        EXPECT_TRUE(AEditor->CreateBrowser());
        if (AOptions)
            AOptions(*AEditor);
        AEditor->LoadEditor();
        window->show();
        return window;
    }

    static bool WaitReady(TTinyMceHtmlEditor& AEditor)
    {
        return test::SpinUntil([&] { return AEditor.IsTinyMceLoaded(); }, kPageWaitMs);
    }

    // The editor's HTML through its asynchronous request.
    static std::pair<bool, QString> Html(TTinyMceHtmlEditor& AEditor)
    {
        bool done = false;
        std::pair<bool, QString> answer;
        AEditor.GetHtmlString_([&](bool AOk, const QString& AText) {
            done = true;
            answer = {AOk, AText};
        });
        EXPECT_TRUE(test::SpinUntil([&] { return done; }, kPageWaitMs));
        return answer;
    }

    // Runs page code and gives its value as text (the reply's rules).
    static std::pair<bool, QString> Evaluate(TTbChromiumBase& ABrowser, const QString& ACode)
    {
        bool done = false;
        std::pair<bool, QString> answer;
        ABrowser.EvaluateForReply(ACode, [&](bool AOk, const QString& AText) {
            done = true;
            answer = {AOk, AText};
        });
        EXPECT_TRUE(test::SpinUntil([&] { return done; }, kPageWaitMs));
        return answer;
    }
};

}  // namespace tb::htmltest
