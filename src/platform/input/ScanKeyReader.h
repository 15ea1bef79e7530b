#pragma once
// Reading a keyboard's key events from an evdev descriptor, and what each
// key press of a barcode scanner adds to a scan. The reader takes any
// readable descriptor (an event device, or a pipe that carries recorded
// input_event records) and runs on a socket notifier in the thread that made
// it. Main thread.

#include <QtCore/QByteArray>
#include <QtCore/QChar>
#include <QtCore/QObject>

#include <functional>

class QSocketNotifier;

namespace tb {

// One key press of a scan. Scanners type as a US keyboard, whatever layout
// the desktop uses, so the key code alone gives the character: KEY_0..KEY_9
// and the keypad digits give digits, KEY_A..KEY_Z capitals; Enter and keypad
// Enter end the scan; every other key is dropped.
struct TScanKey {
    enum class TKind { drop, character, end };
    TKind kind = TKind::drop;
    QChar character;
};
TScanKey decodeScanKey(int code);

// Hands on every key event (EV_KEY) that arrives on the descriptor: its code
// and value (0 released, 1 pressed, 2 repeated). At end of file or a read
// error (ENODEV when the device went) the notifier stops and onEnd gets the
// errno (0 at end of file). The descriptor stays the caller's. A callback may
// free the reader.
class TInputEventReader : public QObject {
    Q_OBJECT

public:
    TInputEventReader(int fd, std::function<void(int code, int value)> onKey,
        std::function<void(int error)> onEnd, QObject* parent = nullptr);
    ~TInputEventReader() override;

    int fd() const { return fd_; }
    // Reads and hands on what is waiting now.
    void readPending();

private:
    int fd_;
    std::function<void(int, int)> onKey_;
    std::function<void(int)> onEnd_;
    QSocketNotifier* notifier_;
    // The bytes of a record that arrived in part (a pipe may split one).
    QByteArray partial_;
};

}  // namespace tb
