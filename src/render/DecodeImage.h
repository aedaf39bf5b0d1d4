#pragma once
// 2D decoding: the bytes of the last read under a DataSetting2D become the top-left W x H
// pixels of the offscreen image.

#include <cstddef>
#include <cstdint>

namespace model {
class DataSetting2D;
struct Resolved2D;
}  // namespace model

namespace gl {
struct ValueRange;
}  // namespace gl

namespace render {

class OffscreenImage;

// Decodes bytes[0, count) into image. Input that does not fit (size, strides, byte count)
// returns false and leaves the image and its recorded size untouched. Replaces the image with
// one of exactly W x H when it is smaller than W x H in either direction.
bool DecodeImage(OffscreenImage& image, const uint8_t* bytes, std::size_t count,
                 const model::DataSetting2D& setting);
// The same decoding under a record resolved by the caller.
bool DecodeImage(OffscreenImage& image, const uint8_t* bytes, std::size_t count,
                 const model::Resolved2D& setting);
// The same decoding with the grey range of the scalar formats given by the caller (a range
// taken from the data) instead of the record's minimum and maximum.
bool DecodeImage(OffscreenImage& image, const uint8_t* bytes, std::size_t count,
                 const model::Resolved2D& setting, const gl::ValueRange& range);

}  // namespace render
