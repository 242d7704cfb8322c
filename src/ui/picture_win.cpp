#include "ui/picture.hpp"

#include <wincodec.h>

#include <cstdint>
#include <limits>
#include <utility>

#include "base/system_library_win.hpp"
#include "base/utf8.hpp"

namespace mv::ui {
namespace {

// The imaging factory of the GUI thread, made on first use and kept for the whole run: COM stays
// initialised on this thread from then on.
IWICImagingFactory* Factory() {
  static IWICImagingFactory* factory = [] {
    // COM's library is loaded here, for the first picture: imported, it and the libraries it
    // pulls in were loaded before every start, most of which show no picture.
    const auto initialize =
        base::SystemFunction<decltype(&CoInitializeEx)>(L"ole32.dll", "CoInitializeEx");
    const auto create =
        base::SystemFunction<decltype(&CoCreateInstance)>(L"ole32.dll", "CoCreateInstance");
    if (!initialize || !create) return static_cast<IWICImagingFactory*>(nullptr);
    const HRESULT init = initialize(nullptr, COINIT_APARTMENTTHREADED);
    // Another part of the thread may have chosen the other apartment: the factory works in both.
    if (FAILED(init) && init != RPC_E_CHANGED_MODE)
      return static_cast<IWICImagingFactory*>(nullptr);
    IWICImagingFactory* made = nullptr;
    if (FAILED(create(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                      IID_IWICImagingFactory, reinterpret_cast<void**>(&made)))) {
      return static_cast<IWICImagingFactory*>(nullptr);
    }
    return made;
  }();
  return factory;
}

}  // namespace

Picture Picture::Load(const std::string& path) {
  Picture picture;
  // No file, no picture: COM and the imaging component start only for a file that is there, and
  // the decoy picture a start looks for is often not.
  const std::wstring name = base::Wide(path);
  const DWORD attributes = GetFileAttributes(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return picture;
  }
  IWICImagingFactory* factory = Factory();
  if (!factory) return picture;

  // The decoder reads the file's content, so the name's extension does not matter.
  base::Com<IWICBitmapDecoder> decoder;
  if (FAILED(factory->CreateDecoderFromFilename(name.c_str(), nullptr, GENERIC_READ,
                                                WICDecodeMetadataCacheOnDemand, decoder.Put()))) {
    return picture;
  }
  base::Com<IWICBitmapFrameDecode> frame;
  if (FAILED(decoder->GetFrame(0, frame.Put()))) return picture;
  // Premultiplied, so that a transparent part comes out black like the window behind it.
  base::Com<IWICFormatConverter> converter;
  if (FAILED(factory->CreateFormatConverter(converter.Put())) ||
      FAILED(converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppPBGRA,
                                   WICBitmapDitherTypeNone, nullptr, 0.0,
                                   WICBitmapPaletteTypeCustom))) {
    return picture;
  }
  UINT width = 0, height = 0;
  if (FAILED(converter->GetSize(&width, &height)) || width == 0 || height == 0) return picture;
  const std::uint64_t stride = std::uint64_t{width} * 4;
  const std::uint64_t size = stride * height;
  if (width > static_cast<UINT>(std::numeric_limits<int>::max()) ||
      height > static_cast<UINT>(std::numeric_limits<int>::max()) ||
      size > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) {
    return picture;
  }

  void* bits = nullptr;  // top-down, like WIC's rows
  base::GdiObject<HBITMAP> bitmap(
      base::CreateTopDownDib(static_cast<int>(width), static_cast<int>(height), &bits));
  if (!bitmap) return picture;
  // A truncated file fails here, after its header decoded well.
  if (FAILED(converter->CopyPixels(nullptr, static_cast<UINT>(stride), static_cast<UINT>(size),
                                   static_cast<BYTE*>(bits)))) {
    return picture;
  }
  picture.bitmap_ = std::move(bitmap);
  picture.width_ = static_cast<int>(width);
  picture.height_ = static_cast<int>(height);
  return picture;
}

}  // namespace mv::ui
