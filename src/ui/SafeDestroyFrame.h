#pragma once
// SafeDestroyFrameAndParent: frees a frame that a variable holds, first
// taking it out of its owner and parent, optionally with that parent
// control; the variable is cleared before the frame goes, so that nothing
// reaches it half freed. Thread: main thread.

namespace tb {

class TCustomBaseFrame;

// Nothing happens when AFrame is null. An error on the way is logged and
// not passed on; AFrame may then still hold the frame.
void SafeDestroyFrameAndParent(TCustomBaseFrame*& AFrame, bool AFreeParent);

template <class T> void SafeDestroyFrameAndParent(T*& AFrame, bool AFreeParent)
{
    TCustomBaseFrame* frame = AFrame;
    SafeDestroyFrameAndParent(frame, AFreeParent);
    if (!frame)
        AFrame = nullptr;
}

}  // namespace tb
