/*
 * Keeps one run's shared state through its steps. Begin sets the standing overwrite answer and
 * clears the guards, tally, bar share and looks. ConfirmOverwrite puts the overwrite question and
 * keeps a lasting reply in OverwriteAnswer for later files; AskReplace hands that same question to
 * the writer. WritePage and WriteGalleryText send text through the writer, and Accepted turns its
 * result into go on or stop, counting fresh writes. The bars go through Show, and Stop or Finish
 * ends the run.
 */
#include "generation/RunContext.h"

#include <optional>
#include <string>

#include "texts/InterfaceTexts.h"

namespace zelvora {

// thumbs_ and pages_ stay as they are until SetBar; share_ is cleared so Show draws each bar as
// its own until ShareBars.
void TRunContext::Begin(int initialOverwriteAnswer) {
  OverwriteAnswer = initialOverwriteAnswer;
  Guards.Reset();
  Host.SetRunState(TRunState::Running);
  Tally = {};
  share_ = {};
  Looks.Clear();
}

// Always is checked before the file system is asked, and a missing file is allowed even under
// Never. Yes allows this file only, YesToAll and NoToAll set the standing answer, Cancel stores
// kOverwriteCancelled and refuses, No or a closed box refuses just this file.
bool TRunContext::ConfirmOverwrite(const std::string& path, TReplaceReason reason) {
  if (OverwriteAnswer == kOverwriteAlways) return true;
  if (!Fs.FileExists(path)) return true;
  if (OverwriteAnswer == kOverwriteNever) return false;
  std::string text = reason == TReplaceReason::ChangedByHand
                         ? InterfaceText(TextId::ChangedByHand) + "\n" + path + "\n" +
                               InterfaceText(TextId::RewriteChangedCopy)
                         : "File already exists:\n" + path + "\nYou are sure to rewrite this file?";
  switch (Host.AskReplace(path, reason, "Confirm", text)) {
    case TOverwriteReply::Yes:
      return true;
    case TOverwriteReply::NoToAll:
      OverwriteAnswer = kOverwriteNever;
      return false;
    case TOverwriteReply::YesToAll:
      OverwriteAnswer = kOverwriteAlways;
      return true;
    case TOverwriteReply::Cancel:
      OverwriteAnswer = kOverwriteCancelled;
      return false;
    case TOverwriteReply::No:
    case TOverwriteReply::Closed:
      break;
  }
  return false;
}

TGalleryWriter::TAsk TRunContext::AskReplace() {
  // The lambda keeps this, so the context must outlive every use of the returned ask.
  return [this](const std::string& path, TReplaceReason reason) {
    return ConfirmOverwrite(path, reason);
  };
}

bool TRunContext::Accepted(TPut put) {
  // A failed write has told the user; a path out of the gallery has not.
  if (put == TPut::Outside)
    Guards.ShowWriteError(Writer.LastOutside(), InterfaceText(TextId::PathLeavesGallery));
  // Only Written is counted; any other accepted value goes on without a count.
  if (put == TPut::Written) ++Tally.FilesWritten;
  return put != TPut::Failed && put != TPut::Outside;
}

bool TRunContext::WriteGalleryText(TIndexKind kind, const std::string& path,
                                   const std::string& text) {
  return Accepted(
      Writer.PutText(kind, path, text, [this](const std::string& p, const std::string& t) {
        return Guards.WriteTextFileGuarded(p, t, true, true);
      }));
}

bool TRunContext::WritePage(const std::string& path, const std::string& page) {
  // A page writer that failed gives no page: nothing is written in its
  // place, and the run stops saying which page it could not make.
  if (page.empty()) {
    Host.ShowMessage(TRunMessage::WriteError, InterfaceText(TextId::WriteErrorTitle),
                     InterfaceText(TextId::PageNotMade) + "\n" + path);
    return false;
  }
  return WriteGalleryText(TIndexKind::Page, path, page);
}

std::int64_t TRunContext::PutFileSize(const std::string& path) {
  // The writer has just looked at what it wrote.
  if (const std::optional<TFileStamp>& stamp = Writer.PutStamp()) return stamp->Size;
  return Fs.FileSize(path);
}

// Position stops at Maximum, so surplus steps leave the bar full but still redraw it.
void TRunContext::Advance(TProgressBar bar) {
  TBar& shown = BarOf(bar);
  if (shown.Position < shown.Maximum) ++shown.Position;
  Show(bar);
}

void TRunContext::SetBar(TProgressBar bar, int position, int maximum) {
  BarOf(bar) = {position, maximum};
  Show(bar);
}

void TRunContext::RestoreThumbnailBar() { Show(TProgressBar::Thumbnails); }

void TRunContext::ShareBars(int before, int share, int whole) {
  share_ = {before, share, whole};
}

// Example: before 40, share 30, whole 100 and own 5 of 10 give done 15, shown as 55 of 100; the
// product is taken in long long so it cannot overflow int.
void TRunContext::Show(TProgressBar bar) {
  const TBar& own = BarOf(bar);
  if (share_.Whole <= 0) return Host.SetProgress(bar, own.Position, own.Maximum);
  // A folder with nothing to make has made it all.
  const long long done = own.Maximum > 0
                             ? static_cast<long long>(share_.Share) * own.Position / own.Maximum
                             : share_.Share;
  Host.SetProgress(bar, share_.Before + static_cast<int>(done), share_.Whole);
}

// Positions go to 0 but maxima stay, and the host is set directly rather than through Show, so no
// share is applied.
TRunOutcome TRunContext::Stop() {
  thumbs_.Position = 0;
  pages_.Position = 0;
  Host.SetProgress(TProgressBar::Thumbnails, 0, thumbs_.Maximum);
  Host.SetProgress(TProgressBar::Pages, 0, pages_.Maximum);
  Guards.Abort();
  Host.SetRunState(TRunState::Ready);
  Host.ProcessEvents(false);
  return TRunOutcome::Stopped;
}

// Only the host's state changes; bars and Tally stay for the caller to read.
TRunOutcome TRunContext::Finish() {
  Host.SetRunState(TRunState::Done);
  return TRunOutcome::Done;
}

}  // namespace zelvora
