/*
 * Builds test pictures in memory and encodes them as whole BMP, ICO, GIF and JPEG files in
 * std::string, plus bare Exif blocks and orientation test images. Pattern makers fill a Bitmap
 * whose rows hold three bytes per pixel in blue, green, red order. Paletted writers first pass the
 * picture through ToPaletted and then pack its indices with PackIndexRow or AppendRleRow. BMP and
 * ICO share the info header, palette and row-stride helpers. GIF output goes through giflib with a
 * string sink, and JPEG output goes through libjpeg's memory destination. Every writer throws
 * std::runtime_error on a depth, size or library failure it cannot handle.
 */
#include "support/PictureWriters.h"

#include <gif_lib.h>
#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <stdexcept>

namespace zelvora::test {
namespace {

// Rounds to the nearest integer after clamping, so out-of-range sums from the pattern formulas
// saturate at 0 or 255 instead of wrapping when cast to a byte.
int Clamp255(double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 255.0))); }

// Little-endian, low byte first. Only the low 16 bits of v are written.
void AppendUint16(std::string& out, std::uint32_t v) {
  out.push_back(static_cast<char>(v & 255));
  out.push_back(static_cast<char>((v >> 8) & 255));
}

void AppendUint32(std::string& out, std::uint32_t v) {
  AppendUint16(out, v & 0xFFFF);
  AppendUint16(out, v >> 16);
}

// Most significant byte first, as PNG chunk lengths and CRCs need.
void AppendBigEndian32(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 255));
}

// Colours in order of first appearance, and each pixel's index among them.
struct TPaletted {
  // Index i in indices refers to palette[i]. Pixels are listed row by row from y = 0, so a pixel's
  // index sits at y * width + x.
  std::vector<TColor> palette;
  std::vector<std::uint8_t> indices;
};

// Throws once a new colour would exceed capacity, so a 1-bit BMP accepts at most two distinct
// colours. An empty picture still gets one black entry, so the palette handed to headers is never
// empty.
TPaletted ToPaletted(const Bitmap& picture, std::size_t capacity) {
  TPaletted result;
  std::map<TColor, std::uint8_t> known;
  // The multiplication is done in size_t so that width times height cannot overflow int.
  result.indices.reserve(static_cast<std::size_t>(picture.Width()) * picture.Height());
  for (int y = 0; y < picture.Height(); ++y) {
    for (int x = 0; x < picture.Width(); ++x) {
      const TColor c = picture.PixelColor(x, y);
      auto it = known.find(c);
      if (it == known.end()) {
        if (result.palette.size() >= capacity) {
          throw std::runtime_error("picture has too many colours for the palette");
        }
        // The index fits in uint8_t because capacity is at most 256 at every call site, which
        // means size() is at most 255 here.
        it = known.emplace(c, static_cast<std::uint8_t>(result.palette.size())).first;
        result.palette.push_back(c);
      }
      result.indices.push_back(it->second);
    }
  }
  if (result.palette.empty()) result.palette.push_back(kColorBlack);
  return result;
}

std::size_t RowStride(int width, int bitsPerPixel) {
  // Rounds bits up to whole 32-bit words. For example, width 5 at 4 bits gives 20 bits, which
  // rounds to 4 bytes, and width 3 at 24 bits gives 72 bits, which rounds to 12 bytes.
  return ((static_cast<std::size_t>(width) * bitsPerPixel + 31) / 32) * 4;
}

// One row of packed indices (1, 4 or 8 bits), padded to 4 bytes.
std::string PackIndexRow(const std::uint8_t* indices, int width, int bitsPerPixel) {
  // The row starts zeroed, so the padding bytes stay zero and each index can be ORed into place.
  std::string row(RowStride(width, bitsPerPixel), '\0');
  for (int x = 0; x < width; ++x) {
    const int bit = x * bitsPerPixel;
    // Pixels fill each byte from its most significant bits down. At 4 bits, x = 0 gets shift 4
    // (the high nibble) and x = 1 gets shift 0. At 8 bits the shift is always 0. Indices must fit
    // in bitsPerPixel bits, or they spill into the neighbouring pixel.
    const int shift = 8 - bitsPerPixel - bit % 8;
    row[bit / 8] =
        static_cast<char>(static_cast<std::uint8_t>(row[bit / 8]) | (indices[x] << shift));
  }
  return row;
}

// Counts the trailing zero bits, which gives the position of the mask's lowest set bit. For
// example, 0x07E0 gives 5. A zero mask gives 0.
int MaskShift(std::uint32_t mask) {
  int shift = 0;
  while (mask != 0 && (mask & 1) == 0) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

// Scales an 8-bit channel to the mask's field width with rounding, then moves it into place. For
// example, value 200 with mask 0x7C00 gives shift 10 and max 31, and (200*31+127)/255 = 24, so the
// result is 24 << 10. A zero mask contributes nothing.
std::uint32_t PackChannel(int value, std::uint32_t mask) {
  if (mask == 0) return 0;
  const int shift = MaskShift(mask);
  const std::uint32_t max = mask >> shift;
  const std::uint32_t scaled =
      static_cast<std::uint32_t>((value * static_cast<std::uint64_t>(max) + 127) / 255);
  return (scaled << shift) & mask;
}

// Greedy run-length coding of one row: runs of equal indices, absolute
// stretches of at least three differing ones.
void AppendRleRow(std::string& out, const std::uint8_t* indices, int width, bool fourBits) {
  // Emits BMP RLE encoded pairs (count, value) and absolute stretches (0, count, data). Counts are
  // capped at 255 because each count is a single byte. The caller appends the end-of-line and
  // end-of-bitmap escapes.
  int x = 0;
  while (x < width) {
    int run = 1;
    while (x + run < width && run < 255 && indices[x + run] == indices[x]) ++run;
    if (run >= 2) {
      out.push_back(static_cast<char>(run));
      const std::uint8_t v = indices[x];
      // At 4 bits, an encoded pair alternates the two nibbles of its value byte, so the index is
      // repeated in both halves to make the whole run the same colour.
      out.push_back(static_cast<char>(fourBits ? (v << 4) | v : v));
      x += run;
      continue;
    }
    int literal = 1;
    // A literal stretch grows until the next two indices are equal, leaving that pair to start a
    // run. For example, with indices 1 2 3 3, the stretch from x = 0 stops at length 2.
    while (x + literal < width && literal < 255 &&
           !(x + literal + 1 < width && indices[x + literal] == indices[x + literal + 1])) {
      ++literal;
    }
    // Absolute counts of 0, 1 and 2 would read as the end-of-line, end-of-bitmap and delta
    // escapes. Short stretches are therefore written as runs of length 1.
    if (literal < 3) {
      for (int i = 0; i < literal; ++i) {
        out.push_back(1);
        const std::uint8_t v = indices[x + i];
        out.push_back(static_cast<char>(fourBits ? v << 4 : v));
      }
    } else {
      out.push_back(0);
      out.push_back(static_cast<char>(literal));
      std::string data;
      if (fourBits) {
        for (int i = 0; i < literal; i += 2) {
          const int hi = indices[x + i];
          // An odd 4-bit stretch leaves the low nibble of its last byte as zero.
          const int lo = i + 1 < literal ? indices[x + i + 1] : 0;
          data.push_back(static_cast<char>((hi << 4) | lo));
        }
      } else {
        data.assign(reinterpret_cast<const char*>(indices + x), literal);
      }
      // Absolute data must end on a 16-bit boundary, so an odd byte count gets one zero pad byte.
      if (data.size() % 2 != 0) data.push_back(0);
      out += data;
    }
    x += literal;
  }
}

// Writes the 40-byte BITMAPINFOHEADER layout. A larger headerSize only changes the first field,
// and the caller appends the extra bytes. Height is passed through unchanged, so a negative value
// (top-down) or a doubled value (ICO) are both stored as given.
void AppendInfoHeader(std::string& out, int width, int height, int bitsPerPixel,
                      std::uint32_t compression, std::uint32_t imageSize, std::uint32_t coloursUsed,
                      std::uint32_t headerSize = 40) {
  AppendUint32(out, headerSize);
  AppendUint32(out, static_cast<std::uint32_t>(width));
  AppendUint32(out, static_cast<std::uint32_t>(height));
  // Plane count, which is always 1.
  AppendUint16(out, 1);
  AppendUint16(out, static_cast<std::uint32_t>(bitsPerPixel));
  AppendUint32(out, compression);
  AppendUint32(out, imageSize);
  AppendUint32(out, 2835);
  AppendUint32(out, 2835);
  AppendUint32(out, coloursUsed);
  AppendUint32(out, 0);
}

// Palette entries in info-style headers are four bytes: blue, green, red, then a reserved zero
// byte.
void AppendPaletteQuad(std::string& out, TColor c) {
  out.push_back(static_cast<char>(BlueOf(c)));
  out.push_back(static_cast<char>(GreenOf(c)));
  out.push_back(static_cast<char>(RedOf(c)));
  out.push_back(0);
}

// The 14-byte file header. offBits is where the pixel data starts, counted from the start of the
// file.
std::string FileHeader(std::size_t fileSize, std::size_t offBits) {
  std::string out = "BM";
  AppendUint32(out, static_cast<std::uint32_t>(fileSize));
  AppendUint32(out, 0);
  AppendUint32(out, static_cast<std::uint32_t>(offBits));
  return out;
}

// An integer hash that scatters nearby inputs, so neighbouring pattern pixels get unrelated
// colours.
std::uint32_t Mix(std::uint32_t v) {
  v ^= v >> 16;
  v *= 0x7feb352d;
  v ^= v >> 15;
  v *= 0x846ca68b;
  v ^= v >> 16;
  return v;
}

}  // namespace

// ---- patterns ----

TColor TestPatternColor(int index) {
  const int i = index & 255;
  // Red alone keeps the 256 colours distinct; the others spread them out.
  return MakeColor(i, (i * 97 + 13) & 255, (i * 59 + 101) & 255);
}

// The pattern depends only on x, y and the colour count, so the same arguments always give the
// same picture. Each pixel takes one of the first `colours` pattern colours, chosen by a hash of
// its position. Throws if Resize rejects the size.
Bitmap MakeTestPattern(int width, int height, int colours) {
  // The clamp keeps h % colours from dividing by zero and keeps the result within the 256 pattern
  // colours.
  colours = std::clamp(colours, 1, 256);
  Bitmap picture;
  if (!picture.Resize(width, height)) throw std::runtime_error("bad pattern size");
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint32_t h = Mix(static_cast<std::uint32_t>(x) * 0x9E3779B1u ^
                                  Mix(static_cast<std::uint32_t>(y) + 0x1234567u));
      picture.SetPixelColor(x, y, TestPatternColor(static_cast<int>(h % colours)));
    }
  }
  return picture;
}

Bitmap MakeTextChart(int width, int height) {
  // Starts from a fixed-seed photo-like background, so the chart's backdrop is the same on every
  // call.
  Bitmap chart = MakePhotoLikePicture(width, height, 7);
  // Glyph rows start below the patch strip and repeat every 9 pixels. Each row is shifted by (y /
  // 9) % 5, and marks within a row repeat every 7 pixels. Each mark is a vertical bar joined at
  // its foot by a short horizontal bar.
  for (int y = kChartPatch + 8; y + 5 < height; y += 9)
    for (int x = (y / 9) % 5; x + 3 < width; x += 7) {
      chart.FillRect(x, y, x + 1, y + 5, kColorBlack);
      chart.FillRect(x, y + 4, x + 3, y + 5, kColorBlack);
    }
  // Up to eight colour patches run along the top edge. A patch is drawn only if it fits entirely
  // within the width.
  for (int i = 0; i < 8 && (i + 1) * kChartPatch <= width; ++i)
    chart.FillRect(i * kChartPatch, 0, (i + 1) * kChartPatch, std::min(kChartPatch, height),
                   kChartPatches[i]);
  return chart;
}

// Red ramps with x, green ramps with y, and blue varies along the x + y diagonal. A sine/cosine
// product adds detail, and a seeded linear congruential generator adds grain. The same seed and
// size always give the same picture.
Bitmap MakePhotoLikePicture(int width, int height, unsigned seed) {
  Bitmap picture;
  if (!picture.Resize(width, height)) throw std::runtime_error("bad picture size");
  std::vector<double> waveX(width), waveY(height),
      diagonal(static_cast<std::size_t>(width) + height);
  for (int x = 0; x < width; ++x) waveX[x] = std::sin(x * 0.31) * 18.0;
  for (int y = 0; y < height; ++y) waveY[y] = std::cos(y * 0.23) * 14.0;
  for (std::size_t i = 0; i < diagonal.size(); ++i) diagonal[i] = std::sin(i * 0.004) * 90.0;
  std::uint32_t noise = seed * 2654435761u + 1;
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = picture.Row(y);
    // A one-pixel dimension uses fraction 0 to avoid dividing by zero.
    const double fy = height > 1 ? static_cast<double>(y) / (height - 1) : 0.0;
    for (int x = 0; x < width; ++x) {
      const double fx = width > 1 ? static_cast<double>(x) / (width - 1) : 0.0;
      noise = noise * 1664525u + 1013904223u;
      // Uses four bits of the generator's high byte, centred on zero, so the grain lies between
      // -7.5 and 7.5.
      const double grain = static_cast<double>((noise >> 24) & 15) - 7.5;
      const double detail = waveX[x] * waveY[y] / 14.0;
      // Bitmap rows store blue, green, red, so offset 2 is red and offset 0 is blue.
      row[3 * x + 2] = static_cast<std::uint8_t>(Clamp255(40 + 180 * fx + detail + grain));
      row[3 * x + 1] = static_cast<std::uint8_t>(Clamp255(60 + 150 * fy - detail + grain));
      row[3 * x + 0] = static_cast<std::uint8_t>(Clamp255(128 + diagonal[x + y] + grain));
    }
  }
  return picture;
}

bool SamePixels(const Bitmap& a, const Bitmap& b) {
  return a.Width() == b.Width() && a.Height() == b.Height() && a.Pixels() == b.Pixels();
}

int MaxChannelDifference(const Bitmap& a, const Bitmap& b) {
  // 256 is larger than any real channel difference (0 to 255), so pictures of different sizes
  // never pass a tolerance check.
  if (a.Width() != b.Width() || a.Height() != b.Height()) return 256;
  int worst = 0;
  for (std::size_t i = 0; i < a.Pixels().size(); ++i) {
    worst = std::max(worst, std::abs(static_cast<int>(a.Pixels()[i]) - b.Pixels()[i]));
  }
  return worst;
}

// ---- BMP ----

void PutUint16(std::string& bytes, std::size_t offset, std::uint16_t value) {
  // Overwrites bytes already in place, unlike the Append helpers. at() throws std::out_of_range if
  // the field does not fit in bytes.
  bytes.at(offset) = static_cast<char>(value & 255);
  bytes.at(offset + 1) = static_cast<char>(value >> 8);
}

void PutUint32(std::string& bytes, std::size_t offset, std::uint32_t value) {
  PutUint16(bytes, offset, static_cast<std::uint16_t>(value & 0xFFFF));
  PutUint16(bytes, offset + 2, static_cast<std::uint16_t>(value >> 16));
}

// Validates the options, converts pixels to the file's row order, and then builds the header,
// palette and data. The header comes last because its sizes depend on the data. Core headers allow
// only 1, 4, 8 and 24 bits with plain rows, and RLE requires 4 or 8 bits.
std::string MakeBmp(const Bitmap& picture, const BmpOptions& options) {
  const int bpp = options.bitsPerPixel;
  const int width = picture.Width();
  const int height = picture.Height();
  const bool core = options.header == BmpHeader::Core;
  const bool paletted = bpp <= 8;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) {
    throw std::runtime_error("unsupported BMP depth");
  }
  if (core && (bpp == 16 || bpp == 32 || options.rle || options.topDown || options.bitFields)) {
    throw std::runtime_error("the core header cannot hold that");
  }
  if (options.rle && bpp != 4 && bpp != 8) throw std::runtime_error("RLE needs 4 or 8 bits");

  TPaletted indexed;
  // The palette can hold at most 2^bpp colours. A picture with more colours makes ToPaletted
  // throw.
  if (paletted) indexed = ToPaletted(picture, std::size_t{1} << bpp);

  std::uint32_t redMask = options.redMask, greenMask = options.greenMask,
                blueMask = options.blueMask;
  // When no mask is given, the default for 16 bits is 5-6-5 with bit fields and 5-5-5 without.
  // Every other depth gets 8-8-8. Masks matter only for 16 and 32 bits, and for the headers that
  // store them.
  if (redMask == 0 && greenMask == 0 && blueMask == 0) {
    if (bpp == 16) {
      if (options.bitFields) {
        redMask = 0xF800, greenMask = 0x07E0, blueMask = 0x001F;
      } else {
        redMask = 0x7C00, greenMask = 0x03E0, blueMask = 0x001F;
      }
    } else {
      redMask = 0xFF0000, greenMask = 0x00FF00, blueMask = 0x0000FF;
    }
  }

  // Pixel data in file order.
  std::string data;
  // Bottom-up files store the last picture row first. With topDown set, file row r is picture row
  // r.
  auto fileRowToY = [&](int r) { return options.topDown ? r : height - 1 - r; };
  if (options.rle) {
    for (int r = 0; r < height; ++r) {
      const int y = fileRowToY(r);
      AppendRleRow(data, indexed.indices.data() + static_cast<std::size_t>(y) * width, width,
                   bpp == 4);
      data.push_back(0);
      // Each row ends with an escape. It is end-of-line (0, 0) for every row except the last,
      // which gets end-of-bitmap (0, 1).
      data.push_back(r + 1 == height ? 1 : 0);
    }
  } else {
    for (int r = 0; r < height; ++r) {
      const int y = fileRowToY(r);
      std::string row;
      if (paletted) {
        row =
            PackIndexRow(indexed.indices.data() + static_cast<std::size_t>(y) * width, width, bpp);
      } else {
        row.assign(RowStride(width, bpp), '\0');
        const std::uint8_t* src = picture.Row(y);
        for (int x = 0; x < width; ++x) {
          const int b = src[3 * x], g = src[3 * x + 1], red = src[3 * x + 2];
          if (bpp == 24) {
            row[3 * x] = static_cast<char>(b);
            row[3 * x + 1] = static_cast<char>(g);
            row[3 * x + 2] = static_cast<char>(red);
          } else {
            const std::uint32_t v =
                PackChannel(red, redMask) | PackChannel(g, greenMask) | PackChannel(b, blueMask);
            // The packed value is written little-endian, using two bytes at 16 bits and four at
            // 32.
            for (int i = 0; i < bpp / 8; ++i)
              row[bpp / 8 * x + i] = static_cast<char>(v >> (8 * i));
          }
        }
      }
      data += row;
    }
  }

  std::string header;
  std::string palette;
  const std::uint32_t compression = options.rle ? (bpp == 8 ? kBmpRle8 : kBmpRle4)
                                                : (options.bitFields ? kBmpBitFields : kBmpRgb);
  // A negative stored height marks a top-down file in info-style headers. The core header always
  // gets the positive height.
  const int storedHeight = options.topDown ? -height : height;
  if (core) {
    AppendUint32(header, 12);
    // The core header stores width and height as 16-bit fields.
    AppendUint16(header, static_cast<std::uint32_t>(width));
    AppendUint16(header, static_cast<std::uint32_t>(height));
    AppendUint16(header, 1);
    AppendUint16(header, static_cast<std::uint32_t>(bpp));
    if (paletted) {
      // The core header has no colour count: the palette is always full.
      for (std::size_t i = 0; i < (std::size_t{1} << bpp); ++i) {
        const TColor c = i < indexed.palette.size() ? indexed.palette[i] : kColorBlack;
        palette.push_back(static_cast<char>(BlueOf(c)));
        palette.push_back(static_cast<char>(GreenOf(c)));
        palette.push_back(static_cast<char>(RedOf(c)));
      }
    }
  } else {
    // Info, V4 and V5 headers are 40, 108 and 124 bytes long. Any option other than Info or V4
    // gets 124.
    const std::uint32_t headerSize = options.header == BmpHeader::Info ? 40
                                     : options.header == BmpHeader::V4 ? 108
                                                                       : 124;
    AppendInfoHeader(header, width, storedHeight, bpp, compression,
                     static_cast<std::uint32_t>(data.size()),
                     paletted ? static_cast<std::uint32_t>(indexed.palette.size()) : 0, headerSize);
    // The info fields, the three colour masks, the alpha mask and the colour-space tag make 60
    // bytes. The remaining bytes up to headerSize are zero-filled.
    if (headerSize > 40) {
      AppendUint32(header, redMask);
      AppendUint32(header, greenMask);
      AppendUint32(header, blueMask);
      AppendUint32(header, 0);           // alpha mask
      AppendUint32(header, 0x73524742);  // 'sRGB'
      header.append(headerSize - 60, '\0');
    } else if (options.bitFields) {
      // A 40-byte header with bit fields has its three masks right after the header, where the
      // palette would otherwise start.
      AppendUint32(header, redMask);
      AppendUint32(header, greenMask);
      AppendUint32(header, blueMask);
    }
    if (paletted) {
      for (TColor c : indexed.palette) AppendPaletteQuad(palette, c);
    }
  }
  // The pixel offset counts the 14-byte file header, the info header and the palette.
  const std::size_t offBits = 14 + header.size() + palette.size();
  return FileHeader(offBits + data.size(), offBits) + header + palette + data;
}

// Wraps caller-supplied pixel bytes, which are used as given and never checked, in a 40-byte info
// header. This lets tests build files whose data does not match the header's depth or compression.
std::string MakeBmpWithData(int width, int height, int bitsPerPixel, std::uint32_t compression,
                            const std::vector<TColor>& palette, std::string_view pixelData) {
  std::string header;
  AppendInfoHeader(header, width, height, bitsPerPixel, compression,
                   static_cast<std::uint32_t>(pixelData.size()),
                   static_cast<std::uint32_t>(palette.size()));
  for (TColor c : palette) AppendPaletteQuad(header, c);
  const std::size_t offBits = 14 + header.size();
  return FileHeader(offBits + pixelData.size(), offBits) + header + std::string(pixelData);
}

// ---- ICO ----

namespace {

// The bitwise reflected CRC-32 that PNG chunks carry, computed one bit at a time. 0u - (crc & 1)
// is all ones when the low bit is set, so the polynomial is XORed in only then.
std::uint32_t Crc32(std::string_view bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char c : bytes) {
    crc ^= c;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

std::string PngChunk(std::string_view type, std::string_view payload) {
  std::string out;
  AppendBigEndian32(out, static_cast<std::uint32_t>(payload.size()));
  // The CRC covers the chunk type and payload but not the length field.
  std::string body(type);
  body += payload;
  out += body;
  AppendBigEndian32(out, Crc32(body));
  return out;
}

// The entry has only a signature, an IHDR and an IEND, with no image data chunk. It carries the
// picture's dimensions and nothing a decoder could show.
std::string IcoPngEntry(const Bitmap& picture) {
  std::string ihdr;
  AppendBigEndian32(ihdr, static_cast<std::uint32_t>(picture.Width()));
  AppendBigEndian32(ihdr, static_cast<std::uint32_t>(picture.Height()));
  ihdr += std::string("\x08\x06\x00\x00\x00", 5);
  return std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", ihdr) + PngChunk("IEND", "");
}

std::string IcoBitmapEntry(const IcoImage& image) {
  const Bitmap& picture = image.picture;
  const int width = picture.Width();
  const int height = picture.Height();
  const int bpp = image.bitsPerPixel;
  // An empty transparency vector means every pixel is opaque. Otherwise the vector needs one flag
  // per pixel in row order, and at() throws if it is too short.
  auto isTransparent = [&](int x, int y) {
    return !image.transparent.empty() &&
           image.transparent.at(static_cast<std::size_t>(y) * width + x);
  };
  // Transparent pixels carry black, so that drawing them leaves the background.
  Bitmap colours = picture;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (isTransparent(x, y)) colours.SetPixelColor(x, y, kColorBlack);
    }
  }
  std::string palette, xorData, andData;
  TPaletted indexed;
  if (bpp <= 8) {
    indexed = ToPaletted(colours, std::size_t{1} << bpp);
    // The ICO palette is always padded with black to 2^bpp entries, because the header's colour
    // count is written as zero.
    for (std::size_t i = 0; i < (std::size_t{1} << bpp); ++i) {
      AppendPaletteQuad(palette, i < indexed.palette.size() ? indexed.palette[i] : kColorBlack);
    }
  }
  // Rows run from the bottom up, and each colour row is paired with its AND-mask row. This keeps
  // both planes in bottom-up order.
  for (int y = height - 1; y >= 0; --y) {
    if (bpp <= 8) {
      xorData +=
          PackIndexRow(indexed.indices.data() + static_cast<std::size_t>(y) * width, width, bpp);
    } else {
      std::string row(RowStride(width, bpp), '\0');
      const std::uint8_t* src = colours.Row(y);
      const int step = bpp / 8;
      for (int x = 0; x < width; ++x) {
        row[step * x] = static_cast<char>(src[3 * x]);
        row[step * x + 1] = static_cast<char>(src[3 * x + 1]);
        row[step * x + 2] = static_cast<char>(src[3 * x + 2]);
        // At 32 bits, the fourth byte is an alpha value: 0 for transparent pixels and 255 for all
        // others.
        if (step == 4) row[step * x + 3] = static_cast<char>(isTransparent(x, y) ? 0 : 255);
      }
      xorData += row;
    }
    std::vector<std::uint8_t> maskBits(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x) maskBits[x] = isTransparent(x, y) ? 1 : 0;
    // The AND mask is 1 bit per pixel, with 1 marking a transparent pixel, and each row is padded
    // to 4 bytes like the colour rows.
    andData += PackIndexRow(maskBits.data(), width, 1);
  }
  std::string out;
  // The height field counts the colour rows and the mask rows together, so it is twice the picture
  // height.
  AppendInfoHeader(out, width, height * 2, bpp, kBmpRgb,
                   static_cast<std::uint32_t>(xorData.size() + andData.size()), 0);
  return out + palette + xorData + andData;
}

}  // namespace

// Writes a 6-byte header (reserved, type 1, count), a 16-byte directory entry per image, and then
// the entries in the same order. Each entry's offset is the running total of the sizes before it.
std::string MakeIco(const std::vector<IcoImage>& images) {
  std::string header;
  AppendUint16(header, 0);
  AppendUint16(header, 1);
  AppendUint16(header, static_cast<std::uint32_t>(images.size()));
  std::vector<std::string> entries;
  for (const IcoImage& image : images) {
    entries.push_back(image.png ? IcoPngEntry(image.picture) : IcoBitmapEntry(image));
  }
  std::size_t offset = 6 + 16 * images.size();
  std::string directory;
  for (std::size_t i = 0; i < images.size(); ++i) {
    const IcoImage& image = images[i];
    // The width and height bytes store 0 for 256 pixels or more.
    directory.push_back(
        static_cast<char>(image.picture.Width() >= 256 ? 0 : image.picture.Width()));
    directory.push_back(
        static_cast<char>(image.picture.Height() >= 256 ? 0 : image.picture.Height()));
    directory.push_back(
        static_cast<char>(image.bitsPerPixel <= 4 && !image.png ? 1 << image.bitsPerPixel : 0));
    directory.push_back(0);
    AppendUint16(directory, 1);
    // PNG entries report 32 bits per pixel whatever bitsPerPixel says.
    AppendUint16(directory, static_cast<std::uint32_t>(image.png ? 32 : image.bitsPerPixel));
    AppendUint32(directory, static_cast<std::uint32_t>(entries[i].size()));
    AppendUint32(directory, static_cast<std::uint32_t>(offset));
    offset += entries[i].size();
  }
  std::string out = header + directory;
  for (const std::string& entry : entries) out += entry;
  return out;
}

// ---- GIF ----

namespace {

int GifWriteToString(GifFileType* gif, const GifByteType* data, int length) {
  // The sink appends everything giflib emits to the string passed as user data to EGifOpen.
  static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(data), length);
  return length;
}

// giflib wants a power-of-two colour count.
ColorMapObject* MakeColorMap(const std::vector<TColor>& colours) {
  // An empty list gives no colour map, which giflib treats as having none. The count rounds up to
  // a power of two, starting at 2. For example, 1 colour gives 2 entries, 3 colours give 4, and
  // more than 256 colours throw. The extra entries are black.
  if (colours.empty()) return nullptr;
  int count = 2;
  while (count < static_cast<int>(colours.size())) count *= 2;
  if (count > 256) throw std::runtime_error("GIF palette too large");
  std::vector<GifColorType> entries(count, GifColorType{0, 0, 0});
  for (std::size_t i = 0; i < colours.size(); ++i) {
    entries[i].Red = static_cast<GifByteType>(RedOf(colours[i]));
    entries[i].Green = static_cast<GifByteType>(GreenOf(colours[i]));
    entries[i].Blue = static_cast<GifByteType>(BlueOf(colours[i]));
  }
  return GifMakeMapObject(count, entries.data());
}

// Rows in the order an interlaced GIF stores them.
std::vector<int> InterlacedRowOrder(int height) {
  // GIF interlacing uses four passes: every 8th row from 0, every 8th row from 4, every 4th row
  // from 2, then every 2nd row from 1. For a height of 5, the order is 0, 4, 2, 1, 3.
  std::vector<int> order;
  const int starts[] = {0, 4, 2, 1};
  const int steps[] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass) {
    for (int y = starts[pass]; y < height; y += steps[pass]) order.push_back(y);
  }
  return order;
}

}  // namespace

// Writes the screen descriptor, and then, for each frame, an optional graphics control extension,
// an image descriptor and that frame's rows. The first failure stops further writing. The file is
// still closed, and only then does the function throw.
std::string MakeGif(const GifPicture& picture) {
  std::string out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, GifWriteToString, &error);
  if (gif == nullptr) throw std::runtime_error("EGifOpen failed");
  ColorMapObject* global = MakeColorMap(picture.palette);
  bool ok = true;
  // Requests the GIF89 version, which the graphics control extension needs.
  EGifSetGifVersion(gif, true);
  // The colour resolution is fixed at 8 bits. backgroundIndex is written as given, even when there
  // is no global colour map.
  ok = EGifPutScreenDesc(gif, picture.screenWidth, picture.screenHeight, 8, picture.backgroundIndex,
                         global) == GIF_OK;
  for (const GifFrame& frame : picture.frames) {
    if (!ok) break;
    // A control block is written only when the frame has a transparent index or a delay. Its
    // packed byte sets just the transparency flag. The delay is two bytes, low byte first. A
    // negative transparent index is written as index 0, with the flag cleared.
    if (frame.transparentIndex >= 0 || frame.delayCentiseconds > 0) {
      const unsigned char control[4] = {
          static_cast<unsigned char>(frame.transparentIndex >= 0 ? 1 : 0),
          static_cast<unsigned char>(frame.delayCentiseconds & 255),
          static_cast<unsigned char>((frame.delayCentiseconds >> 8) & 255),
          static_cast<unsigned char>(std::max(frame.transparentIndex, 0))};
      ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control) == GIF_OK;
    }
    ColorMapObject* local = MakeColorMap(frame.palette);
    ok = ok && EGifPutImageDesc(gif, frame.left, frame.top, frame.width, frame.height,
                                frame.interlaced, local) == GIF_OK;
    GifFreeMapObject(local);
    std::vector<int> order;
    if (frame.interlaced) {
      order = InterlacedRowOrder(frame.height);
    } else {
      for (int y = 0; y < frame.height; ++y) order.push_back(y);
    }
    // The line buffer holds at least one element, so line.data() is valid even for a zero-width
    // frame.
    std::vector<GifPixelType> line(static_cast<std::size_t>(std::max(frame.width, 1)));
    for (int y : order) {
      if (!ok) break;
      // frame.indices must hold at least width * height entries in row order.
      std::copy_n(frame.indices.begin() + static_cast<std::ptrdiff_t>(y) * frame.width, frame.width,
                  line.begin());
      ok = EGifPutLine(gif, line.data(), frame.width) == GIF_OK;
    }
  }
  GifFreeMapObject(global);
  if (EGifCloseFile(gif, &error) != GIF_OK) ok = false;
  if (!ok) throw std::runtime_error("giflib could not write the picture");
  return out;
}

// Produces one full-screen frame that uses the global palette, so every pixel index points into
// gif.palette. Throws if the picture has more than 256 colours.
GifPicture GifFromBitmap(const Bitmap& picture, bool interlaced) {
  TPaletted indexed = ToPaletted(picture, 256);
  GifPicture gif;
  gif.screenWidth = picture.Width();
  gif.screenHeight = picture.Height();
  gif.palette = indexed.palette;
  GifFrame frame;
  frame.width = picture.Width();
  frame.height = picture.Height();
  frame.indices = std::move(indexed.indices);
  frame.interlaced = interlaced;
  gif.frames.push_back(std::move(frame));
  return gif;
}

// ---- JPEG ----

namespace {

// The libjpeg error manager must come first, so that the err pointer libjpeg holds can be cast
// back to this struct in WriterErrorExit.
struct TWriterError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

void WriterErrorExit(j_common_ptr cinfo) {
  // Replaces libjpeg's default error exit, which would end the process. Control jumps back into
  // CompressJpeg's setjmp.
  std::longjmp(reinterpret_cast<TWriterError*>(cinfo->err)->jump, 1);
}

// Returns false on a libjpeg error; no C++ object lives in this frame.
bool CompressJpeg(const std::vector<JSAMPLE>& samples, int width, int height, int components,
                  J_COLOR_SPACE inSpace, const JpegOptions& options, std::string_view exif,
                  unsigned char** buffer, unsigned long* size) {
  // Order matters: the error handler and setjmp are set up before any libjpeg call, and the colour
  // space and component count are set before jpeg_set_defaults.
  jpeg_compress_struct cinfo;
  TWriterError error;
  cinfo.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = WriterErrorExit;
  // Because this frame owns no C++ object, jumping back here skips no destructor. It only has to
  // free libjpeg's state.
  if (setjmp(error.jump)) {
    jpeg_destroy_compress(&cinfo);
    return false;
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, buffer, size);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = components;
  cinfo.in_color_space = inSpace;
  jpeg_set_defaults(&cinfo);
  // For YCCK output, the CMYK input is converted to YCCK by libjpeg.
  if (options.color == JpegColor::Ycck) jpeg_set_colorspace(&cinfo, JCS_YCCK);
  jpeg_set_quality(&cinfo, options.quality, TRUE);
  if (options.progressive) jpeg_simple_progression(&cinfo);
  cinfo.restart_interval = static_cast<unsigned int>(options.restartInterval);
  jpeg_start_compress(&cinfo, TRUE);
  // The Exif bytes become an APP1 marker written right after the headers. The caller must supply
  // the "Exif" prefix itself, as MakeExifBlock does.
  if (!exif.empty()) {
    jpeg_write_marker(&cinfo, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(exif.data()),
                      static_cast<unsigned int>(exif.size()));
  }
  const std::size_t stride = static_cast<std::size_t>(width) * components;
  // Passes one row per call. Each row is taken from the flat sample buffer using the scanline
  // counter.
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPLE*>(samples.data() + stride * cinfo.next_scanline);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

}  // namespace

// Writes the same file as MakeJpegWithExif with no Exif marker.
std::string MakeJpeg(const Bitmap& picture, const JpegOptions& options) {
  return MakeJpegWithExif(picture, {}, options);
}

std::string MakeJpegWithExif(const Bitmap& picture, std::string_view exif,
                             const JpegOptions& options) {
  const int width = picture.Width();
  const int height = picture.Height();
  int components = 3;
  J_COLOR_SPACE space = JCS_RGB;
  // Grey uses one channel, and CMYK and YCCK both feed four CMYK channels. Every other colour
  // setting keeps three RGB channels.
  if (options.color == JpegColor::Grey) components = 1, space = JCS_GRAYSCALE;
  if (options.color == JpegColor::Cmyk || options.color == JpegColor::Ycck) {
    components = 4, space = JCS_CMYK;
  }
  std::vector<JSAMPLE> samples(static_cast<std::size_t>(width) * height * components);
  std::size_t i = 0;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = picture.Row(y);
    for (int x = 0; x < width; ++x) {
      const int b = row[3 * x], g = row[3 * x + 1], r = row[3 * x + 2];
      if (components == 1) {
        // Luma from integer weights 299, 587 and 114 (per thousand), rounded to nearest. For
        // example, pure white gives (255000 + 500) / 1000 = 255.
        samples[i++] = static_cast<JSAMPLE>((299 * r + 587 * g + 114 * b + 500) / 1000);
      } else if (components == 3) {
        samples[i++] = static_cast<JSAMPLE>(r);
        samples[i++] = static_cast<JSAMPLE>(g);
        samples[i++] = static_cast<JSAMPLE>(b);
      } else {
        // Inverted CMYK: a channel is its colour's share of the brightest one.
        const int k = std::max({r, g, b});
        // K is the brightest channel, and each colour channel is scaled against it. For example,
        // r=200, g=100, b=0 gives k=200 and shares 255, 128 and 0. Black (k=0) gives 255 for every
        // colour channel.
        auto share = [k](int v) { return k == 0 ? 255 : (v * 255 + k / 2) / k; };
        samples[i++] = static_cast<JSAMPLE>(share(r));
        samples[i++] = static_cast<JSAMPLE>(share(g));
        samples[i++] = static_cast<JSAMPLE>(share(b));
        samples[i++] = static_cast<JSAMPLE>(k);
      }
    }
  }
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  const bool ok =
      CompressJpeg(samples, width, height, components, space, options, exif, &buffer, &size);
  std::string out;
  // The buffer is freed whether compression succeeded or not, and the function throws only
  // afterwards.
  if (ok && buffer != nullptr) out.assign(reinterpret_cast<const char*>(buffer), size);
  std::free(buffer);
  if (!ok) throw std::runtime_error("libjpeg could not write the picture");
  return out;
}

namespace {

// Byte-order-aware 16- and 32-bit appenders for the TIFF structure inside Exif blocks.
void AppendExif16(std::string& out, std::uint32_t v, bool bigEndian) {
  if (bigEndian) {
    out.push_back(static_cast<char>((v >> 8) & 255));
    out.push_back(static_cast<char>(v & 255));
  } else {
    AppendUint16(out, v);
  }
}

void AppendExif32(std::string& out, std::uint32_t v, bool bigEndian) {
  if (bigEndian) {
    AppendBigEndian32(out, v);
  } else {
    AppendUint32(out, v);
  }
}

}  // namespace

// Writes the "Exif" prefix and two zero bytes, the byte-order mark, 42, an IFD0 offset of 8, the
// entry count, 12-byte entries and the next-IFD offset. Offsets count from the byte-order mark.
// Each entry's 4-byte field holds field.value as given, and no value data is appended after the
// IFD.
std::string MakeExifBlock(const std::vector<ExifField>& ifd0, bool bigEndian,
                          std::uint32_t nextIfd) {
  std::string out("Exif\0\0", 6);
  out += bigEndian ? "MM" : "II";
  AppendExif16(out, 42, bigEndian);
  AppendExif32(out, 8, bigEndian);
  AppendExif16(out, static_cast<std::uint32_t>(ifd0.size()), bigEndian);
  for (const ExifField& field : ifd0) {
    AppendExif16(out, field.tag, bigEndian);
    AppendExif16(out, field.type, bigEndian);
    AppendExif32(out, field.count, bigEndian);
    // A single SHORT sits in the first two bytes of the 4-byte field, followed by zero padding.
    // This keeps it correct in both byte orders.
    if (field.type == kExifShort && field.count == 1) {
      AppendExif16(out, field.value, bigEndian);
      AppendExif16(out, 0, bigEndian);
    } else {
      AppendExif32(out, field.value, bigEndian);
    }
  }
  AppendExif32(out, nextIfd, bigEndian);
  return out;
}

std::string MakeExifOrientationBlock(int orientation, bool bigEndian) {
  return MakeExifBlock(
      {{kExifOrientationTag, kExifShort, 1, static_cast<std::uint32_t>(orientation)}}, bigEndian);
}

// Builds the stored picture so that, once the Exif orientation is applied, each quadrant of the
// shown picture has its own colour from kQuadrantColors (top-left, top-right, bottom-left,
// bottom-right). Out-of-range values are treated as 1.
Bitmap MakeStoredQuadrants(int shownWidth, int shownHeight, int orientation) {
  // TIFF 6.0, Orientation: the shown side of stored row 0 and of stored
  // column 0 for each value.
  enum Side { Top, Bottom, Left, Right };
  struct Layout {
    Side row0, column0;
  };
  static constexpr Layout kLayouts[9] = {
      {Top, Left},                                     // (0 is no value: as 1)
      {Top, Left},     {Top, Right},    {Bottom, Right}, {Bottom, Left},
      {Left, Top},     {Right, Top},    {Right, Bottom}, {Left, Bottom}};
  const Layout layout = kLayouts[orientation >= 1 && orientation <= 8 ? orientation : 0];
  // Values 5 to 8 swap axes, so the stored width becomes the shown height.
  const bool sideways = layout.row0 == Left || layout.row0 == Right;
  const int width = sideways ? shownHeight : shownWidth;
  const int height = sideways ? shownWidth : shownHeight;
  Bitmap stored;
  if (!stored.Resize(width, height)) throw std::runtime_error("no memory for the picture");
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Where the centre of stored pixel (x, y) is shown, as fractions of
      // the shown width and height.
      const double across = (x + 0.5) / width;  // along stored row 0
      const double down = (y + 0.5) / height;   // along stored column 0
      double shownX, shownY;
      if (sideways) {
        // With orientation 6, stored row 0 is the shown right side and stored column 0 is the
        // shown top. Stored pixel (0, 0) lands at shownX near 1 and shownY near 0, which is
        // quadrant 1, the top-right.
        shownX = layout.row0 == Left ? down : 1 - down;
        shownY = layout.column0 == Top ? across : 1 - across;
      } else {
        shownY = layout.row0 == Top ? down : 1 - down;
        shownX = layout.column0 == Left ? across : 1 - across;
      }
      // The quadrant index is 0 for top-left, 1 for top-right, 2 for bottom-left and 3 for
      // bottom-right. Because pixel centres are used, an even dimension splits exactly in half.
      const int quadrant = (shownY >= 0.5 ? 2 : 0) + (shownX >= 0.5 ? 1 : 0);
      stored.SetPixelColor(x, y, kQuadrantColors[quadrant]);
    }
  }
  return stored;
}

}  // namespace zelvora::test
