// PNG encoding through the Windows Imaging Component: 24-bit BGR rows into a PNG encoder
// writing to a stream in memory.
#include <windows.h>
// wincodec.h needs the COM types of windows.h.
#include <wincodec.h>

#include <algorithm>
#include <new>

#include "SnapPng.h"

namespace snap {
namespace {

// Releases a COM interface at the end of its scope.
template <class T>
class Com {
 public:
  Com() = default;
  ~Com() {
    if (p_ != nullptr) p_->Release();
  }
  Com(const Com&) = delete;
  Com& operator=(const Com&) = delete;
  T** Out() { return &p_; }
  T* operator->() const { return p_; }
  T* Get() const { return p_; }

 private:
  T* p_ = nullptr;
};

// Every interface is released before the caller leaves COM.
std::optional<std::vector<uint8_t>> Encode(const std::vector<uint8_t>& bgr, UINT width, UINT height) {
  Com<IWICImagingFactory> factory;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                              reinterpret_cast<void**>(factory.Out()))))
    return std::nullopt;
  Com<IStream> stream;
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, stream.Out()))) return std::nullopt;
  Com<IWICBitmapEncoder> encoder;
  if (FAILED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.Out())) ||
      FAILED(encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache)))
    return std::nullopt;
  Com<IWICBitmapFrameEncode> frame;
  Com<IPropertyBag2> options;
  if (FAILED(encoder->CreateNewFrame(frame.Out(), options.Out())) ||
      FAILED(frame->Initialize(options.Get())) || FAILED(frame->SetSize(width, height)))
    return std::nullopt;
  WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
  if (FAILED(frame->SetPixelFormat(&format)) || !IsEqualGUID(format, GUID_WICPixelFormat24bppBGR))
    return std::nullopt;
  // WritePixels counts bytes in 32 bits: large pictures go in bands of rows.
  const std::size_t stride = std::size_t{width} * 3;
  const UINT bandRows = static_cast<UINT>(std::max<std::size_t>(1, (std::size_t{1} << 30) / stride));
  for (UINT row = 0; row < height; row += bandRows) {
    const UINT rows = std::min(bandRows, height - row);
    if (FAILED(frame->WritePixels(rows, static_cast<UINT>(stride), static_cast<UINT>(stride * rows),
                                  const_cast<BYTE*>(bgr.data() + stride * row))))
      return std::nullopt;
  }
  if (FAILED(frame->Commit()) || FAILED(encoder->Commit())) return std::nullopt;

  STATSTG stat{};
  HGLOBAL memory = nullptr;
  if (FAILED(stream->Stat(&stat, STATFLAG_NONAME)) || FAILED(GetHGlobalFromStream(stream.Get(), &memory)))
    return std::nullopt;
  const auto size = static_cast<std::size_t>(stat.cbSize.QuadPart);
  const auto* bytes = static_cast<const uint8_t*>(GlobalLock(memory));
  if (bytes == nullptr) return std::nullopt;
  std::optional<std::vector<uint8_t>> file;
  try {
    file.emplace(bytes, bytes + size);
  } catch (const std::bad_alloc&) {
    file.reset();
  }
  GlobalUnlock(memory);
  return file;
}

}  // namespace

std::optional<std::vector<uint8_t>> EncodePng(const uint8_t* bgra, int32_t width, int32_t height,
                                              int32_t pitch) {
  if (bgra == nullptr || width <= 0 || height <= 0 || pitch < width * 4LL) return std::nullopt;
  // The fourth byte is dropped here, as Qt's writer drops it: the same opaque RGB pixels.
  std::vector<uint8_t> bgr;
  try {
    bgr.resize(std::size_t(width) * 3 * std::size_t(height));
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* from = bgra + std::ptrdiff_t(y) * pitch;
    uint8_t* to = bgr.data() + std::size_t(y) * std::size_t(width) * 3;
    for (int32_t x = 0; x < width; ++x, from += 4, to += 3) to[0] = from[0], to[1] = from[1], to[2] = from[2];
  }
  const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  std::optional<std::vector<uint8_t>> file = Encode(bgr, static_cast<UINT>(width), static_cast<UINT>(height));
  if (SUCCEEDED(com)) CoUninitialize();
  return file;
}

}  // namespace snap
