// Writes a small seed corpus for every fuzz target into OUT/<target>/:
// pictures from the test picture writers, the other inputs from the
// program's own writers and a few texts made by hand.
//   make_seeds OUT
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gallery/GallerySet.h"
#include "gallery/ImageGalleryList.h"
#include "gallery/ListFiles.h"
#include "metadata/PngText.h"
#include "generation/FolderState.h"
#include "settings/UsefulRegistry.h"
#include "support/FormatTools.h"
#include "support/MetadataFiles.h"
#include "support/PictureWriters.h"
#include "support/TestSupport.h"
#include "util/FileUtils.h"

using namespace zelvora;
namespace fs = std::filesystem;

namespace {

// This is the output root. main sets it before any Seed call.
fs::path gOut;

// Writes bytes to gOut/target/name, then fans copies out to other targets. HEIF files, place_heif
// files and .mp4/.mov video probes also go to iso_boxes, and every place_ file also goes to
// copy_exif, each under the name target-name. Those targets match neither rule, so the recursion
// stops after one level. For example, Seed("place_heif", "made.heic", …) writes three files.
void Seed(const std::string& target, const std::string& name, const std::string& bytes) {
  const fs::path folder = gOut / target;
  fs::create_directories(folder);
  std::ofstream(folder / name, std::ios::binary) << bytes;
  // The box reader gets every file in boxes that the other targets get.
  const std::string ext = fs::path(name).extension().string();
  const bool boxes = target == "decode_heif" || target == "place_heif" ||
                     (target == "probe_video" && (ext == ".mp4" || ext == ".mov"));
  if (boxes && target != "iso_boxes") Seed("iso_boxes", target + "-" + name, bytes);
  // So does the copy of their metadata every file the location editor gets.
  if (target.starts_with("place_")) Seed("copy_exif", target + "-" + name, bytes);
}

// These pictures are made in this process by the test writers, so they need no outside tool.
void PictureSeeds() {
  const Bitmap photo = test::MakePhotoLikePicture(24, 16);
  const Bitmap pattern = test::MakeTestPattern(13, 7, 16);
  Seed("decode_jpeg", "baseline.jpg", test::MakeJpeg(photo));
  Seed("decode_jpeg", "progressive.jpg", test::MakeJpeg(photo, {80, true}));
  Seed("decode_jpeg", "grey.jpg", test::MakeJpeg(photo, {80, false, test::JpegColor::Grey}));
  Seed("decode_jpeg", "cmyk.jpg", test::MakeJpeg(photo, {80, false, test::JpegColor::Cmyk}));
  Seed("decode_jpeg", "restarts.jpg",
       test::MakeJpeg(photo, {70, false, test::JpegColor::Ycck, 1}));

  // Each bit depth gets its own BMP. The 1-bit file gets the pattern made with 2 instead of 16.
  for (int bits : {1, 4, 8, 16, 24, 32}) {
    test::BmpOptions options;
    options.bitsPerPixel = bits;
    Seed("decode_bitmaps", "bits" + std::to_string(bits) + ".bmp",
         test::MakeBmp(test::MakeTestPattern(13, 7, bits == 1 ? 2 : 16), options));
  }
  for (int bits : {4, 8}) {
    test::BmpOptions options;
    options.bitsPerPixel = bits;
    options.rle = true;
    Seed("decode_bitmaps", "rle" + std::to_string(bits) + ".bmp", test::MakeBmp(pattern, options));
  }
  test::BmpOptions core;
  core.header = test::BmpHeader::Core;
  core.bitsPerPixel = 8;
  Seed("decode_bitmaps", "core.bmp", test::MakeBmp(pattern, core));
  test::BmpOptions fields;
  fields.bitsPerPixel = 16;
  fields.bitFields = true;
  fields.header = test::BmpHeader::V5;
  Seed("decode_bitmaps", "bitfields.bmp", test::MakeBmp(pattern, fields));
  // The icon holds two images. The second carries a transparency vector of 8 * 8 entries with one
  // pixel marked.
  test::IcoImage icon{test::MakeTestPattern(16, 16, 16), {}, 8};
  test::IcoImage alpha{test::MakeTestPattern(8, 8, 16), std::vector<bool>(64, false), 32};
  alpha.transparent[9] = true;
  Seed("decode_bitmaps", "icon.ico", test::MakeIco({icon, alpha}));
  Seed("decode_bitmaps", "plain.gif", test::MakeGif(test::GifFromBitmap(pattern)));
  Seed("decode_bitmaps", "interlaced.gif", test::MakeGif(test::GifFromBitmap(pattern, true)));
}

// Today's kinds, made by their own tools where these are installed.
void ModernPictureSeeds() {
  const test::TempDir dir;
  const Bitmap quadrants = test::MakeStoredQuadrants(24, 16, 1);
  // The alpha plane has one byte per pixel. Every third value is set to its index cut to a byte:
  // 0, 3, …, 255, then 258 wraps to 2.
  std::vector<std::uint8_t> alpha(24 * 16, 255);
  for (std::size_t i = 0; i < alpha.size(); i += 3) alpha[i] = static_cast<std::uint8_t>(i);
  const std::string pam = test::MakePam(quadrants);
  const std::string pamAlpha = test::MakePam(quadrants, alpha);
  struct TSeed {
    const char* Target;
    const char* Name;
    // {in} and {out} stand for the input and output files given to RunTool. Intermediate files
    // such as x.png land in the temporary folder because the command starts with cd into it.
    const char* CommandLine;  // from a PNG, or a PAM for ImageMagick
    bool WithAlpha;
  };
  const TSeed seeds[] = {
      {"decode_png", "plain.png", "convert {in} PNG24:{out}", false},
      {"decode_png", "alpha.png", "convert {in} PNG32:{out}", true},
      {"decode_png", "interlaced16.png", "convert {in} -depth 16 -interlace PNG {out}", true},
      {"decode_png", "palette.png", "convert {in} PNG8:{out}", false},
      {"decode_tiff", "lzw.tif", "convert {in} -compress lzw {out}", false},
      {"decode_tiff", "tiled16.tif", "convert {in} -depth 16 -define tiff:tile-geometry=16x16 {out}",
       true},
      {"decode_tiff", "jpeg.tif", "convert {in} -compress jpeg {out}", false},
      {"decode_webp", "lossy.webp", "convert {in} PNG32:x.png && cwebp -quiet x.png -o {out}", true},
      {"decode_webp", "lossless.webp",
       "convert {in} PNG32:x.png && cwebp -quiet -lossless x.png -o {out}", true},
      {"decode_heif", "plain.heic", "convert {in} PNG24:x.png && heif-enc -q 50 x.png -o {out}",
       false},
      {"decode_heif", "alpha.avif", "convert {in} PNG32:x.png && avifenc -s 10 x.png {out}", true},
      {"decode_heif", "turned.avif",
       "convert {in} PNG24:x.png && avifenc -s 10 --irot 1 x.png {out}", false},
  };
  for (const TSeed& seed : seeds) {
    const std::string command = std::string("cd '") + dir.Path().string() + "' && " +
                                seed.CommandLine;
    // A missing tool costs only that seed: a message is printed and the loop goes on.
    if (auto bytes = test::RunTool(dir, command, "in.pam", seed.WithAlpha ? pamAlpha : pam,
                                   seed.Name))
      Seed(seed.Target, seed.Name, *bytes);
    else
      std::fprintf(stderr, "make_seeds: no %s (is its tool installed?)\n", seed.Name);
  }
  Seed("decode_raw", "preview.dng", test::MakeDng(quadrants));
  Seed("decode_raw", "turned.dng", test::MakeDng(quadrants, 6));
  Seed("color_profile", "p3.icc", test::MakeIccProfile(true));
  Seed("color_profile", "srgb.icc", test::MakeIccProfile(false));
}

// Small clips of every container a phone or camera writes, by the ffmpeg tool.
void VideoSeeds() {
  const test::TempDir dir;
  const char* const seeds[][2] = {
      {"h264.mp4", "-c:v libx264 -c:a aac -movflags +faststart"},
      {"hevc.mov", "-c:v libx265 -x265-params log-level=error -c:a aac"},
      {"vp9.webm", "-c:v libvpx-vp9 -deadline realtime -c:a libopus"},
      {"mjpeg.avi", "-c:v mjpeg -c:a pcm_s16le"},
      {"mpeg4.mkv", "-c:v mpeg4 -c:a mp2"},
  };
  // Places as phones and cameras tag them, for the copy without them.
  const char* const placed[][2] = {
      {"place.mov", "-c:v libx264 -c:a aac -movflags use_metadata_tags -metadata "
                    "com.apple.quicktime.location.ISO6709=+59.9+010.7/ -metadata location=+59.9+010.7/ "
                    "-metadata com.apple.quicktime.make=Apple"},
      {"place.mp4", "-c:v libx264 -c:a aac -metadata location=+59.9+010.7/"},
      {"place.webm", "-c:v libvpx-vp9 -deadline realtime -c:a libopus -metadata LOCATION=+59.9+010.7/ "
                     "-metadata RECORDING_LOCATION=Oslo"},
  };
  // Makes a 1.5 s clip with ffmpeg from a 64 x 48 test picture at 10 frames a second and a sine
  // tone at 8000 Hz, encoded as codecs asks. It returns an empty string when ffmpeg fails.
  const auto clip = [&](const char* name, const char* codecs) {
    const std::string out = dir.File(name);
    const std::string command =
        std::string("ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
                    "testsrc2=s=64x48:r=10:d=1.5 -f lavfi -i sine=d=1.5:sample_rate=8000 ") +
        codecs + " " + test::ShellQuote(out);
    if (test::RunCommand(command).status == 0) return test::ReadFileBytes(out);
    std::fprintf(stderr, "make_seeds: no %s (is ffmpeg installed?)\n", name);
    return std::string();
  };
  // The copy's first byte picks its kind (.mp4, .mov, .webm, .mkv): the
  // clip's own.
  const auto copySeed = [](const std::string& name, const std::string& bytes) {
    // For example, hevc.mov gets a leading byte of 1, while .mp4, and any other extension, gets 0.
    // Empty clips are not seeded.
    const std::string ext = fs::path(name).extension().string();
    const char kind = ext == ".mov" ? 1 : ext == ".webm" ? 2 : ext == ".mkv" ? 3 : 0;
    if (!bytes.empty()) Seed("video_copy", name, kind + bytes);
  };
  // Plain clips seed both the video probe and the copy. Through Seed, the .mp4 and .mov ones also
  // reach iso_boxes.
  for (const auto& [name, codecs] : seeds) {
    const std::string bytes = clip(name, codecs);
    if (!bytes.empty()) Seed("probe_video", name, bytes);
    copySeed(name, bytes);
  }
  // Clips tagged with places go only to video_copy.
  for (const auto& [name, codecs] : placed) copySeed(name, clip(name, codecs));
}

// Files that tell where they were taken, for the location editor: small
// ones made here, and pictures tagged by exiftool where it is installed.
void PlaceSeeds() {
  // This TIFF block serves as the EXIF of the JPEG, PNG, WebP and HEIF files below, and on its own
  // as the TIFF seed.
  const std::string exif = test::MakeTiff(
      {{0x010F, 2, std::string("CASIO\0", 6)}},
      {{1, 2, std::string("N\0", 2)}, {2, 5, std::string(24, '\1')}, {6, 5, std::string(8, '\2')}},
      false, {{0x927C, 7, std::string("QVC\0\0\0\1\0\x06\x30\x02\0\4\0\0\0Oslo\0\0\0\0", 24)}});
  const std::string xmp =
      "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
      "<rdf:Description xmlns:photoshop='http://ns.adobe.com/photoshop/1.0/' photoshop:State='V'>"
      "<photoshop:City>Oslo</photoshop:City></rdf:Description></rdf:RDF></x:xmpmeta>";
  const std::string iptc("\x1C\x02\x5A\x00\x04Oslo", 9);
  Seed("place_jpeg", "made.jpg", test::MetadataFile::Jpeg(exif, xmp, iptc));
  Seed("place_png", "made.png", test::MetadataFile::Png(exif, xmp));
  // Text chunks as ImageMagick writes them: an EXIF tag of its own, and
  // XMP as a compressed hex profile.
  std::string profile = "\nxmp\n" + std::to_string(xmp.size()) + "\n";
  for (const char c : xmp) {
    static const char kHex[] = "0123456789abcdef";
    // The cast to unsigned char keeps the high nibble of bytes above 0x7F from turning negative. c
    // & 15 gives the low nibble for either sign. For example, '<' (0x3C) becomes "3c".
    profile += {kHex[static_cast<unsigned char>(c) >> 4], kHex[c & 15]};
  }
  // The explicit length of 32 covers the NUL between keyword and text: 16 characters of keyword,
  // the NUL, and 15 of text.
  const std::string latitude("exif:GPSLatitude\0" "59/1, 54/1, 0/1", 32);
  const std::string rawXmp = PngTextData("zTXt", std::string("Raw profile type xmp\0\0", 22), profile + "\n");
  Seed("place_png", "text.png",
       test::MetadataFile::Png("", "",
                               test::MetadataFile::PngChunk("tEXt", latitude) +
                                   test::MetadataFile::PngChunk("zTXt", rawXmp)));
  // The text editor's input: the kind of chunk (tEXt, zTXt, iTXt), then its data.
  Seed("png_text", "latitude.tEXt", '\0' + latitude);
  Seed("png_text", "raw-xmp.zTXt", '\1' + rawXmp);
  Seed("png_text", "xmp.iTXt", '\2' + PngTextData("iTXt", std::string("XML:com.adobe.xmp\0\1\0\0\0", 22), xmp));
  Seed("place_webp", "made.webp", test::MetadataFile::Webp(exif, xmp));
  Seed("place_heif", "made.heic", test::MetadataFile::Heif(exif, xmp, "heic"));
  Seed("place_heif", "idat.avif", test::MetadataFile::Heif(exif, xmp, "avif", true));
  Seed("place_tiff", "made.tif", exif);

  // The files are tagged by outside tools, each recipe run in this temporary folder.
  const test::TempDir dir;
  const std::string pam = test::MakePam(test::MakeStoredQuadrants(24, 16, 1));
  const std::string tag =
      " && exiftool -q -overwrite_original -GPSLatitude=59.9 -GPSLatitudeRef=N -GPSLongitude=10.7 "
      "-GPSLongitudeRef=E -XMP-photoshop:City=Oslo -IPTC:City=Oslo -XMP-iptcExt:LocationShownCity=Bergen {out}";
  // Each recipe is "name|command". The command makes {out} from the PAM, and tag, appended to it,
  // writes the places into that file.
  const std::pair<const char*, std::string> tagged[] = {
      {"place_jpeg", "tagged.jpg|convert {in} {out}"},
      {"place_png", "tagged.png|convert {in} PNG24:{out}"},
      {"place_png", "magick.png|convert {in} x.jpg && exiftool -q -overwrite_original -GPSLatitude=9.9 "
                    "-GPSLatitudeRef=S -XMP-photoshop:City=Oslo x.jpg && convert x.jpg PNG24:{out}"},
      {"place_webp", "tagged.webp|convert {in} PNG24:x.png && cwebp -quiet x.png -o {out}"},
      {"place_heif", "tagged.heic|convert {in} PNG24:x.png && heif-enc -q 50 x.png -o {out}"},
      {"place_heif", "tagged.avif|convert {in} PNG24:x.png && avifenc -s 10 x.png {out}"},
      {"place_tiff", "tagged.tif|convert {in} {out}"},
  };
  for (const auto& [target, recipe] : tagged) {
    const std::string name = recipe.substr(0, recipe.find('|'));
    const std::string command =
        std::string("cd '") + dir.Path().string() + "' && " + recipe.substr(recipe.find('|') + 1) + tag;
    if (auto bytes = test::RunTool(dir, command, "in.pam", pam, name.c_str()))
      Seed(target, name, *bytes);
    else
      std::fprintf(stderr, "make_seeds: no %s (is its tool installed?)\n", name.c_str());
  }
}

void TextSeeds() {
  TGallerySet options;
  std::string text;
  options.SaveToText(text);
  Seed("options_file", "defaults.gof", text);
  options.CustomPageHeader = "Line one\r\nline%two";
  options.Thumb_URLPath = "th umbs/";
  options.KeepLocationOfImages = true;
  options.SaveToText(text);
  Seed("options_file", "changed.gof", text);

  // The list needs files that exist, so they are made here, one byte each. main removes the folder
  // at the end.
  const fs::path pictures = gOut / "pictures";
  fs::create_directories(pictures);
  TImageGalleryList list;
  for (const char* name : {"a.jpg", "b.bmp", "c d.gif"}) {
    const std::string path = (pictures / name).string();
    std::ofstream(path) << "x";
    list.AddFile(path);
  }
  list.InsertSeparator(1);
  list.Items(0)->Comment = "two\r\nlines \"quoted\"";
  // The leading byte picks the list form: 0 for the Igl text, 1 for raw text.
  Seed("list_file", "list.igl", std::string(1, '\0') + SaveToText(list, TListForm::Igl, DefaultGeneratorText()));
  Seed("list_file", "list.txt", "\x01" + SaveToText(list, TListForm::RawText, ""));

  Seed("language_file", "small.txt",
       "Zelvora language file\r\n\r\n1001=<<  &Back%20\r\n1002 h=A hint%0Awith a break\r\n"
       "6003=Free space%0Aand continue\r\n1121=------ new page ------\r\n");

  // The store is written to a real file. It is destroyed at the end of the block, before the file
  // is read back, and the file is then deleted.
  const std::string settings = (gOut / "settings.json").string();
  {
    TUsefulRegistry store(settings);
    store.WriteString("Software\\Brennvik Software\\Zelvora", "CurrVersion", "1.26 beta");
    store.WriteInteger("Software\\Brennvik Software\\Zelvora\\Options", "Thumb_ShadowValue", 128);
    store.WriteList("Software\\Brennvik Software\\Zelvora\\History", "OutputFolderList",
                    {"/home/u/out", "/tmp/g"});
  }
  Seed("settings_store", "settings.json", ReadTextFile(settings).value_or(""));
  fs::remove(settings);

  Seed("page_links", "page.html",
       "<HTML><BODY BACKGROUND=\"thumbnails/bg.jpg\"><!-- x --><a href='image1.html?a&amp;b'>"
       "<img src=thumbnails/a.jpg width=\"84\" height=63 srcset=\"a.jpg 1x, b.jpg 2x\"></a>"
       "<script src=\"s.js\">'<img src=x>'</script><a href=\"../x/%41.jpg\">\xC3\xBC</a>"
       "</BODY></HTML>\r\n");
  Seed("html_url", "drives.txt", "C:\\Gallery\\Out\nC:\\Photos\\Trip\\a b#1.jpg");
  Seed("html_url", "posix.txt", "/home/u/out\n/home/u/pics/12:30 & co?.jpg");
  Seed("html_url", "share.txt", "C:\\Out\n//server/share/x/%41.bmp");
  Seed("dav_listing", "multistatus.xml",
       "<?xml version=\"1.0\"?><D:multistatus xmlns:D=\"DAV:\"><D:response><D:href>/dav/a%20b/"
       "</D:href><D:propstat><D:prop><D:resourcetype><D:collection/></D:resourcetype></D:prop>"
       "</D:propstat></D:response><D:response><D:href>https://h/dav/a%20b/R&amp;D.jpg</D:href>"
       "<D:propstat><D:prop><D:resourcetype/><D:getcontentlength>300000</D:getcontentlength>"
       "</D:prop></D:propstat></D:response></D:multistatus>");
  Seed("s3_listing", "page.xml",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ListBucketResult xmlns=\"http://s3.amazonaws.com/"
       "doc/2006-03-01/\"><Name>b</Name><Prefix>my photos/</Prefix><KeyCount>2</KeyCount>"
       "<IsTruncated>true</IsTruncated><Contents><Key>my photos/R&amp;D.jpg</Key><Size>300000</Size>"
       "</Contents><Contents><Key>my photos/\xC3\xBC/</Key><Size>0</Size></Contents>"
       "<NextContinuationToken>1/abc==</NextContinuationToken></ListBucketResult>");
  Seed("s3_listing", "error.xml",
       "<Error><Code>AuthorizationHeaderMalformed</Code><Message>wrong region</Message>"
       "<Region>eu-central-1</Region></Error>");
  // SFTP answers: a length, a type, an id and the fields of the type.
  const std::string sftpVersion("\0\0\0\x05\x02\0\0\0\x03", 9);
  const std::string sftpHandle("\0\0\0\x0d\x66\0\0\0\x07\0\0\0\x04h001", 17);
  const std::string sftpStatus(
      "\0\0\0\x1a\x65\0\0\0\x08\0\0\0\x04\0\0\0\x07" "Failure" "\0\0\0\x02" "en", 30);
  Seed("sftp_answer", "upload.bin", sftpVersion + sftpHandle + sftpStatus);
  Seed("album_words", "album.txt", "Summer in Crete\r\nSea and stones.\r\ncover: IMG_0001.jpg\r\n");
  Seed("album_words", "exif-date.txt", "2024:08:12 15:30:12\n+02:00");
  Seed("album_words", "phone-name.txt", "PXL_20240812_153012345.MP.jpg");
  Seed("album_words", "whatsapp-name.txt", "WhatsApp Image 2024-08-12 at 15.30.12.jpeg");
  Seed("name_mask", "counter.txt", "img-%4c\n/home/u/pics/Beach.JPG");
  Seed("name_mask", "fields.txt", "%f-%n_%e %d %t %%%3%\nC:\\Photos\\Trip\\sea.gif");
  Seed("name_mask", "scheme.txt", "http://host/show?n=%c\n/p/javascript:x.jpg");
  // Sizes (source 200 x 40 to 77 x 17, and 9 x 3 up to 300 x 50), then pixels.
  Seed("resample_lanczos", "down.bin", std::string("\xC7\x00\x27\x4C\x00\x10\x10\xA0\xF0\xFF\x00\x7F\x33", 13));
  Seed("resample_lanczos", "up.bin", std::string("\x08\x00\x02\x2B\x01\x31\x00\xFF\x80", 9));
  Seed("folder_state", "state.bin", EncodeFolderState(test::SampleFolderState()));
}

}  // namespace

// Exits with 2 on a wrong argument count and with 1 when a seed function throws. The groups run in
// a fixed order, each writing into OUT.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds OUT\n");
    return 2;
  }
  gOut = argv[1];
  try {
    PictureSeeds();
    ModernPictureSeeds();
    VideoSeeds();
    PlaceSeeds();
    TextSeeds();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_seeds: %s\n", e.what());
    return 1;
  }
  // Removes the list's scratch pictures so OUT holds only the folders written for the targets.
  fs::remove_all(gOut / "pictures");
  return 0;
}
