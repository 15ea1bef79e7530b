#include "app/UiServices.h"

namespace tb {

namespace {

class TDialogQuestions final : public IUiQuestions { };

}  // namespace

std::unique_ptr<IUiQuestions> MakeDialogQuestions()
{
    return std::make_unique<TDialogQuestions>();
}

TUiServices::TUiServices(std::unique_ptr<IUiQuestions> AQuestions)
    : FQuestions(AQuestions ? std::move(AQuestions) : MakeDialogQuestions())
{
}

TUiServices::~TUiServices() = default;

}  // namespace tb
