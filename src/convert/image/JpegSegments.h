// The segments of a JPEG file's header: after the start-of-image bytes
// FF D8, each a marker (FF xx), a length that counts itself, and the data.
#pragma once

#include <QByteArrayView>

#include <cstdint>
#include <functional>

namespace image {

bool isJpeg(QByteArrayView file);

// Calls `visit` with each segment's marker byte and data, in file order,
// until it returns false, the start of scan (FF DA) or a segment whose data
// would reach past the end of the file or whose length is below 2.
// Returns false when the bytes are not a JPEG file.
bool forEachJpegSegment(QByteArrayView file, const std::function<bool(std::uint8_t marker, QByteArrayView data)>& visit);

// The length of the JPEG up to and with its end-of-image marker (FF D9),
// found by walking the segments and the coded data of every scan (where
// FF is followed only by 00, a restart marker or fill); -1 when the file
// ends before it, as a cut file does.
qsizetype jpegLength(QByteArrayView file);

}  // namespace image
