#pragma once
// The windowed program's context: made once by the program (or by a test)
// and handed to the main window, every child window and their controllers,
// which reach the shared UI state through it instead of through
// process-wide statics. GUI thread.

#include <memory>

namespace tb {

// Every question the program asks the user: confirmations, pickers, file
// choosers. The program's own answers them with dialogs; a test hands in
// one that answers as scripted and records what was asked.
class IUiQuestions {
public:
    virtual ~IUiQuestions() = default;
};

// The questions answered by the program's dialogs.
std::unique_ptr<IUiQuestions> MakeDialogQuestions();

class TUiServices {
public:
    // AQuestions answers the questions (the dialogs when null).
    explicit TUiServices(std::unique_ptr<IUiQuestions> AQuestions = nullptr);
    ~TUiServices();
    TUiServices(const TUiServices&) = delete;
    TUiServices& operator=(const TUiServices&) = delete;

    IUiQuestions& Questions() const { return *FQuestions; }

private:
    std::unique_ptr<IUiQuestions> FQuestions;
};

}  // namespace tb
