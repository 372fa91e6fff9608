/*
 * Packs what a run keeps of one finished folder into bytes and reads it back: a mark, the folder's
 * files (a count, then their packed bytes as one text), the picture entries in list order, the
 * pages' extras and the page stems, every number zig-zag coded at seven bits a byte. TReader walks
 * such bytes, and the first thing that does not fit makes every later read fail, so a decoder
 * returns nullopt instead of a part of a state. TFolderFiles already holds its files in this
 * coding, so Encode copies them as one text and ReadFolderFiles checks them once before taking
 * them over. TInputDigest hashes what it is fed, chunk by chunk, into two lanes and prints them as
 * 32 hex digits. PutEntries writes decoded entries back into the list's pictures.
 */
#include "generation/FolderState.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>

#include "gallery/ImageGalleryList.h"

namespace zelvora {

namespace {

// Pending digest input is hashed once it holds at least this many bytes, so pending_ stays about
// one chunk plus the last piece added.
constexpr std::size_t kDigestChunk = 64 * 1024;
// The first bytes of every state: a state of another layout is no state.
constexpr std::string_view kStateMark = "zelvora folder state 1\n";
// The most an entry takes besides its two names: eleven numbers.
constexpr std::size_t kEntryBytes = 11 * 10;

// Folds v into the running value h, then two xor-shifts and a multiply spread every input bit over
// the whole word; Flush uses it for both lanes.
std::uint64_t Mix(std::uint64_t h, std::uint64_t v) {
  h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  return h;
}

// Worked example: 0, -1, 1 and -2 become 0, 1, 2 and 3; 300 becomes 600, written as the bytes 0xD8
// 0x04 (low seven bits first, high bit set on every byte but the last).
void PutNumber(std::string& out, std::int64_t value) {
  // Zig-zag, then seven bits a byte: small numbers take one byte.
  auto bits = (static_cast<std::uint64_t>(value) << 1) ^ static_cast<std::uint64_t>(value >> 63);
  while (bits >= 0x80) {
    out += static_cast<char>((bits & 0x7F) | 0x80);
    bits >>= 7;
  }
  out += static_cast<char>(bits);
}
// The double's exact bit pattern goes as a number, so every value, -0.0 and NaN included, reads
// back identical; a negative double has its sign bit set and so takes the full ten bytes.
void PutReal(std::string& out, double value) {
  PutNumber(out, static_cast<std::int64_t>(std::bit_cast<std::uint64_t>(value)));
}
// Length, then the raw bytes with no terminator, so a text may hold any byte, zero included.
void PutText(std::string& out, std::string_view text) {
  PutNumber(out, static_cast<std::int64_t>(text.size()));
  out += text;
}

// Reads what the Put functions wrote; once anything does not fit, every
// read fails.
class TReader {
 public:
  // Only views the bytes: they must outlive the reader and every view View returns.
  explicit TReader(std::string_view bytes) : rest_(bytes) {}
  bool Ok() const { return ok_; }
  // Decoders require this at the end, so trailing bytes after a whole state also count as no
  // state.
  bool AtEnd() const { return ok_ && rest_.empty(); }

  std::int64_t Number() {
    std::uint64_t bits = 0;
    for (int shift = 0; ok_; shift += 7) {
      // Shifts 0 to 63 cover ten bytes; an eleventh byte, or bytes running out mid-number, fails
      // the reader.
      if (rest_.empty() || shift > 63) return Fail();
      const auto byte = static_cast<unsigned char>(rest_.front());
      rest_.remove_prefix(1);
      bits |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
      if ((byte & 0x80) == 0) break;
    }
    // Undoes the zig-zag: ~(bits & 1) + 1 is zero for even bits and all ones for odd. For bits 3:
    // 1 ^ all ones gives -2.
    return static_cast<std::int64_t>((bits >> 1) ^ (~(bits & 1) + 1));
  }
  std::int32_t Int() {
    const std::int64_t value = Number();
    // A number outside 32 bits fails the whole reader and yields 0.
    if (value < INT32_MIN || value > INT32_MAX) return static_cast<std::int32_t>(Fail());
    return static_cast<std::int32_t>(value);
  }
  // On failure Number gives 0, so this gives 0.0.
  double Real() { return std::bit_cast<double>(static_cast<std::uint64_t>(Number())); }
  std::string Text() { return std::string(View()); }
  // The text where it lies in the bytes read.
  std::string_view View() {
    const std::int64_t size = Number();
    if (!ok_ || size < 0 || static_cast<std::uint64_t>(size) > rest_.size()) {
      Fail();
      return {};
    }
    const std::string_view text = rest_.substr(0, static_cast<std::size_t>(size));
    rest_.remove_prefix(static_cast<std::size_t>(size));
    return text;
  }
  // A count of things each taking at least bytesEach bytes: never more than
  // the bytes left can hold, so that damaged bytes cannot ask for memory.
  std::size_t Count(std::size_t bytesEach = 1) {
    const std::int64_t count = Number();
    if (!ok_ || count < 0 || static_cast<std::uint64_t>(count) > rest_.size() / bytesEach)
      return Fail();
    return static_cast<std::size_t>(count);
  }

 private:
  // Emptying rest_ makes every later read fail at once; returning 0 lets callers hand the result
  // straight back as their value.
  std::int64_t Fail() {
    ok_ = false;
    rest_ = {};
    return 0;
  }
  std::string_view rest_;
  bool ok_ = true;
};

// No field carries a tag: this order must match ReadExtras exactly, and bytes written in another
// order would be read as wrong values instead of being refused.
void PutExtras(std::string& out, const TPictureExtras& extras) {
  PutNumber(out, extras.HasThumb2x);
  PutNumber(out, extras.DisplayWidth);
  PutNumber(out, extras.DisplayHeight);
  for (const std::string* text : {&extras.Taken, &extras.Camera, &extras.PageStem, &extras.Title,
                                  &extras.Description, &extras.Lens, &extras.Exposure})
    PutText(out, *text);
  PutNumber(out, static_cast<std::int64_t>(extras.RowThumbHeights.size()));
  for (int height : extras.RowThumbHeights) PutNumber(out, height);
  PutNumber(out, static_cast<std::int64_t>(extras.Displays.size()));
  for (const TCopySize& size : extras.Displays) {
    PutNumber(out, size.Width);
    PutNumber(out, size.Height);
  }
}

TPictureExtras ReadExtras(TReader& in) {
  TPictureExtras extras;
  extras.HasThumb2x = in.Number() != 0;
  extras.DisplayWidth = in.Int();
  extras.DisplayHeight = in.Int();
  for (std::string* text : {&extras.Taken, &extras.Camera, &extras.PageStem, &extras.Title,
                            &extras.Description, &extras.Lens, &extras.Exposure})
    *text = in.Text();
  extras.RowThumbHeights.resize(in.Count());
  for (int& height : extras.RowThumbHeights) height = in.Int();
  // Each display size takes two numbers, so at least two bytes; row heights take one each.
  extras.Displays.resize(in.Count(2));
  for (TCopySize& size : extras.Displays) {
    size.Width = in.Int();
    size.Height = in.Int();
  }
  return extras;
}

}  // namespace

// The layout ReadFolderFiles checks: path as text, then size, then modification time.
void TFolderFiles::Add(std::string_view path, const TFileStamp& stamp) {
  PutText(bytes_, path);
  PutNumber(bytes_, stamp.Size);
  PutNumber(bytes_, stamp.ModifiedNs);
  ++count_;
}

// Decodes from bytes_ on each call; also false if the bytes end early, as each file is checked
// before visit sees it.
bool TFolderFiles::ForEach(
    const std::function<bool(std::string_view path, const TFileStamp& stamp)>& visit) const {
  TReader in(bytes_);
  for (std::size_t i = 0; i < count_; ++i) {
    const std::string_view path = in.View();
    TFileStamp stamp;
    stamp.Size = in.Number();
    stamp.ModifiedNs = in.Number();
    if (!in.Ok() || !visit(path, stamp)) return false;
  }
  return true;
}

// Chunk edges follow the order and sizes of the pieces fed, so equal inputs must be fed in the
// same pieces to match.
void TInputDigest::Add(std::string_view text) {
  // The length first, so that "ab"+"c" and "a"+"bc" differ.
  Add(static_cast<std::int64_t>(text.size()));
  pending_ += text;
  if (pending_.size() >= kDigestChunk) Flush();
}

// The value's bytes in the machine's own order, so digests compare only between machines of the
// same byte order.
void TInputDigest::Add(std::int64_t value) {
  char bytes[sizeof value];
  std::memcpy(bytes, &value, sizeof value);
  pending_.append(bytes, sizeof bytes);
}

// By bit pattern, so 0.0 and -0.0 give different digests.
void TInputDigest::Add(double value) { Add(static_cast<std::int64_t>(std::bit_cast<std::uint64_t>(value))); }

void TInputDigest::Flush() {
  // std::hash of a string_view is left to the standard library, so digests match only between
  // builds that hash alike.
  const std::uint64_t chunk = std::hash<std::string_view>{}(pending_);
  first_ = Mix(first_, chunk);
  // The lanes start from different values, and the second also takes the chunk's length and an
  // xor, so they do not move together.
  second_ = Mix(second_ ^ 0xA5A5A5A5A5A5A5A5ull, chunk + pending_.size());
  pending_.clear();
}

// Flushes first, so Add after Result continues from the flushed state. Each lane is printed as 16
// hex digits, most significant first: a lane of 0x1F prints as fifteen zeros and then "1f".
std::string TInputDigest::Result() {
  Flush();
  std::string hex(32, '0');
  std::uint64_t lanes[] = {first_, second_};
  for (int lane = 0; lane < 2; ++lane)
    for (int i = 15; i >= 0; --i, lanes[lane] >>= 4)
      hex[static_cast<std::size_t>(lane * 16 + i)] = "0123456789abcdef"[lanes[lane] & 15];
  return hex;
}

namespace {

// Braced in TEntry's declaration order; adding a field means adding it here, in PutEntry and in
// DecodeFolderState alike.
TFolderState::TEntry EntryOf(const TImageGalleryItem& item) {
  return {item.Number,   item.PageNo,        item.ImageWidth, item.ImageHeight,
          item.ThumbWidth, item.ThumbHeight, item.FileSize,   item.ThumbFileSize,
          item.FileDate,   item.VideoSeconds,  static_cast<std::int32_t>(item.Decoded),
          item.ImageName,  item.ThumbName};
}

// Nine numbers, two reals, two texts: the order DecodeFolderState reads them in.
void PutEntry(std::string& out, const TFolderState::TEntry& entry) {
  for (std::int64_t value : {std::int64_t{entry.Number}, std::int64_t{entry.PageNo},
                             std::int64_t{entry.ImageWidth}, std::int64_t{entry.ImageHeight},
                             std::int64_t{entry.ThumbWidth}, std::int64_t{entry.ThumbHeight},
                             entry.FileSize, entry.ThumbFileSize, std::int64_t{entry.Decoded}})
    PutNumber(out, value);
  PutReal(out, entry.FileDate);
  PutReal(out, entry.VideoSeconds);
  PutText(out, entry.ImageName);
  PutText(out, entry.ThumbName);
}

// The state's bytes, its entries given one by one.
std::string Encode(const TFolderFiles& files, std::size_t entryCount, std::size_t entryBytes,
                   const std::function<void(std::string&)>& putEntries,
                   const TPictureExtrasTable& extras, const std::vector<std::string>& stems) {
  // Sized once: a state of a hundred thousand pictures is tens of
  // megabytes, and growing it step by step would hold it twice.
  std::string out;
  // An estimate: 32 bytes for the four counts and the files' length, the in-memory size of each
  // extras, 32 bytes a stem.
  out.reserve(kStateMark.size() + 32 + files.Bytes().size() + entryBytes +
              extras.size() * sizeof(TPictureExtras) + stems.size() * 32);
  out += kStateMark;
  PutNumber(out, static_cast<std::int64_t>(files.Count()));
  PutText(out, files.Bytes());
  PutNumber(out, static_cast<std::int64_t>(entryCount));
  putEntries(out);
  PutNumber(out, static_cast<std::int64_t>(extras.size()));
  for (const TPictureExtras& picture : extras) PutExtras(out, picture);
  PutNumber(out, static_cast<std::int64_t>(stems.size()));
  for (const std::string& stem : stems) PutText(out, stem);
  return out;
}

}  // namespace

// Every entry is checked before any item changes, so false leaves the list as it was.
bool PutEntries(const std::vector<TFolderState::TEntry>& entries, TImageGalleryList& list) {
  if (entries.size() != static_cast<std::size_t>(list.ImageCount())) return false;
  for (const TFolderState::TEntry& entry : entries)
    if (entry.Decoded < 0 || entry.Decoded > static_cast<int>(TDecodeResult::Unsupported))
      return false;
  std::size_t next = 0;
  for (int i = 0; i < list.Count(); ++i) {
    TImageGalleryItem& item = *list.Items(i);
    // Entries belong only to pictures: the nth entry goes to the nth picture, with other lines
    // skipped.
    if (!item.IsImage()) continue;
    const TFolderState::TEntry& entry = entries[next++];
    item.Number = entry.Number;
    item.PageNo = entry.PageNo;
    item.ImageWidth = entry.ImageWidth;
    item.ImageHeight = entry.ImageHeight;
    item.ThumbWidth = entry.ThumbWidth;
    item.ThumbHeight = entry.ThumbHeight;
    item.FileSize = entry.FileSize;
    item.ThumbFileSize = entry.ThumbFileSize;
    item.FileDate = entry.FileDate;
    item.VideoSeconds = entry.VideoSeconds;
    item.Decoded = static_cast<TDecodeResult>(entry.Decoded);
    item.ImageName = entry.ImageName;
    item.ThumbName = entry.ThumbName;
  }
  return true;
}

std::string EncodeFolderState(const TFolderState& state) {
  std::size_t entryBytes = 0;
  for (const TFolderState::TEntry& entry : state.Entries)
    entryBytes += kEntryBytes + entry.ImageName.size() + entry.ThumbName.size();
  return Encode(
      state.Files, state.Entries.size(), entryBytes,
      [&](std::string& out) {
        for (const TFolderState::TEntry& entry : state.Entries) PutEntry(out, entry);
      },
      state.Extras, state.PageStems);
}

// Gives the same bytes as encoding a TFolderState built from these parts, without copying the
// entries first.
std::string EncodeFolderState(const TFolderFiles& files, const TImageGalleryList& list,
                              const TPictureExtrasTable& extras,
                              const std::vector<std::string>& stems) {
  std::size_t entryBytes = 0;
  for (const TImageGalleryLine& line : list.Lines())
    if (line.Item->IsImage())
      entryBytes += kEntryBytes + line.Item->ImageName.size() + line.Item->ThumbName.size();
  return Encode(
      files, static_cast<std::size_t>(list.ImageCount()), entryBytes,
      [&](std::string& out) {
        for (const TImageGalleryLine& line : list.Lines())
          if (line.Item->IsImage()) PutEntry(out, EntryOf(*line.Item));
      },
      extras, stems);
}

namespace {

// The files a state names, read from in; false for bytes that are not
// whole.
bool ReadFolderFiles(TReader& in, TFolderFiles& files) {
  const std::int64_t fileCount = in.Number();
  // Copied, as the files keep their bytes once checked.
  std::string bytes = in.Text();
  // Every file whole, and no more nor less of them than counted (each
  // takes three bytes at least).
  if (!in.Ok() || fileCount < 0 || static_cast<std::uint64_t>(fileCount) > bytes.size() / 3)
    return false;
  TReader each(bytes);
  // One pass checks that each file decodes, so a later ForEach only meets whole ones.
  for (std::int64_t i = 0; i < fileCount && each.Ok(); ++i) {
    each.View();
    each.Number();
    each.Number();
  }
  // The counted files must use the text exactly: too few or too many bytes are refused.
  if (!each.AtEnd()) return false;
  files = TFolderFiles::FromBytes(std::move(bytes), static_cast<std::size_t>(fileCount));
  return true;
}

}  // namespace

// Reads only the start of a state, leaving its entries and extras unread.
std::optional<TFolderFiles> DecodeFolderFiles(std::string_view bytes) {
  if (!bytes.starts_with(kStateMark)) return std::nullopt;
  TReader in(bytes.substr(kStateMark.size()));
  TFolderFiles files;
  if (!ReadFolderFiles(in, files)) return std::nullopt;
  return files;
}

std::optional<TFolderState> DecodeFolderState(std::string_view bytes) {
  if (!bytes.starts_with(kStateMark)) return std::nullopt;
  TReader in(bytes.substr(kStateMark.size()));
  TFolderState state;
  if (!ReadFolderFiles(in, state.Files)) return std::nullopt;
  // An entry is at least thirteen one-byte numbers: nine numbers, two reals and two text lengths.
  state.Entries.resize(in.Count(13));
  for (TFolderState::TEntry& entry : state.Entries) {
    for (std::int32_t* value : {&entry.Number, &entry.PageNo, &entry.ImageWidth,
                                &entry.ImageHeight, &entry.ThumbWidth, &entry.ThumbHeight})
      *value = in.Int();
    entry.FileSize = in.Number();
    entry.ThumbFileSize = in.Number();
    // Read as any 32-bit value here; PutEntries refuses values outside TDecodeResult.
    entry.Decoded = in.Int();
    entry.FileDate = in.Real();
    entry.VideoSeconds = in.Real();
    entry.ImageName = in.Text();
    entry.ThumbName = in.Text();
  }
  // An extras is at least twelve one-byte numbers: a flag, two sizes, seven text lengths and two
  // counts.
  state.Extras.resize(in.Count(12));
  for (TPictureExtras& extras : state.Extras) extras = ReadExtras(in);
  state.PageStems.resize(in.Count());
  for (std::string& stem : state.PageStems) stem = in.Text();
  if (!in.AtEnd()) return std::nullopt;
  return state;
}

}  // namespace zelvora
