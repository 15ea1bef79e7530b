#pragma once
// The entity windows' copy and paste (ICopyPasteService of
// ui/ControllerServices.h) on TCopier and TPaster: the copy and paste
// model classes that the controllers name are registered here by their
// class names, each entity's by its own registration (the products' in
// importexport/products/DesktopClipboard.h). A class that is not
// registered copies and pastes nothing; a failing copy is shown to the
// user, a paste reports its own failures.
// Thread: main thread.

#include "foundation/IntList.h"
#include "ui/ControllerServices.h"

#include <QtCore/QHash>

#include <functional>
#include <memory>

namespace tb {

class TSharedModelCopyDataBase;
class TSharedModelPasteDataBase;

class TCopyPasteService : public ICopyPasteService {
public:
    using TCopyModelClass =
        std::function<std::unique_ptr<TSharedModelCopyDataBase>(QObject* AOwner)>;
    // ADisplayer: the list pasted into (null when only the format is asked).
    using TPasteModelClass = std::function<std::unique_ptr<TSharedModelPasteDataBase>(
        QObject* AOwner, TSharedDisplayerBase* ADisplayer)>;

    // The program's one service (registered by RegisterCopyPasteService).
    static TCopyPasteService& Instance();

    void RegisterCopyModelClass(const QString& AClassName, TCopyModelClass AClass);
    void RegisterPasteModelClass(const QString& AClassName, TPasteModelClass AClass);

    bool Copy(QWidget* AOwner, const QString& ACopyModelClass, const TIntList& AIdList) override;
    bool IsCanPaste(QObject* AOwner, const QString& APasteModelClass) override;
    TIntList Paste(QWidget* AOwner, const QString& APasteModelClass,
        TSharedDisplayerBase* ADisplayer) override;

private:
    QHash<QString, TCopyModelClass> FCopyClasses;
    QHash<QString, TPasteModelClass> FPasteClasses;
};

// Registers the service for the entity windows.
void RegisterCopyPasteService();

}  // namespace tb
