#pragma once
// The program's numbered interface texts: messages, button captions,
// separator texts and the words the page writers put into pages. Each has a
// built-in default that a language file may replace; every user reads the
// current value at the moment of use.

#include <functional>
#include <string>
#include <vector>

namespace zelvora {

namespace TextId {
inline constexpr int PrevCaption = 1001;
inline constexpr int NextCaption = 1002;
inline constexpr int AbortCaption = 1003;
inline constexpr int CreateCaption = 1004;
inline constexpr int FreezeCaption = 1005;
inline constexpr int ContinueCaption = 1006;
inline constexpr int ShowMeCaption = 1007;
inline constexpr int SeparatorText = 1121;
inline constexpr int SeparatorComment = 1122;
inline constexpr int AdvancedTitle = 1231;
inline constexpr int WriteErrorTitle = 6001;
inline constexpr int NoFreeSpace = 6002;
inline constexpr int FreeSpaceAndContinue = 6003;
inline constexpr int SelectOutputFolder = 6004;
inline constexpr int FilesNotFound = 6005;
inline constexpr int DuplicatedFiles = 6006;
inline constexpr int SelectSourceFolder = 6007;
inline constexpr int SelectImages = 6008;
inline constexpr int FileWriteError = 6009;
inline constexpr int FileCopyError = 6010;
inline constexpr int CreationAborted = 6011;
inline constexpr int CopyErrorTitle = 6012;
inline constexpr int FileAlreadyExists = 6014;
inline constexpr int SureToOverwrite = 6015;
inline constexpr int OverwriteConfirmation = 6016;
inline constexpr int BugreportTitle = 6019;
inline constexpr int BugreportPrompt = 6020;
inline constexpr int TextColorsTitle = 6021;
inline constexpr int DefaultColorWord = 6022;
inline constexpr int FolderChooserTitle = 6023;
inline constexpr int FolderChooserNewFolder = 6024;
inline constexpr int ErrorTitle = 6025;
inline constexpr int UnknownFileFormat = 6026;
inline constexpr int UnreadablePictures = 6030;
inline constexpr int MoreWord = 6031;
inline constexpr int CheckNoProblems = 6050;
inline constexpr int CheckProblemsFound = 6051;
inline constexpr int CheckRunning = 6052;
inline constexpr int CheckProblemsTitle = 6053;
inline constexpr int LinkLeavesGallery = 6054;
inline constexpr int LinkedFileMissing = 6055;
inline constexpr int PageCutShort = 6056;
inline constexpr int PageNotUtf8 = 6057;
inline constexpr int PictureDamaged = 6058;
inline constexpr int ImageSizeMismatch = 6059;
inline constexpr int TemporaryFileLeft = 6060;
inline constexpr int CheckNotCompleted = 6063;
inline constexpr int LinkOnWritePath = 6064;
inline constexpr int PathLeavesGallery = 6065;
inline constexpr int TellsPlace = 8100;
inline constexpr int PicturesWithPlace = 8101;
inline constexpr int MetadataDamaged = 8102;
inline constexpr int SymlinkLeavesGallery = 8103;
inline constexpr int ScriptLink = 8104;
inline constexpr int HomeLinkLeavesGallery = 8105;
inline constexpr int SideFileNote = 8106;
inline constexpr int CheckNotesFound = 8107;
inline constexpr int MorePlaceFiles = 8108;
inline constexpr int BaseAddressInPage = 8109;
inline constexpr int StaleFilesLeft = 6040;
inline constexpr int StaleFilesRemoved = 6041;
inline constexpr int PageWord = 7001;
inline constexpr int ImageWord = 7003;
inline constexpr int HomeWord = 7004;
inline constexpr int PrevWord = 7005;
inline constexpr int NextWord = 7006;
inline constexpr int PageIndexTitle = 7008;
inline constexpr int GalleryTitle = 7009;
inline constexpr int ShowFullSizeImage = 7010;
inline constexpr int NameLabel = 7020;
inline constexpr int PixelsWord = 7021;
inline constexpr int SizeLabel = 7022;
inline constexpr int DateLabel = 7023;
inline constexpr int TimeLabel = 7024;
inline constexpr int BytesWord = 7025;
// The page style drop-down of step 2.
inline constexpr int PageStyleClassic = 6080;
inline constexpr int PageStyleModern = 6081;
// The video conversion drop-down of step 4, in the order of TVideoConvert.
inline constexpr int VideoConvertNeeded = 8400;
inline constexpr int VideoConvertAlways = 8401;
inline constexpr int VideoConvertNever = 8402;
// Problems the gallery check finds in videos.
inline constexpr int VideoDamaged = 8410;
inline constexpr int VideoIndexAtEnd = 8411;
inline constexpr int VideoCarriesLocation = 8412;
// The check of a gallery whose site address is known.
inline constexpr int OutsideSiteAddress = 8450;
// The run's status line while a video is copied, and a video's word on pages.
inline constexpr int VideoTimeLeft = 8413;
inline constexpr int VideoWord = 8414;
// Words of the modern pages.
inline constexpr int PageLanguageCode = 7030;  // the lang attribute of the modern pages
inline constexpr int PagesNavLabel = 7031;
inline constexpr int PictureNavLabel = 7032;
inline constexpr int TakenLabel = 7033;
inline constexpr int CameraLabel = 7034;
// The gallery writer's questions and notes.
inline constexpr int ChangedByHand = 8000;
inline constexpr int RewriteChangedCopy = 8001;
inline constexpr int IndexInUse = 8002;
inline constexpr int IndexSetAside = 8003;
inline constexpr int IndexUnavailable = 8004;
inline constexpr int IndexLockedElsewhere = 8006;
inline constexpr int ForeignFilesInFolder = 8005;
inline constexpr int ReplaceForeignFiles = 8010;
inline constexpr int PageNotMade = 8011;
// Loading a list file that is partly damaged.
inline constexpr int ListLinesUnreadable = 8500;
inline constexpr int ListReplaceQuestion = 8501;
// Step 4's output folder when it does not exist yet.
inline constexpr int CreateFolderQuestion = 8502;
inline constexpr int FolderNotMade = 8503;
// Closing the window while the gallery is being made.
inline constexpr int StopRunToClose = 8504;
// Why a picture was left out of the gallery, or published damaged.
inline constexpr int NotAPictureReason = 8505;
inline constexpr int DamagedReason = 8506;
inline constexpr int TooLargeReason = 8507;
inline constexpr int UnsupportedReason = 8508;
inline constexpr int DamagedPictures = 8509;
// Albums and the order of pictures: step 1, step 5 and the album pages.
inline constexpr int SortByList = 8302;
inline constexpr int SortByName = 8303;
inline constexpr int SortByDate = 8304;
inline constexpr int AlbumsNewestFirst = 8305;
inline constexpr int AlbumsOldestFirst = 8306;
inline constexpr int AlbumColumn = 8307;
inline constexpr int TakenColumn = 8308;
inline constexpr int AlbumsMade = 8310;
inline constexpr int PicturesMade = 8311;
inline constexpr int AlbumNotes = 8312;
inline constexpr int NothingNeededMaking = 8313;
inline constexpr int AlbumsTopCrumb = 8320;
inline constexpr int AlbumsNavLabel = 8321;
inline constexpr int PictureCountOne = 8322;
inline constexpr int PictureCountMany = 8323;
inline constexpr int AlbumPagesLabel = 8324;
inline constexpr int PageIndexLink = 8200;
inline constexpr int CloseWord = 8201;
inline constexpr int FullScreenWord = 8202;
inline constexpr int SlideshowWord = 8203;
inline constexpr int PauseWord = 8204;
inline constexpr int ZoomWord = 8205;
}  // namespace TextId

// The current text with that number; empty for a number that is no text.
std::string InterfaceText(int number);
bool IsInterfaceTextNumber(int number);
// Every number of the table, ascending.
std::vector<int> InterfaceTextNumbers();
// The built-in default of a text; empty for a number that is no text.
std::string BuiltInInterfaceText(int number);
// Replaces one text with its extra effects (PrevText, NextText, both places
// of "Home", observers told of 1001-1007, 6023, 6024). False, and nothing
// changes, for a number that is no text.
bool SetInterfaceText(int number, const std::string& text);
// Every text back to its built-in default (and the formats too).
void ResetInterfaceTexts();

// The composed link texts of the Prev and Next navigation links.
std::string PrevLinkText();
std::string NextLinkText();

// The date and time display formats of the description tables.
std::string DateDisplayFormat();  // initially "d mmm yyyy"
std::string TimeDisplayFormat();  // initially "hh:nn:ss ampm"
void SetDateDisplayFormat(const std::string& format);
void SetTimeDisplayFormat(const std::string& format);

// Called after SetInterfaceText changed a text that a window shows outside
// the pages: a button caption (1001-1007) or a folder-chooser default (6023,
// 6024). Returns a handle for RemoveInterfaceTextObserver.
using InterfaceTextObserver = std::function<void(int number)>;
int AddInterfaceTextObserver(InterfaceTextObserver observer);
void RemoveInterfaceTextObserver(int handle);

}  // namespace zelvora
