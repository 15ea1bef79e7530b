/*
 * Holds one process-wide factory in a function-local static, built at first use, so registration
 * does not depend on the order of static initialisation.
 */
#include "importexport/ui/GSheetOptionsFrame.h"

namespace tb {

namespace {
TGSheetOptionsFrameFactory& gsheetOptionsFrameFactorySlot()
{
    static TGSheetOptionsFrameFactory factory;
    return factory;
}
}  // namespace

void SetGSheetOptionsFrameFactory(TGSheetOptionsFrameFactory AFactory)
{
    gsheetOptionsFrameFactorySlot() = std::move(AFactory);
}

const TGSheetOptionsFrameFactory& GSheetOptionsFrameFactory()
{
    return gsheetOptionsFrameFactorySlot();
}

}  // namespace tb
