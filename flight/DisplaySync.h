#pragma once
// The display's refresh as the frame pacing sees it. The render view implements it on its screen
// and GL context; where the driver cannot tell the scan line, CanReadScanLine() is false and the
// pacing switches V-Sync off.

// What the display tells about its refresh.
class DisplaySync {
  public:
    virtual ~DisplaySync() = default;
    virtual int RefreshRate() const = 0;       // Hz; 0 when unknown
    virtual int DisplayHeight() const = 0;     // lines
    virtual bool CanReadScanLine() const = 0;  // false: no raster status (V-Sync is switched off)
    struct RasterStatus {
        bool inVBlank = false;
        int scanLine = 0;
    };
    // false when the status cannot be read now.
    virtual bool GetRasterStatus(RasterStatus& status) = 0;
};
