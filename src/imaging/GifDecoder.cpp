/*
 * Decodes only the first image of a GIF held in memory, using giflib with a read callback over the
 * bytes. DecodeGif opens the file, leaves closing it to a guard and turns allocation failures into
 * nullptr. DecodeFirstImage skips extension records, keeping the transparent index from graphics
 * control blocks. It then reads the rows and maps them through the local or else global colour
 * table. Finally it places them, in interlace order when set, on a white canvas the size of the
 * logical screen.
 */
#include "imaging/GifDecoder.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "imaging/Colors.h"
#include "imaging/PictureNotes.h"
#include "imaging/PlausibleSize.h"

namespace zelvora::imaging_detail {
namespace {

// Read cursor handed to giflib as UserData; ReadInput keeps position within size.
struct TGifInput {
  const char* data;
  std::size_t size;
  std::size_t position;
};

// Copies at most what remains, so it returns fewer than length bytes, down to 0, once the data
// runs out.
int ReadInput(GifFileType* gif, GifByteType* buffer, int length) {
  auto* input = static_cast<TGifInput*>(gif->UserData);
  if (length <= 0) return 0;
  const std::size_t count =
      std::min(static_cast<std::size_t>(length), input->size - input->position);
  std::memcpy(buffer, input->data + input->position, count);
  input->position += count;
  return static_cast<int>(count);
}

// Closes the file on every way out.
struct TGifCloser {
  GifFileType* gif;
  ~TGifCloser() {
    int error = 0;
    if (gif != nullptr) DGifCloseFile(gif, &error);
  }
};

// Row of the picture for the n-th row in the file.
std::vector<int> RowOrder(int height, bool interlaced) {
  std::vector<int> order;
  order.reserve(static_cast<std::size_t>(height));
  if (!interlaced) {
    for (int y = 0; y < height; ++y) order.push_back(y);
    return order;
  }
  // Interlaced files store rows in four passes; for height 10 the file order is 0, 8, 4, 2, 6, 1,
  // 3, 5, 7, 9.
  static constexpr int kStart[] = {0, 4, 2, 1};
  static constexpr int kStep[] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass) {
    for (int y = kStart[pass]; y < height; y += kStep[pass]) order.push_back(y);
  }
  return order;
}

std::unique_ptr<Bitmap> DecodeFirstImage(GifFileType* gif, std::size_t fileBytes) {
  int transparent = -1;
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif, &type) != GIF_OK) return nullptr;
    if (type == TERMINATE_RECORD_TYPE) return nullptr;  // no image at all
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif, &code, &block) != GIF_OK) return nullptr;
      // block[0] is the sub-block length; bit 0 of byte 1 flags a transparent colour whose index
      // is byte 4, and each later control block overrides the earlier one.
      if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4) {
        transparent = (block[1] & 1) ? block[4] : -1;
      }
      // The remaining sub-blocks are consumed so that the next record type can be read.
      while (block != nullptr) {
        if (DGifGetExtensionNext(gif, &block) != GIF_OK) return nullptr;
      }
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) return nullptr;
    if (DGifGetImageDesc(gif) != GIF_OK) return nullptr;
    break;
  }

  const GifImageDesc& image = gif->Image;
  const int width = image.Width;
  const int height = image.Height;
  if (width <= 0 || height <= 0 || image.Left < 0 || image.Top < 0) return nullptr;
  const std::int64_t right = static_cast<std::int64_t>(image.Left) + width;
  const std::int64_t bottom = static_cast<std::int64_t>(image.Top) + height;
  // The canvas grows to hold the frame when Left plus Width or Top plus Height reaches past the
  // declared screen.
  const std::int64_t screenWidth = std::max<std::int64_t>(gif->SWidth, right);
  const std::int64_t screenHeight = std::max<std::int64_t>(gif->SHeight, bottom);
  if (screenWidth * screenHeight > Bitmap::kMaxPixels) {
    NoteTrouble(TDecodeResult::TooLarge);
    return nullptr;
  }
  if (!PlausibleGifSize(screenWidth, screenHeight, fileBytes)) return nullptr;

  // The indices grow with the rows actually decoded, so a tiny file that
  // claims a huge image fails before it costs the memory it claims.
  std::vector<GifPixelType> indices;
  const std::size_t rowBytes = static_cast<std::size_t>(width);
  // A file cut short keeps the rows it holds; without one it is no picture.
  int rowsRead = 0;
  for (; rowsRead < height; ++rowsRead) {
    indices.resize(rowBytes * (rowsRead + 1));
    if (DGifGetLine(gif, indices.data() + rowBytes * rowsRead, width) != GIF_OK) break;
  }
  if (rowsRead == 0) return nullptr;
  if (rowsRead < height) NoteTrouble(TDecodeResult::Partial);

  const ColorMapObject* map = image.ColorMap != nullptr ? image.ColorMap : gif->SColorMap;
  TColor palette[256];
  for (int i = 0; i < 256; ++i) {
    // Without a colour table the indices are taken as grey levels.
    palette[i] = MakeColor(i, i, i);
    if (map != nullptr) {
      palette[i] = i < map->ColorCount
                       ? MakeColor(map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue)
                       : kColorBlack;
    }
  }
  // Transparent pixels become white, like the fill of the canvas.
  if (transparent >= 0) palette[transparent] = kColorWhite;

  auto bitmap = Bitmap::Create(static_cast<int>(screenWidth), static_cast<int>(screenHeight));
  if (!bitmap) return nullptr;
  // The white fill covers screen areas outside the frame and rows a cut-short file never
  // delivered.
  std::memset(bitmap->Row(0), 0xFF, bitmap->Pixels().size());
  const std::vector<int> order = RowOrder(height, image.Interlace);
  for (int row = 0; row < rowsRead; ++row) {
    const GifPixelType* src = indices.data() + rowBytes * row;
    // order turns the n-th row read into its picture row, and Top and Left place the frame; both
    // are non-negative and inside the canvas by the checks above.
    std::uint8_t* dst =
        bitmap->Row(image.Top + order[row]) + static_cast<std::size_t>(image.Left) * 3;
    for (int x = 0; x < width; ++x) {
      const TColor c = palette[src[x]];
      dst[3 * x] = static_cast<std::uint8_t>(BlueOf(c));
      dst[3 * x + 1] = static_cast<std::uint8_t>(GreenOf(c));
      dst[3 * x + 2] = static_cast<std::uint8_t>(RedOf(c));
    }
  }
  return bitmap;
}

}  // namespace

std::unique_ptr<Bitmap> DecodeGif(std::string_view bytes) {
  TGifInput input{bytes.data(), bytes.size(), 0};
  int error = 0;
  TGifCloser closer{DGifOpen(&input, ReadInput, &error)};
  if (closer.gif == nullptr) return nullptr;
  try {
    // The closer frees the file after this returns, whether with a bitmap, nullptr or an
    // exception.
    return DecodeFirstImage(closer.gif, bytes.size());
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace zelvora::imaging_detail
