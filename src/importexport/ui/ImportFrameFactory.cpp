/*
 * Keeps one process-wide pointer to the frame factory; it is not owned or deleted here.
 */
#include "importexport/ui/ImportFrameFactory.h"

namespace tb {

namespace {

IImportFrameFactory* gImportFrameFactory = nullptr;

}  // namespace

IImportFrameFactory* ImportFrameFactory()
{
    return gImportFrameFactory;
}

void SetImportFrameFactory(IImportFrameFactory* AFactory)
{
    gImportFrameFactory = AFactory;
}

}  // namespace tb
