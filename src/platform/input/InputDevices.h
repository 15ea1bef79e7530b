#pragma once
// The keyboards of the input subsystem as udev lists them, their event
// devices opened, grabbed and released, and a watch that tells when an
// input device comes or goes. TInputDeviceLayer is what the barcode scanner
// works through; TUdevInputDeviceLayer is the real one (libudev and evdev),
// and tests give pipes in its place. Main thread (the watch's notifier runs
// in the thread that made it).

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <functional>
#include <memory>

namespace tb {

struct TInputKeyboard {
    QString sysPath;  // udev's path of the event device: its identity while plugged in
    QString devNode;  // /dev/input/eventN
    int vendorId = 0;
    int productId = 0;
    QString name;  // the device's own name (EVIOCGNAME), else the one sysfs gives
    bool accessible = false;  // the node opens for reading
};

class TInputDeviceLayer {
public:
    virtual ~TInputDeviceLayer() = default;
    // The keyboards present now; empty with the reason in error when they
    // cannot be listed.
    virtual QList<TInputKeyboard> keyboards(QString& error) = 0;
    // A non-blocking descriptor that reads the device's events; -1 with the
    // errno in error when the device cannot be opened.
    virtual int openDevice(const TInputKeyboard& device, int& error) = 0;
    // Takes (or gives back) the device for this descriptor alone, so its
    // keystrokes reach no window; false with the errno in error (EBUSY: it
    // is taken already).
    virtual bool grabDevice(int fd, bool grab, int& error) = 0;
    virtual void closeDevice(int fd) = 0;
    // Calls changed after an input device was added or removed, for as long
    // as the returned object lives; null with the reason in error when no
    // watch can be made.
    virtual std::unique_ptr<QObject> watchDevices(
        std::function<void()> changed, QString& error) = 0;
};

class TUdevInputDeviceLayer : public TInputDeviceLayer {
public:
    // Keyboards: the event devices udev marks ID_INPUT_KEYBOARD (without a
    // udev database, those whose keys include the main block, as udev's own
    // test has it), with ids from ID_VENDOR_ID / ID_MODEL_ID or else from
    // the input device's id attributes.
    QList<TInputKeyboard> keyboards(QString& error) override;
    int openDevice(const TInputKeyboard& device, int& error) override;
    bool grabDevice(int fd, bool grab, int& error) override;
    void closeDevice(int fd) override;
    std::unique_ptr<QObject> watchDevices(std::function<void()> changed, QString& error) override;
};

// The name the device gives (EVIOCGNAME); empty when it gives none.
QString inputDeviceName(int fd);

}  // namespace tb
