#pragma once
// The warning that a window shows where pictures go to the shop by FTP and
// the shop's FTP connection is not valid. The FTP transfer side registers
// the maker of its warning frame at start; until then the panels that would
// hold it stay hidden. GUI thread.

#include <functional>

class QWidget;

namespace tb {

// Makes the warning in APanel (owned by it); the warning shows APanel only
// while the shop's FTP connection is not valid.
using TFtpWarningFrameFactory = std::function<QWidget*(QWidget* APanel)>;
// A later registration replaces the earlier one; an empty one removes it.
void SetFtpWarningFrameFactory(TFtpWarningFrameFactory AFactory);
const TFtpWarningFrameFactory& FtpWarningFrameFactory();

}  // namespace tb
