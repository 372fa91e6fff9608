/*
 * Maps the target operations onto FTP or FTPS through one TCurlHandle. Commands sends raw commands
 * as libcurl's QUOTE list on a request that moves no data, Upload stores a file through its URL,
 * and ListFolder fetches MLSD or LIST output, which ParseMlsd and ParseUnixList read. Failures go
 * through CurlFailure and then, when the server refused, through Failure, which reads its reply
 * code. Connect must run first: it logs in, makes base_ and the folders above it, and turns a base
 * relative to the login folder into one from the root, which every later command and URL relies
 * on.
 */
#include "upload/FtpTarget.h"

#include <sstream>

#include "upload/CurlTransfer.h"

namespace zelvora {

namespace {

// An FTP command ends at a line break: a name with one cannot be sent.
bool Sayable(const std::string& path) { return path.find_first_of("\r\n") == std::string::npos; }

// Joined("/a", "b") gives "/a/b" and Joined("/", "b") gives "/b"; an empty side gives the other.
std::string Joined(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (name.empty()) return folder;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

struct TListed {
  std::string Name;
  bool Folder = false;
  std::int64_t Size = -1;  // -1: not a plain file
};

// Splits on "\n", drops a "\r" at a line's end and skips empty lines, so later code may read
// line[0].
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

// -1 for an empty, non-digit or longer than 18 digit text, so stoll can neither overflow nor
// throw.
std::int64_t Number(const std::string& text) {
  if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos)
    return -1;
  return std::stoll(text);
}

// MLSD's lines: "type=file;size=3;modify=...; name".
std::vector<TListed> ParseMlsd(const std::string& text) {
  std::vector<TListed> entries;
  for (const std::string& line : Lines(text)) {
    // The facts end at the first space; everything after it, spaces included, is the name.
    const std::size_t space = line.find(' ');
    if (space == std::string::npos) continue;
    TListed entry{line.substr(space + 1)};
    std::string type;
    std::istringstream facts(line.substr(0, space));
    for (std::string fact; std::getline(facts, fact, ';');) {
      const std::size_t equals = fact.find('=');
      if (equals == std::string::npos) continue;
      std::string key = fact.substr(0, equals);
      // Keys and values are compared in lower case, so "Type=Dir" counts as a folder.
      for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      std::string value = fact.substr(equals + 1);
      for (char& c : value) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (key == "type") type = value;
      if (key == "size") entry.Size = Number(value);
    }
    if (type == "dir") {
      entry.Folder = true;
    } else if (type != "file") {
      continue;  // the folder itself, its parent, links
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

// LIST's lines as Unix servers write them:
// "-rw-r--r-- 1 owner group 1234 Dec 14 13:09 a name".
std::vector<TListed> ParseUnixList(const std::string& text) {
  std::vector<TListed> entries;
  for (const std::string& line : Lines(text)) {
    if (line[0] != '-' && line[0] != 'd') continue;  // totals, links, devices
    std::size_t at = 0;
    // Eight fields come before the name: mode, links, owner, group, size, month, day, and time or
    // year.
    std::string fields[8];
    bool whole = true;
    for (std::string& field : fields) {
      const std::size_t start = line.find_first_not_of(' ', at);
      if (start == std::string::npos) {
        whole = false;
        break;
      }
      at = line.find(' ', start);
      if (at == std::string::npos) {
        whole = false;
        break;
      }
      field = line.substr(start, at - start);
    }
    // A line that ends before a ninth field has no name and is skipped.
    if (!whole || at + 1 >= line.size()) continue;
    // "-rw-r--r-- 1 owner group 1234 Dec 14 13:09 a name" gives "a name" with size 1234; a "d"
    // line gives a folder with size -1.
    TListed entry{line.substr(at + 1), line[0] == 'd', line[0] == 'd' ? -1 : Number(fields[4])};
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace

TFtpTarget::TFtpTarget(TTargetAddress address, TWebSettings settings)
    : address_(std::move(address)), settings_(std::move(settings)) {
  base_ = address_.Path;
  while (base_.size() > 1 && base_.back() == '/') base_.pop_back();
  // absolute_ tells whether base_ starts at the server's root or at the login folder.
  absolute_ = address_.Absolute;
}

TFtpTarget::~TFtpTarget() = default;

void TFtpTarget::Disconnect() { handle_.reset(); }

std::string TFtpTarget::Full(const std::string& path) const { return Joined(base_, path); }

std::string TFtpTarget::Url(const std::string& path) const {
  const std::string full = Full(path);
  // "%2F" starts the path at the server's root, not at the login folder.
  const std::string escaped =
      absolute_ ? "%2F" + EscapedUrlPath(std::string_view(full).substr(1)) : EscapedUrlPath(full);
  return "ftp://" + UrlHost(address_.Host, address_.Port) + "/" + escaped;
}

TTargetError TFtpTarget::Failure(int code, TTargetFailure kind, const std::string& what) const {
  const std::string reply = handle_ ? handle_->LastReply() : std::string();
  const std::string message = what + (reply.empty() ? std::string() : ": " + reply);
  // The kind comes from the server's last reply code; kind is kept for any code not listed.
  switch (handle_ ? handle_->ResponseCode() : 0) {
    // Closing connection, data connection failures and local errors are worth another try.
    case 421:
    case 425:
    case 426:
    case 450:
    case 451:
      return {TTargetFailure::Transient, message};
    // 452 and 552 say the server's storage is exhausted.
    case 452:
    case 552:
      return {TTargetFailure::DiskFull, "the disk of " + address_.Host + " is full (" + message + ")"};
    case 530:
      return {TTargetFailure::Login, address_.Host + " refused the login (" + reply + ")"};
    default:
      return {kind, message};
  }
}

bool TFtpTarget::Commands(const std::vector<std::string>& commands, TTargetFailure kind,
                          const std::string& what, TTargetError& error) {
  if (!handle_) {
    error = {TTargetFailure::Transient, "not connected to " + address_.Host};
    return false;
  }
  for (const std::string& command : commands) {
    // Every command is checked before any is sent, so none of the list goes out when one cannot.
    if (!Sayable(command)) {
      error = {TTargetFailure::Other, what + ": a name with a line break cannot go over FTP"};
      return false;
    }
  }
  curl_slist* list = nullptr;
  for (const std::string& command : commands) list = curl_slist_append(list, command.c_str());
  CURL* curl = handle_->Fresh(settings_, address_.User, password_);
  // The URL names only the root: with NOBODY no data moves, so the request is the login and the
  // QUOTE commands.
  curl_easy_setopt(curl, CURLOPT_URL, ("ftp://" + UrlHost(address_.Host, address_.Port) + "/").c_str());
  curl_easy_setopt(curl, CURLOPT_USE_SSL, address_.InClearText() ? CURLUSESSL_NONE : CURLUSESSL_ALL);
  // NOCWD keeps libcurl from changing folders, so each command works on the full path it names.
  curl_easy_setopt(curl, CURLOPT_FTP_FILEMETHOD, CURLFTPMETHOD_NOCWD);
  curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, settings_.TimeoutSeconds);
  curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  curl_easy_setopt(curl, CURLOPT_QUOTE, list);
  const CURLcode code = handle_->Perform();
  // The list comes off the handle before it is freed, so the handle keeps no pointer to it.
  curl_easy_setopt(curl, CURLOPT_QUOTE, nullptr);
  curl_slist_free_all(list);
  if (code == CURLE_OK) return true;
  error = CurlFailure(*handle_, code, address_.Host, kind, what);
  // A command the server refused is judged by its reply code.
  if (code == CURLE_QUOTE_ERROR) error = Failure(code, kind, what);
  // The server's own words, such as why it closes the connection.
  if (error.Kind == TTargetFailure::Transient && !handle_->LastReply().empty())
    error.Message += " (" + handle_->LastReply() + ")";
  // The login message is rebuilt to tell a wrong password apart from none being given.
  if (error.Kind == TTargetFailure::Login) {
    const std::string who = address_.User.empty() ? std::string() : " of " + address_.User;
    error.Message = address_.Host + " refused the login" + who +
                    (password_ ? ": wrong password" : ": no password was given");
  }
  return false;
}

bool TFtpTarget::Connect(TTargetError& error) {
  Disconnect();
  if (!StartConnection(handle_, address_.User, settings_, passwordAsked_, password_, error))
    return false;
  // Logs in and makes the target's folder and those above it that are
  // missing; those already there refuse, which is fine.
  std::vector<std::string> make;
  // Every prefix of base_ ending before a slash, and base_ itself: "/a/b" gives "*MKD /a" and
  // "*MKD /a/b". The "*" lets libcurl go on when one fails; an empty base makes none.
  for (std::size_t slash = base_.find('/', 1); ; slash = base_.find('/', slash + 1)) {
    const std::string folder = base_.substr(0, slash);
    if (!folder.empty() && folder != "/") make.push_back("*MKD " + folder);
    if (slash == std::string::npos) break;
  }
  // Even with nothing to make, this request carries the login.
  if (!Commands(make, TTargetFailure::Other, "cannot log in to " + address_.Host, error)) {
    Disconnect();
    return false;
  }
  if (!absolute_) {
    const char* entry = nullptr;
    // For a base relative to the login folder, libcurl's entry path turns it into one from the
    // root: "/home/u" and "site" give "/home/u/site".
    curl_easy_getinfo(handle_->Get(), CURLINFO_FTP_ENTRY_PATH, &entry);
    if (entry && entry[0] == '/') {
      base_ = Joined(entry, base_);
      absolute_ = true;
    }
  }
  // With no base, or no entry path to make it absolute, there is nothing to check.
  if (base_.empty() || !absolute_) return true;
  // CWD checks that the base is a folder the login may enter.
  if (Commands({"CWD " + base_}, TTargetFailure::Permission, "cannot open " + base_, error))
    return true;
  if (error.Kind == TTargetFailure::Transient || error.Kind == TTargetFailure::Login) return false;
  TTargetError sizeError;
  // MDTM answers only for a file, so its success means a file is where the base should be;
  // otherwise the CWD error stands.
  if (Commands({"MDTM " + base_}, TTargetFailure::Other, base_, sizeError))
    error = {TTargetFailure::NotAFolder, base_ + " is a file on " + address_.Host};
  return false;
}

bool TFtpTarget::MakeFolder(const std::string& path, TTargetError& error) {
  const std::string full = Full(path);
  if (Commands({"MKD " + full}, TTargetFailure::Permission, "cannot make " + full, error))
    return true;
  // Any refusal other than a transient one may mean the name is there already.
  if (error.Kind == TTargetFailure::Transient) return false;
  // Refused: it may be there already, as a folder or as a file.
  TTargetError enterError;
  // CWD works: the folder is there already.
  if (Commands({"CWD " + full}, TTargetFailure::Other, full, enterError)) return true;
  // MDTM works: a file is in the way. Otherwise the MKD error stands, since only enterError was
  // written.
  if (Commands({"MDTM " + full}, TTargetFailure::Other, full, enterError))
    error = {TTargetFailure::NotAFolder,
             full + " is a file on " + address_.Host + ", where the gallery has a folder"};
  return false;
}

bool TFtpTarget::Upload(const std::string& localFile, const std::string& path,
                        const TSentBytes& sent, TTargetError& error) {
  // Without a handle, Commands only fills the "not connected" error.
  if (!handle_) return Commands({}, TTargetFailure::Other, path, error);
  const std::string full = Full(path);
  if (!Sayable(full)) {
    error = {TTargetFailure::Other, full + ": a name with a line break cannot go over FTP"};
    return false;
  }
  CURL* curl = handle_->Fresh(settings_, address_.User, password_);
  curl_easy_setopt(curl, CURLOPT_URL, Url(path).c_str());
  curl_easy_setopt(curl, CURLOPT_USE_SSL, address_.InClearText() ? CURLUSESSL_NONE : CURLUSESSL_ALL);
  curl_easy_setopt(curl, CURLOPT_FTP_FILEMETHOD, CURLFTPMETHOD_NOCWD);
  curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, settings_.TimeoutSeconds);
  if (!handle_->UploadFrom(localFile, sent)) {
    error = {TTargetFailure::Other, "cannot read " + localFile};
    return false;
  }
  const CURLcode code = handle_->Perform();
  if (code == CURLE_OK) return true;
  error = CurlFailure(*handle_, code, address_.Host, TTargetFailure::Other, "cannot write " + full);
  // An abort from sent is kept as CurlFailure gave it; any other failure is judged by the reply,
  // where 550 and 553 mean the name was refused.
  if (error.Kind == TTargetFailure::Other && code != CURLE_ABORTED_BY_CALLBACK) {
    error = Failure(code, TTargetFailure::Other, "cannot write " + full);
    const long reply = handle_->ResponseCode();
    if (reply == 550 || reply == 553) error.Kind = TTargetFailure::Permission;
  }
  return false;
}

bool TFtpTarget::Rename(const std::string& from, const std::string& to, TTargetError& error) {
  const std::string source = Full(from), target = Full(to);
  const std::string what = "cannot rename " + source + " to " + target;
  if (Commands({"RNFR " + source, "RNTO " + target}, TTargetFailure::Permission, what, error))
    return true;
  // A transient failure is not tried again; any other refusal is, after removing the target.
  if (error.Kind == TTargetFailure::Transient) return false;
  // A server that renames only to a free name.
  return Commands({"*DELE " + target, "RNFR " + source, "RNTO " + target},
                  TTargetFailure::Permission, what, error);
}

bool TFtpTarget::Remove(const std::string& path, TTargetError& error) {
  const std::string full = Full(path);
  if (Commands({"DELE " + full}, TTargetFailure::Permission, "cannot remove " + full, error))
    return true;
  if (error.Kind == TTargetFailure::Transient) return false;
  // One that is not there is no failure.
  TTargetError there;
  // MDTM that fails for a reason other than a transient one is taken as the file being gone;
  // success means it is there and DELE's error stands.
  if (!Commands({"MDTM " + full}, TTargetFailure::Other, full, there) &&
      there.Kind != TTargetFailure::Transient)
    return true;
  return false;
}

bool TFtpTarget::ListFolder(const std::string& folder, std::string& listing, bool& mlsd,
                            TTargetError& error) {
  // MLSD first; LIST only when the server says it does not know MLSD.
  for (const char* command : {"MLSD", "LIST"}) {
    CURL* curl = handle_->Fresh(settings_, address_.User, password_);
    std::string url = Url(folder);
    // A trailing slash makes libcurl take the URL as a folder to list.
    if (url.back() != '/') url += '/';
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_USE_SSL, address_.InClearText() ? CURLUSESSL_NONE : CURLUSESSL_ALL);
    curl_easy_setopt(curl, CURLOPT_FTP_FILEMETHOD, CURLFTPMETHOD_NOCWD);
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, settings_.TimeoutSeconds);
    // The command replaces the one libcurl would send to list.
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, command);
    const CURLcode code = handle_->Perform();
    if (code == CURLE_OK) {
      listing = handle_->Body();
      mlsd = command[0] == 'M';
      return true;
    }
    const std::string what = "cannot list " + Full(folder);
    error = CurlFailure(*handle_, code, address_.Host, TTargetFailure::Other, what);
    // A broken connection, timeout or refused login is not tried again with LIST.
    if (error.Kind != TTargetFailure::Other) return false;
    // After LIST has failed too, this error is what the caller gets.
    error = Failure(code, TTargetFailure::Other, what);
    const long reply = handle_->ResponseCode();
    // An old server without MLSD: LIST, as Unix servers write it.
    if (reply != 500 && reply != 501 && reply != 502 && reply != 504) return false;
  }
  return false;
}

bool TFtpTarget::List(std::map<std::string, std::int64_t>& files, TTargetError& error) {
  files.clear();
  // Without a handle, Commands only fills the "not connected" error.
  if (!handle_) return Commands({}, TTargetFailure::Other, "list", error);
  std::vector<std::string> folders{std::string()};
  while (!folders.empty()) {
    const std::string folder = folders.back();
    folders.pop_back();
    std::string listing;
    bool mlsd = true;
    if (!ListFolder(folder, listing, mlsd, error)) return false;
    for (const TListed& entry : mlsd ? ParseMlsd(listing) : ParseUnixList(listing)) {
      // ".", "..", empty names and names with "/" are dropped, so a relative path stays below its
      // folder.
      if (entry.Name.empty() || entry.Name == "." || entry.Name == ".." ||
          entry.Name.find('/') != std::string::npos)
        continue;
      const std::string relative = folder.empty() ? entry.Name : folder + "/" + entry.Name;
      if (entry.Folder) {
        folders.push_back(relative);
      } else if (entry.Size >= 0) {
        // A file whose size could not be read (-1) is left out of files.
        files[relative] = entry.Size;
      }
    }
  }
  return true;
}

}  // namespace zelvora
