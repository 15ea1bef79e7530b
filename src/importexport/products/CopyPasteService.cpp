/*
 * Finds the copy or paste model class registered under a name and hands it to TCopier or TPaster,
 * which call it to make the model. The registrations must therefore come before the first request
 * for a name. An unknown name is logged on copying and pasting, while the question whether pasting
 * is possible just gets a no.
 */
#include "importexport/products/CopyPasteService.h"

#include "app/MessageDialogs.h"
#include "foundation/Exception.h"
#include "foundation/Log.h"
#include "foundation/LogFacade.h"
#include "importexport/ModelCopyPaste.h"
#include "importexport/products/Copier.h"
#include "importexport/products/Paster.h"
#include "model/ConnectionInfoBase.h"

namespace tb {

TCopyPasteService& TCopyPasteService::Instance()
{
    // Lives until the program ends, so the pointer handed out in RegisterCopyPasteService stays
    // valid while the program runs.
    static TCopyPasteService service;
    return service;
}

void TCopyPasteService::RegisterCopyModelClass(const QString& AClassName, TCopyModelClass AClass)
{
    // A second registration under the same name replaces the first.
    FCopyClasses.insert(AClassName, std::move(AClass));
}

void TCopyPasteService::RegisterPasteModelClass(const QString& AClassName, TPasteModelClass AClass)
{
    FPasteClasses.insert(AClassName, std::move(AClass));
}

bool TCopyPasteService::Copy(
    QWidget* AOwner, const QString& ACopyModelClass, const TIntList& AIdList)
{
    // For an unknown name value() gives an empty function, which tests as false below; calling it
    // would throw.
    const TCopyModelClass modelClass = FCopyClasses.value(ACopyModelClass);
    if (!modelClass) {
        WriteLog(QStringLiteral("No copy model class \"%1\" is registered.").arg(ACopyModelClass),
            QStringLiteral("TCopyPasteService.Copy"));
        return false;
    }
    try {
        return TCopier::Copy(AOwner, modelClass, AIdList);
    } catch (const std::exception& e) {
        // The exception ends here, so the caller sees the same false as for a cancelled dialog.
        LogException(e, QStringLiteral("TCopyPasteService.Copy"));
        ShowMessageError(ExceptionText(e));
        return false;
    }
}

bool TCopyPasteService::IsCanPaste(QObject* AOwner, const QString& APasteModelClass)
{
    const TPasteModelClass modelClass = FPasteClasses.value(APasteModelClass);
    TConnectionInfoBase* connection = FindConnectionInfo(AOwner);
    // The format follows the connection's schema: without one nothing pastes.
    if (!modelClass || connection == nullptr)
        return false;
    // The model is made for this one question, without a list to paste into, and is gone when the
    // statement ends.
    return modelClass(connection, nullptr)->IsCanPaste();
}

TIntList TCopyPasteService::Paste(
    QWidget* AOwner, const QString& APasteModelClass, TSharedDisplayerBase* ADisplayer)
{
    const TPasteModelClass modelClass = FPasteClasses.value(APasteModelClass);
    if (!modelClass) {
        WriteLog(QStringLiteral("No paste model class \"%1\" is registered.").arg(APasteModelClass),
            QStringLiteral("TCopyPasteService.Paste"));
        return {};
    }
    // TPaster's factory takes only an owner, so the lambda adds the displayer. It refers to the
    // local modelClass and must not be kept beyond this call.
    return TPaster::Paste(AOwner, [&modelClass, ADisplayer](QObject* AModelOwner) {
        return modelClass(AModelOwner, ADisplayer);
    }).PastedIds;
}

void RegisterCopyPasteService()
{
    SetCopyPasteService(&TCopyPasteService::Instance());
}

}  // namespace tb
