#pragma once
// 2D decoding: the bytes of the last read under a DataSetting2D become the top-left W x H
// pixels of the offscreen image.

#include <cstddef>
#include <cstdint>

class DataSetting2D;
class OffscreenImage;
struct Resolved2D;

// Decodes bytes[0, count) into image. Input that does not fit (size, strides, byte count)
// returns false and leaves the image and its recorded size untouched. Replaces the image with
// one of exactly W x H when it is smaller than W x H in either direction.
bool DecodeImage(OffscreenImage& image, const uint8_t* bytes, std::size_t count, const DataSetting2D& setting);
// The same decoding under a record resolved by the caller.
bool DecodeImage(OffscreenImage& image, const uint8_t* bytes, std::size_t count, const Resolved2D& setting);
