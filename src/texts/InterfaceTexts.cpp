/*
 * Holds the program's interface texts: a built-in English table keyed by text number, and a live
 * copy whose entries can be overwritten one by one. All live state sits in one TTextState behind
 * one mutex: the texts, the Prev and Next link texts built from their words, the date and time
 * formats, and the observers of text changes. Setters change the live copy under the lock and
 * then, with the lock released, tell observers about the few numbers shown by windows outside the
 * pages; ResetInterfaceTexts returns everything to its built-in value. Most public functions catch
 * exceptions and answer with an empty or failing value rather than throw.
 */
#include "texts/InterfaceTexts.h"
#include "texts/PublishTexts.h"
#include "texts/StepTexts.h"

#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace zelvora {
namespace {

// The Prev link text is this prefix plus the Prev word: a smaller "<", two non-breaking spaces,
// then the word.
const char* const kPrevLinkPrefix = "<font size=\"-1\">&lt;</font>&nbsp;&nbsp;";
// The Next link text is the Next word followed by this suffix, the mirror of the Prev prefix.
const char* const kNextLinkSuffix = "&nbsp;&nbsp;<font size=\"-1\">&gt;</font>";

// Built once on the first call and never changed. Its keys decide which numbers exist, so
// SetInterfaceText and IsInterfaceTextNumber accept no others, and the live table never gains a
// key this one lacks.
const std::map<int, std::string>& BuiltInTexts() {
  static const std::map<int, std::string> texts = {
      {TextId::PrevCaption, "<<  &Prev  "},
      {TextId::NextCaption, "  &Next  >>"},
      {TextId::AbortCaption, "&Abort"},
      {TextId::CreateCaption, "&Create"},
      {TextId::FreezeCaption, "Free&ze"},
      {TextId::ContinueCaption, "&Continue"},
      {TextId::ShowMeCaption, "&Show me!"},
      {TextId::SeparatorText, "------ new page ------"},
      {TextId::SeparatorComment, "The page separator"},
      {TextId::AdvancedTitle, "Step 2: Advanced"},
      {TextId::WriteErrorTitle, " Write Error"},
      {TextId::NoFreeSpace, "There is no free space on the disk"},
      {TextId::FreeSpaceAndContinue,
       "Please, free the space for files and press the Continue button\n"
       "to continue making of gallery, or press the Abort button to abort."},
      {TextId::SelectOutputFolder, "Please, select the right output directory. Or create it."},
      {TextId::FilesNotFound, "files was not found."},
      {TextId::DuplicatedFiles, "duplicated files was found."},
      {TextId::SelectSourceFolder, "Please, select the right source directory."},
      {TextId::SelectImages, "Please, select images for the gallery."},
      {TextId::FileWriteError, "There was a file write error."},
      {TextId::FileCopyError, "There was a file copy error:"},
      {TextId::CreationAborted, "The creation of the gallery is aborted."},
      {TextId::CopyErrorTitle, " Copy Error"},
      {TextId::FileAlreadyExists, "The file already exists"},
      {TextId::SureToOverwrite, "You are sure to overwrite it?"},
      {TextId::OverwriteConfirmation, "Overwrite confirmation"},
      {TextId::BugreportTitle, "Write bugreport"},
      {TextId::BugreportPrompt, "Please, send your suggestions or bugreport to:"},
      {TextId::TextColorsTitle, "Text colors of web pages"},
      {TextId::DefaultColorWord, "Default"},
      {TextId::FolderChooserTitle, "Current folder:"},
      {TextId::FolderChooserNewFolder, "New folder"},
      {TextId::ErrorTitle, "Error"},
      {TextId::UnknownFileFormat, "Unknown file format"},
      {TextId::UnreadablePictures,
       "These pictures could not be read. The gallery leaves them out:"},
      {TextId::MoreWord, "more"},
      {TextId::CheckNoProblems, "Gallery checked: no problems"},
      {TextId::CheckProblemsFound, "Gallery checked, problems found:"},
      {TextId::CheckRunning, "Checking the gallery..."},
      {TextId::CheckProblemsTitle, "Problems of the gallery"},
      {TextId::LinkLeavesGallery, "links outside the gallery folder and will break after upload:"},
      {TextId::LinkedFileMissing, "links a file that does not exist:"},
      {TextId::PageCutShort, "the page is cut short (it does not end with </html>)"},
      {TextId::PageNotUtf8, "the page is not valid UTF-8; first bad byte at offset"},
      {TextId::PictureDamaged, "the picture does not decode or is cut short"},
      {TextId::ImageSizeMismatch, "an img size does not match the picture (page / file):"},
      {TextId::TemporaryFileLeft, "a temporary file left by an interrupted run"},
      {TextId::CheckNotCompleted, "The gallery could not be checked."},
      {TextId::LinkOnWritePath,
       "is a symbolic link: the gallery writes nothing through a link, so that nothing lands outside it"},
      {TextId::PathLeavesGallery, "leads out of the gallery folder: nothing is written there"},
      {TextId::TellsPlace, "the picture tells where it was taken:"},
      {TextId::PicturesWithPlace, "Published pictures that tell where they were taken:"},
      {TextId::MetadataDamaged, "the picture's metadata is damaged and may tell where it was taken:"},
      {TextId::SymlinkLeavesGallery, "is a symbolic link that leads out of the gallery folder (not read)"},
      {TextId::ScriptLink, "has a script or data link, which a gallery should not have:"},
      {TextId::OutsideSiteAddress, "names a web address outside the gallery's site address:"},
      {TextId::HomeLinkLeavesGallery, "the home link leads out of the gallery: upload the gallery beside it"},
      {TextId::SideFileNote, "a working file that need not be uploaded (it may name folders of this computer)"},
      {TextId::CheckNotesFound, "Notes:"},
      {TextId::MorePlaceFiles, "More published files that tell it:"},
      {TextId::BaseAddressInPage,
       "has a <base> address, which changes where every link of the page leads:"},
      {TextId::StaleFilesLeft,
       "Files of earlier runs that the gallery no longer uses, left in the output folder:"},
      {TextId::StaleFilesRemoved,
       "Files of earlier runs that the gallery no longer uses, removed:"},
      {TextId::ChangedByHand, "This file was changed by hand since the gallery wrote it:"},
      {TextId::RewriteChangedCopy, "Replace it with a new copy of its picture?"},
      {TextId::IndexInUse,
       "Another run is making a gallery in this folder. Wait until it ends, then try again:"},
      {TextId::IndexSetAside,
       "The gallery index of this folder could not be used (damaged, of another version or "
       "copied from another folder); it was set aside and everything is made again."},
      {TextId::IndexUnavailable,
       "No gallery index can be kept in this folder (read-only or full); everything is made "
       "again."},
      {TextId::IndexLockedElsewhere,
       "The gallery index of this folder is locked by another program; everything is made "
       "again without it."},
      {TextId::ForeignFilesInFolder,
       "The output folder holds no gallery, but files of these names, which the gallery "
       "would replace:"},
      {TextId::ReplaceForeignFiles,
       "Replace them? No leaves the folder as it is and makes no gallery."},
      {TextId::PageNotMade,
       "This page could not be made (out of memory?); the creation of the gallery is aborted:"},
      {TextId::PageWord, "Page"},
      {TextId::ImageWord, "Image"},
      {TextId::HomeWord, "Home"},
      {TextId::PrevWord, "Prev"},
      {TextId::NextWord, "Next"},
      {TextId::PageIndexTitle, "The Image Gallery Index"},
      {TextId::GalleryTitle, "The Image Gallery"},
      {TextId::ShowFullSizeImage, "Show full-size image"},
      {TextId::NameLabel, "name:"},
      {TextId::PixelsWord, "pixels"},
      {TextId::SizeLabel, "size:"},
      {TextId::DateLabel, "date:"},
      {TextId::TimeLabel, "time:"},
      {TextId::BytesWord, "bytes"},
      {TextId::PageStyleClassic, "Classic"},
      {TextId::PageStyleModern, "Modern"},
      {TextId::VideoConvertNeeded, "when browsers cannot play them"},
      {TextId::VideoConvertAlways, "always"},
      {TextId::VideoConvertNever, "never"},
      {TextId::VideoDamaged, "the video does not decode"},
      {TextId::VideoIndexAtEnd,
       "the video's index follows its media: browsers wait for the whole file"},
      {TextId::VideoCarriesLocation, "the video tells where it was shot"},
      {TextId::VideoTimeLeft, "Copying the video, time left:"},
      {TextId::VideoWord, "Video"},
      {TextId::VideoConvertTimeLeft, "Converting the video, time left:"},
      {TextId::PageLanguageCode, "en"},
      {TextId::PagesNavLabel, "Pages"},
      {TextId::PictureNavLabel, "Pictures"},
      {TextId::TakenLabel, "taken:"},
      {TextId::CameraLabel, "camera:"},
      {TextId::ListLinesUnreadable, "lines of the list could not be read."},
      {TextId::ListReplaceQuestion, "Replace the shown list with the entries that could be read?"},
      {TextId::CreateFolderQuestion, "The folder does not exist yet. Create it?"},
      {TextId::FolderNotMade, "The folder could not be made:"},
      {TextId::StopRunToClose, "The gallery is still being made. Stop making it and close?"},
      {TextId::NotAPictureReason, "not a picture"},
      {TextId::DamagedReason, "damaged"},
      {TextId::TooLargeReason, "too large"},
      {TextId::UnsupportedReason, "unsupported kind"},
      {TextId::DamagedPictures,
       "These pictures are damaged. The gallery shows them as far as they could be read:"},
      {TextId::CommentsDropped, "Comments you typed for pictures that the new list leaves out:"},
      {TextId::CommentsDropQuestion, "Replace the list and drop these comments?"},
      {TextId::NoHomeLinkChoice, "<none>"},
      {TextId::PublishCaption, "P&ublish..."},
      {TextId::PublishTitle, "Publish the gallery"},
      {TextId::KindLabel, "Publish to:"},
      {TextId::KindSftp, "SFTP (SSH)"},
      {TextId::KindFtps, "FTP with TLS (FTPS)"},
      {TextId::KindFtp, "FTP in clear text"},
      {TextId::KindDavs, "WebDAV over HTTPS"},
      {TextId::KindDav, "WebDAV over HTTP (clear text)"},
      {TextId::KindFolder, "A folder on this computer"},
      {TextId::HostLabel, "Server:"},
      {TextId::PortLabel, "Port:"},
      {TextId::UserLabel, "User:"},
      {TextId::RemoteFolderLabel, "Folder on the server:"},
      {TextId::LocalFolderLabel, "Folder (full path):"},
      {TextId::SiteAddressLabel, "Public address of the gallery:"},
      {TextId::LoginLabel, "Log in with:"},
      {TextId::LoginAgent, "the SSH agent or my usual keys"},
      {TextId::LoginKeyFile, "this key file:"},
      {TextId::LoginPassword, "a password"},
      {TextId::BrowseKeyFile, "Browse..."},
      {TextId::VerifyBox, "Compare with the server (lists every file there)"},
      {TextId::PublishStart, "Publish"},
      {TextId::DefaultPortWord, "usual"},
      {TextId::NeedHost, "Please, name the server."},
      {TextId::NeedFolder, "Please, name the folder with its full path."},
      {TextId::NeedKeyFile, "Please, choose the key file."},
      {TextId::CancelCaption, "Cancel"},
      {TextId::FolderInGallery,
       "That folder is the gallery folder or lies inside it: please, choose another."},
      {TextId::ClearTextWarning,
       "The password and every file travel unencrypted: anyone on the way can read them. "
       "Publish unencrypted all the same?"},
      {TextId::NewHostKey,
       "The server is not known yet. Compare the fingerprint of its key with the one its "
       "administrator gave you:"},
      {TextId::RememberHostKey, "Publish there, and remember the key?"},
      {TextId::PasswordFor, "Password for"},
      {TextId::NoKeyring,
       "No keyring of the desktop can be reached: the password cannot be kept, and is asked "
       "for at each publish."},
      {TextId::PublishDespiteProblems, "The check of the gallery found problems:"},
      {TextId::PublishAllTheSame, "Publish all the same?"},
      {TextId::FilesAlreadyThere,
       "The folder already holds files of the gallery's names that this program did not put "
       "there:"},
      {TextId::ReplaceThem, "Replace them?"},
      {TextId::PublishingLabel, "Publishing..."},
      {TextId::FilesWord, "files"},
      {TextId::MegabytesWord, "MB"},
      {TextId::KilobytesWord, "kB"},
      {TextId::TimeLeftWord, "time left:"},
      {TextId::PublishedAt, "The gallery is on the web:"},
      {TextId::NothingChanged, "Nothing changed since the last publish: nothing was sent."},
      {TextId::PublishFailed, "Publishing failed:"},
      {TextId::PublishStopped,
       "The publish stopped. What arrived is kept; the next publish goes on from there."},
      {TextId::TryingAgain, "Trying again:"},
      {TextId::StopPublishToClose,
       "The gallery is being published. Stop publishing and close? The next publish goes on "
       "from there."},
      {TextId::PublishDone, "Published."},
      {TextId::KindS3, "S3-compatible storage"},
      {TextId::KindS3Http, "S3-compatible storage over HTTP (clear text)"},
      {TextId::AccessKeyLabel, "Access key:"},
      {TextId::BucketLabel, "Bucket and folder:"},
      {TextId::RegionLabel, "Region:"},
      {TextId::RegionFromHost, "from the server's name"},
      {TextId::SecretKeyFor, "Secret key for"},
      {TextId::NeedAccessKey, "Please, name the access key."},
      {TextId::NeedBucket, "Please, name the bucket."},
      {TextId::ClearTextWarningS3,
       "Every file travels unencrypted: anyone on the way can read it (the secret key itself "
       "is never sent). Publish unencrypted all the same?"},
      {TextId::SortByList, "list order"},
      {TextId::SortByName, "file name"},
      {TextId::SortByDate, "date taken"},
      {TextId::AlbumsNewestFirst, "newest albums first"},
      {TextId::AlbumsOldestFirst, "oldest albums first"},
      {TextId::AlbumColumn, "album:"},
      {TextId::TakenColumn, "taken:"},
      {TextId::AlbumsMade, "Albums made:"},
      {TextId::PicturesMade, "Pictures:"},
      {TextId::AlbumNotes, "Albums: left out or overruled:"},
      {TextId::NothingNeededMaking, "Nothing needed making: the gallery was up to date. Pictures kept:"},
      {TextId::AlbumsTopCrumb, "All albums"},
      {TextId::AlbumsNavLabel, "Albums"},
      {TextId::PictureCountOne, "picture"},
      {TextId::PictureCountMany, "pictures"},
      {TextId::AlbumPagesLabel, "More pictures:"},
      {TextId::PageIndexLink, "All pages"},
      {TextId::CloseWord, "Close"},
      {TextId::FullScreenWord, "Full screen"},
      {TextId::SlideshowWord, "Slideshow"},
      {TextId::PauseWord, "Pause"},
      {TextId::ZoomWord, "Zoom"},
  };
  return texts;
}

// The same defaults as GalPage_DateFormat and GalPage_TimeFormat in the settings table; they are
// restored by ResetInterfaceTexts.
const char* const kDefaultDateFormat = "d mmm yyyy";
const char* const kDefaultTimeFormat = "hh:nn:ss ampm";

// Windows outside the pages show these; they hear of every change.
bool IsObservedNumber(int number) {
  // The range check counts every number from PrevCaption to ShowMeCaption, whichever TextId holds
  // it, plus the two folder chooser texts.
  return (number >= TextId::PrevCaption && number <= TextId::ShowMeCaption) ||
         number == TextId::FolderChooserTitle || number == TextId::FolderChooserNewFolder;
}

// Every field is read and written only with mutex held; observers are the one thing used outside
// it, and only as a copy.
struct TTextState {
  std::mutex mutex;
  // Starts as a copy of the built-in table, so a text that is never set keeps its built-in
  // wording.
  std::map<int, std::string> texts = BuiltInTexts();
  // Built from the same prefix and suffix as SetInterfaceText uses, so the initial state matches a
  // fresh reset.
  std::string prevLinkText = std::string(kPrevLinkPrefix) + "Prev";
  std::string nextLinkText = std::string("Next") + kNextLinkSuffix;
  std::string dateFormat = kDefaultDateFormat;
  std::string timeFormat = kDefaultTimeFormat;
  // Keyed by handle, so removal finds one observer directly and calls run in handle order.
  std::map<int, InterfaceTextObserver> observers;
  // Handles count up from 1 and are never reused, which leaves 0 free to mean failure.
  int nextHandle = 1;
};

// A function-local static, built on first use; every function reaches the state only through here.
TTextState& State() {
  static TTextState state;
  return state;
}

// Observers run without the lock held, so they may read texts themselves.
void NotifyObservers(const std::vector<int>& numbers) {
  if (numbers.empty()) return;
  // Copied under the lock and called after it is released; an observer added or removed meanwhile
  // is not seen by this round.
  std::vector<InterfaceTextObserver> observers;
  {
    TTextState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    for (const auto& [handle, observer] : state.observers) observers.push_back(observer);
  }
  // Each number goes to every observer in turn, in ascending handle order; an empty function
  // object is skipped.
  for (int number : numbers) {
    for (const auto& observer : observers) {
      try {
        if (observer) observer(number);
      } catch (...) {
        // A failing window must not stop the language from loading.
      }
    }
  }
}

}  // namespace

// The text is returned as a copy, so it stays valid while other threads change the table. An
// unknown number, or a failure while copying, gives an empty string.
std::string InterfaceText(int number) {
  try {
    TTextState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    auto it = state.texts.find(number);
    return it == state.texts.end() ? std::string() : it->second;
  } catch (...) {
    return std::string();
  }
}

// Checks the built-in table, not the live one; the two hold the same keys, since only built-in
// numbers are ever set. It needs no lock because the built-in table never changes.
bool IsInterfaceTextNumber(int number) { return BuiltInTexts().count(number) != 0; }

// Ascending by number, as std::map keeps its keys; empty only if the copy fails.
std::vector<int> InterfaceTextNumbers() {
  try {
    std::vector<int> numbers;
    for (const auto& entry : BuiltInTexts()) numbers.push_back(entry.first);
    return numbers;
  } catch (...) {
    return {};
  }
}

// Ignores every change made with SetInterfaceText; an unknown number gives an empty string.
std::string BuiltInInterfaceText(int number) {
  try {
    auto it = BuiltInTexts().find(number);
    return it == BuiltInTexts().end() ? std::string() : it->second;
  } catch (...) {
    return std::string();
  }
}

// An unknown number returns false before anything changes, so the live table keeps exactly the
// built-in keys.
bool SetInterfaceText(int number, const std::string& text) {
  if (!IsInterfaceTextNumber(number)) return false;
  try {
    {
      TTextState& state = State();
      std::lock_guard<std::mutex> lock(state.mutex);
      // The Home word lives in one place here, so both of its users follow it.
      state.texts[number] = text;
      // Setting PrevWord to "Back" makes PrevLinkText the small "<" prefix followed by "Back";
      // NextWord rebuilds the Next link the same way.
      if (number == TextId::PrevWord) state.prevLinkText = kPrevLinkPrefix + text;
      if (number == TextId::NextWord) state.nextLinkText = text + kNextLinkSuffix;
    }
    // Other numbers change without any notice; observers learn only about the texts their windows
    // show.
    if (IsObservedNumber(number)) NotifyObservers({number});
    return true;
  } catch (...) {
    // False here means the text may not have been stored, as on a failed allocation.
    return false;
  }
}

void ResetInterfaceTexts() {
  try {
    std::vector<int> changed;
    {
      TTextState& state = State();
      std::lock_guard<std::mutex> lock(state.mutex);
      // Changes are found before the table is replaced, comparing each observed live text with its
      // built-in one, so only windows whose text really changes are told.
      for (const auto& [number, text] : BuiltInTexts()) {
        if (IsObservedNumber(number) && state.texts[number] != text) changed.push_back(number);
      }
      // Link texts and formats return to their initial values too, leaving the state as a fresh
      // TTextState would be.
      state.texts = BuiltInTexts();
      state.prevLinkText = std::string(kPrevLinkPrefix) + "Prev";
      state.nextLinkText = std::string("Next") + kNextLinkSuffix;
      state.dateFormat = kDefaultDateFormat;
      state.timeFormat = kDefaultTimeFormat;
    }
    // Called after the lock's scope has ended, so observers may read the texts they are told
    // about.
    NotifyObservers(changed);
  } catch (...) {
  }
}

// A copy of the current link text; empty only if the copy fails.
std::string PrevLinkText() {
  try {
    TTextState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.prevLinkText;
  } catch (...) {
    return std::string();
  }
}

std::string NextLinkText() {
  try {
    TTextState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.nextLinkText;
  } catch (...) {
    return std::string();
  }
}

// Empty only on failure, or when an empty format was set, since the setters take any text.
std::string DateDisplayFormat() {
  try {
    TTextState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.dateFormat;
  } catch (...) {
    return std::string();
  }
}

std::string TimeDisplayFormat() {
  try {
    TTextState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.timeFormat;
  } catch (...) {
    return std::string();
  }
}

// The format is stored as given, with no check; observers are not told of format changes.
void SetDateDisplayFormat(const std::string& format) {
  try {
    TTextState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.dateFormat = format;
  } catch (...) {
  }
}

void SetTimeDisplayFormat(const std::string& format) {
  try {
    TTextState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.timeFormat = format;
  } catch (...) {
  }
}

// Returns 0 when the observer could not be stored; real handles start at 1.
int AddInterfaceTextObserver(InterfaceTextObserver observer) {
  try {
    TTextState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    int handle = state.nextHandle++;
    state.observers[handle] = std::move(observer);
    return handle;
  } catch (...) {
    return 0;
  }
}

// Unknown handles, 0 included, are ignored. An observer already copied by a running
// NotifyObservers may still be called once after removal.
void RemoveInterfaceTextObserver(int handle) {
  try {
    TTextState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.observers.erase(handle);
  } catch (...) {
  }
}

}  // namespace zelvora
