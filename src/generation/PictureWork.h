#pragma once
// The work on one picture of a run that needs no file written: load it,
// make and encode its thumbnail, reduce it when it is too large, and encode
// the JPEG copy when it is converted or reduced. A worker thread may do it
// ahead of the run; the run then writes the results in list order.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "generation/GalleryIndex.h"
#include "generation/Thumbnail.h"
#include "imaging/Bitmap.h"
#include "imaging/Colors.h"
#include "imaging/DecodeResult.h"
#include "imaging/ExifCaption.h"
#include "imaging/PhotoWords.h"
#include "imaging/Plane.h"

namespace zelvora {

class TGallerySet;

// Raised whenever a change to the resamplers, the thumbnail decoration or
// the JPEG writer changes the bytes of a picture file made from the same
// decoded picture (the decoders have kImagingCodeVersion): every file an
// earlier version made is then made again.
inline constexpr int kPictureCodeVersion = 1;
// The same for the modern pages' copies alone (their resampler and the
// scale their pictures are decoded at), so that the classic files stay.
inline constexpr int kModernCopyVersion = 5;

// One picture entry as the run hands it to the work: copied out of the list,
// so that workers never touch the list the run goes on filling.
struct TPictureTask {
  int Index = 0;           // list index
  std::string FileName;    // the source picture
  bool Load = false;       // the file existed when the names were prepared
  bool CopyImages = false;     // copies go into the image folder
  bool ConvertToJPEG = false;  // pictures browsers cannot show are converted
  // Browsers show the picture as it is: judged by what its file holds when
  // it is copied, by its name when the pages link to it where it lies.
  bool WebCompatible = false;
  // The picture file as it was before it was read; what the gallery index
  // records of the files made from it.
  std::optional<TFileStamp> SourceStamp;
  TColor Background = kColorWhite;  // what transparent parts are laid over: the page's
  // Modern pages whose pictures are published as they are: a JPEG need
  // only be decoded as large as its largest copy or thumbnail, whose box
  // ThumbBox is.
  bool QuickDecode = false;
  int ThumbBox = 0;
};

// A picture file of the modern pages: a row thumbnail (Size is its
// height) or a display copy (its width); its folder is named after Size.
enum class TModernCopyKind { RowThumb, Display };
struct TModernCopy {
  TModernCopyKind Kind = TModernCopyKind::RowThumb;
  int Size = 0;
  int Width = 0, Height = 0;
  std::optional<std::string> Jpeg;  // nullopt: known up to date, or encoding failed
};
// The copies a published picture of width x height gets, without bytes.
std::vector<TModernCopy> ModernCopiesFor(int width, int height, bool pictureShown);

// What the work found and made. Nothing here has been written yet.
struct TPreparedPicture {
  // Loaded and scaled; false for an unreadable or empty picture, which gets
  // no thumbnail and no copy.
  bool HasThumbnail = false;
  // How the picture was read: a damaged one may still have come out in part.
  TDecodeResult Decoded = TDecodeResult::Damaged;
  int LoadedWidth = 0, LoadedHeight = 0;  // the picture as loaded
  int ImageWidth = 0, ImageHeight = 0;  // the picture as published (reduced or not)
  int ThumbWidth = 0, ThumbHeight = 0;  // the decorated thumbnail
  std::optional<std::string> ThumbJpeg;  // nullopt when encoding failed
  bool Resized = false;                  // reduced: the copy must be a JPEG
  // The picture the JPEG copy is made of, and its bytes, when the copy is
  // written as JPEG (converted or reduced).
  bool WriteCopyAsJpeg = false;
  // A damaged JPEG's copy is the part that could be read, written again as
  // JPEG under its own name, so that every browser shows the same.
  bool RepairCopy = false;
  int CopyWidth = 0, CopyHeight = 0;
  std::optional<std::string> CopyJpeg;
  // Modern pages only: the row thumbnails, display copies and preview
  // copy, and what the photo says of itself.
  std::vector<TModernCopy> ModernCopies;
  TExifCaption Exif;
  TPhotoWords Words;
  // Not made but found up to date on disk just now; the thumbnail and copy
  // files as the index recorded them.
  bool Verified = false;
  TFileStamp ThumbStamp, CopyStamp;
};

// The JPEG quality of display copies: enough for a screen, and small enough
// that a phone loads a 12 MP photo's page in well under a megabyte.
inline constexpr int kDisplayCopyQuality = 85;
// Row thumbnails: many on a screen, and the denser the screen that takes
// one, the less its JPEG artefacts show: quality by row height multiple.
inline constexpr int kRowThumbQuality[] = {75, 60, 55};

// Memory kept from one picture to the next.
struct TPictureWorkspace {
  std::string FileBytes;
  Bitmap Picture;
  // A JPEG in sRGB that is published as it is comes, turned upright, as its YCbCr
  // planes instead: its modern copies are made from them without going
  // through RGB. Planar says which of the two the last picture took.
  TYccPlanes Planes;
  bool Planar = false;
  // The picture's own upright size, which a quick decode makes smaller.
  int FullWidth = 0, FullHeight = 0;
  // How the last LoadPicture went.
  TDecodeResult Decoded = TDecodeResult::Damaged;

  // Picture memory held, and giving it back.
  std::size_t Capacity() const { return Picture.Capacity() + Planes.Capacity(); }
  void Trim() {
    Picture.Trim(0);
    Planes = TYccPlanes();
  }
};

// The long side a quick decode of a picture shown width x height (after
// its EXIF turn) must cover: its largest modern copy or row thumbnail, and
// the thumbnail box.
int QuickDecodeLongSide(int width, int height, int thumbBox);

// Whether pictures too large for the options are reduced before they are
// published.
bool MayReduce(const TGallerySet& options);
// The size a loaded picture of width x height is reduced to before it is
// published; nullopt when it is published as it is.
std::optional<TPixelSize> ReducedSize(int width, int height, const TGallerySet& options);

// Every option and parameter that shapes a picture file of this kind, as
// one text: files made from the same picture with equal texts are equal.
std::string PictureFingerprint(TIndexKind kind, const TGallerySet& options);

// Whether the copy of this picture is written as JPEG rather than copied.
bool CopiedAsJpeg(const TPictureTask& task, bool resized);

// Loads the decoded picture into workspace.Picture; false when it cannot be
// read. workspace.Decoded says how it went. The file's bytes must already be in workspace.FileBytes (see
// ReadImageFileInto) when bytesRead is set.
bool LoadPicture(const TPictureTask& task, TPictureWorkspace& workspace, bool bytesRead);

// The rest of the work on the loaded picture in workspace.Picture (which it
// may change).
TPreparedPicture FinishPicture(const TPictureTask& task, const TGallerySet& options,
                               TPictureWorkspace& workspace);

// A picture that did not come out, and why.
TPreparedPicture NoPicture(TDecodeResult why);

// LoadPicture and FinishPicture.
TPreparedPicture PreparePicture(const TPictureTask& task, const TGallerySet& options,
                                TPictureWorkspace& workspace);

}  // namespace zelvora
