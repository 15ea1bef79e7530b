/*
 * Keeps the one registered maker in a function-local static, created on first use, so registration
 * works however early it comes.
 */
#include "ui/FtpWarningFrameFactory.h"

namespace tb {

namespace {

TFtpWarningFrameFactory& FtpWarningFrameFactorySlot()
{
    static TFtpWarningFrameFactory factory;
    return factory;
}

}  // namespace

void SetFtpWarningFrameFactory(TFtpWarningFrameFactory AFactory)
{
    FtpWarningFrameFactorySlot() = std::move(AFactory);
}

const TFtpWarningFrameFactory& FtpWarningFrameFactory()
{
    return FtpWarningFrameFactorySlot();
}

}  // namespace tb
