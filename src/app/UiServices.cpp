#include "app/UiServices.h"

#include "foundation/Exception.h"
#include "foundation/KqObject.h"
#include "foundation/Log.h"
#include "shopmodel/ImageTransfer.h"

#include <QtCore/QFileInfo>
#include <QtWidgets/QDialog>
#include <QtWidgets/QFileDialog>

namespace tb {

namespace {

const QString kPictureFilter = QStringLiteral("Pictures (*.png *.jpg *.jpeg *.gif)");

TQuestionDialogs& QuestionDialogs()
{
    static TQuestionDialogs dialogs;
    return dialogs;
}

void LogMissingDialog(const QString& AQuestion)
{
    WriteLog(QStringLiteral("The dialog of this question is not available"), AQuestion);
}

class TDialogQuestions final : public IUiQuestions {
public:
    TUnpostedChoice AskUnpostedBeforeRefresh(const QString& AEditor) override
    {
        return tb::AskUnpostedBeforeRefresh(AEditor);
    }

    bool ConfirmRemoveFromCategory() override
    {
        return ShowConfirmation(
            QStringLiteral("Are you sure you want to remove product from selected category ?"));
    }

    TDnDoption AskDropOption(QWidget* AParent) override
    {
        if (!QuestionDialogs().DropOption) {
            LogMissingDialog(QStringLiteral("AskDropOption"));
            return doNone;
        }
        return QuestionDialogs().DropOption(AParent);
    }

    QStringList PickPictureFiles(QWidget* AParent) override
    {
        return QFileDialog::getOpenFileNames(
            AParent, QStringLiteral("Add from local drive"), QString(), kPictureFilter);
    }

    QString PickShopImage(QWidget* AParent) override
    {
        const QString folder = TLocalImageTransfer::ImageFolder();
        if (folder.isEmpty())
            return {};
        const QString file = QFileDialog::getOpenFileName(AParent, QStringLiteral("Add from FTP"),
            folder + QStringLiteral("catalog"), kPictureFilter);
        if (file.isEmpty())
            return {};
        // A file outside the shop's folder has no name the shop could show.
        const QString clean = QFileInfo(file).absoluteFilePath();
        return clean.startsWith(folder) ? clean.mid(folder.size()) : QString();
    }

    QList<int> PickProducts(QWidget* AParent, const QList<int>& AIgnore) override
    {
        if (!QuestionDialogs().SearchProducts) {
            LogMissingDialog(QStringLiteral("PickProducts"));
            return {};
        }
        return QuestionDialogs().SearchProducts(AParent, AIgnore);
    }

    int RunDialog(QDialog& ADialog) override { return ADialog.exec(); }
};

}  // namespace

std::unique_ptr<IUiQuestions> MakeDialogQuestions()
{
    return std::make_unique<TDialogQuestions>();
}

void RegisterQuestionDialogs(TQuestionDialogs ADialogs)
{
    QuestionDialogs() = std::move(ADialogs);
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
