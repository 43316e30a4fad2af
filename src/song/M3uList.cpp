#include "song/M3uList.h"

#include <cctype>

#include "song/FileNames.h"

namespace zelbrin {

namespace {
std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "%E4" escapes to their bytes; a '%' that starts no escape stays.
std::string PercentDecoded(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && HexDigit(s[i + 1]) >= 0 && HexDigit(s[i + 2]) >= 0) {
      out += static_cast<char>(HexDigit(s[i + 1]) * 16 + HexDigit(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// "scheme://...": letters first, then letters, digits, '+', '-' or '.', as addresses are written.
bool IsAddress(std::string_view s) {
  const size_t colon = s.find("://");
  if (colon == std::string_view::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(s[0])))
    return false;
  for (size_t i = 1; i < colon; ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

std::string WithSlash(const std::string& folder) {
  return folder.empty() || folder.back() == '/' ? folder : folder + '/';
}

// Takes "." and ".." steps out of an absolute path, so that one file has one name in the list.
std::string Clean(const std::string& path) {
  std::vector<std::string> parts;
  size_t from = 1;
  while (from <= path.size()) {
    size_t slash = path.find('/', from);
    if (slash == std::string::npos) slash = path.size();
    const std::string part = path.substr(from, slash - from);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    from = slash + 1;
  }
  std::string out;
  for (const std::string& part : parts) out += '/' + part;
  return out.empty() ? "/" : out;
}

// path from folder (both absolute, folder with its '/'), with ".." steps up to the folder both
// share; empty when they share no more than the root, where a full path says more.
std::string RelativePath(const std::string& path, const std::string& folder) {
  size_t common = 0;  // length of the shared folders, up to and including a '/'
  for (size_t i = 0; i < folder.size() && i < path.size() && folder[i] == path[i]; ++i)
    if (folder[i] == '/') common = i + 1;
  if (common <= 1) return {};
  std::string up;
  for (size_t i = common; i < folder.size(); ++i)
    if (folder[i] == '/') up += "../";
  return up + path.substr(common);
}

}  // namespace

M3uRead ParseM3u(std::string_view text, const std::string& listFolder) {
  M3uRead read;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  const std::string folder = WithSlash(listFolder);
  std::string title;
  size_t lineNumber = 0;
  size_t from = 0;
  while (from < text.size()) {
    size_t end = text.find_first_of("\r\n", from);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = Trimmed(text.substr(from, end - from));
    // CR LF is one line end.
    from = end + (text.substr(end, 2) == "\r\n" ? 2 : 1);
    ++lineNumber;
    if (line.empty()) continue;
    if (line.front() == '#') {
      if (StartsWithNoCase(line, "#EXTINF:")) {
        const size_t comma = line.find(',');
        if (comma == std::string_view::npos) {
          read.skipped.push_back({M3uSkipped::Why::BadInfo, lineNumber, {}});
          title.clear();
        } else {
          title = std::string(Trimmed(line.substr(comma + 1)));
        }
      }
      continue;  // #EXTM3U and other comments
    }
    std::string path;
    if (StartsWithNoCase(line, "file://")) {
      std::string_view rest = line.substr(7);
      // file://host/path: only this machine's files can be played.
      const size_t slash = rest.find('/');
      const std::string_view host = rest.substr(0, slash);
      if (slash == std::string_view::npos || (!host.empty() && host != "localhost")) {
        read.skipped.push_back({M3uSkipped::Why::OtherHost, lineNumber, {}});
        title.clear();
        continue;
      }
      path = PercentDecoded(rest.substr(slash));
    } else if (IsAddress(line)) {
      read.skipped.push_back({M3uSkipped::Why::NotLocal, lineNumber, {}});
      title.clear();
      continue;
    } else {
      path = std::string(line);
      // A list written on Windows separates folders with '\'.
      if (path.find('/') == std::string::npos)
        for (char& c : path)
          if (c == '\\') c = '/';
      if (path.front() != '/') path = folder + path;
    }
    path = Clean(path);
    if (!IsMidiFileName(path)) {
      read.skipped.push_back({M3uSkipped::Why::NotMidi, lineNumber, path});
      title.clear();
      continue;
    }
    read.entries.push_back({std::move(path), std::move(title)});
    title.clear();
  }
  return read;
}

std::string WriteM3u(const std::vector<M3uEntry>& entries, const std::string& listFolder, bool relative,
                     size_t* leftOut) {
  const std::string folder = WithSlash(listFolder);
  std::string text = "#EXTM3U\r\n";
  size_t left = 0;
  for (const M3uEntry& e : entries) {
    if (e.path.find_first_of("\r\n") != std::string::npos) {
      ++left;
      continue;
    }
    if (!e.title.empty()) {
      std::string title = e.title;
      for (char& c : title)
        if (c == '\r' || c == '\n') c = ' ';
      text += "#EXTINF:-1," + title + "\r\n";
    }
    const std::string rest = relative ? RelativePath(e.path, folder) : std::string();
    // A name that begins with '#' or blanks would read back as a comment or lose its blanks.
    const bool plain = !rest.empty() && rest.front() != '#' && rest.front() != ' ' && rest.front() != '\t' &&
                       rest.back() != ' ' && rest.back() != '\t' && !IsAddress(rest) &&
                       !StartsWithNoCase(rest, "file://") &&
                       // A name with '\\' but no '/' would read back as a list from Windows.
                       (rest.find('\\') == std::string::npos || rest.find('/') != std::string::npos);
    text += (plain ? rest : e.path) + "\r\n";
  }
  if (leftOut != nullptr) *leftOut = left;
  return text;
}

}  // namespace zelbrin
