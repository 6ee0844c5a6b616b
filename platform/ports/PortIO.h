#pragma once
// x86 port input and output behind an interface: the real one on x86 Linux with permission,
// a scriptable fake for tests.
#include <cstdint>
#include <functional>
#include <string>
#include <map>
#include <memory>
#include <vector>

namespace platform {

class PortIO {
  public:
    virtual ~PortIO() = default;
    virtual std::uint8_t In(std::uint16_t port) = 0;
    virtual void Out(std::uint16_t port, std::uint8_t value) = 0;
};

// ioperm() access to [base, base + count) and [base + 0x400, base + 0x403) for the extended control
// register; nullptr (with `error`) when the machine is not x86 or the process lacks the permission.
std::unique_ptr<PortIO> OpenHardwarePorts(std::uint16_t base, unsigned count, std::string* error = nullptr);

// A fake: reads come from a handler (or the last value written), writes are logged.
class FakePortIO final : public PortIO {
  public:
    using InHandler = std::function<std::uint8_t(std::uint16_t port)>;
    using OutHandler = std::function<void(std::uint16_t port, std::uint8_t value)>;

    std::uint8_t In(std::uint16_t port) override;
    void Out(std::uint16_t port, std::uint8_t value) override;

    void SetInHandler(InHandler h) { in_ = std::move(h); }
    void SetOutHandler(OutHandler h) { out_ = std::move(h); }
    std::uint8_t LastWritten(std::uint16_t port) const;

    struct Write {
        std::uint16_t port;
        std::uint8_t value;
    };
    std::vector<Write> writes;
    unsigned long reads = 0;

  private:
    InHandler in_;
    OutHandler out_;
    std::map<std::uint16_t, std::uint8_t> last_;
};

} // namespace platform
