#pragma once
// A text value that a frame contributes to a saved configuration: frames
// make one per value and add it to the list the configuration code hands
// them; that code reads the value through GetProperty and writes it back
// through SetProperty under PropertyName. (The setter comes before the
// getter in the constructor.)
// Thread: the frame's.

#include <QtCore/QString>

#include <functional>
#include <utility>

namespace tb {

struct TSaveStringProperties {
    using TGetStringProperties = std::function<QString()>;
    using TSetStringProperties = std::function<void(const QString& AValue)>;

    TSaveStringProperties(
        QString APropertyName, TSetStringProperties ASetProperty, TGetStringProperties AGetProperty)
        : PropertyName(std::move(APropertyName)), GetProperty(std::move(AGetProperty)),
          SetProperty(std::move(ASetProperty))
    {
    }

    QString PropertyName;
    TGetStringProperties GetProperty;
    TSetStringProperties SetProperty;
};

}  // namespace tb
