#pragma once
// Numbers of the wizard's publish texts: the target dialog, its questions
// and the progress of step 5. Their defaults are in the one table of
// InterfaceTexts.cpp, like every other text.

namespace zelvora::TextId {

inline constexpr int PublishCaption = 8600;
inline constexpr int PublishTitle = 8601;
inline constexpr int KindLabel = 8602;
// The kinds of target, in the order of TPublishKind.
inline constexpr int KindSftp = 8603;
inline constexpr int KindFtps = 8604;
inline constexpr int KindFtp = 8605;
inline constexpr int KindDavs = 8606;
inline constexpr int KindDav = 8607;
inline constexpr int KindFolder = 8608;
inline constexpr int HostLabel = 8609;
inline constexpr int PortLabel = 8610;
inline constexpr int UserLabel = 8611;
inline constexpr int RemoteFolderLabel = 8612;
inline constexpr int LocalFolderLabel = 8613;
inline constexpr int SiteAddressLabel = 8614;
inline constexpr int LoginLabel = 8615;
inline constexpr int LoginAgent = 8616;
inline constexpr int LoginKeyFile = 8617;
inline constexpr int LoginPassword = 8618;
inline constexpr int BrowseKeyFile = 8619;
inline constexpr int VerifyBox = 8620;
inline constexpr int PublishStart = 8621;
inline constexpr int DefaultPortWord = 8622;
inline constexpr int NeedHost = 8623;
inline constexpr int NeedFolder = 8624;
inline constexpr int NeedKeyFile = 8625;
inline constexpr int CancelCaption = 8626;
inline constexpr int FolderInGallery = 8627;
// The questions of a publish.
inline constexpr int ClearTextWarning = 8630;
inline constexpr int NewHostKey = 8631;
inline constexpr int RememberHostKey = 8632;
inline constexpr int PasswordFor = 8633;
inline constexpr int NoKeyring = 8634;
inline constexpr int PublishDespiteProblems = 8635;
inline constexpr int PublishAllTheSame = 8636;
inline constexpr int FilesAlreadyThere = 8637;
inline constexpr int ReplaceThem = 8638;
// Its progress and end.
inline constexpr int PublishingLabel = 8640;
inline constexpr int FilesWord = 8641;
inline constexpr int MegabytesWord = 8642;
inline constexpr int KilobytesWord = 8651;
inline constexpr int TimeLeftWord = 8643;
inline constexpr int PublishedAt = 8644;
inline constexpr int NothingChanged = 8645;
inline constexpr int PublishFailed = 8646;
inline constexpr int PublishStopped = 8647;
inline constexpr int TryingAgain = 8648;
inline constexpr int StopPublishToClose = 8649;
inline constexpr int PublishDone = 8650;

// S3-compatible storage.
inline constexpr int KindS3 = 8652;
inline constexpr int KindS3Http = 8653;
inline constexpr int AccessKeyLabel = 8654;
inline constexpr int BucketLabel = 8655;
inline constexpr int RegionLabel = 8656;
inline constexpr int RegionFromHost = 8657;
inline constexpr int SecretKeyFor = 8658;
inline constexpr int NeedAccessKey = 8659;
inline constexpr int NeedBucket = 8660;
inline constexpr int ClearTextWarningS3 = 8661;

}  // namespace zelvora::TextId
