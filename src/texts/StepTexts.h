#pragma once
// Numbers of the wizard's later questions and status words. Their defaults
// are in the one table of InterfaceTexts.cpp, like every other text.

namespace zelvora::TextId {

// The run's status line while a video is converted rather than copied.
inline constexpr int VideoConvertTimeLeft = 8415;
// A new list for step 1 that would drop comments the user typed.
inline constexpr int CommentsDropped = 8510;
inline constexpr int CommentsDropQuestion = 8511;
// Step 2's home-link choice that means no link.
inline constexpr int NoHomeLinkChoice = 8512;

}  // namespace zelvora::TextId
