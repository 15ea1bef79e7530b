/*
 * Turns bytes read from a descriptor into key events, and key codes into the characters of a scan.
 * The socket notifier wakes readPending, which joins the new bytes to any partial record kept from
 * the read before, cuts off the whole records and hands their key events to onKey_ one by one. A
 * read error or end of file turns the notifier off before onEnd_ is told. decodeScanKey stands
 * apart from the reader: it keeps no state and works from the key code alone.
 */
#include "platform/input/ScanKeyReader.h"

#include <QtCore/QPointer>
#include <QtCore/QSocketNotifier>

#include <linux/input.h>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace tb {

namespace {

// The letter keys in the order of the alphabet (their codes follow the rows
// of the keyboard, not the alphabet).
constexpr int kScanLetterKeys[26] = {KEY_A, KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G, KEY_H, KEY_I,
    KEY_J, KEY_K, KEY_L, KEY_M, KEY_N, KEY_O, KEY_P, KEY_Q, KEY_R, KEY_S, KEY_T, KEY_U, KEY_V,
    KEY_W, KEY_X, KEY_Y, KEY_Z};
// Keypad codes do not run in digit order, so a digit is the index of its code in this table.
constexpr int kScanKeypadDigitKeys[10] = {
    KEY_KP0, KEY_KP1, KEY_KP2, KEY_KP3, KEY_KP4, KEY_KP5, KEY_KP6, KEY_KP7, KEY_KP8, KEY_KP9};

}  // namespace

TScanKey decodeScanKey(int code)
{
    using K = TScanKey::TKind;
    if (code == KEY_ENTER || code == KEY_KPENTER)
        return {K::end, {}};
    // KEY_1..KEY_9 then KEY_0, as on the keyboard's top row.
    if (code >= KEY_1 && code <= KEY_9)
        return {K::character, QChar(u'1' + (code - KEY_1))};
    if (code == KEY_0)
        return {K::character, QChar(u'0')};
    for (int digit = 0; digit < 10; ++digit) {
        if (kScanKeypadDigitKeys[digit] == code)
            return {K::character, QChar(u'0' + digit)};
    }
    for (int letter = 0; letter < 26; ++letter) {
        if (kScanLetterKeys[letter] == code)
            return {K::character, QChar(u'A' + letter)};
    }
    return {K::drop, {}};
}

TInputEventReader::TInputEventReader(
    int fd, std::function<void(int, int)> onKey, std::function<void(int)> onEnd, QObject* parent)
    : QObject(parent), fd_(fd), onKey_(std::move(onKey)), onEnd_(std::move(onEnd)),
      notifier_(new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this))
{
    connect(notifier_, &QSocketNotifier::activated, this, [this] { readPending(); });
}

TInputEventReader::~TInputEventReader() = default;

void TInputEventReader::readPending()
{
    // The notifier is off once the input has ended, so a later direct call reads nothing and
    // onEnd_ is not called a second time.
    if (!notifier_->isEnabled())
        return;
    const QPointer<TInputEventReader> self(this);
    char buffer[64 * sizeof(input_event)];
    for (;;) {
        const ssize_t got = ::read(fd_, buffer, sizeof buffer);
        if (got < 0) {
            const int error = errno;
            if (error == EINTR)
                continue;
            if (error == EAGAIN || error == EWOULDBLOCK)
                return;
            notifier_->setEnabled(false);
            if (onEnd_)
                onEnd_(error);
            return;
        }
        if (got == 0) {
            notifier_->setEnabled(false);
            if (onEnd_)
                onEnd_(0);
            return;
        }
        partial_.append(buffer, got);
        // Only whole records are cut off. With 24-byte records, 30 waiting bytes give one record,
        // and 6 bytes stay for the next read to complete.
        const qsizetype whole = partial_.size() / qsizetype(sizeof(input_event));
        // Copied out first: a callback may free the reader and its buffer.
        const QByteArray records = partial_.left(whole * qsizetype(sizeof(input_event)));
        partial_.remove(0, records.size());
        for (qsizetype i = 0; i < whole; ++i) {
            input_event event;
            // The byte array promises no alignment for an input_event, hence a copy and not a
            // cast.
            std::memcpy(&event, records.constData() + i * qsizetype(sizeof event), sizeof event);
            if (event.type != EV_KEY)
                continue;
            if (onKey_)
                onKey_(event.code, event.value);
            // No member may be touched once the callback has freed the reader.
            if (!self)
                return;
        }
        // A short read means the descriptor had no more to give; a full buffer may have left
        // records behind, so the loop reads again.
        if (std::size_t(got) < sizeof buffer)
            return;
    }
}

}  // namespace tb
