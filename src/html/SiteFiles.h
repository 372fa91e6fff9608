#pragma once
// What a gallery whose site address is known gets beside its pages, for
// search engines and feed readers: sitemap.xml, the address of every page,
// and feed.xml, an Atom feed of the newest pictures and albums. Both lie in
// the gallery's start folder. Writers return the file's text and never throw.

#include <cstddef>
#include <string>
#include <vector>

#include "util/DateValue.h"

namespace zelvora {

inline constexpr const char* kSitemapFileName = "sitemap.xml";
inline constexpr const char* kFeedFileName = "feed.xml";
// Search engines read at most this many addresses from one sitemap.
inline constexpr std::size_t kSitemapLimit = 50000;
inline constexpr std::size_t kFeedEntryLimit = 50;

// A picture's or an album's page in the feed.
struct TFeedEntry {
  std::string URL;     // the page's absolute address; also the entry's id
  std::string Title;   // plain text
  std::string Image;   // absolute address of its picture; empty: none
  TDateTime Date = 0;  // when it was taken (local time); 0: unknown, left out
  bool Album = false;
};

// What a run gathers of its pages, folder by folder.
struct TSiteContents {
  std::vector<std::string> Pages;  // absolute addresses
  std::vector<TFeedEntry> Entries;
};

// The sitemap of pages (absolute, encoded addresses): each once, in their
// order (the start page first), the first kSitemapLimit of them.
std::string WriteSitemap(std::vector<std::string> pages);

// The feed of the gallery at siteAddress titled title (plain text): the
// kFeedEntryLimit newest entries with a date, newest first. The feed's
// date is its newest entry's, so that a run over the same pictures writes
// the same feed.
std::string WriteAtomFeed(const std::string& siteAddress, const std::string& title,
                          std::vector<TFeedEntry> entries);

// An Atom date: the local time value as UTC, "2024-07-03T08:15:30Z".
std::string AtomDate(TDateTime localTime);

}  // namespace zelvora
