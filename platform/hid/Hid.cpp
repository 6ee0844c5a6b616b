/*
 * Implements HidBackend over hidapi. The process-wide backend initialises the library once on
 * first use and lists matching devices as paths and ids. It opens a path into a HidapiDevice,
 * which owns the handle and closes it on destruction.
 */
#include "platform/hid/Hid.h"

#include <hidapi/hidapi.h>

#include <mutex>

namespace platform {
namespace {

class HidapiDevice final : public HidDevice {
  public:
    explicit HidapiDevice(hid_device* d) : dev_(d) {}
    ~HidapiDevice() override { hid_close(dev_); }
    int Read(std::uint8_t* buf, std::size_t size, int timeoutMs) override {
        const int n = hid_read_timeout(dev_, buf, size, timeoutMs);
        // Any hidapi error collapses to -1, the interface's one failure value.
        return n < 0 ? -1 : n;
    }

  private:
    hid_device* dev_;
};

class HidapiBackend final : public HidBackend {
  public:
    bool Available() override {
        // call_once makes hid_init run a single time even when threads race, and its result is
        // cached in ok_.
        std::call_once(once_, [this] { ok_ = hid_init() == 0; });
        return ok_;
    }
    std::vector<HidDeviceInfo> Enumerate(std::uint16_t vendorId, std::uint16_t productId) override {
        std::vector<HidDeviceInfo> found;
        if (!Available())
            return found;
        hid_device_info* list = hid_enumerate(vendorId, productId);
        for (hid_device_info* d = list; d; d = d->next) {
            // Entries without a path are skipped, since Open needs one.
            if (!d->path)
                continue;
            found.push_back({d->path, d->vendor_id, d->product_id});
        }
        hid_free_enumeration(list);
        return found;
    }
    std::unique_ptr<HidDevice> Open(const std::string& path) override {
        if (!Available())
            return nullptr;
        hid_device* d = hid_open_path(path.c_str());
        if (!d)
            return nullptr;
        return std::make_unique<HidapiDevice>(d);
    }

  private:
    std::once_flag once_;
    bool ok_ = false;
};

} // namespace

HidBackend& SystemHidBackend() {
    static HidapiBackend backend;
    return backend;
}

} // namespace platform
