/*
 * Gives port access through PortIO. On x86 Linux, OpenHardwarePorts asks the kernel for the ranges
 * with ioperm and returns a HardwarePorts that only touches what was granted; elsewhere it fails
 * with a message. FakePortIO stands in for tests: it logs every write and answers reads from a
 * handler or from its memory of writes.
 */
#include "platform/ports/PortIO.h"

#if defined(__linux__) && (defined(__x86_64__) || defined(__i386__))
#include <sys/io.h>
#define TALVER_HAVE_IOPERM 1
#endif

#include <cerrno>
#include <cstring>

namespace platform {

#ifdef TALVER_HAVE_IOPERM
namespace {

class HardwarePorts final : public PortIO {
  public:
    HardwarePorts(std::uint16_t base, unsigned count, bool ecr) : base_(base), count_(count), ecr_(ecr) {}
    // Gives back the permissions granted in OpenHardwarePorts, including the extended range only
    // when it was granted.
    ~HardwarePorts() override {
        ioperm(base_, count_, 0);
        if (ecr_)
            ioperm(base_ + 0x400, 3, 0);
    }
    // A port outside the granted ranges reads as 0xFF and is never read from the hardware.
    std::uint8_t In(std::uint16_t port) override { return Allowed(port) ? inb(port) : 0xFF; }
    void Out(std::uint16_t port, std::uint8_t value) override {
        if (Allowed(port))
            outb(value, port);
    }

  private:
    bool Allowed(std::uint16_t port) const {
        // With base 0x378 and count 3 this admits 0x378 to 0x37A, and also 0x778 to 0x77A when
        // ecr_ is set.
        return (port >= base_ && port < base_ + count_) || (ecr_ && port >= base_ + 0x400 && port < base_ + 0x403);
    }
    std::uint16_t base_;
    unsigned count_;
    bool ecr_;
};

} // namespace
#endif

std::unique_ptr<PortIO> OpenHardwarePorts(std::uint16_t base, unsigned count, std::string* error) {
#ifdef TALVER_HAVE_IOPERM
    if (ioperm(base, count, 1) != 0) {
        if (error)
            *error = std::string("no permission for port I/O: ") + std::strerror(errno);
        return nullptr;
    }
    // The extended range is optional: failing to get it still leaves the object usable for the
    // base range.
    const bool ecr = ioperm(base + 0x400, 3, 1) == 0;
    return std::make_unique<HardwarePorts>(base, count, ecr);
#else
    (void)base;
    (void)count;
    if (error)
        *error = "port I/O is not available on this machine";
    return nullptr;
#endif
}

std::uint8_t FakePortIO::In(std::uint16_t port) {
    // Counted before the handler runs, so every call is counted whoever answers it.
    ++reads;
    if (in_)
        return in_(port);
    // Without a handler a port reads as the last value written to it, or 0 if nothing was written.
    return LastWritten(port);
}

void FakePortIO::Out(std::uint16_t port, std::uint8_t value) {
    writes.push_back({port, value});
    last_[port] = value;
    if (out_)
        out_(port, value);
}

std::uint8_t FakePortIO::LastWritten(std::uint16_t port) const {
    auto it = last_.find(port);
    return it == last_.end() ? 0 : it->second;
}

} // namespace platform
