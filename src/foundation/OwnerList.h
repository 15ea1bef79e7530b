#pragma once
// The owners of one process-wide object (the settings, the logs, the
// connection controller, the constants): each owner adds itself when it is
// made and takes itself out when it ends, and the accessor reaches the
// latest one still alive. So the object lives exactly as long as the owner
// that made it, and a second owner made after the first one ended (a test
// that starts afresh) is reached with nothing of the first one left.
//
// Any thread, under a lock of the caller's.

#include <algorithm>
#include <vector>

namespace tb {

template <class T> class TOwnerList {
public:
    void add(T* owner) { owners_.push_back(owner); }
    // Owners usually end in the reverse order, but need not.
    void remove(T* owner)
    {
        const auto found = std::find(owners_.rbegin(), owners_.rend(), owner);
        if (found != owners_.rend())
            owners_.erase(std::next(found).base());
    }
    // The latest owner still alive, or null.
    T* current() const { return owners_.empty() ? nullptr : owners_.back(); }

private:
    std::vector<T*> owners_;
};

}  // namespace tb
