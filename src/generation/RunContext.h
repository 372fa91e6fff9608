#pragma once
// What every folder of a run shares: the host and file system it talks to,
// the guarded writes, the gallery writer and the looks at the sources, the
// standing answer to the overwrite question, the two bars, and the tally
// the caller reads when the run is over.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "generation/GalleryIndex.h"
#include "generation/GalleryWriter.h"
#include "generation/RunFileSystem.h"
#include "generation/RunGuards.h"
#include "generation/RunHost.h"
#include "generation/RunParams.h"
#include "generation/SourceLooks.h"
#include "html/SiteFiles.h"
#include "util/DateValue.h"

namespace zelvora {

// What one run counts and notes; a new run starts from {}.
struct TRunTally {
  // How the run found the gallery index of its folder (Unavailable when it
  // wrote nothing; InUse when another run held the folder).
  TGalleryIndex::TOpened IndexState = TGalleryIndex::TOpened::Unavailable;
  int StaleLeft = 0, StaleRemoved = 0;
  int PicturesMade = 0, AlbumsMade = 0;
  int OwnFilesLeftOut = 0;  // listed pictures that are files the gallery wrote
  int FilesWritten = 0;  // files and pages written anew, not found up to date
  int PublishedWithPlace = -1;  // -1: not counted
  int PlacesCounted = 0;
  std::vector<std::string> PlacesTold;  // the files counted, in the order met
  std::unordered_set<std::uint64_t> Published;  // by a hash of the path
  std::string RunInputs;                        // the digest of what every folder of the run shares
  std::vector<std::string> AlbumNotes;
  // With a site address: the pages and the feed's entries gathered so far,
  // and when each picture was taken, by its source path.
  TSiteContents Site;
  std::unordered_map<std::string, TDateTime> TakenDates;
};

class TRunContext {
 public:
  TRunContext(IRunHost& host, IRunFileSystem& fileSystem)
      : Host(host), Fs(fileSystem), Guards(host, fileSystem) {}
  TRunContext(const TRunContext&) = delete;
  TRunContext& operator=(const TRunContext&) = delete;

  // A fresh run: nothing counted, nothing looked at, running.
  void Begin(int initialOverwriteAnswer);

  // The overwrite question; updates OverwriteAnswer. True when the file may
  // be written.
  bool ConfirmOverwrite(const std::string& path, TReplaceReason reason = TReplaceReason::Exists);
  // The same question as the writer asks it.
  TGalleryWriter::TAsk AskReplace();
  // Whether a put may go on; tells the user of a path that leads out.
  bool Accepted(TPut put);
  // Pages and texts go through the writer as a whole.
  bool WriteGalleryText(TIndexKind kind, const std::string& path, const std::string& text);
  // A page; an empty one is a page writer's failure, told and not written.
  bool WritePage(const std::string& path, const std::string& page);
  // The size of the file the writer's last put left at path.
  std::int64_t PutFileSize(const std::string& path);

  // The bars: one step on; a bar set anew; the picture bar as it was
  // before a video's copy borrowed it.
  void Advance(TProgressBar bar);
  void SetBar(TProgressBar bar, int position, int maximum);
  void RestoreThumbnailBar();
  int PagePosition() const { return pages_.Position; }
  int PageMaximum() const { return pages_.Maximum; }
  // Album runs show one pair of bars over all their folders, so that the
  // bars never go back: from here on a folder's own bars are drawn as its
  // share of whole, after before. ShareBars(0, 0, 0) draws them as they are.
  void ShareBars(int before, int share, int whole);

  // The one way out of a stopped run, as the Abort button takes it; and of
  // a finished one.
  TRunOutcome Stop();
  TRunOutcome Finish();

  IRunHost& Host;
  IRunFileSystem& Fs;
  TRunGuards Guards;
  TGalleryWriter Writer{Fs};
  // Each source looked at once a run, its content read only when the
  // index does not know it as it is.
  TSourceLooks& Looks = Writer.Looks();
  int OverwriteAnswer = kOverwriteAsk;
  // Planning for an earlier run: listed pictures count as found.
  bool CountMissing = false;
  // Full path of the page "&Show me!" opens; kept across runs.
  std::string GalleryStartPage;
  TRunTally Tally;

 private:
  struct TBar {
    int Position = 0, Maximum = 100;
  };
  struct TShare {
    int Before = 0, Share = 0, Whole = 0;
  };
  TBar& BarOf(TProgressBar bar) { return bar == TProgressBar::Thumbnails ? thumbs_ : pages_; }
  void Show(TProgressBar bar);
  TBar thumbs_, pages_;
  TShare share_;
};

}  // namespace zelvora
