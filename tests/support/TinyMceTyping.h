#pragma once
// Typing into the visual HTML editor the way the owner does: the caret goes
// to the end of the page's text, and the keys are typed there. It returns
// once the page holds them and before it has told of them (it tells 300 ms
// after the typing stops): what a save right after them must fetch.
// Thread: main thread.

#include "support/WaitUntil.h"
#include "ui/html/TinyMceHtmlEditor.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtTest/QTest>
#include <QtWebEngineWidgets/QWebEngineView>

#include <gtest/gtest.h>

#include <memory>

namespace tb::test {

// The page's editor must be ready (IsTinyMceLoaded).
inline void TypeAtEndOfTinyMce(TTinyMceHtmlEditor& APage, const QString& AText)
{
    const auto placed = std::make_shared<bool>(false);
    APage.EvaluateForReply(
        QStringLiteral(
            "tinymce.activeEditor.focus(); "
            "tinymce.activeEditor.selection.select(tinymce.activeEditor.getBody(), true); "
            "tinymce.activeEditor.selection.collapse(false); true"),
        [placed](bool, const QString&) { *placed = true; });
    ASSERT_TRUE(SpinUntil([&] { return *placed; }, 60000));
    QWidget* target = APage.Chromium()->focusProxy();
    ASSERT_NE(target, nullptr);
    QTest::keyClicks(target, AText);
    // The keys travel to the page's process apart from the program's own
    // questions to it, so a question sent at once may overtake them; the
    // owner's next click never does. Wait until the page holds them (a few
    // milliseconds, well within the 300 ms before it tells of them).
    const QString probe =
        QStringLiteral("tinymce.activeEditor.getBody().textContent.indexOf(%1) >= 0 ? 1 : 0")
            .arg(
                QString::fromLatin1(QJsonDocument(QJsonArray{AText}).toJson(QJsonDocument::Compact))
                    .mid(1)
                    .chopped(1));
    const auto arrived = std::make_shared<bool>(false);
    const auto asking = std::make_shared<bool>(false);
    ASSERT_TRUE(SpinUntil(
        [&] {
            if (!*arrived && !*asking) {
                *asking = true;
                APage.EvaluateForReply(probe, [arrived, asking](bool AOk, const QString& AResult) {
                    *arrived = AOk && AResult == u"1";
                    *asking = false;
                });
            }
            return *arrived;
        },
        10000));
}

}  // namespace tb::test
