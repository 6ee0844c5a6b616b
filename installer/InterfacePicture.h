#pragma once
// The installer's pictures, drawn rather than shipped: bitmap 147 (the interface being plugged into
// a USB port, 155 x 170, 24 bits) and icon 128.
#include <QIcon>
#include <QImage>

inline constexpr int kInterfaceBitmapWidth = 155;
inline constexpr int kInterfaceBitmapHeight = 170;

QImage InterfaceBitmap();
QIcon InstallerIcon();
