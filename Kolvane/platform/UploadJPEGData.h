#pragma once

#include <QByteArray>
#include <QImage>

#include <optional>

// The JPEG bytes to upload for a picked or pasted image: encoded as it is
// when its longer side is at most 1024 pixels and the JPEG stays under
// 200 KiB, otherwise redrawn opaque with the longer side capped at 1024.
// Nothing when encoding fails. Any thread.
std::optional<QByteArray> uploadJPEGData(const QImage& image);
