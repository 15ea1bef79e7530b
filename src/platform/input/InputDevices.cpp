/*
 * Finds keyboards by walking udev's input subsystem, opens and grabs their event nodes through
 * evdev, and turns udev monitor notices into a callback. A record from keyboards() carries the
 * node that openDevice() opens; the descriptor then goes to grabDevice() and at last to
 * closeDevice(), and the caller has to keep it, since nothing here does. Listing and watching each
 * make their own udev context, so the calls share no state. The object from watchDevices() owns
 * its context, monitor and callback, and destroying it ends the notices.
 */
#include "platform/input/InputDevices.h"

#include <QtCore/QFileInfo>
#include <QtCore/QSocketNotifier>

#include <libudev.h>
#include <linux/input.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace tb {

namespace {

// One overload per handle type lets a single deleter serve them all. unique_ptr skips the deleter
// for null, so a failed udev call needs no cleanup.
struct TUdevDeleter {
    void operator()(udev* AUdev) const { udev_unref(AUdev); }
    void operator()(udev_enumerate* AEnumerate) const { udev_enumerate_unref(AEnumerate); }
    void operator()(udev_device* ADevice) const { udev_device_unref(ADevice); }
    void operator()(udev_monitor* AMonitor) const { udev_monitor_unref(AMonitor); }
};
template <class T> using TUdevPtr = std::unique_ptr<T, TUdevDeleter>;

// udev gives null for a missing attribute, which becomes an empty string here. The text is copied,
// so it outlives the device that owned it.
QString udevText(const char* AText)
{
    return AText ? QString::fromUtf8(AText) : QString();
}

// "05e0" -> 0x05E0; 0 when missing or not a number.
int udevHexId(const char* AText)
{
    bool ok = false;
    const int value = udevText(AText).trimmed().toInt(&ok, 16);
    return ok ? value : 0;
}

// Without a udev database (a container, no udevd) nothing carries
// ID_INPUT_KEYBOARD; udev's own rule then: the keys Esc to D all present.
bool udevHasKeyboardKeys(udev_device* AInput)
{
    const QString caps = udevText(udev_device_get_sysattr_value(AInput, "capabilities/key"));
    const QStringList words = caps.split(u' ', Qt::SkipEmptyParts);
    // A missing attribute leaves no words, and last() must not be called on an empty list.
    if (words.isEmpty())
        return false;
    bool ok = false;
    // The kernel prints the key bitmap as hex words, highest first, so the lowest key codes are in
    // the last word.
    const quint64 low = words.last().toULongLong(&ok, 16);
    // Bits 1 to 31 must all be set; bit 0 is no real key and is masked out. For "10000000000000 0"
    // (a lone power key) the last word is 0, so the test fails.
    return ok && (low & 0xFFFFFFFEu) == 0xFFFFFFFEu;
}

class TUdevDeviceWatch : public QObject {
public:
    // The notifier takes its descriptor from monitor_, as AMonitor is already moved from; monitor_
    // must therefore stay declared before notifier_.
    TUdevDeviceWatch(
        TUdevPtr<udev> AUdev, TUdevPtr<udev_monitor> AMonitor, std::function<void()> AChanged)
        : udev_(std::move(AUdev)), monitor_(std::move(AMonitor)), changed_(std::move(AChanged)),
          notifier_(new QSocketNotifier(
              qintptr(udev_monitor_get_fd(monitor_.get())), QSocketNotifier::Read, this))
    {
        connect(notifier_, &QSocketNotifier::activated, this, [this] { receive(); });
    }

private:
    void receive()
    {
        bool any = false;
        // Every waiting notice is taken; one refill serves them all.
        while (TUdevPtr<udev_device> device{udev_monitor_receive_device(monitor_.get())}) {
            const QString action = udevText(udev_device_get_action(device.get()));
            // Other actions, such as "change", are taken off the queue but cause no call.
            if (action == u"add" || action == u"remove")
                any = true;
        }
        if (any && changed_)
            changed_();
    }

    TUdevPtr<udev> udev_;
    TUdevPtr<udev_monitor> monitor_;
    std::function<void()> changed_;
    QSocketNotifier* notifier_;
};

}  // namespace

QString inputDeviceName(int fd)
{
    // The ioctl is given 255 of the 256 zeroed bytes, so even a cut-off name ends in a zero.
    char name[256] = {};
    if (::ioctl(fd, EVIOCGNAME(sizeof name - 1), name) < 0)
        return {};
    return QString::fromUtf8(name).trimmed();
}

// error is written only on failure: an empty list with error untouched means that no keyboard is
// present.
QList<TInputKeyboard> TUdevInputDeviceLayer::keyboards(QString& error)
{
    QList<TInputKeyboard> result;
    TUdevPtr<udev> context{udev_new()};
    if (!context) {
        error =
            QStringLiteral("udev cannot be used: ") + QString::fromLocal8Bit(std::strerror(errno));
        return result;
    }
    TUdevPtr<udev_enumerate> enumerate{udev_enumerate_new(context.get())};
    if (!enumerate || udev_enumerate_add_match_subsystem(enumerate.get(), "input") < 0
        || udev_enumerate_scan_devices(enumerate.get()) < 0) {
        error = QStringLiteral("The input devices cannot be listed");
        return result;
    }
    for (udev_list_entry* entry = udev_enumerate_get_list_entry(enumerate.get()); entry;
         entry = udev_list_entry_get_next(entry)) {
        TUdevPtr<udev_device> device{
            udev_device_new_from_syspath(context.get(), udev_list_entry_get_name(entry))};
        // A device can vanish between the scan and this lookup; it is then left out.
        if (!device)
            continue;
        const QString node = udevText(udev_device_get_devnode(device.get()));
        // The scan also returns entries without a node and other interfaces such as mouseN; an
        // empty node fails this test too.
        if (!QFileInfo(node).fileName().startsWith(u"event"))
            continue;
        // The input device above the event node holds the ids, name and keys.
        udev_device* input =
            udev_device_get_parent_with_subsystem_devtype(device.get(), "input", nullptr);
        // input is borrowed from device: it must not be unreferenced and is valid only while
        // device lives.
        const char* marked = udev_device_get_property_value(device.get(), "ID_INPUT_KEYBOARD");
        // The property decides whenever it is present, so "0" excludes a device whatever its keys;
        // the key test runs only without it.
        const bool keyboard =
            marked ? std::strcmp(marked, "1") == 0 : (input && udevHasKeyboardKeys(input));
        if (!keyboard)
            continue;
        TInputKeyboard item;
        item.sysPath = udevText(udev_device_get_syspath(device.get()));
        item.devNode = node;
        item.vendorId = udevHexId(udev_device_get_property_value(device.get(), "ID_VENDOR_ID"));
        item.productId = udevHexId(udev_device_get_property_value(device.get(), "ID_MODEL_ID"));
        // One missing id replaces both, so the pair comes from a single source: with vendor 0x1A2B
        // and no model, the vendor is read again as well.
        if (input && (item.vendorId == 0 || item.productId == 0)) {
            item.vendorId = udevHexId(udev_device_get_sysattr_value(input, "id/vendor"));
            item.productId = udevHexId(udev_device_get_sysattr_value(input, "id/product"));
        }
        // Opened only to test access and read the name. A keyboard that fails to open is still
        // listed, with accessible false.
        const int fd = ::open(node.toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            item.accessible = true;
            item.name = inputDeviceName(fd);
            ::close(fd);
        }
        if (item.name.isEmpty() && input)
            item.name = udevText(udev_device_get_sysattr_value(input, "name")).trimmed();
        result << item;
    }
    return result;
}

int TUdevInputDeviceLayer::openDevice(const TInputKeyboard& device, int& error)
{
    const int fd =
        ::open(device.devNode.toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    error = fd < 0 ? errno : 0;
    return fd;
}

bool TUdevInputDeviceLayer::grabDevice(int fd, bool grab, int& error)
{
    // EVIOCGRAB takes its argument by value, not through a pointer. Closing the descriptor also
    // ends a grab.
    if (::ioctl(fd, EVIOCGRAB, grab ? 1 : 0) < 0) {
        error = errno;
        return false;
    }
    error = 0;
    return true;
}

void TUdevInputDeviceLayer::closeDevice(int fd)
{
    // A negative descriptor is ignored, so the result of a failed openDevice() may be passed.
    if (fd >= 0)
        ::close(fd);
}

// Only changes after this call are reported, so devices already present have to come from
// keyboards().
std::unique_ptr<QObject> TUdevInputDeviceLayer::watchDevices(
    std::function<void()> changed, QString& error)
{
    TUdevPtr<udev> context{udev_new()};
    if (!context) {
        error = QStringLiteral("udev cannot be used");
        return nullptr;
    }
    // udevd's notices come once the node has its rights; without udevd only
    // the kernel's own are there.
    const char* source = QFileInfo::exists(QStringLiteral("/run/udev/control")) ? "udev" : "kernel";
    TUdevPtr<udev_monitor> monitor{udev_monitor_new_from_netlink(context.get(), source)};
    if (!monitor
        || udev_monitor_filter_add_match_subsystem_devtype(monitor.get(), "input", nullptr) < 0
        || udev_monitor_enable_receiving(monitor.get()) < 0) {
        error = QStringLiteral("The input devices cannot be watched: ")
            + QString::fromLocal8Bit(std::strerror(errno));
        return nullptr;
    }
    return std::make_unique<TUdevDeviceWatch>(
        std::move(context), std::move(monitor), std::move(changed));
}

}  // namespace tb
