/*
 * Turns a callback-style request for HTML into a call that returns the result, by running a nested
 * event loop until the answer or the time limit ends it. Other events run meanwhile, so a caller
 * must expect its own objects to have changed, or gone, on return.
 */
#include "ui/html/HtmlWait.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>

#include <memory>

namespace tb {

std::optional<QString> WaitForHtml(
    const std::function<void(THtmlCallback)>& ARequest, int ATimeoutMs, QString* AError)
{
    struct TState {
        bool Done = false;
        bool Ok = false;
        QString Text;
        QEventLoop* Loop = nullptr;
    };
    // Shared with the callback, which may outlive this call: a late answer finds Done set and
    // leaves the loop alone.
    auto state = std::make_shared<TState>();
    ARequest([state](bool AOk, const QString& AText) {
        if (state->Done)
            return;
        state->Done = true;
        state->Ok = AOk;
        state->Text = AText;
        if (state->Loop)
            state->Loop->quit();
    });
    // An answer given within ARequest itself has already set Done, and no loop is run.
    if (!state->Done) {
        QEventLoop loop;
        QTimer timeout;
        timeout.setSingleShot(true);
        QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
        timeout.start(ATimeoutMs);
        state->Loop = &loop;
        loop.exec();
        state->Loop = nullptr;
    }
    if (!state->Done) {
        state->Done = true;  // an answer after this is too late
        if (AError)
            *AError = QCoreApplication::translate(
                "tb::HtmlWait", "The HTML editor did not give its text within %1 seconds.")
                          .arg(ATimeoutMs / 1000);
        return std::nullopt;
    }
    // With an error answer, Text holds the message instead of HTML.
    if (!state->Ok) {
        if (AError)
            *AError = state->Text;
        return std::nullopt;
    }
    return state->Text;
}

}  // namespace tb
