/*
 * Builds real encoded test files: it renders a Bitmap as PAM and pipes it through shell tools,
 * writes ICC profiles with Little CMS and DNG files with libtiff, and edits the AV1 sequence
 * headers inside an AVIF. RunTool is the shared path for tool calls. It writes the input into the
 * TempDir, puts quoted paths into the command line, runs it and reads the output back.
 * MarkAvifAlphaLimitedRange has dav1d parse each candidate header, so it needs no bit layout of
 * its own.
 */
#include "support/FormatTools.h"

#include <dav1d/dav1d.h>
#include <lcms2.h>
#include <tiffio.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

namespace zelvora::test {
namespace {

// The search resumes after the inserted text, so a replacement that contains `what` is not
// rewritten again: "{in} x" with "{in}" → "'/t/a'" gives "'/t/a' x".
std::string Replace(std::string text, const std::string& what, const std::string& with) {
  for (std::size_t at = text.find(what); at != std::string::npos;
       at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
  return text;
}

// The sequence header OBU starting at `at` (type 1, with its size), or
// nothing.
std::optional<std::string_view> SequenceHeaderAt(std::string_view bytes, std::size_t at) {
  // The first byte must be exactly the OBU header of a sequence header that carries a size field;
  // any other byte at `at` gives nothing.
  if (static_cast<unsigned char>(bytes[at]) != 0x0A || at + 2 > bytes.size()) return std::nullopt;
  const unsigned size = static_cast<unsigned char>(bytes[at + 1]);
  // A header of 0x0A 0x0C covers 14 bytes: two of OBU header and size, twelve of payload. A header
  // that runs past the end gives nothing.
  if (size >= 0x80 || at + 2 + size > bytes.size()) return std::nullopt;  // one-byte sizes will do
  return bytes.substr(at, 2 + size);
}

bool ParseSequenceHeader(std::string_view obu, Dav1dSequenceHeader& header) {
  header = {};
  return dav1d_parse_sequence_header(&header, reinterpret_cast<const std::uint8_t*>(obu.data()),
                                     obu.size()) == 0;
}

}  // namespace

// Every byte offset is tried as a header start, so headers are found without walking the box
// structure, and dav1d rejects false matches. Only monochrome headers with full range qualify, so
// a header already marked is skipped and a second call returns false.
bool MarkAvifAlphaLimitedRange(std::string& avif) {
  bool marked = false;
  for (std::size_t at = 0; at < avif.size(); ++at) {
    const std::optional<std::string_view> obu = SequenceHeaderAt(avif, at);
    Dav1dSequenceHeader before;
    if (!obu || !ParseSequenceHeader(*obu, before) || before.layout != DAV1D_PIXEL_LAYOUT_I400 ||
        before.color_range == 0)
      continue;
    // The one bit whose flip turns the range to limited and nothing else.
    for (std::size_t bit = 16; bit < obu->size() * 8; ++bit) {
      // Bits start at 16 to leave the OBU header and size alone. Each bit is flipped in place and
      // the header is parsed again. The flip is kept only if dav1d then reads limited range and
      // every other field matches the original, compared with color_range set back. Otherwise the
      // second XOR restores the byte. At most one bit per header is kept.
      char& byte = avif[at + bit / 8];
      byte = static_cast<char>(byte ^ (0x80 >> (bit % 8)));
      Dav1dSequenceHeader after;
      if (ParseSequenceHeader(std::string_view(avif).substr(at, obu->size()), after) &&
          after.color_range == 0) {
        after.color_range = before.color_range;
        if (std::memcmp(&after, &before, sizeof after) == 0) {
          marked = true;
          break;
        }
      }
      byte = static_cast<char>(byte ^ (0x80 >> (bit % 8)));
    }
  }
  return marked;
}

std::string MakePam(const Bitmap& picture, const std::vector<std::uint8_t>& alpha) {
  // An empty alpha vector selects RGB; otherwise alpha must hold Width()*Height() bytes, indexed
  // row by row below.
  const bool withAlpha = !alpha.empty();
  // For a 2×1 picture without alpha the header lines read P7, WIDTH 2, HEIGHT 1, DEPTH 3, MAXVAL
  // 255, TUPLTYPE RGB, ENDHDR; one byte per sample follows.
  std::string pam = "P7\nWIDTH " + std::to_string(picture.Width()) + "\nHEIGHT " +
                    std::to_string(picture.Height()) + "\nDEPTH " + (withAlpha ? "4" : "3") +
                    "\nMAXVAL 255\nTUPLTYPE " + (withAlpha ? "RGB_ALPHA" : "RGB") + "\nENDHDR\n";
  for (int y = 0; y < picture.Height(); ++y) {
    for (int x = 0; x < picture.Width(); ++x) {
      const TColor c = picture.PixelColor(x, y);
      pam += static_cast<char>(RedOf(c));
      pam += static_cast<char>(GreenOf(c));
      pam += static_cast<char>(BlueOf(c));
      if (withAlpha) pam += static_cast<char>(alpha[static_cast<std::size_t>(y) * picture.Width() + x]);
    }
  }
  return pam;
}

std::optional<std::string> RunTool(const TempDir& dir, const std::string& commandLine,
                                   const std::string& inName, const std::string& input,
                                   const std::string& outName) {
  const std::string in = dir.Write(inName, input);
  const std::string out = dir.File(outName);
  // Removing an earlier output keeps a file left by a previous call from being read back when the
  // tool writes nothing.
  std::remove(out.c_str());
  // Single quotes keep spaces in the temporary paths intact for the shell; the tool's own output
  // and errors are discarded.
  const std::string command =
      Replace(Replace(commandLine, "{in}", "'" + in + "'"), "{out}", "'" + out + "'") +
      " >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return std::nullopt;
  std::string bytes = ReadFileBytes(out);
  if (bytes.empty()) return std::nullopt;
  return bytes;
}

std::string PngOf(const TempDir& dir, const Bitmap& picture,
                  const std::vector<std::uint8_t>& alpha) {
  // PNG32 keeps the alpha channel; PNG24 writes plain RGB.
  return RunTool(dir, alpha.empty() ? "convert {in} PNG24:{out}" : "convert {in} PNG32:{out}",
                 "source.pam", MakePam(picture, alpha), "source.png")
      .value_or("");
}

std::string MakeIccProfile(bool displayP3) {
  const cmsCIExyY white = {0.3127, 0.3290, 1};  // D65
  const cmsCIExyYTRIPLE p3 = {{0.680, 0.320, 1}, {0.265, 0.690, 1}, {0.150, 0.060, 1}};
  // The sRGB curve in the parameter order of Little CMS's type 4 curve: gamma, a, b, c, then the
  // breakpoint d.
  const double srgbCurve[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
  cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, srgbCurve);
  // One curve object serves all three channels and is freed once; it is built even for sRGB, where
  // it goes unused.
  cmsToneCurve* curves[3] = {curve, curve, curve};
  cmsHPROFILE profile =
      displayP3 ? cmsCreateRGBProfile(&white, &p3, curves) : cmsCreate_sRGBProfile();
  cmsUInt32Number size = 0;
  // The first call, with no buffer, only reports the size needed; the second fills a buffer of
  // that size.
  cmsSaveProfileToMem(profile, nullptr, &size);
  std::string bytes(size, '\0');
  cmsSaveProfileToMem(profile, bytes.data(), &size);
  cmsCloseProfile(profile);
  cmsFreeToneCurve(curve);
  return bytes;
}

std::string MakeDng(const Bitmap& preview, int orientation) {
  TempDir dir;
  const std::string path = dir.File("made.dng");
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  if (tiff == nullptr) return {};
  static const std::uint8_t kDngVersion[4] = {1, 4, 0, 0};
  const std::uint32_t width = static_cast<std::uint32_t>(preview.Width());
  const std::uint32_t height = static_cast<std::uint32_t>(preview.Height());

  // IFD0: the preview, a JPEG in one strip, as DNG writers put it. With its
  // tables in the strip, the strip is a JPEG file of its own.
  TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_REDUCEDIMAGE);
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
  // With no chroma subsampling and JPEGCOLORMODE_RGB, libtiff takes RGB scanlines and does the
  // YCbCr conversion itself.
  TIFFSetField(tiff, TIFFTAG_YCBCRSUBSAMPLING, 1, 1);
  TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
  TIFFSetField(tiff, TIFFTAG_JPEGTABLESMODE, 0);
  TIFFSetField(tiff, TIFFTAG_JPEGQUALITY, 95);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, height);
  TIFFSetField(tiff, TIFFTAG_ORIENTATION, orientation);
  TIFFSetField(tiff, TIFFTAG_MAKE, "Zelvora");
  TIFFSetField(tiff, TIFFTAG_MODEL, "Test Camera");
  TIFFSetField(tiff, TIFFTAG_DNGVERSION, kDngVersion);
  TIFFSetField(tiff, TIFFTAG_UNIQUECAMERAMODEL, "Zelvora Test Camera");
  toff_t subIfd = 0;
  // Declaring one SubIFD makes libtiff write the next directory as that SubIFD and fill in its
  // offset; the zero only reserves the slot.
  TIFFSetField(tiff, TIFFTAG_SUBIFD, 1, &subIfd);
  std::vector<std::uint8_t> row(width * 3);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const TColor c = preview.PixelColor(static_cast<int>(x), static_cast<int>(y));
      row[3 * x] = static_cast<std::uint8_t>(RedOf(c));
      row[3 * x + 1] = static_cast<std::uint8_t>(GreenOf(c));
      row[3 * x + 2] = static_cast<std::uint8_t>(BlueOf(c));
    }
    TIFFWriteScanline(tiff, row.data(), y, 0);
  }
  // Finishing IFD0 here lets the fields that follow start the SubIFD.
  TIFFWriteDirectory(tiff);

  // The SubIFD: a 16-bit raw picture behind a red/green/blue filter mosaic.
  const std::uint32_t rawWidth = width * 2, rawHeight = height * 2;
  // This is a 2×2 filter cell with one red, two green and one blue site. The raw picture is twice
  // the preview's size each way, so a 4×3 preview gives an 8×6 mosaic of constant samples.
  static const std::uint16_t kRepeat[2] = {2, 2};
  static const std::uint8_t kPattern[4] = {0, 1, 1, 2};
  TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, 0);
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, rawWidth);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, rawHeight);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 16);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, 32803);  // CFA
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, rawHeight);
  TIFFSetField(tiff, TIFFTAG_CFAREPEATPATTERNDIM, kRepeat);
  TIFFSetField(tiff, TIFFTAG_CFAPATTERN, 4, kPattern);
  std::vector<std::uint16_t> rawRow(rawWidth, 1000);
  for (std::uint32_t y = 0; y < rawHeight; ++y) TIFFWriteScanline(tiff, rawRow.data(), y, 0);
  TIFFWriteDirectory(tiff);
  TIFFClose(tiff);
  return ReadFileBytes(path);
}

}  // namespace zelvora::test
