/*
 * Implements tk_file on a C stdio stream: a constructor opens the stream by name or over a copy of
 * a descriptor, and each read or write first measures the file, positions the stream with seek,
 * then moves the bytes in one call. get_length puts the position back after its seek to the end,
 * so get_at and put_at can call it before their own seek. Failures become tk_exception at error
 * level; failures to open or write also give the file's name and the system's cause.
 */
#include "tk_stdio_file.h"

#include "tk_excep.h"
#include "tk_trace.h"

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// Picks the fopen mode from the mode bits: kWrite with kCreate creates or empties the file, kWrite
// alone needs an existing file, and any other mix, kCreate alone included, opens for reading only.
const char* stream_mode(unsigned char mode)
{
    if ((mode & tk_file::kWrite) != 0 && (mode & tk_file::kCreate) != 0)
        return "w+b";
    if ((mode & tk_file::kWrite) != 0)
        return "r+b";
    return "rb";
}

// The message, then the file and the system's cause of the failure.
[[noreturn]] void fail(const char* message, const std::string& name)
{
    // Callers clear errno before the failing call so that an old value is not reported; when the
    // call left errno at 0, EIO is reported as the cause.
    const int error = errno != 0 ? errno : EIO;
    throw tk_exception(std::string(message) + "\n" + name + ": " + std::strerror(error), tk_level::error);
}

}  // namespace

tk_stdio_file::tk_stdio_file(const std::string& name, unsigned char mode) : tk_file(name, mode)
{
    errno = 0;
    file_ = std::fopen(this->name().c_str(), stream_mode(mode));
    if (file_ == nullptr)
        fail(kFileCannotOpen, this->name());
}

tk_stdio_file::tk_stdio_file(const std::string& name, tk_open_descriptor descriptor)
    : tk_file(name, tk_file::kWrite)
{
    errno = 0;
    // F_DUPFD_CLOEXEC gives the stream a descriptor of its own, closed on exec, so closing this
    // stream leaves the caller's descriptor open; a negative descriptor fails the same way a
    // failed copy does.
    const int copy = descriptor.value >= 0 ? ::fcntl(descriptor.value, F_DUPFD_CLOEXEC, 0) : -1;
    if (copy < 0)
        fail(kFileCannotOpen, this->name());
    file_ = ::fdopen(copy, "r+b");
    if (file_ == nullptr) {
        // When fdopen fails the copy is closed so it does not leak; errno is saved first because
        // close may change it before fail reads it.
        const int cause = errno;
        ::close(copy);
        errno = cause;
        fail(kFileCannotOpen, this->name());
    }
}

void tk_stdio_file::seek(std::uint64_t offset, int whence)
{
    // An offset above the largest off_t would turn negative in the cast, so it fails before fseeko
    // is called.
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()) ||
        fseeko(file_, static_cast<off_t>(offset), whence) != 0)
        throw tk_exception(kFileCannotRead, tk_level::error);
}

std::uint64_t tk_stdio_file::get_length()
{
    tk_trace(2, "tk_stdio_file::get_length");
    const off_t here = ftello(file_);
    if (here < 0)
        throw tk_exception(kFileCannotRead, tk_level::error);
    seek(0, SEEK_END);
    const off_t end = ftello(file_);
    // The old position is restored after measuring, so this call does not leave the stream at the
    // end for a caller that reads or writes at the current position.
    seek(static_cast<std::uint64_t>(here), SEEK_SET);
    if (end < 0)
        throw tk_exception(kFileCannotRead, tk_level::error);
    tk_trace(2, "Got file size: %lld", static_cast<long long>(end));
    return static_cast<std::uint64_t>(end);
}

void tk_stdio_file::get_at(std::uint64_t offset, void* buffer, std::size_t length)
{
    tk_trace(2, "tk_stdio_file::get_at(%llu,%zu)", static_cast<unsigned long long>(offset), length);
    const std::uint64_t size = get_length();
    // The test is written as length > size - offset so that offset + length cannot overflow; for a
    // 100-byte file, offset 96 with length 4 passes and offset 97 with length 4 fails.
    if (offset > size || length > size - offset) {
        tk_trace(2, "Reading out of range: offset=%llu, length=%zu, file size=%llu",
                 static_cast<unsigned long long>(offset), length, static_cast<unsigned long long>(size));
        throw tk_exception(kFileCannotRead, tk_level::error);
    }
    seek(offset, SEEK_SET);
    // fread asks for one item of length bytes, so a short read returns 0 and the whole transfer
    // fails.
    if (length == 0 || std::fread(buffer, length, 1, file_) != 1)
        throw tk_exception(kFileCannotRead, tk_level::error);
}

std::uint32_t tk_stdio_file::get_le(std::uint64_t offset, std::size_t length)
{
    // The array is zeroed, filled from its start and combined from the last byte down, so the
    // bytes 0x34 0x12 read with length 2 give 0x1234.
    unsigned char bytes[4] = {};
    get_at(offset, bytes, length);
    std::uint32_t value = 0;
    for (std::size_t i = length; i-- > 0;)
        value = (value << 8) | bytes[i];
    return value;
}

std::uint8_t tk_stdio_file::get_byte(std::uint64_t offset)
{
    return static_cast<std::uint8_t>(get_le(offset, 1));
}

std::uint16_t tk_stdio_file::get_word(std::uint64_t offset)
{
    return static_cast<std::uint16_t>(get_le(offset, 2));
}

std::uint32_t tk_stdio_file::get_dword(std::uint64_t offset)
{
    return get_le(offset, 4);
}

void tk_stdio_file::put_at(std::uint64_t offset, const void* data, std::size_t length)
{
    tk_trace(2, "tk_stdio_file::put_at(%llu,%zu)", static_cast<unsigned long long>(offset), length);
    const std::uint64_t size = get_length();
    if (size < offset) {
        tk_trace(2, "padding with nulls...");
        seek(0, SEEK_END);
        // A write past the end first appends offset - size zero bytes, so a 10-byte file written
        // at offset 16 gets 6 zeros and the data lands at the asked offset.
        const std::vector<unsigned char> zeros(static_cast<std::size_t>(offset - size), 0);
        errno = 0;
        if (std::fwrite(zeros.data(), 1, zeros.size(), file_) != zeros.size())
            fail(kFileCannotWrite, name());
    }
    seek(offset, SEEK_SET);
    errno = 0;
    // fflush after each write pushes the buffered bytes out now, so a failed buffered write is
    // reported by this call.
    if (length == 0 || std::fwrite(data, length, 1, file_) != 1 || std::fflush(file_) != 0)
        fail(kFileCannotWrite, name());
}
