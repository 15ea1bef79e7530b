#pragma once
// A counter that suppresses change handling while above 0 (a frame's own
// reaction to the field changes it makes). One thread.

namespace tb {

struct TSkipChange {
    int FSkipChange = 0;

    void DisableUpdate() { ++FSkipChange; }
    void EnableUpdate()
    {
        if (FSkipChange > 0)
            --FSkipChange;
    }
    bool CanUpdate() const { return FSkipChange == 0; }
};

}  // namespace tb
