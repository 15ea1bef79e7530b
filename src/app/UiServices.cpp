#include "app/UiServices.h"

#include "foundation/Exception.h"
#include "foundation/KqObject.h"

namespace tb {

namespace {

class TDialogQuestions final : public IUiQuestions { };

}  // namespace

std::unique_ptr<IUiQuestions> MakeDialogQuestions()
{
    return std::make_unique<TDialogQuestions>();
}

TUiServices::TUiServices(std::unique_ptr<IUiQuestions> AQuestions)
    : FQuestions(AQuestions ? std::move(AQuestions) : MakeDialogQuestions()),
      FShortCuts(std::make_unique<TControllerShortCut>())
{
}

TUiServices::~TUiServices() = default;

void TUiServices::WindowOpened(QWidget* AWindow)
{
    if (!AWindow)
        return;
    // Under its base classes too: a window of a subclass is the open one of its base.
    for (const QMetaObject* meta = AWindow->metaObject();
         meta && meta != &QWidget::staticMetaObject; meta = meta->superClass())
        FOpenWindows.insert(meta->className(), AWindow);
}

TUiServices& UiServicesOf(const QObject* AObject)
{
    for (const QObject* object = AObject; object; object = object->parent()) {
        if (const auto* holder = dynamic_cast<const IUiServicesHolder*>(object))
            if (TUiServices* ui = holder->HeldUiServices())
                return *ui;
    }
    throw EProgrammingError(
        QStringLiteral("%1 is in no window that holds the UI context")
            .arg(AObject ? MetaClassName(AObject) : QStringLiteral("A null object")));
}

}  // namespace tb
