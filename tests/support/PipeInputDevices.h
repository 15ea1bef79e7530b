#pragma once
// An input-device layer over pipes, for the barcode scanner's tests where no
// virtual keyboard can be made: the listed keyboards are given by the test,
// opening one gives the read end of a fresh pipe, and the test writes
// input_event records (key presses and releases with their SYN reports, as a
// keyboard sends them) into the other end. Every open, grab, release and
// close is recorded, and the device watch is fired by the test. Main thread.

#include "platform/input/InputDevices.h"

#include <QtCore/QHash>
#include <QtCore/QStringList>

#include <linux/input.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace tb::test {

class TPipeInputDevices : public TInputDeviceLayer {
public:
    ~TPipeInputDevices() override
    {
        for (int fd : std::as_const(writeEnds))
            ::close(fd);
    }

    QList<TInputKeyboard> keyboards(QString&) override { return listed; }
    int openDevice(const TInputKeyboard& ADevice, int& AError) override
    {
        Record(QStringLiteral("open ") + ADevice.devNode);
        if (!ADevice.accessible) {
            AError = EACCES;
            return -1;
        }
        int ends[2];
        if (::pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0) {
            AError = errno;
            return -1;
        }
        nodes.insert(ends[0], ADevice.devNode);
        writeEnds.insert(ADevice.devNode, ends[1]);
        return ends[0];
    }
    bool grabDevice(int AFd, bool AGrab, int& AError) override
    {
        const QString node = nodes.value(AFd);
        Record((AGrab ? QStringLiteral("grab ") : QStringLiteral("release ")) + node);
        if (AGrab && busy.contains(node)) {
            AError = EBUSY;
            return false;
        }
        return true;
    }
    void closeDevice(int AFd) override
    {
        const QString node = nodes.take(AFd);
        Record(QStringLiteral("close ") + node);
        ::close(AFd);
        if (writeEnds.contains(node))
            ::close(writeEnds.take(node));
    }
    std::unique_ptr<QObject> watchDevices(std::function<void()> AChanged, QString&) override
    {
        changed = std::move(AChanged);
        return std::make_unique<QObject>();
    }

    // A device as udev lists it.
    static TInputKeyboard Keyboard(
        int ANumber, int AVendor, int AProduct, const QString& AName, bool AAccessible = true)
    {
        return {QStringLiteral("/sys/devices/virtual/input/input%1/event%1").arg(ANumber),
            QStringLiteral("/dev/input/event%1").arg(ANumber), AVendor, AProduct, AName,
            AAccessible};
    }

    // Writes the records into the open device's pipe; false when it is not open.
    bool Send(const QString& ANode, const QList<input_event>& AEvents)
    {
        const int fd = writeEnds.value(ANode, -1);
        if (fd < 0)
            return false;
        const auto bytes = qsizetype(AEvents.size() * sizeof(input_event));
        return ::write(fd, AEvents.constData(), size_t(bytes)) == bytes;
    }
    // The bytes the reader has not taken yet from the device's pipe.
    int Unread(const QString& ANode) const
    {
        for (auto it = nodes.cbegin(); it != nodes.cend(); ++it) {
            if (it.value() == ANode) {
                int count = 0;
                ::ioctl(it.key(), FIONREAD, &count);
                return count;
            }
        }
        return 0;
    }
    bool IsOpen(const QString& ANode) const { return writeEnds.contains(ANode); }

    // A key pressed and released, each followed by its report.
    static QList<input_event> Stroke(int ACode)
    {
        auto event = [](int AType, int ACode, int AValue) {
            input_event e{};
            e.type = quint16(AType);
            e.code = quint16(ACode);
            e.value = AValue;
            return e;
        };
        return {event(EV_MSC, MSC_SCAN, 0x70000 + ACode), event(EV_KEY, ACode, 1),
            event(EV_SYN, SYN_REPORT, 0), event(EV_KEY, ACode, 0), event(EV_SYN, SYN_REPORT, 0)};
    }
    // The strokes of a text as a US keyboard types it: digits, letters
    // (capitals with shift, as scanners type them) and "\n" for Enter.
    static QList<input_event> Typed(const QString& AText)
    {
        static const int letters[26] = {KEY_A, KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G, KEY_H,
            KEY_I, KEY_J, KEY_K, KEY_L, KEY_M, KEY_N, KEY_O, KEY_P, KEY_Q, KEY_R, KEY_S, KEY_T,
            KEY_U, KEY_V, KEY_W, KEY_X, KEY_Y, KEY_Z};
        QList<input_event> events;
        for (QChar c : AText) {
            if (c == u'\n') {
                events << Stroke(KEY_ENTER);
            } else if (c == u'0') {
                events << Stroke(KEY_0);
            } else if (c >= u'1' && c <= u'9') {
                events << Stroke(KEY_1 + (c.unicode() - u'1'));
            } else if (c.isLetter()) {
                const int index = c.toUpper().unicode() - u'A';
                if (c.isUpper())
                    events << Stroke(KEY_LEFTSHIFT).mid(0, 3);
                events << Stroke(letters[index]);
                if (c.isUpper())
                    events << Stroke(KEY_LEFTSHIFT).mid(3);
            }
        }
        return events;
    }

    void Record(const QString& ACall)
    {
        calls << ACall;
        if (onCall)
            onCall(ACall);
    }

    QList<TInputKeyboard> listed;
    QStringList calls;
    // Also told of every call: the layer goes with the scanner that owns it.
    std::function<void(const QString&)> onCall;
    QStringList busy;  // nodes another program holds
    std::function<void()> changed;
    QHash<int, QString> nodes;  // read end -> node
    QHash<QString, int> writeEnds;
};

}  // namespace tb::test
