#pragma once
// Typing into the visual HTML editor the way the owner does: the caret goes
// to the end of the page's text, and the keys are typed there. No event is
// handled after the keys, so the page has not told of them yet (it tells
// 300 ms after the typing stops): what a save right after them must fetch.
// Thread: main thread.

#include "support/WaitUntil.h"
#include "ui/html/TinyMceHtmlEditor.h"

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
}

}  // namespace tb::test
