#pragma once
// Owns a QObject that something else may still take down first (its Qt
// parent, a window that deletes itself on close): the object is deleted when
// the owner ends or is reset, unless it is gone already. Same thread as the
// object.

#include <QtCore/QPointer>

#include <memory>

namespace tb {

template <class T> class TOwnedObject {
public:
    TOwnedObject() = default;
    explicit TOwnedObject(T* AObject) : object_(AObject) { }
    ~TOwnedObject() { reset(); }
    TOwnedObject(const TOwnedObject&) = delete;
    TOwnedObject& operator=(const TOwnedObject&) = delete;

    // Deletes the object held (if it still exists) and holds AObject.
    void reset(T* AObject = nullptr)
    {
        const std::unique_ptr<T> old(object_.data());
        object_ = AObject;
    }
    // Lets go of the object without deleting it (it ends itself).
    T* release()
    {
        T* object = object_.data();
        object_ = nullptr;
        return object;
    }
    T* get() const { return object_.data(); }
    T* operator->() const { return object_.data(); }
    // Read like the plain pointer it stands for (null once gone).
    operator T*() const { return object_.data(); }

private:
    QPointer<T> object_;
};

}  // namespace tb
